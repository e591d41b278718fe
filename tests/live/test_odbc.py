"""The odbc module through unixODBC's driver manager: psqlODBC's ANSI driver against a real PostgreSQL server, and
SQLite's driver, which shows that nothing assumes PostgreSQL."""

import hashlib
import html
import os
import re
import shutil
import tempfile
import time
import unittest

from apache import Apache
from databases import PostgreSql, odbc_data_sources
from script_host import ScriptTest

MISSING_SOURCE = "[unixODBC][Driver Manager]Data source name not found and no default driver specified"
# psqlODBC gives a static cursor for the dynamic one that every statement asks for, and says so at the first
# execution of a prepared statement.
CURSOR_CHANGED = "[SQL error: cursor updatability changed, SQL state 01S02 in SQLExecute]"
LONG_TEXT = "x" * 9999 + "y"


class OdbcTest(ScriptTest):
    @classmethod
    def setUpClass(cls):
        cls.db = cls.enterClassContext(PostgreSql())
        sources = tempfile.mkdtemp(prefix="kiv-odbc-")
        cls.addClassCleanup(shutil.rmtree, sources)
        os.chmod(sources, 0o755)
        cls.lite = os.path.join(sources, "lite.db")
        cls.ENVIRONMENT = odbc_data_sources(sources, cls.db, cls.lite)

    def setUp(self):
        super().setUp()
        self.db.admin("SET ROLE kiv; DROP TABLE IF EXISTS t;"
                      "CREATE TABLE t (id int PRIMARY KEY, name varchar(20), body text, data bytea);"
                      f"INSERT INTO t VALUES (1, 'one', '{LONG_TEXT}', '\\x00ff41'), (2, NULL, NULL, NULL);")

    def run_odbc(self, *scripts, settings=()):
        """The scripts know the PostgreSQL login as $dsn, $user and $pw, and $l is a link with it."""
        start = '$dsn = "kivpg"; $user = "kiv"; $pw = "secret word"; $l = odbc_connect($dsn, $user, $pw);'
        return self.run_scripts(*[start + script for script in scripts], settings=settings)


