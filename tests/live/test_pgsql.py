"""The pgsql module against a real PostgreSQL server: links, statements, results, and what persistent links keep."""

import html
import re
import socket
import time
import unittest

from apache import Apache
from databases import PostgreSql, hostile_texts
from script_host import ScriptTest


def connection_string(db, **changes):
    parameters = {"host": "127.0.0.1", "port": db.port, "dbname": db.database, "user": db.user,
                  "password": f"'{db.password}'"} | changes
    return " ".join(f"{key}={value}" for key, value in parameters.items())


class PgsqlTest(ScriptTest):
    opening = ""  # what each script does first

    @classmethod
    def setUpClass(cls):
        cls.db = cls.enterClassContext(PostgreSql())

    def setUp(self):
        super().setUp()
        self.db.admin("DROP TABLE IF EXISTS t; CREATE TABLE t (id int4, name text); ALTER TABLE t OWNER TO kiv;"
                      "INSERT INTO t VALUES (1, 'a'), (2, NULL), (3, 'O''Brien');")

    def run_pgsql(self, *scripts, settings=()):
        """The scripts know the server as $c (a connection string), $host, $port and $db; the longer connect forms
        log in as the test's role through libpq's environment."""
        start = (f'$c = "{connection_string(self.db)}"; $host = "127.0.0.1"; $port = "{self.db.port}";'
                 f'$db = "{self.db.database}";' + self.opening)
        return self.run_scripts(*[start + script for script in scripts], settings=["error_reporting=2047", *settings],
                                environment={"PGUSER": self.db.user, "PGPASSWORD": self.db.password})


