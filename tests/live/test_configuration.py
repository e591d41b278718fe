"""Apache's four directives, safe mode, and the files that are installed."""

import base64
import os
import pathlib
import re
import subprocess
import tempfile
import unittest

from apache import BUILD, CHECKOUT, MODULE, Apache, ApacheTestCase


class Directives(ApacheTestCase):
    INI = "precision=1"
    CONF = """
        kiv_value error_append_string server
        <Directory {site}/outer>
            kiv_value precision 2
            kiv_value precision 3
            kiv_admin_value error_prepend_string admin
            kiv_admin_flag safe_mode_gid oN
        </Directory>
        <Directory {site}/outer/inner>
            kiv_admin_value precision 4
        </Directory>
        <Directory {site}/locked>
            kiv_admin_value precision 5
            kiv_admin_flag xbithack On
            kiv_admin_value open_basedir {site}/locked/
        </Directory>
        <Files shared.kiv>
            kiv_value precision 6
        </Files>
        <Directory {site}/admin>
            kiv_admin_value include_path /admin
            kiv_admin_flag display_errors Off
            kiv_admin_value session.save_path {tmp}/admin
            kiv_admin_flag allow_url_fopen Off
            kiv_value precision 2
        </Directory>
        <Directory {site}/admin/inner>
            kiv_value include_path /inner
        </Directory>
    """

    def settings(self, folder, *names, file="settings.kiv"):
        script = '<?kiv foreach ($_GET["names"] as $name) echo ini_get($name), "|";'
        self.server.write(f"{folder}/{file}", script)
        query = "&".join(f"names[]={name}" for name in names)
        return self.server.request(f"/{folder}/{file}?{query}").text.split("|")[:-1]

    def test_inner_sections_win_except_over_admin_settings(self):
        self.server.write("outer/own/.htaccess", "kiv_value precision 7\nkiv_value error_prepend_string own")
        self.server.write("outer/inner/own/.htaccess", "kiv_value precision 7")
        for folder, expected in [
            ("outer", ["3", "admin", "server", "1"]),
            ("outer/inner", ["4", "admin", "server", "1"]),
            ("outer/own", ["7", "admin", "server", "1"]),
            ("outer/inner/own", ["4", "admin", "server", "1"]),
            ("plain", ["1", "", "server", "0"]),
        ]:
            names = "precision", "error_prepend_string", "error_append_string", "safe_mode_gid"
            self.assertEqual(self.settings(folder, *names), expected, folder)

    def test_nothing_sticks_to_a_section_that_folders_share(self):
        self.assertEqual(self.settings("locked", "precision", file="shared.kiv"), ["5"])
        self.assertEqual(self.settings("plain", "precision", "open_basedir", file="shared.kiv"), ["6", ""])

    def test_values_in_htaccess(self):
        self.server.write("values/.htaccess", """
            kiv_flag track_errors ON
            kiv_flag y2k_compliance yes
            kiv_flag register_argc_argv 1
            kiv_value highlight.bg NONE
            kiv_value include_path none
            kiv_flag safe_mode On
            kiv_value no_such_directive 1
        """)
        names = "track_errors", "y2k_compliance", "register_argc_argv", "highlight.bg", "include_path", "safe_mode"
        self.assertEqual(self.settings("values", *names), ["1", "0", "0", "", ".;", "0"])

    def test_the_admin_forms_are_refused_in_htaccess(self):
        for line in ["kiv_admin_value open_basedir none", "kiv_admin_flag safe_mode Off"]:
            self.server.write("refused/.htaccess", line)
            self.assertEqual(self.server.run("", folder="refused").status, 500)

    def test_a_script_cannot_shed_an_admin_setting(self):
        self.server.write("locked/part.html", "<?kiv echo 'part|';", 0o755)
        script = '<?kiv ini_restore("open_basedir"); virtual("part.html"); echo ini_get("open_basedir");'
        self.assertEqual(self.server.run(script, folder="locked").text, f"part|{self.server.site}/locked/")

    def test_scripts_can_neither_change_nor_restore_an_admin_setting(self):
        script = """<?kiv
            function attempt($name, $value) {
                echo $name, " ", var_export(ini_set($name, $value), true), " ", ini_get($name), " ";
                echo var_export(ini_restore($name), true), " ", ini_get($name), "\n";
            }
            attempt("include_path", "/elsewhere"); attempt("display_errors", "1");
            attempt("session.save_path", "/tmp"); attempt("allow_url_fopen", "1"); attempt("precision", "5");
            session_save_path("/tmp"); echo session_save_path();"""
        locked = "\n".join(f"{name} false {value} NULL {value}" for name, value in [
            ("include_path", "/admin"), ("display_errors", "0"), ("session.save_path", f"{self.server.tmp}/admin"),
            ("allow_url_fopen", "0")])
        for folder in ["admin", "admin/inner"]:
            self.assertEqual(self.server.run(script, folder=folder).text,
                             f"{locked}\nprecision '2' 5 NULL 1\n{self.server.tmp}/admin", folder)
        # The lock ends with the request.
        self.assertEqual(self.server.run('<?kiv ini_set("include_path", "/x"); echo ini_get("include_path");').text,
                         "/x")

    def test_htaccess_cannot_log_outside_the_base_directory(self):
        self.server.write("locked/logs/.htaccess", f"kiv_value error_log {self.server.tmp}/outside.log")
        self.server.run('<?kiv error_log("for the server");', folder="locked/logs")
        self.assertIn("for the server", self.server.log())
        self.assertFalse((self.server.tmp / "outside.log").exists())

    def test_a_declined_request_leaves_no_settings(self):
        self.server.write("locked/page.html", "", 0o755)
        self.server.request("/locked/page.html", method="OPTIONS")
        self.server.request("/locked/page.html", "0\r\n\r\n", {"Transfer-Encoding": "chunked"})
        self.assertEqual(self.settings("plain", "precision", "xbithack"), ["1", "0"])