class Links(OdbcTest):
    def test_a_missing_data_source_is_told_until_the_request_ends(self):
        output = self.run_odbc('show(odbc_connect("nosuch", "u", "p")); show(odbc_error(), odbc_errormsg());',
                               "show(odbc_error(), odbc_errormsg());")
        self.assertEqual(output, f"[SQL error: {MISSING_SOURCE}, SQL state IM002 in SQLConnect]false "
                                 f"'IM002' '{MISSING_SOURCE}' '' ''")

    def test_one_login_gives_one_link_in_a_request(self):
        output = self.run_odbc("""
            show($l == odbc_connect($dsn, $user, $pw), $l == odbc_connect($dsn, $user, $pw, SQL_CUR_USE_ODBC));
            foreach (array(3, -1) as $option) show(odbc_connect($dsn, $user, $pw, $option));
            show(odbc_connect("kivpg\\0x", $user, $pw), odbc_connect($dsn, "kiv\\0", $pw),
                 odbc_connect($dsn, $user, "secret word\\0x"));
            show(get_resource_type(odbc_pconnect($dsn, $user, $pw)));""", "")
        refused = "[odbc: Data source, user and password cannot hold a NUL byte]"
        self.assertEqual(output, "true false [odbc: Invalid Cursor type (3)]false [odbc: Invalid Cursor type (-1)]false "
                                 f"{refused}{refused}{refused}false false false 'odbc link persistent'")

    def test_without_persistent_links_a_persistent_connect_is_an_ordinary_one(self):
        output = self.run_odbc("$p = odbc_pconnect($dsn, $user, $pw); show(get_resource_type($p), $p == odbc_connect($dsn, $user, $pw));",
                               settings=["odbc.allow_persistent=0"])
        self.assertEqual(output, "'odbc link' true")

    def test_two_logins_never_share_a_link(self):
        self.db.admin("CREATE ROLE a_b LOGIN PASSWORD 'c'; CREATE ROLE a LOGIN PASSWORD 'b_c';", database="postgres")
        self.addCleanup(self.db.admin, "DROP ROLE a_b; DROP ROLE a;", database="postgres")
        output = self.run_odbc("""
            foreach (array("odbc_connect", "odbc_pconnect") as $connect)
                foreach (array(array("a_b", "c"), array("a", "b_c")) as $login)
                    echo odbc_result(odbc_exec($connect($dsn, $login[0], $login[1]), "SELECT current_user"), 1), " ";""")
        self.assertEqual(output, "a_b a a_b a")

    def test_persistent_links_live_on_and_are_probed_before_use(self):
        pid = 'echo odbc_result(odbc_exec(odbc_pconnect($dsn, $user, $pw), "SELECT pg_backend_pid()"), 1), " ";'
        kill = 'odbc_exec(odbc_pconnect($dsn, $user, $pw), "SELECT pg_terminate_backend(pg_backend_pid())");'
        for check, replaced in (("1", True), ("0", False)):
            with self.subTest(check_persistent=check):
                output = self.run_odbc(pid, pid + kill, pid, settings=[f"odbc.check_persistent={check}"])
                first, second, rest = output.split(" ", 2)
                self.assertEqual(first, second)
                if replaced:
                    self.assertRegex(rest, r"^\[SQL error: FATAL: terminating connection due to administrator "
                                           r"command;\nThe connection has been lost, SQL state 57P01 in SQLExecDirect\]\d+$")
                    self.assertNotEqual(rest.rsplit(" ", 1)[1], first)
                else:
                    self.assertRegex(rest, r"SQL state 57P01 in SQLExecDirect\]\[SQL error: SQLExecDirect unable due to "
                                           r"the connection lost, SQL state 08S01 in SQLExecDirect\]\[odbc_result\(\): "
                                           r"supplied argument is not a valid ODBC result resource\]$")

    def test_no_transaction_of_a_persistent_link_outlives_its_request(self):
        count = 'show(odbc_result(odbc_exec($p, "SELECT count(*) FROM t"), 1));'
        begin = '$p = odbc_pconnect($dsn, $user, $pw); show(odbc_autocommit($p));'
        output = self.run_odbc(begin + 'odbc_autocommit($p, false); odbc_exec($p, "DELETE FROM t");' + count,
                               begin + count + 'odbc_exec($p, "DELETE FROM t WHERE id = 1"); odbc_commit($p);',
                               begin + count)
        self.assertEqual(output, "1 '0' 0 '2' 0 '1'")

    def test_the_limits_count_every_link(self):
        script = "show(odbc_pconnect($dsn, $user, $pw), odbc_connect($dsn, $user, $pw, 0));"
        self.assertEqual(self.run_odbc(script, settings=["odbc.max_links=0"]),
                         "[ODBC:  Too many open connections (0)][odbc: Too many open links (0)]"
                         "[ODBC:  Too many open connections (0)]false false")
        self.assertEqual(self.run_odbc('$p = odbc_pconnect($dsn, $user, $pw); show(odbc_pconnect($dsn, "a", "b"));',
                                       "show(get_resource_type(odbc_pconnect($dsn, $user, $pw)));",
                                       settings=["odbc.max_persistent=1", "odbc.max_links=3"]),
                         "[odbc: Too many open persistent links (1)]false 'odbc link persistent'")

    def test_closing_a_persistent_link_ends_its_backend(self):
        output = self.run_odbc("""
            function backends($pid) {
                global $l;
                for ($i = 0; $i < 100; $i++) {
                    $n = odbc_result(odbc_exec($l, "SELECT count(*) FROM pg_stat_activity WHERE pid = $pid"), 1);
                    if ($n == 0) break;
                    usleep(20000);
                }
                return $n;
            }
            $older = odbc_pconnect($dsn, $user, $pw); $newer = odbc_pconnect($dsn, $user, $pw);
            $pid = odbc_result(odbc_exec($newer, "SELECT pg_backend_pid()"), 1);
            odbc_close($older);
            show(backends($pid), odbc_result(odbc_exec($newer, "SELECT 2"), 1));
            odbc_close($newer);
            show(backends($pid), odbc_exec($newer, "SELECT 3"), odbc_exec($older, "SELECT 3"));""")
        self.assertEqual(output, "'1' '2' [odbc_exec(): supplied resource is not a valid ODBC-Link resource]"
                                 "[odbc_exec(): 2 is not a valid ODBC-Link resource]'0' NULL NULL")

    def test_a_result_never_outlives_its_link(self):
        output = self.run_odbc("""
            $r = odbc_exec($l, "SELECT 1"); $copy = $r;
            odbc_close($l);
            show(odbc_result($copy, 1), odbc_result(odbc_exec($l, "SELECT 2"), 1));
            $p = odbc_pconnect($dsn, $user, $pw); $r = odbc_exec($p, "SELECT 1"); $also = odbc_pconnect($dsn, $user, $pw);
            odbc_close_all();
            show(odbc_fetch_row($r), odbc_exec($p, "SELECT 1"), odbc_exec($also, "SELECT 1"));""")
        # The statement's reference keeps the id of $p, but not its connection; the id of $also has gone.
        invalid = "supplied resource is not a valid"
        self.assertEqual(output, f"[odbc_result(): {invalid} ODBC result resource]NULL '2' "
                                 f"[odbc_fetch_row(): {invalid} ODBC result resource][odbc_exec(): {invalid} ODBC-Link "
                                 "resource][odbc_exec(): 6 is not a valid ODBC-Link resource]NULL NULL NULL")


