"""Compiled code that the server's process keeps: a file is always seen as it is now, and a request cannot tell
kept code from compiling."""

import os
import pathlib
import time
import unittest

from apache import ApacheTestCase, wait_until

# The process keeps the code of a file only once its times lie a second in the past.
SETTLING_SECONDS = 1.2


class KeptCode(ApacheTestCase):
    CONF = """
        <Directory {site}/short_tags_off>
            kiv_flag short_open_tag off
        </Directory>
    """

    def page(self, name):
        return self.server.request(f"/{name}").text

    def write_and_settle(self, files):
        for name, content in files.items():
            self.server.write(name, content)
        time.sleep(SETTLING_SECONDS)

    def test_a_file_changed_replaced_renamed_or_made_unreadable_is_seen_as_it_is_now(self):
        self.write_and_settle({
            "kinds/changed.inc": "<?kiv echo 'one';",
            "kinds/replaced.inc": "<?kiv echo 'old';",
            "kinds/renamed.inc": "<?kiv echo 'was';",
            "kinds/other.inc": "<?kiv echo 'new';",
            "kinds/unreadable.inc": "<?kiv echo 'open';",
            "kinds/page.kiv": """<?kiv
                foreach (array("changed", "replaced", "renamed", "unreadable") as $name) {
                    include "$name.inc"; echo "|";
                }""",
        })
        self.assertEqual([self.page("kinds/page.kiv") for _ in range(2)], ["one|old|was|open|"] * 2)

        folder = self.server.site / "kinds"
        with open(folder / "changed.inc", "r+b") as file:  # in place, to the same size
            file.write(b"<?kiv echo 'two';")
        replacement = self.server.write("kinds/replaced.new", "<?kiv echo 'new';")
        os.replace(replacement, folder / "replaced.inc")
        os.replace(folder / "other.inc", folder / "renamed.inc")
        (folder / "unreadable.inc").chmod(0)
        text = self.page("kinds/page.kiv")
        self.assertTrue(text.startswith("two|new|new|"), text)
        self.assertIn("Failed opening 'unreadable.inc' for inclusion", text)
        self.assertNotIn("open", text.replace("opening", ""))

    # Each page's first response comes from compiling; the later ones, from kept code where it may stand in.
    def assert_pages_agree(self, order):
        first = {}
        for name in order:
            text = self.page(name)
            self.assertEqual(text, first.setdefault(name, text), name)
        return first

    def test_declarations_replay_in_order_with_the_same_errors(self):
        self.write_and_settle({
            "declared/base.inc": '<?kiv class Base { var $b = 1; function Base() { echo "base "; } }',
            "declared/lib.inc": """<?kiv
                function twice($x) { static $calls = array(LATE => 0); return 2 * $x; }
                function swap(&$a, &$b) { $t = $a; $a = $b; $b = $t; }
                class Child extends Base {
                    var $c = array(LATE => 2, 3);
                    function doubled() { $x = 2; $y = 3; swap($x, $y); return twice($x) . __LINE__; }
                }
                echo basename(__FILE__), __LINE__, " ";
                if (!function_exists("late")) { function late() { return eval("return __LINE__;"); } }
            """,
            "declared/both.kiv": """<?kiv
                define("LATE", "late");
                include "base.inc"; include "lib.inc";
                $a = 1; $b = 2; swap($a, $b); $child = new Child;
                echo $a, $b, twice(3), $child->doubled(), late(), serialize(get_object_vars($child));
                print_r(get_class_methods("Child"));
                include "lib.inc";
            """,
            "declared/no_parent.kiv": '<?kiv include "lib.inc"; echo "not reached";',
            "declared/taken.kiv": '<?kiv function twice($x) { return 0; } include "lib.inc"; echo "reached";',
        })
        first = self.assert_pages_agree(
            ["declared/both.kiv", "declared/both.kiv", "declared/no_parent.kiv", "declared/both.kiv",
             "declared/taken.kiv", "declared/both.kiv", "declared/no_parent.kiv", "declared/taken.kiv"])
        library = self.server.site / "declared/lib.inc"
        self.assertEqual(first["declared/both.kiv"],
                         'lib.inc8 base 216661a:2:{s:1:"b";i:1;s:1:"c";a:2:{i:0;i:3;s:4:"late";i:2;}}'
                         "Array\n(\n    [0] => base\n    [1] => doubled\n    [2] => child\n)\n\n"
                         f"Fatal error: Cannot redeclare twice() (previously declared in {library}:2) in {library} "
                         "on line 2\n")
        self.assertIn("Cannot inherit from undefined class base", first["declared/no_parent.kiv"])
        self.assertIn("Cannot redeclare twice()", first["declared/taken.kiv"])

    # Whether a function is known when a call is compiled changes the code: a literal passed by reference is
    # refused at once only when it is known.
    def test_code_compiled_without_a_function_is_not_reused_where_the_function_is_known(self):
        self.write_and_settle({
            "calls/bump.inc": "<?kiv bump(1);",
            "calls/unknown.kiv": '<?kiv include "bump.inc";',
            "calls/known.kiv": '<?kiv function bump(&$n) { $n++; } include "bump.inc";',
        })
        first = self.assert_pages_agree(["calls/unknown.kiv", "calls/unknown.kiv", "calls/known.kiv",
                                         "calls/unknown.kiv", "calls/known.kiv"])
        self.assertIn("Call to undefined function:  bump()", first["calls/unknown.kiv"])
        self.assertIn("Only variables can be passed by reference", first["calls/known.kiv"])

    # A function's steps are kept after its first run, by what its calls and constants then meant. Here f.inc
    # compiles without knowing h, which is declared only as the page runs.
    def test_kept_steps_stand_in_only_where_calls_and_constants_mean_the_same(self):
        page = '<?kiv include "f.inc"; if (1) {{ function h({}$x) {{ $x++; }} }} define("LIMIT", {}); echo f();'
        self.write_and_settle({
            "steps/f.inc": """<?kiv
                function f() { $a = 1; for ($i = 0; $i < 2; ++$i) h($a); return $a . " " . LIMIT * 2; }""",
            "steps/value.kiv": page.format("", 2),
            "steps/reference.kiv": page.format("&", 2),
            "steps/other.kiv": page.format("", 5),
        })
        first = self.assert_pages_agree(["steps/value.kiv"] * 3 + ["steps/reference.kiv", "steps/other.kiv"] * 2)
        self.assertEqual(first, {"steps/value.kiv": "1 4", "steps/reference.kiv": "3 4", "steps/other.kiv": "1 10"})

    def test_a_file_whose_compiling_reported_anything_reports_every_time(self):
        self.write_and_settle({
            "notes/hex.inc": "<?kiv $x = 0x1FFFFFFFF; echo 'included';",
            "notes/quiet.kiv": '<?kiv error_reporting(0); include "hex.inc";',
            "notes/loud.kiv": '<?kiv include "hex.inc";',
        })
        self.assertEqual([self.page("notes/quiet.kiv") for _ in range(2)], ["included"] * 2)
        for _ in range(2):
            self.assertRegex(self.page("notes/loud.kiv"),
                             r"^\nNotice: +Hex number is too big: 0x1FFFFFFFF .*\nincluded$")

    def test_directives_that_change_compiling_keep_code_apart(self):
        shared = self.server.site / "shared.inc"
        self.write_and_settle({
            "shared.inc": '<? echo "short"; ?>',
            "short_tags_on.kiv": f'<?kiv include "{shared}";',
            "short_tags_off/page.kiv": f'<?kiv include "{shared}";',
        })
        for _ in range(2):
            self.assertEqual(self.page("short_tags_on.kiv"), "short")
            self.assertEqual(self.page("short_tags_off/page.kiv"), '<? echo "short"; ?>')

    def test_a_script_never_finds_the_descriptor_of_a_kept_file(self):
        # Lists the descriptors that lead into the site, after opening its own file once more.
        self.write_and_settle({
            "descriptors/part.inc": "<?kiv $parts = 1;",
            "descriptors/page.kiv": """<?kiv
                include "part.inc";
                $file = fopen(__FILE__, "r");
                for ($list = opendir("/proc/self/fd"); ($number = readdir($list)) !== false;) {
                    $target = (string) realpath("/proc/self/fd/$number");
                    if (strpos($target, "/site/") !== false) echo $number, " ", basename($target), "\n";
                }""",
        })
        text = self.assert_pages_agree(["descriptors/page.kiv"] * 3)["descriptors/page.kiv"]
        self.assertRegex(text, r"^\d+ page\.kiv\n$")

    def test_the_descriptor_of_a_kept_file_is_closed_once_the_response_has_gone(self):
        self.write_and_settle({"closed/pid.kiv": "<?kiv echo getmypid();", "closed/page.kiv": "<?kiv echo 1 + 1;"})
        process = self.page("closed/pid.kiv")
        page = self.server.site / "closed/page.kiv"

        def holds_page():
            descriptors = pathlib.Path(f"/proc/{process}/fd")
            return any(os.path.realpath(entry) == str(page) for entry in descriptors.iterdir())

        self.assertEqual([self.page("closed/page.kiv") for _ in range(3)], ["2"] * 3)
        wait_until(lambda: not holds_page(), "the page's descriptor to be closed")
        self.assertEqual(self.page("closed/pid.kiv"), process)

    def test_highlighting_reads_the_file(self):
        self.write_and_settle({"shown/code.inc": "<?kiv echo 'code';", "shown/page.kiv": '<?kiv include "code.inc";'})
        self.assertEqual(self.page("shown/page.kiv"), "code")
        with open(self.server.site / "shown/code.inc", "r+b") as file:
            file.write(b"<?kiv echo 'text';")
        self.assertEqual(self.server.run('<?kiv highlight_file("shown/code.inc");').text.count("text"), 1)


if __name__ == "__main__":
    unittest.main()
