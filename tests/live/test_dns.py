"""The DNS functions, against dnsmasq and against a name server that sends rubbish.

The resolver only asks port 53 of the hosts in /etc/resolv.conf. So the tests run in user, mount and network
namespaces of their own, in which that file is replaced and loopback is all the network there is.
"""

import fcntl
import os
import pathlib
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import unittest

from apache import wait_until
from script_host import ScriptTest

DNSMASQ = shutil.which("dnsmasq", path=os.defpath + ":/usr/sbin")
SIOCSIFFLAGS, IFF_UP = 0x8914, 1

MAIL = """function mail_hosts($domain) {
    $hosts = array("old"); $weights = "old";
    show(getmxrr($domain, $hosts, $weights)); echo join("|", $hosts), "/", join("|", $weights), " ";
}"""


def setUpModule():
    assert os.environ.get("KIV_PRIVATE_NETWORK"), "run this file as a program, so that it enters its namespaces"
    with socket.socket() as any_socket:
        fcntl.ioctl(any_socket, SIOCSIFFLAGS, struct.pack("16sH22x", b"lo", IFF_UP))
    folder = pathlib.Path(unittest.enterModuleContext(tempfile.TemporaryDirectory(prefix="kiv-live-")))
    for name, content in {
        "resolv.conf": "nameserver 127.0.0.1\nsearch kiv.test\noptions timeout:1 attempts:1\n",
        "nsswitch.conf": "passwd: files\ngroup: files\nhosts: dns\n",
    }.items():
        (folder / name).write_text(content)
        subprocess.run(["mount", "--bind", folder / name, f"/etc/{name}"], check=True)


class RealServerTest(ScriptTest):
    RECORDS = ["--host-record=www.kiv.test,10.0.0.1", "--cname=alias.kiv.test,www.kiv.test",
               "--host-record=many.kiv.test,10.0.0.2", "--host-record=many.kiv.test,10.0.0.3",
               "--mx-host=kiv.test,mx1.kiv.test,10", "--mx-host=kiv.test,mx2.kiv.test,40000"]

    @classmethod
    def setUpClass(cls):
        server = cls.enterClassContext(subprocess.Popen(
            ["setpriv", "--pdeathsig", "TERM", DNSMASQ, "--no-daemon", "--conf-file=/dev/null", "--no-resolv",
             "--no-hosts", "--local=/#/", "--bind-interfaces", "--listen-address=127.0.0.1", *cls.RECORDS],
            stderr=subprocess.DEVNULL))
        cls.addClassCleanup(server.terminate)

        def listens():
            with socket.socket() as probe:
                return probe.connect_ex(("127.0.0.1", 53)) == 0

        wait_until(listens, "dnsmasq to start")

    def test_hosts_and_addresses(self):
        output = self.run_scripts(r"""
            show(gethostbyname("www.kiv.test"), gethostbyname("alias"), gethostbyname("none.kiv.test"));
            $all = gethostbynamel("many.kiv.test"); sort($all); show(join("|", $all), gethostbynamel("none"));
            show(gethostbyaddr("10.0.0.1"), gethostbyaddr("10.1"), gethostbyaddr("10.0.0.9"));
            show(gethostbyname("www\0x") === "www\0x", gethostbynamel("www\0x"), checkdnsrr("kiv.test\0x"));""")
        self.assertEqual(output, "'10.0.0.1' '10.0.0.1' 'none.kiv.test' '10.0.0.2|10.0.0.3' false "
                         "'www.kiv.test' 'www.kiv.test' '10.0.0.9' true false false")

    def test_records_by_type(self):
        output = self.run_scripts("""
            show(checkdnsrr("kiv.test"), checkdnsrr("www.kiv.test"), checkdnsrr("www", "a"), checkdnsrr("www", "Any"));
            show(checkdnsrr("alias", "CNAME"), checkdnsrr("1.0.0.10.in-addr.arpa", "PTR"), checkdnsrr("none", "A"));""")
        self.assertEqual(output, "true false true true true true false")

    def test_mail_hosts(self):
        output = self.run_scripts(MAIL + """
            show(getmxrr("kiv.test", $hosts, $weights), getmxrr("kiv.test", $same, $same), count($same));
            array_multisort($weights, $hosts); echo join("|", $hosts), "/", join("|", $weights), " ";
            mail_hosts("www.kiv.test");""")
        self.assertEqual(output, "true true 4 mx1.kiv.test|mx2.kiv.test/10|40000 false /")

    def test_an_unknown_host_cannot_be_connected_to(self):
        output = self.run_scripts('show(ftp_connect("none"), file("http://none/"));')
        warning = "[kiv_network_getaddresses: gethostbyname failed]"
        self.assertEqual(output, f'{warning}{warning}[file("http://none/") - No route to host]false false')


def record(kind, data, length=None):
    """One that belongs to the name in the question."""
    return b"\xc0\x0c" + struct.pack("!HHIH", kind, 1, 0, len(data) if length is None else length) + data


class ScriptedServerTest(ScriptTest):
    def test_answers_of_every_shape(self):
        first, second = record(15, b"\0\x14\x01b\xc0\x0c"), record(15, b"\0\x0a\x01a\0")
        server = self.enterContext(socket.socket(type=socket.SOCK_DGRAM))
        server.bind(("127.0.0.1", 53))

        def answer(count, records):
            query, client = server.recvfrom(512)
            server.sendto(query[:2] + struct.pack("!5H", 0x8180, 1, count, 0, 0) + query[12:] + records, client)

        for what, count, records, expected in [
            ("in order, among others", 3, first + record(5, b"\x01c\0") + second, "true b.x|a/20|10"),
            ("more than announced", 1, first + second, "true b.x/20"),
            ("fewer than announced", 9, first, "true b.x/20"),
            ("cut in the fixed part", 2, first + second[:7], "false b.x/20"),
            ("cut in the name", 1, second[:-2], "false /"),
            ("data past the end", 1, record(5, b"", 65535), "false /"),
            ("a name that points to itself", 1, record(15, b"\0\1\xc0\x21"), "false /"),
            ("a name that points past the end", 1, record(15, b"\0\1\xff\xff"), "false /"),
        ]:
            with self.subTest(what):
                threading.Thread(target=answer, args=[count, records], daemon=True).start()
                self.assertEqual(self.run_scripts(MAIL + 'mail_hosts("x.");'), expected)

    def test_a_server_that_refuses_or_stays_silent(self):
        self.assertEqual(self.run_scripts('show(checkdnsrr("x."), gethostbyname("x."));'), "false 'x.'")
        self.enterContext(socket.socket(type=socket.SOCK_DGRAM)).bind(("127.0.0.1", 53))
        self.assertEqual(self.run_scripts(MAIL + 'mail_hosts("x.");'), "false /")


if __name__ == "__main__":
    if os.environ.get("KIV_PRIVATE_NETWORK"):
        unittest.main()
    command = ["unshare", "--map-root-user", "--mount", "--net", sys.executable, "-B", *sys.argv]
    os.execvpe(command[0], command, os.environ | {"KIV_PRIVATE_NETWORK": "1"})