class Values(OdbcTest):
    def test_every_kind_of_column(self):
        output = self.run_odbc("""
            $r = odbc_exec($l, "SELECT id, name, body, data FROM t ORDER BY id");
            while (odbc_fetch_into($r, $row)) {
                echo count($row), " "; show($row[0], $row[1], strlen($row[2]), bin2hex($row[3]));
            }
            $r = odbc_exec($l, "SELECT id, name, body, data FROM t ORDER BY id");
            show(odbc_result($r, "ID"), odbc_result($r, 2), strlen(odbc_result($r, "body")), bin2hex(odbc_result($r, 4)));
            show(odbc_fetch_row($r), odbc_result($r, 1), odbc_result($r, 2), odbc_result($r, 3), odbc_result($r, 4));
            show(odbc_fetch_row($r), odbc_result($r, 0), odbc_result($r, "nosuch"));""")
        self.assertEqual(output, "4 '1' 'one' 4096 '00ff41' 4 '2' '' 0 '' '1' 'one' 4095 '00ff41' "
                                 "true '2' false false false [Field index is larger than the number of fields]"
                                 "[Field nosuch not found]false false false")

    def test_the_table_of_a_result(self):
        output = self.run_odbc("""
            $r = odbc_exec($l, "SELECT id, name, data AS \\"<b>\\" FROM t ORDER BY id");
            odbc_binmode($r, ODBC_BINMODE_CONVERT);
            show(odbc_result_all($r, 'border="1"'));
            show(odbc_result_all(odbc_exec($l, "SELECT body FROM t WHERE id < 0")));
            $r = odbc_exec($l, "SELECT id, body FROM t ORDER BY id"); odbc_fetch_row($r); odbc_longreadlen($r, 0);
            show(odbc_result_all($r));""")
        self.assertEqual(output, '<table border="1" ><tr><th>id</th><th>name</th><th><b></th></tr>\n'
                                 "<tr><td>1</td><td>one</td><td>00ff41</td></tr>\n"
                                 "<tr><td>2</td><td>&nbsp;</td><td>&nbsp;</td></tr>\n</table>\n2 "
                                 "<h2>No rows found</h2>\n0 "
                                 "<table><tr><th>id</th><th>body</th></tr>\n"
                                 "<tr><td>2</td><td>Not printable</td></tr>\n</table>\n2")

    def test_long_and_binary_columns(self):
        output = self.run_odbc("""
            $r = odbc_exec($l, "SELECT body, data FROM t ORDER BY id");
            odbc_longreadlen($r, 0); odbc_fetch_row($r);
            $written = odbc_result($r, 1); echo "|"; show($written, odbc_result($r, 1));
            foreach (array(0, 1, 2) as $mode) {
                odbc_binmode($r, $mode); odbc_fetch_row($r, 1); odbc_longreadlen($r, 4096);
                $value = odbc_result($r, 2); echo "|"; show(bin2hex($value));
            }
            odbc_fetch_row($r);
            show(odbc_result($r, 1), odbc_result($r, 2));
            odbc_longreadlen($r, 0); odbc_fetch_into($r, $row, 1); show($row);
            odbc_longreadlen($r, 2147483647); odbc_fetch_into($r, $row, 1); show(strlen($row[0]));""")
        self.assertEqual(output, f"{LONG_TEXT}|true false \0\xffA|'31' |'00ff41' |'303066663431' false false "
                                 "array (\n  0 => '',\n  1 => '',\n) 10000")

    def test_defaults_that_a_script_sets_last_for_its_request(self):
        read = 'echo strlen(odbc_result(odbc_exec($l, "SELECT body FROM t WHERE id = 1"), 1)), " ";'
        output = self.run_odbc("odbc_longreadlen(0, 11); odbc_binmode(0, 2);" + read +
                               'echo bin2hex(odbc_result(odbc_exec($l, "SELECT data FROM t WHERE id = 1"), 1)), " ";',
                               read + 'echo bin2hex(odbc_result(odbc_exec($l, "SELECT data FROM t WHERE id = 1"), 1));',
                               'echo " "; ini_set("odbc.defaultlrl", "7");' + read, read)
        self.assertEqual(output, "10 303066663431 4095 00ff41 6 4095")

    def test_long_column_names_and_names_that_differ_in_case(self):
        name = "n" * 63
        output = self.run_odbc(f"""
            $r = odbc_exec($l, "SELECT 1 AS {name}, 2 AS a, 3 AS \\"A\\"");
            show(odbc_field_name($r, 1) == "{name}", odbc_result($r, "{name}"), odbc_field_num($r, "{name}"));
            show(odbc_result($r, "A"), odbc_field_num($r, "a"), odbc_field_num($r, "b"));
            show(odbc_field_name($r, 4), odbc_field_type($r, 0), odbc_field_len($r, 1), odbc_num_fields($r));""")
        self.assertEqual(output, "true '1' 1 '2' 3 false [Field index larger than number of fields]"
                                 "[Field numbering starts at 1]false false 10 3")