class Links(PgsqlTest):
    def test_every_form_connects_and_equal_forms_share_a_link(self):
        output = self.run_pgsql("""
            $links = array(pg_connect($c), pg_connect($host, $port, $db), pg_connect($host, $port, "", $db),
                           pg_connect($host, $port, "", "", $db), pg_connect($host, $port, "", "tty", $db),
                           pg_connect($host, $port, "-c search_path=x", $db), pg_connect($c));
            foreach ($links as $l) echo intval($l), " ", get_resource_type($l), "|";
            show(pg_host(), pg_port() == $port, pg_dbname(), pg_options($links[5]), pg_tty(), pg_last_error());
            show(pg_connect($host, $port));""")
        self.assertEqual(output, "1 pgsql link|2 pgsql link|2 pgsql link|2 pgsql link|3 pgsql link|4 pgsql link|"
                                 "1 pgsql link|'127.0.0.1' true 'kivtest' '-c search_path=x' '' '' "
                                 "[Wrong parameter count for pg_connect()]NULL")

    def test_two_argument_lists_never_share_a_link(self):
        # Joined on "_", both lists would read "127.0.0.1_PORT_-c search_path=x__y_kivtest".
        output = self.run_pgsql("""
            $a = pg_connect($host, $port, "-c search_path=x_", "y", $db);
            $b = pg_connect($host, $port, "-c search_path=x", "_y", $db);
            $p = pg_pconnect($host, $port, "-c search_path=x_", "y", $db);
            $q = pg_pconnect($host, $port, "-c search_path=x", "_y", $db);
            foreach (array($a, $b, $p, $q) as $l) echo pg_fetch_result(pg_query($l, "SHOW search_path"), 0, 0), " ";""")
        self.assertEqual(output, "x_ x x_ x")

    def test_hostile_connect_arguments_reach_nothing(self):
        # A database name is never read as a connection string, and no NUL cuts what libpq sees.
        output = self.run_pgsql("""
            show(pg_connect($host, $port, "host=127.0.0.9 port=1 dbname=evil"));
            show(pg_connect($c . "\\0 user=readonly")); show(pg_pconnect($host, $port, "$db\\0x"));
            show(pg_connect("$c tty=x"));""")
        self.assertEqual(output, "[pg_connect() unable to connect to PostgreSQL server: connection to server at "
                                 f'"127.0.0.1", port {self.db.port} failed: FATAL:  database "host=127.0.0.9 port=1 '
                                 'dbname=evil" does not exist\n]false '
                                 "[pg_connect() unable to connect to PostgreSQL server: argument holds a NUL "
                                 "byte]false [pg_pconnect() unable to connect to PostgreSQL server: argument holds a "
                                 "NUL byte]false "
                                 "[pg_connect() unable to connect to PostgreSQL server: invalid connection option "
                                 '"tty"\n]false')

    def test_a_statement_is_never_cut_at_a_nul(self):
        # What follows the NUL, such as a condition on the owner, would be lost.
        output = self.run_pgsql("""
            $l = pg_connect($c); $name = "x\0";
            show(pg_query($l, "DELETE FROM t WHERE name = '$name' OR id > 0 AND id < 0"));
            show(pg_send_query($l, "SELECT 1\0; DROP TABLE t")); show(pg_num_rows(pg_query($l, "SELECT * FROM t")));""")
        self.assertEqual(output, "[pg_query() query failed:  statement holds a NUL byte]false "
                                 "[pg_send_query() query failed:  statement holds a NUL byte]false 3")

    def test_a_connect_gives_up_after_its_connect_timeout(self):
        with socket.create_server(("127.0.0.1", 0)) as silent:
            port = silent.getsockname()[1]
            began = time.monotonic()
            output = self.run_pgsql(f'show(pg_connect("host=127.0.0.1 port={port} connect_timeout=1"));')
            self.assertLess(time.monotonic() - began, 4)
        self.assertEqual(output, "[pg_connect() unable to connect to PostgreSQL server: connection to server at "
                                 f'"127.0.0.1", port {port} failed: timeout expired\n]false')

    def test_the_limits_count_every_link(self):
        output = self.run_pgsql("pg_pconnect($c);", "show(pg_connect($c)); show(get_resource_type(pg_pconnect($c)));",
                                settings=["pgsql.max_links=1"])
        self.assertEqual(output, "[pg_connect() cannot create new link. Too many open links (1)]false "
                                 "'pgsql link persistent'")
        output = self.run_pgsql("""
            show(get_resource_type(pg_pconnect($c)), pg_pconnect("$c "));
            show(ini_set("pgsql.max_links", "5"), ini_get("pgsql.max_links"));""", settings=["pgsql.max_persistent=1"])
        self.assertEqual(output, "[pg_pconnect() cannot create new link. Too many open persistent links (1)]"
                                 "'pgsql link persistent' false false '-1'")
        output = self.run_pgsql("show(pg_connect($c));", settings=["pgsql.max_links=-2"])
        self.assertEqual(output, "[pg_connect() cannot create new link. Too many open links (0)]false")
        output = self.run_pgsql("show(get_resource_type(pg_pconnect($c)));", settings=["pgsql.allow_persistent=0"])
        self.assertEqual(output, "'pgsql link'")

    def test_the_default_link_and_closing(self):
        output = self.run_pgsql("""
            show(pg_close()); show(pg_dbname());
            $a = pg_connect($c); show(pg_close($a)); show(pg_query("SELECT 1"));
            $a = pg_connect($c); $b = $a; show(pg_close()); show(pg_num_rows(pg_query($b, "SELECT 1")));
            $p = pg_pconnect($c); show(pg_close($p), pg_num_rows(pg_query(pg_pconnect($c), "SELECT 1")));
            $l = pg_connect("$c application_name=x"); $r = pg_query($l, "SELECT 1::int4");
            pg_close($l); show(pg_field_type($r, 0), pg_num_rows($r));""")
        self.assertEqual(output, "[pg_close() no PostgreSQL link opened yet][pg_close(): no PostgreSQL link resource "
                                 "supplied]NULL [pg_dbname() no PostgreSQL link opened yet][pg_dbname(): no PostgreSQL "
                                 "link resource supplied]NULL true [pg_query() no PostgreSQL link opened yet]"
                                 "[pg_query(): no PostgreSQL link resource supplied]NULL true 1 true 1 'int4' 1")

    def test_status_reset_encoding_and_notices(self):
        output = self.run_pgsql("""
            $l = pg_connect($c); show(pg_last_notice());
            show(pg_connection_status($l), pg_connection_reset($l), pg_connection_status($l) === PGSQL_CONNECTION_OK);
            show(pg_connection_status()); show(pg_connection_status("x"));
            pg_query("DO \\$\\$BEGIN RAISE NOTICE 'first'; RAISE NOTICE 'it''s %', 2; END\\$\\$");
            show(pg_last_notice(1, 2));
            show(pg_set_client_encoding("UTF8'; DROP TABLE t; --"), pg_set_client_encoding($l, "LATIN1"),
                 pg_client_encoding(), pg_clientencoding($l));
            show(pg_num_rows(pg_query("SELECT * FROM t")));""", "show(pg_last_notice());")
        self.assertEqual(output, "false 0 true true [pg_connection_status() expects exactly 1 parameter, 0 given]NULL "
                                 "[pg_connection_status() expects parameter 1 to be resource, string given]NULL "
                                 "'NOTICE:  it\\'s 2\n' -1 -1 'SQL_ASCII' 'SQL_ASCII' 3 false")

    def test_a_trace_tells_of_the_protocol_and_ends_with_the_request(self):
        trace = self.root / "trace.txt"
        output = self.run_pgsql(f"""
            $p = pg_pconnect($c); show(pg_trace("{trace}", "w", $p), pg_num_rows(pg_query($p, "SELECT 1")));
            show(pg_untrace($p)); pg_query($p, "SELECT 2"); pg_trace("{trace}.2");""",
                                """show(pg_num_rows(pg_query(pg_pconnect($c), "SELECT 1")));
            show(pg_trace("http://user:secret@127.0.0.1:1/x", "w", pg_pconnect($c)));""",
                                settings=["allow_url_fopen=0"])
        self.assertEqual(output, "true 1 true 1 [Unable to open http://...@127.0.0.1:1/x for logging]false")
        lines = trace.read_text().splitlines()
        self.assertTrue(lines and all("\tF\t" in line or "\tB\t" in line for line in lines), lines)
        self.assertNotIn("SELECT 2", trace.read_text())