class SafeMode(ApacheTestCase):
    """The site belongs to an ordinary user, and /etc to root."""

    INI = "safe_mode=1"
    CONF = """
        <Directory {site}/trusting>
            kiv_admin_value safe_mode_include_dir "relative;/etc/;"
        </Directory>
        <Directory {site}/groups>
            kiv_admin_flag safe_mode_gid On
        </Directory>
    """
    REPORTER = '<?kiv function report($level, $message) { echo $message, "\\n"; } set_error_handler("report");'

    def first_message(self, code, folder=""):
        return self.server.run(self.REPORTER + code, folder=folder).text.split("\n")[0]

    def test_owner_checks(self):
        owner = self.server.site.stat()
        refusal = f"SAFE MODE Restriction in effect.  The script whose uid is {owner.st_uid} is not allowed to access"
        self.server.write("http:/file", "")
        (self.server.site / "link").symlink_to("/etc/passwd")
        foreign = []  # a file of root's in a folder of the owner, which may be read; only root can make one
        if os.geteuid() == 0:
            os.chown(self.server.write("foreign", ""), 0, 0)
            foreign.append(('echo (bool) fopen("foreign", "r");', "1"))
        climb = "http://../../../../../etc/passwd"
        for code, expected in [
            ('fopen("/etc/passwd", "r");', f"{refusal} /etc/passwd owned by uid 0"),
            ('fopen("link", "r");', f"{refusal} link owned by uid 0"),
            (f'copy("{climb}", "copied");', f"{refusal} {climb} owned by uid 0"),
            (f'ini_set("allow_url_fopen", 0); highlight_file("{climb}");', f"{refusal} {climb} owned by uid 0"),
            ('fopen("/etc/new", "w");', f"{refusal} /etc owned by uid 0"),
            ('mkdir("/etc/new/", 0777);', f"{refusal} /etc owned by uid 0"),
            ('ini_set("include_path", "/etc"); include "passwd";', f"{refusal} /etc/passwd owned by uid 0"),
            *foreign,
            ('fopen("missing", "r");', "Unable to access missing"),
            ('fopen("missing/new", "w");', "Unable to access missing/new"),
            ('echo (bool) fopen("new", "w"), (bool) fopen("new", "r"), unlink("link");', "111"),
        ]:
            self.assertEqual(self.first_message(code), expected)
        self.assertRegex(self.first_message('fopen("/etc/passwd", "r");', "groups"),
                         f"uid/gid is {owner.st_uid}/{owner.st_gid} .* /etc/passwd owned by uid/gid 0/0$")

    def test_credentials_are_asked_for_in_the_owners_realm_and_reach_the_script_unverified(self):
        script = """<?kiv header('WWW-Authenticate: Basic realm="members"');
                    echo $_SERVER["KIV_AUTH_USER"], " ", $_SERVER["KIV_AUTH_PW"];"""
        credentials = base64.b64encode(b"ann:secret").decode()
        response = self.server.run(script, headers={"Authorization": f"Basic {credentials}"})
        self.assertEqual((response.status, response.text), (401, "ann secret"))
        self.assertEqual(response.headers["WWW-Authenticate"], f'Basic realm="members-{self.server.site.stat().st_uid}"')

    def test_the_log_goes_nowhere_that_the_scripts_owner_does_not_own(self):
        # /tmp belongs to root, but the server may write in it.
        target = f"/tmp/{self.id()}.log"
        self.server.write("logs/.htaccess", f"kiv_value error_log {target}")
        refusal = f"The script whose uid is {self.server.site.stat().st_uid} is not allowed to access /tmp owned by uid 0"
        self.assertIn(refusal, self.first_message(f'ini_set("error_log", "{target}"); error_log("from a script");'))
        self.server.run('<?kiv error_log("from a folder");', folder="logs")
        self.assertRegex(self.server.log(), "(?s)from a script.*from a folder")
        self.assertFalse(os.path.exists(target))

    def test_the_include_directory_serves_only_searches(self):
        self.assertRegex(self.first_message('include "/etc/passwd";', "trusting"), "^root:")
        self.assertRegex(self.first_message('include "/usr/bin/env";', "trusting"), "^SAFE MODE")
        self.assertRegex(self.first_message('readfile("/etc/passwd");', "trusting"), "^SAFE MODE")