class Parameters(OdbcTest):
    def test_values_are_sent_as_strings(self):
        output = self.run_odbc("""
            $p = odbc_prepare($l, "INSERT INTO t (id, name, body) VALUES (?, ?, ?)");
            $values = array(3, null, "''", "ignored");
            show(odbc_execute($p, $values)); var_dump($values[0]);
            show(odbc_execute($p, array(4, "", "x")));
            show(odbc_execute($p, array(5)), odbc_execute($p), odbc_execute($p, "a"));
            $r = odbc_exec($l, "SELECT id, name IS NULL, body FROM t WHERE id > 2 ORDER BY id");
            while (odbc_fetch_into($r, $row)) show($row);""")
        self.assertEqual(output, f'{CURSOR_CHANGED}true string(1) "3"\n{CURSOR_CHANGED}true '
                                 "[Not enough parameters (1 should be 3) given][No parameters to SQL statement given]"
                                 "[No array passed to odbc_execute()]false false NULL "
                                 "array (\n  0 => '3',\n  1 => '1',\n  2 => '\\'\\'',\n) "
                                 "array (\n  0 => '4',\n  1 => '0',\n  2 => 'x',\n)")

    def test_a_quoted_path_sends_the_file(self):
        contents = bytes(range(256)) * 400
        (self.site / "data.bin").write_bytes(contents)
        (self.site / "empty.bin").write_bytes(b"")
        output = self.run_odbc(f"""
            $p = odbc_prepare($l, "INSERT INTO t (id, data) VALUES (?, ?)");
            show(odbc_execute($p, array(3, "'{self.site}/data.bin'")), odbc_execute($p, array(4, "'{self.site}/empty.bin'")));
            $first = odbc_prepare($l, "UPDATE t SET data = ? WHERE id = ?");
            show(odbc_execute($first, array("'{self.site}/data.bin'", 2)));
            $r = odbc_exec($l, "SELECT md5(data), length(data) FROM t WHERE id > 1 ORDER BY id");
            while (odbc_fetch_into($r, $row)) show($row[0], $row[1]);""")
        digest = f"'{hashlib.md5(contents).hexdigest()}' '{len(contents)}'"
        self.assertEqual(output, f"true true true {digest} {digest} '{hashlib.md5(b'').hexdigest()}' '0'")

    def test_only_an_admitted_regular_file_is_sent(self):
        os.mkfifo(self.root / "fifo")
        (self.root / "outside.bin").write_bytes(b"secret")
        script = """
            $p = odbc_prepare($l, "INSERT INTO t (id, data) VALUES (?, ?)");
            foreach (explode(" ", $names) as $name) show(odbc_execute($p, array(3, "'$name'")));
            show(odbc_result(odbc_exec($l, "SELECT count(*) FROM t"), 1));"""
        began = time.monotonic()
        output = self.run_odbc(f'$names = "/dev/zero {self.root}/fifo {self.site}/nosuch";' + script)
        self.assertLess(time.monotonic() - began, 10)
        self.assertEqual(output, f"[Can't open file /dev/zero]false [Can't open file {self.root}/fifo]false "
                                 f"[Can't open file {self.site}/nosuch]false '2'")
        output = self.run_odbc(f'$names = "{self.root}/outside.bin";' + script, settings=[f"open_basedir={self.site}"])
        self.assertEqual(output, "[open_basedir restriction in effect. File is in wrong directory]"
                                 f"[Can't open file {self.root}/outside.bin]false '2'")