class Results(PgsqlTest):
    opening = "pg_connect($c);"

    def test_the_fetchers_step_through_the_rows(self):
        output = self.run_pgsql("""
            $r = pg_query("SELECT * FROM t ORDER BY id");
            foreach (range(1, 5) as $i) echo serialize(pg_fetch_row($r)), " ";
            echo "\\n", serialize(pg_fetch_row($r, 1)), serialize(pg_fetch_row($r)), serialize(pg_fetch_row($r)), "\\n";
            $r = pg_query("SELECT * FROM t ORDER BY id");
            show(pg_fetch_result($r, 1)); echo serialize(pg_fetch_array($r)), "\\n";
            echo serialize(pg_fetch_object($r)), serialize(pg_fetch_array($r, 0, PGSQL_ASSOC)),
                 serialize(pg_fetch_array($r, null, 0)), "\\n";
            show(pg_fetch_row($r, 99)); show(pg_fetch_row($r), pg_fetch_result($r, 1));
            show(pg_fetch_row($r, -1)); show(pg_fetch_row($r)); show(pg_fetch_result($r, 0));
            show(pg_fetch_row($r, 2147483647)); show(pg_fetch_row($r)); show(pg_fetch_row($r, 0, 9, 9));""")
        self.assertEqual(output.split("\n", 4), [
            'a:2:{i:0;s:1:"1";i:1;s:1:"a";} a:2:{i:0;s:1:"2";i:1;N;} a:2:{i:0;s:1:"3";i:1;s:7:"O\'Brien";} b:0; b:0; ',
            'a:2:{i:0;s:1:"2";i:1;N;}a:2:{i:0;s:1:"3";i:1;s:7:"O\'Brien";}b:0;',
            "'a' " 'a:4:{i:0;s:1:"2";s:2:"id";s:1:"2";i:1;N;s:4:"name";N;}',
            'O:8:"stdClass":4:{i:0;s:1:"3";s:2:"id";s:1:"3";i:1;s:7:"O\'Brien";s:4:"name";s:7:"O\'Brien";}'
            'a:2:{s:2:"id";s:1:"1";s:4:"name";s:1:"a";}a:0:{}',
            "[pg_fetch_row() unable to jump to row 99 on PostgreSQL result index 3]false false false "
            "[pg_fetch_row() unable to jump to row -1 on PostgreSQL result index 3]false "
            "array (\n  0 => '1',\n  1 => 'a',\n) '1' "
            "[pg_fetch_row() unable to jump to row 2147483647 on PostgreSQL result index 3]false false "
            "[Wrong parameter count for pg_fetch_row()]NULL"])

    def test_values_as_the_server_sends_them(self):
        output = self.run_pgsql("""
            echo serialize(pg_fetch_array(pg_query("SELECT 1 AS a, 2 AS b, 3 AS a"))), "\\n";
            echo serialize(pg_fetch_row(pg_query("SELECT 'x'::bytea, NULL, ''"))), "\\n";
            pg_query("BEGIN"); pg_query("DECLARE c BINARY CURSOR FOR SELECT 'a\\\\000b'::bytea AS v");
            $r = pg_query("FETCH ALL FROM c"); pg_query("COMMIT");
            echo serialize(pg_fetch_row($r)), serialize(pg_fetch_result($r, 0, "v")), pg_field_prtlen($r, 0, 0), "\\n";
            $r = pg_query("SELECT name, id AS \\"Id\\" FROM t WHERE id = 3");
            show(pg_fetch_result($r, 0, "NAME"), pg_fetch_result($r, 0, "\\"Id\\""));
            show(pg_fetch_result($r, 0, "Id"));
            show(pg_fetch_result($r, 0, 2)); show(pg_fetch_result($r, 0, "1")); show(pg_fetch_result($r, 1, 0));
            show(pg_field_is_null($r, 0));
            show(pg_field_num($r, "name"), pg_field_num($r, "nope"), pg_field_name($r, 1)); show(pg_field_size($r, 2));
            show(pg_fetch_array($r, 0));""", settings=["magic_quotes_runtime=1"])
        self.assertEqual(output.split("\n", 3), [
            'a:5:{i:0;s:1:"1";s:1:"a";s:1:"3";i:1;s:1:"2";s:1:"b";s:1:"2";i:2;s:1:"3";}',
            'a:3:{i:0;s:5:"\\\\x78";i:1;N;i:2;s:0:"";}',
            'a:1:{i:0;s:1:"a";}s:1:"a";3',
            "'O\\'Brien' '3' [pg_fetch_result() bad column offset specified]false "
            "[pg_fetch_result() bad column offset specified]false [pg_fetch_result() bad column offset specified]false "
            "[pg_fetch_result() unable to jump to row 1 on PostgreSQL result index 8]false 0 "
            "0 -1 'Id' [pg_field_size() bad field offset specified]false "
            "array (\n  0 => 'O\\\\\\'Brien',\n  'name' => 'O\\\\\\'Brien',\n  1 => '3',\n  'Id' => '3',\n)"])

    def test_statements_and_what_they_tell(self):
        output = self.run_pgsql("""
            show(pg_query("")); show(pg_exec("SELEKT"));
            $i = pg_query("INSERT INTO t VALUES (4, 'd'), (5, 'e')");
            show(pg_affected_rows($i), pg_cmdtuples(pg_query("SELECT * FROM t")), pg_last_oid($i), pg_num_fields($i));
            show(pg_result_status($i) === PGSQL_COMMAND_OK, pg_result_error($i),
                 pg_result_status(pg_query("SELECT 1")));
            $copy = pg_query("COPY t FROM STDIN"); show(pg_result_status($copy) === PGSQL_COPY_IN);
            show(pg_num_rows(pg_query("SELECT * FROM t")));
            show(pg_free_result($i)); show(pg_num_rows($i)); show(pg_result_status());""",
                                "pg_query(pg_connect($c), 'COPY t FROM STDIN');",
                                "show(pg_num_rows(pg_query(pg_connect($c), 'SELECT * FROM t')));")
        self.assertEqual(output, "[pg_query() query failed:  ]false [pg_exec() query failed:  ERROR:  syntax error at "
                                 'or near "SELEKT"\nLINE 1: SELEKT\n        ^\n]false '
                                 "2 5 false 0 true '' 2 true [pg_query() found results on this connection. Use "
                                 "pg_get_result() to get results]5 true [pg_num_rows(): 2 is not a valid PostgreSQL "
                                 "result resource]NULL [pg_result_status() expects exactly 1 parameter, 0 given]NULL 5")

    def test_type_names_come_from_the_catalogue_once(self):
        # The catalogue's statement would end the COPY that the link is in, and the next statement finds it.
        output = self.run_pgsql("""
            $r = pg_query("SELECT 1::int4 AS i, 'x'::text AS s, now() AS n");
            show(pg_field_type($r, 0), pg_fieldtype($r, 1));
            pg_query("COPY t FROM STDIN");
            show(pg_field_type($r, 0), pg_field_type($r, 2)); show(pg_field_type($r, 3));
            show(pg_num_rows(pg_query("SELECT 1")));""")
        self.assertEqual(output, "'int4' 'text' 'int4' 'timestamptz' [pg_field_type() bad field offset specified]false "
                                 "[pg_query() found results on this connection. Use pg_get_result() to get results]1")



