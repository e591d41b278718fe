"""The dba module in Apache: gdbm's locks between server processes, settings by folder, and the visit counter."""

import concurrent.futures
import http.client
import re
import time
import unittest

from apache import CHECKOUT, PATIENCE, ApacheTestCase

REFUSED = "Warning: driver initialization failed"


class Locks(ApacheTestCase):
    """A connection that is kept alive keeps its process, so that a request on another one goes to the other."""

    PROCESSES = 2

    def test_a_persistent_writer_in_one_process_turns_other_processes_writers_away_at_once(self):
        held = self.server.tmp / "held.db"
        self.server.write("hold.kiv", f'<?kiv echo getmypid(), " ", dba_popen("{held}", "c", "gdbm");')
        self.server.write("open.kiv", f'<?kiv $d = dba_open("{held}", $_GET["mode"], "gdbm"); echo getmypid(), " ", $d;')
        holder = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=PATIENCE)
        self.addCleanup(holder.close)
        holder.request("GET", "/hold.kiv")
        holding_process = holder.getresponse().read().decode().split()[0]

        for mode in ["w", "c", "r"]:
            with self.subTest(mode):
                began = time.monotonic()
                answer = self.server.request(f"/open.kiv?mode={mode}").text
                self.assertLess(time.monotonic() - began, 1)
                self.assertIn(REFUSED, answer)
                process, opened = answer.rsplit("\n", 1)[1].split(" ")
                self.assertNotEqual(process, holding_process)
                self.assertEqual(opened, "")
        holder.request("GET", "/open.kiv?mode=w")
        self.assertIn(REFUSED, holder.getresponse().read().decode())


class OneProcess(ApacheTestCase):
    CONF = """
<Directory {site}/confined>
    kiv_admin_value open_basedir {site}/confined/
</Directory>
"""

    def test_a_persistent_database_is_checked_again_where_it_is_reused(self):
        shared = self.server.tmp / "shared.db"
        script = f'<?kiv var_dump(dba_popen("{shared}", "c", "gdbm"));'
        self.assertEqual(self.server.run(script).text, "int(1)\n")
        self.assertEqual(self.server.run(script, folder="confined").text,
                         "\nWarning: open_basedir restriction in effect. File is in wrong directory in "
                         f"{self.server.site}/confined/script2.kiv on line 1\nbool(false)\n")
        self.assertEqual(self.server.run(script).text, "int(1)\n")

    def test_optimizing_needs_a_folder_that_the_server_can_write_to(self):
        folder = self.server.tmp / "frozen"
        name = folder / "half.db"
        self.server.run(f"""<?kiv mkdir("{folder}", 0755); $d = dba_open("{name}", "n", "gdbm");
            for ($i = 0; $i < 2000; $i++) dba_insert("key $i", str_repeat("v", 100), $d);
            for ($i = 0; $i < 2000; $i += 2) dba_delete("key $i", $d);""")
        optimize = f'<?kiv $d = dba_open("{name}", "w", "gdbm"); var_dump(dba_optimize($d), dba_fetch("key 1", $d));'
        before = name.stat().st_size
        folder.chmod(0o555)
        self.assertEqual(self.server.run(optimize).text, f'bool(false)\nstring(100) "{"v" * 100}"\n')
        self.assertEqual(name.stat().st_size, before)
        folder.chmod(0o755)
        self.assertEqual(self.server.run(optimize).text, f'bool(true)\nstring(100) "{"v" * 100}"\n')
        self.assertLess(name.stat().st_size, before)

    def test_a_refused_insert_is_not_told_in_the_page(self):
        script = f'<?kiv $d = dba_open("{self.server.tmp}/twice.db", "n", "gdbm");' \
                 'var_dump(dba_insert("k", "1", $d), dba_insert("k", "2", $d), dba_fetch("k", $d));'
        self.assertEqual(self.server.run(script).text, 'bool(true)\nbool(false)\nstring(1) "1"\n')


class Counter(ApacheTestCase):
    """The example, with visitors who come at the same moment."""

    PROCESSES = 4
    MODULES = ("env",)
    CONF = "SetEnv COUNTER_FOLDER {tmp}/counter"
    FILES = {path.name: path.read_bytes() for path in (CHECKOUT / "examples").iterdir()}

    def visits(self):
        return int(re.search(r"Visits so far: (\d+)", self.server.request("/counter.kiv").text)[1])

    def test_no_visit_is_lost(self):
        self.assertIn('href="counter.kiv"', self.server.request("/").text)
        with concurrent.futures.ThreadPoolExecutor(8) as visitors:
            counts = sorted(visitors.map(lambda _: self.visits(), range(60)))
        self.assertEqual(counts, list(range(1, 61)))
        self.assertEqual(self.visits(), 61)
        self.assertEqual(oct((self.server.tmp / "counter").stat().st_mode & 0o777), "0o700")


if __name__ == "__main__":
    unittest.main()