class InstalledFiles(unittest.TestCase):
    maxDiff = None

    def test_only_the_module_record_is_exported(self):
        symbols = subprocess.check_output(["nm", "-D", "--defined-only", "--format=just-symbols", MODULE], text=True)
        self.assertEqual(symbols.split(), ["kiv4_module"])

    def test_the_installed_configuration_names_the_installed_module(self):
        with tempfile.TemporaryDirectory() as stage:
            command = ["cmake", "-DCMAKE_INSTALL_PREFIX=/opt/kiv", "-P", BUILD / "server/cmake_install.cmake"]
            subprocess.run(command, env=os.environ | {"DESTDIR": stage}, check=True, capture_output=True)
            shared = pathlib.Path(stage, "opt/kiv/share/kiv")
            module = re.search(r'LoadModule kiv4_module "(.*)"', (shared / "kiv.conf").read_text())[1]
            self.assertEqual(os.path.getsize(stage + module), MODULE.stat().st_size)
            self.assertTrue((shared / "kiv.ini").exists())

    def test_the_sample_lists_every_directive_with_its_default(self):
        sample = dict(re.findall(r"(?m)^;([\w.]+) =(.*)", (CHECKOUT / "conf/kiv.ini").read_text()))
        script = '<?kiv foreach (ini_get_all() as $name => $unused) echo $name, "=", ini_get($name), "\\n";'

        def settings(ini):
            with Apache() as server:
                (server.root / "kiv.ini").write_text(ini)
                server.restart_gracefully()
                lines = server.run(script + 'echo "error_reporting=", error_reporting();').text.splitlines()
            # The file's "Off" is the empty text.
            return {name: "" if value == "0" else value for name, value in (line.split("=", 1) for line in lines)}

        defaults = settings("")
        self.assertEqual(set(defaults) - set(sample), set())
        sample["SMTP"] = f'"{defaults["SMTP"]}"'
        self.assertEqual(settings("".join(f"{name} ={value}\n" for name, value in sample.items())), defaults)


class Mistakes(unittest.TestCase):
    """What is wrong with kiv.ini or KIVRC is told once at each start, and the server starts all the same."""

    @staticmethod
    def told(server):
        return [line for line in server.log().splitlines() if line.startswith(("Kiv", "KIV"))]

    def test_mistakes_in_the_file(self):
        ini = 'dispaly_errors = 1\nbroken line\nquoted = "On\n[section\nextension = a.so\nprecision = (1\n'
        with Apache(ini, processes=3) as server:
            path = server.root / "kiv.ini"
            # The two lines of the default settings come first.
            expected = [
                f"KIV:  Error parsing {path} on line 9",
                f"Kiv Notice:  unknown directive `dispaly_errors` in {path} line 3",
                f'Kiv Warning:  no "=" after `broken line` in {path} line 4; the line is ignored',
                f"Kiv Warning:  unclosed quote in {path} line 5",
                f"Kiv Notice:  unknown directive `quoted` in {path} line 5",
                f"Kiv Warning:  unclosed section `[section` in {path} line 6; the line is ignored",
                "Kiv Warning:  Cannot dynamically load a.so - dynamic modules are not supported in Unknown on line 0",
            ]
            self.assertEqual(server.run('<?kiv echo get_cfg_var("dispaly_errors"), ini_get("precision");').text, "114")
            self.assertEqual(self.told(server), expected)
            # Every process ends at a restart, and none may write them once more.
            server.restart_gracefully()
            self.assertEqual(self.told(server), expected * 2)

    def test_a_kivrc_that_names_no_folder_with_a_kiv_ini(self):
        folder = pathlib.Path(self.enterContext(tempfile.TemporaryDirectory()))
        (folder / "kiv.ini").write_text("precision = 3\n")
        (folder / "empty").mkdir()
        for kivrc, expected in [
            (f"{folder}/kiv.ini", f"{folder}/kiv.ini, which is no folder: it names the folder that holds kiv.ini"),
            (f"{folder}/empty", f"{folder}/empty, which holds no kiv.ini"),
        ]:
            with self.subTest(kivrc), Apache(env={"KIVRC": kivrc}) as server:
                self.assertEqual(server.run('<?kiv echo ini_get("precision");').text, "14")
                self.assertEqual(self.told(server), [f"Kiv Warning:  KIVRC names {expected}"])


if __name__ == "__main__":
    unittest.main()