class Escapes(PgsqlTest):
    # Where addslashes is a page's escape: with the server's default, standard strings, it is one only for E''
    # literals; with magic_quotes_sybase, which doubles the quote alone, only for plain ones.
    WAYS = [("off", "'", "0"), ("off", "E'", "0"), ("on", "E'", "0"), ("on", "'", "1")]

    def test_every_byte_but_nul_survives_addslashes_and_the_servers_parser(self):
        # A database without an encoding of its own takes every byte but NUL, which no text can hold.
        self.db.admin("CREATE DATABASE bytes OWNER kiv ENCODING 'SQL_ASCII' LOCALE 'C' TEMPLATE template0",
                      database="postgres")
        self.addCleanup(self.db.admin, "DROP DATABASE bytes", database="postgres")
        self.db.admin("SET ROLE kiv; CREATE TABLE e (way int4, id int4, b text)", database="bytes")
        texts = hostile_texts()
        ways = ", ".join(f"array('{strings}', \"{quote}\", '{sybase}')" for strings, quote, sybase in self.WAYS)
        output = self.run_pgsql(f"""
            function quietly() {{}}
            set_error_handler("quietly");
            $l = pg_connect("{connection_string(self.db, dbname="bytes")}");
            $texts = explode(",", "{",".join(text.hex() for text in texts)}");
            foreach (array({ways}) as $w => $way) {{
                pg_query($l, "SET standard_conforming_strings = $way[0]"); ini_set("magic_quotes_sybase", $way[2]);
                foreach ($texts as $i => $hex) {{
                    $q = "INSERT INTO e VALUES ($w, $i, $way[1]" . addslashes(pack("H*", $hex)) . "')";
                    if (!pg_query($l, $q)) echo "$w $i|";
                }}
            }}""")
        # The escape of a NUL is refused by the server, but for a plain literal of standard strings, where it
        # stays two bytes.
        holding_nul = [index for index, text in enumerate(texts) if b"\0" in text]
        self.assertEqual(output, "".join(f"{way} {index}|" for way in range(3) for index in holding_nul))
        stored = self.db.admin("SELECT way, id, encode(convert_to(b, 'SQL_ASCII'), 'hex') FROM e ORDER BY way, id",
                               database="bytes").splitlines()
        nul, escaped_nul = b"\0", b"\\0"
        self.assertEqual(stored, [f"{way}|{index}|{(text.replace(nul, escaped_nul) if way == 3 else text).hex()}"
                                  for way in range(4) for index, text in enumerate(texts)
                                  if way == 3 or index not in holding_nul])


