"""The script functions of the module "apache"."""

import unittest

from apache import ApacheTestCase


class Virtual(ApacheTestCase):
    MODULES = ["include"]
    CONF = """
        <Directory {site}/denied>
            Require all denied
        </Directory>
        <Files *.shtml>
            Options +Includes
            SetOutputFilter INCLUDES
        </Files>
        <Files filtered.kiv>
            Options +Includes
            SetOutputFilter INCLUDES
        </Files>
        <Files filtered_variables.kiv>
            Options +Includes
            SetOutputFilter INCLUDES
        </Files>
    """
    FILES = {
        "static.txt": "static",
        "sub/.htaccess": "kiv_value precision 2",
        "sub/nested.kiv": '<?kiv echo "[$shared ", ini_get("precision"), "]"; $shared = "changed";',
        "sub/shown.kivs": "<?kiv echo 'runs';",
        "exits.kiv": "<?kiv virtual('static.txt'); exit('|exit');",
        "itself.kiv": "<?kiv virtual('itself.kiv');",
        "denied/a.txt": "secret",
        "answer.kiv": "<?kiv echo 42;",
        "page.shtml": '<!--#include virtual="answer.kiv" -->,<!--#include virtual="answer.kiv" -->',
        "filtered.kiv": '<!--#include virtual="answer.kiv" -->e<?kiv flush(); echo "nd";',
    }

    def test_output_keeps_its_order(self):
        for start in ["", "ob_start();"]:
            script = f'<?kiv {start} echo "a|"; $ran = virtual("/static.txt"); echo "|$ran|", ob_get_level();'
            self.assertEqual(self.server.run(script).text, "a|static|1|0")
        self.assertEqual(self.server.run('<?kiv virtual("static.txt"); echo "|b";').text, "static|b")

    def test_a_script_runs_as_an_include_with_the_outer_settings(self):
        script = '<?kiv $shared = "outer"; virtual("sub/nested.kiv"); virtual("sub/shown.kivs"); echo " $shared";'
        self.assertEqual(self.server.run(script).text, "[outer 14]runs changed")

    def test_a_nested_exit_or_fatal_error_ends_the_outer_script(self):
        self.assertEqual(self.server.run('<?kiv virtual("exits.kiv"); echo "not reached";').text, "static|exit")
        self.assertIn("Fatal error", self.server.request("/itself.kiv").text)

    def test_in_a_shutdown_function(self):
        script = '<?kiv function last() { virtual("answer.kiv"); } register_shutdown_function("last"); echo "a";'
        self.assertEqual(self.server.run(script).text, "a42")

    def test_failures(self):
        for uri, reason, sent in [
            ("denied/a.txt", "error finding URI", 0),
            ("missing.txt", "request execution failed", 1),
            ("static.txt\\0.kiv", "URI lookup failed", 0),
        ]:
            script = f"""<?kiv ini_set("track_errors", 1); $result = @virtual("{uri}");
                         echo (int) headers_sent(), var_export($result, true), $kiv_errormsg;"""
            shown = uri.split("\\")[0]
            self.assertEqual(self.server.run(script).text, f"{sent}falseUnable to include '{shown}' - {reason}")

    # The filter sets variables of its own as the first output reaches it.
    def test_a_waiting_server_array_holds_what_the_request_began_with_after_the_filters_ran(self):
        for output in ['echo "-"; flush()', 'echo str_repeat("-", 9000)']:
            with self.subTest(output):
                self.server.write("filtered_variables.kiv", f"""<?kiv {output}; $s = "_SERVER";
                    echo "|", isset(${{$s}}["DOCUMENT_NAME"]) ? "late" : "start", " ", getenv("DOCUMENT_NAME");""")
                text = self.server.request("/filtered_variables.kiv").text
                self.assertEqual(text.lstrip("-"), "|start filtered_variables.kiv")

    def test_sub_requests_of_other_modules(self):
        self.assertEqual(self.server.request("/page.shtml").text, "42,42")
        self.assertRegex(self.server.request("/filtered.kiv").text, r"^\[an error occurred.*\]end$")


class Functions(ApacheTestCase):
    CONF = """
        CustomLog {tmp}/notes.log "%{colour}n %<{TOP}e"
        ErrorDocument 404 /lost.kiv
        <Directory {site}/safe>
            kiv_admin_flag safe_mode On
        </Directory>
    """

    def test_getallheaders(self):
        script = '<?kiv $all = getallheaders(); echo $all["X-Quote"], " ", implode(",", array_keys($all));'
        headers = {"X-Quote": "it's", "AUTHORIZATION-extra": "1"}
        self.assertEqual(self.server.run(script, headers=headers).text,
                         "it's Host,Accept-Encoding,X-Quote,AUTHORIZATION-extra")
        self.assertEqual(self.server.run(script, headers=headers, folder="safe").text, "it's Host,Accept-Encoding,X-Quote")

    def test_notes_and_environment_reach_the_server(self):
        script = """<?kiv var_dump(apache_note("colour", "red"), apache_note("colour", 5), apache_note("colour"));
                    apache_setenv("TOP", "set"); echo getenv("TOP");"""
        self.assertEqual(self.server.run(script).text, 'bool(false)\nstring(3) "red"\nstring(1) "5"\nset')
        self.server.write("lost.kiv", '<?kiv apache_setenv("TOP", "first", true); var_dump(getenv("TOP"));')
        redirected = self.server.request("/nowhere")
        self.assertEqual((redirected.status, redirected.text), (404, "bool(false)\n"))
        self.server.run("")  # the one process has logged the others by now
        self.assertIn("5 set\n- first\n", (self.server.tmp / "notes.log").read_text())

    def test_lookup_uri(self):
        path = self.server.write("found.txt", "")
        script = """<?kiv $found = apache_lookup_uri("found.txt/more?a=1");
                    echo get_class($found), " $found->status $found->filename $found->path_info $found->args ",
                         (int) (abs($found->request_time - time()) < 1000), "\\n";
                    echo implode(" ", array_keys(get_object_vars(apache_lookup_uri("found.txt/more?a"))));"""
        self.assertEqual(self.server.run(script).text.splitlines(), [
            f"stdClass 200 {path} /more a=1 1",
            "status the_request method content_type uri filename path_info args no_cache no_local_copy allowed "
            "sent_bodyct bytes_sent byterange clength unparsed_uri request_time",
        ])

    def test_child_terminate(self):
        process = self.server.run("<?kiv echo getmypid();").text
        self.assertIn("apache.child_terminate is disabled", self.server.run("<?kiv apache_child_terminate();").text)
        script = '<?kiv ini_set("child_terminate", 1); apache_child_terminate(); echo getmypid();'
        self.assertEqual(self.server.run(script).text, process)
        self.assertNotEqual(self.server.run("<?kiv echo getmypid();").text, process)

    def test_the_information_section(self):
        response = self.server.run("<?kiv kivinfo();", headers={"Authorization": "Basic YW5uOnNlY3JldA==", "X-A": "<b>"})
        page = response.text
        for text in [response.headers["Server"], "mod_kiv4", "Connection: 60 - Keep-Alive: 5", "Apache Environment", "xbithack"]:
            self.assertIn(text, page)
        self.assertRegex(page, r"X-A.*&lt;b&gt;")
        self.assertNotRegex(page, "YW5uOnNlY3JldA|secret")


if __name__ == "__main__":
    unittest.main()