class Statements(OdbcTest):
    def test_what_the_server_refuses_is_reported(self):
        output = self.run_odbc("""
            show(odbc_exec($l, "SELECT nosuch FROM nowhere"), odbc_error($l), odbc_error());
            show(odbc_exec($l, "SELECT 1\\0; DROP TABLE t"), odbc_prepare($l, "SELECT 1\\0"));
            show(odbc_result(odbc_exec($l, "SELECT count(*) FROM t"), 1));""")
        self.assertEqual(output, '[SQL error: ERROR: relation "nowhere" does not exist;\nError while executing the '
                                 "query, SQL state 42P01 in SQLExecDirect]false '42P01' '42P01' "
                                 "[odbc_exec(): the query cannot hold a NUL byte]"
                                 "[odbc_prepare(): the query cannot hold a NUL byte]false false '2'")

    def test_only_harmless_options_can_be_set(self):
        output = self.run_odbc("""
            $r = odbc_exec($l, "SELECT 1");
            foreach (array(5, 9, 25, 10010) as $option) show(odbc_setoption($r, 2, $option, 1));
            foreach (array(104, 105, 106, 109, 111) as $option) show(odbc_setoption($l, 1, $option, 1));
            show(odbc_setoption($r, 2, 0, 30), odbc_setoption($l, 1, 102, 1), odbc_setoption($l, 3, 0, 0));
            show(odbc_setoption(odbc_pconnect($dsn, $user, $pw), 1, 102, 1));""")
        refusals = "".join(f"[Statement option {option} cannot be set]false " for option in (5, 9, 25, 10010))
        refusals += "".join(f"[Connection option {option} cannot be set]false " for option in (104, 105, 106, 109, 111))
        self.assertEqual(output, refusals + "[Unknown option type]true true false "
                                            "[Can't set option for persistent connection]false")

    def test_transactions(self):
        output = self.run_odbc("""
            show(odbc_autocommit($l), odbc_autocommit($l, false), odbc_autocommit($l));
            odbc_exec($l, "DELETE FROM t WHERE id = 1"); show(odbc_rollback($l));
            $r = odbc_exec($l, "UPDATE t SET name = 'two' WHERE id > 0"); show(odbc_num_rows($r), odbc_commit($l));
            show(odbc_result(odbc_exec($l, "SELECT count(*) FROM t WHERE name = 'two'"), 1));""")
        self.assertEqual(output, "1 true 0 true 2 true '2'")

    def test_cursor_names_and_further_results(self):
        output = self.run_odbc("""
            $p = odbc_prepare($l, "SELECT 1"); show(odbc_cursor($p));
            odbc_execute($p); echo preg_replace("/[0-9a-fx]+$/", "N", odbc_cursor($p)), " ";
            $r = odbc_exec($l, "SELECT 1 AS a; SELECT 2 AS b, 3 AS c");
            show(odbc_result($r, 1), odbc_next_result($r), odbc_num_fields($r), odbc_result($r, "c"));
            show(odbc_next_result($r), odbc_result($r, 1), odbc_free_result($r), odbc_num_fields($r));""")
        self.assertEqual(output, "'' SQL_CURN '1' true 2 '3' [No tuples available at this result index]"
                                 "[odbc_num_fields(): 3 is not a valid ODBC result resource]false false true NULL")