class PersistentLinks(unittest.TestCase):
    """One Apache process, so that each request finds the links of the one before."""

    @classmethod
    def setUpClass(cls):
        cls.db = cls.enterClassContext(PostgreSql())
        cls.db.admin("CREATE TABLE t (id int4); ALTER TABLE t OWNER TO kiv;")
        c = connection_string(cls.db)
        cls.server = cls.enterClassContext(Apache(ini="error_reporting=2047\nlog_errors=1", files={
            "pid.kiv": f'<?kiv echo pg_fetch_result(pg_query(pg_pconnect("{c}"), "SELECT pg_backend_pid()"), 0, 0);',
            "begin.kiv": f'<?kiv $l = pg_pconnect("{c}"); pg_query($l, "BEGIN");'
                         'pg_query($l, "INSERT INTO t VALUES (1)");'
                         'if ($_GET["end"] == "copy") pg_query($l, "COPY t FROM STDIN");'
                         'if ($_GET["end"] == "failed") pg_query($l, "SELEKT");',
            "count.kiv": f'<?kiv echo pg_fetch_result(pg_query(pg_pconnect("{c}"), "SELECT count(*) FROM t"), 0, 0);',
            "alive.kiv": f'<?kiv echo pg_pconnect("{c}") ? "alive" : "lost";',
            "info.kiv": f'<?kiv pg_pconnect("{c}"); pg_connect("{c}"); kivinfo(8);',
            "notice.kiv": f'<?kiv $l = pg_pconnect("{c}");'
                          'pg_query($l, "DO \\$\\$BEGIN RAISE NOTICE \'told\'; END\\$\\$");',
            "limits/.htaccess": "kiv_value pgsql.max_links 5",
            "limits/show.kiv": '<?kiv echo ini_get("pgsql.max_links");',
        }))

    def page(self, path):
        return self.server.request(path).text

    def test_a_link_keeps_its_backend_and_no_transaction_crosses_a_request(self):
        first = self.page("/pid.kiv")
        self.assertRegex(first, r"^\d+$")
        for ending in ["plain", "copy", "failed"]:
            with self.subTest(ending):
                self.page(f"/begin.kiv?end={ending}")
                self.assertEqual(self.page("/count.kiv"), "0")
        self.assertEqual([self.page("/pid.kiv") for _ in range(3)], [first] * 3)

    def test_auto_reset_brings_a_link_back_after_a_restart(self):
        before = self.page("/pid.kiv")
        self.db.stop()
        self.db.start()
        # libpq has not noticed yet: the link is handed out, and its statement fails.
        self.assertRegex(self.page("/pid.kiv"), r"query failed")
        self.assertRegex(self.page("/pid.kiv"), r"^\d+$")
        self.db.stop()
        self.db.start()
        self.server.set_ini("error_reporting=2047\npgsql.auto_reset_persistent=1")
        self.server.restart_gracefully()
        self.page("/pid.kiv")
        self.db.stop()
        self.db.start()
        after = self.page("/pid.kiv")
        self.assertRegex(after, r"^\d+$")
        self.assertNotEqual(before, after)
        self.db.stop()
        self.assertEqual(self.page("/alive.kiv"), "\nWarning: pg_pconnect() PostgreSQL link lost, unable to reconnect "
                                                  f"in {self.server.site}/alive.kiv on line 1\nlost")
        self.db.start()
        self.assertEqual(self.page("/alive.kiv"), "alive")
        self.server.set_ini("error_reporting=2047\nlog_errors=1")
        self.server.restart_gracefully()

    def test_notices_are_logged_but_not_those_of_the_rollback(self):
        start = len(self.server.log())
        self.page("/notice.kiv")
        self.page("/begin.kiv?end=failed")
        self.page("/count.kiv")
        deadline = time.monotonic() + 5
        while "told" not in self.server.log() and time.monotonic() < deadline:
            time.sleep(0.05)
        log = self.server.log()[start:]
        self.assertIn("NOTICE:  told", log)
        self.assertNotIn("WARNING:", log)
        self.assertNotIn("transaction", log)

    def test_the_servers_timeout_ends_a_statement_and_a_connect(self):
        c = connection_string(self.db)
        with socket.create_server(("127.0.0.1", 0)) as silent, Apache(conf="Timeout 1") as server:
            port = silent.getsockname()[1]
            for call in [f'pg_query(pg_pconnect("{c}"), "SELECT pg_sleep(30)")',
                         f'pg_connect("host=127.0.0.1 port={port} dbname=x")']:
                with self.subTest(call):
                    began = time.monotonic()
                    self.assertEqual(server.run(f'<?kiv echo "waits"; flush(); {call}; echo "on";').text, "waits")
                    self.assertLess(time.monotonic() - began, 3)
            # The statement was cancelled, and the link serves the next request.
            self.assertEqual(server.run(f'<?kiv echo pg_num_rows(pg_query(pg_pconnect("{c}"), "SELECT 1"));').text,
                             "1")
            self.assertEqual(self.db.admin("SELECT count(*) FROM pg_stat_activity WHERE query LIKE '%pg_sleep(30)%'"
                                           " AND state = 'active' AND pid <> pg_backend_pid()").strip(), "0")

    def test_the_information_page_and_the_system_settings(self):
        page = self.page("/info.kiv")
        section = page[page.index("PostgreSQL Support"):]
        section = section[:section.index("</table>")]
        found = dict(re.findall(r'<td bgcolor="#ccccff" ><b>(.*?)</b></td><td align="left">(.*?)</td></tr>', section))
        self.assertIn("<th>PostgreSQL Support</th><th>enabled</th>", page)
        self.assertEqual({name: html.unescape(found.get(name, "")) for name in ("Active Persistent Links",
                                                                                  "Active Links")},
                         {"Active Persistent Links": "1", "Active Links": "2"})
        for directive, shown in [("pgsql.allow_persistent", "On"), ("pgsql.max_persistent", "Unlimited"),
                                 ("pgsql.max_links", "Unlimited"), ("pgsql.auto_reset_persistent", "Off")]:
            self.assertIn(f'<b>{directive}</b><br /></td><td align="center">{shown}</td>', page)
        self.assertEqual(self.page("/limits/show.kiv"), "-1")


if __name__ == "__main__":
    unittest.main()