class Catalog(OdbcTest):
    def test_the_catalog_calls_answer_with_results(self):
        output = self.run_odbc("""
            $r = odbc_tables($l, "", "", "t"); odbc_fetch_row($r); show(odbc_result($r, "TABLE_NAME"));
            $r = odbc_columns($l, "", "public", "t"); $n = 0; while (odbc_fetch_row($r)) $n++; show($n);
            $r = odbc_primarykeys($l, "", "public", "t"); show(odbc_result($r, "COLUMN_NAME"));
            show(odbc_fetch_row(odbc_gettypeinfo($l, SQL_INTEGER)), odbc_primarykeys($l, "", "t"),
                 odbc_procedures($l, "", ""));
            show(odbc_columnprivileges($l, "", "public", "t", "id"), odbc_error($l));
            odbc_close($l); show(odbc_tables($l));""")
        self.assertEqual(output, "'t' 4 'id' [Wrong parameter count for odbc_primarykeys()]"
                                 "[Wrong parameter count for odbc_procedures()]true NULL NULL "
                                 "[SQL error: [unixODBC][Driver Manager]Driver does not support this function, "
                                 "SQL state IM001 in SQLColumnPrivileges]false 'IM001' "
                                 "[odbc_tables(): 1 is not a valid ODBC-Link resource]NULL")


    def test_a_name_finds_its_own_table_and_runs_nothing(self):
        # The driver writes the names into statements of its own; a name that ended its quotes would drop t.
        names = ["x'; DROP TABLE t; --", "x\\'; DROP TABLE t; --", "it's", 'a"b', "t' OR '1'='1", "é'ü"]
        quoted = ['"' + name.replace('"', '""') + '"' for name in names]
        self.db.admin("SET ROLE kiv;" + "".join(f"CREATE TABLE {table} (k int PRIMARY KEY);" for table in quoted))
        self.addCleanup(self.db.admin, "".join(f"DROP TABLE {table};" for table in quoted))
        literals = ", ".join("'" + name.replace("\\", "\\\\").replace("'", "\\'") + "'" for name in names)
        output = self.run_odbc(f"""
            foreach (array({literals}) as $name) {{
                foreach (array("odbc_tables", "odbc_columns", "odbc_primarykeys") as $f) {{
                    $r = $f($l, "", "public", $name);
                    while (odbc_fetch_row($r)) echo odbc_result($r, "TABLE_NAME") === $name ? "" : "other ";
                    echo odbc_num_rows($r), " ";
                }}
                echo "|";
            }}
            show(odbc_result(odbc_exec($l, "SELECT count(*) FROM t"), 1));""")
        self.assertEqual(output, "1 1 1 |" * len(names) + "'2'")


class SecondDriver(OdbcTest):
    def test_sqlite_through_its_own_driver(self):
        output = self.run_odbc("""
            $s = odbc_connect("kivlite", "", "");
            odbc_exec($s, "DROP TABLE IF EXISTS u"); odbc_exec($s, "CREATE TABLE u (a INTEGER, b VARCHAR(10))");
            $p = odbc_prepare($s, "INSERT INTO u VALUES (?, ?)");
            show(odbc_execute($p, array(1, "one")), odbc_execute($p, array(2, null)));
            $u = odbc_prepare($s, "UPDATE u SET b = 'x' WHERE a > ?"); show(odbc_execute($u, array(5)));
            $r = odbc_exec($s, "SELECT a, b FROM u ORDER BY a");
            while (odbc_fetch_into($r, $row)) show($row[0], $row[1]);
            show(odbc_field_name($r, 2), odbc_num_fields($r), strlen(odbc_cursor($r)) > 0);""")
        self.assertEqual(output, "true true true '1' 'one' '2' '' 'b' 2 true")


    def test_connects_of_their_own_lose_nothing(self):
        # Without a PostgreSQL link to keep it, the driver manager would drop its configuration library at each
        # disconnect, and with it what it had read; the sanitizer build finds that lost at the process's end.
        output = self.run_scripts('for ($i = 0; $i < 5; $i++) odbc_close(odbc_connect("kivlite", "", ""));'
                                  'show(odbc_num_fields(odbc_exec(odbc_pconnect("kivlite", "", ""), "SELECT 1, 2")));')
        self.assertEqual(output, "2")


class UnderApache(unittest.TestCase):
    """What needs the server itself: the environment that finds the data sources, and the Timeout."""

    @classmethod
    def setUpClass(cls):
        cls.db = cls.enterClassContext(PostgreSql())
        sources = tempfile.mkdtemp(prefix="kiv-odbc-")
        cls.addClassCleanup(shutil.rmtree, sources)
        os.chmod(sources, 0o755)
        environment = odbc_data_sources(sources, cls.db)
        cls.server = cls.enterClassContext(Apache(ini="odbc.default_db=kivpg\nodbc.max_links=5", conf="Timeout 1",
                                                  env=environment))

    def test_the_information_page(self):
        page = self.server.run('<?kiv odbc_pconnect("kivpg", "kiv", "secret word"); kivinfo(INFO_MODULES);').text
        page = page[page.index("<th>ODBC Support"):]
        found = dict(re.findall(r'<td bgcolor="#ccccff" ><b>(.*?)</b></td><td align="left">(.*?)</td>',
                                page[:page.index("</table>")]))
        self.assertIn("<th>ODBC Support</th><th>enabled</th>", page)
        self.assertEqual({name: html.unescape(found.get(name, "")) for name in (
            "Active Persistent Links", "Active Links", "ODBC library", "ODBC_LIBS")},
            {"Active Persistent Links": "1", "Active Links": "1", "ODBC library": "unixODBC", "ODBC_LIBS": "-lodbc"})
        self.assertRegex(found["ODBC library version"], r"^2\.3\.\d+$")
        shown = dict(re.findall(r'<td bgcolor="#ccccff"><b>(odbc\.\w+)</b><br /></td><td align="center">(.*?)</td>',
                                page))
        self.assertEqual(shown, {
            "odbc.allow_persistent": "On", "odbc.check_persistent": "On", "odbc.default_db": "kivpg",
            "odbc.default_pw": "<i>no value</i>", "odbc.default_user": "<i>no value</i>",
            "odbc.defaultbinmode": "return as is", "odbc.defaultlrl": "return up to 4096 bytes",
            "odbc.max_links": "5", "odbc.max_persistent": "Unlimited"})

    def test_the_servers_timeout_ends_a_long_statement(self):
        for connect in ("odbc_connect", "odbc_pconnect"):
            with self.subTest(connect):
                began = time.monotonic()
                script = (f'<?kiv echo "waits"; flush(); $l = {connect}("kivpg", "kiv", "secret word");'
                          'odbc_exec($l, "SELECT pg_sleep(30)"); echo "on";')
                self.assertEqual(self.server.run(script).text, "waits")
                self.assertLess(time.monotonic() - began, 5)
        script = '<?kiv echo odbc_result(odbc_exec(odbc_pconnect("kivpg", "kiv", "secret word"), "SELECT 2"), 1);'
        self.assertEqual(self.server.run(script).text, "2")


if __name__ == "__main__":
    unittest.main()
