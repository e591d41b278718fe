"""The pgsql module's large objects, COPY transfers and asynchronous statements, against a real PostgreSQL server."""

import os
import pwd
import subprocess
import time
import unittest

from apache import Apache
from databases import SERVICE_USER, PostgreSql
from script_host import ScriptTest, kiv_text

# Makes a script's warnings and notices show, since every notice of the module is level 8.
ALL_REPORTS = "error_reporting=2047"


class TransferTest(ScriptTest):
    @classmethod
    def setUpClass(cls):
        cls.db = cls.enterClassContext(PostgreSql())

    def setUp(self):
        super().setUp()
        self.db.admin("DROP TABLE IF EXISTS t, u; CREATE TABLE t (id int4, name text); "
                      "CREATE TABLE u (name text); ALTER TABLE t OWNER TO kiv; ALTER TABLE u OWNER TO kiv;"
                      "INSERT INTO t VALUES (1, 'a'), (2, NULL);")

    def run_pgsql(self, *scripts, settings=()):
        """Each script starts with the link $l, and knows the site's folder as $site."""
        link = (f"host=127.0.0.1 port={self.db.port} dbname={self.db.database} user={self.db.user} "
                f"password='{self.db.password}'")
        start = f'$site = "{self.site}"; $l = pg_connect("{link}");'
        return self.run_scripts(*[start + script for script in scripts], settings=[ALL_REPORTS, *settings])


class LargeObjects(TransferTest):
    def test_bytes_round_trip_inside_a_transaction(self):
        output = self.run_pgsql(r"""
            pg_query($l, "BEGIN");
            $o = pg_lo_open($l, $oid = pg_lo_create($l), "w+"); echo get_resource_type($o), "|";
            show(pg_lo_write($o, "ab\0cd"), pg_lo_write($o, "12345", 3), pg_lo_write($o, "", 0), pg_lo_tell($o));
            show(pg_lo_seek($o, 1, PGSQL_SEEK_SET), pg_lo_read($o, 3), pg_lo_seek($o, -2), pg_lo_read($o));
            show(pg_lo_seek($o, 0, PGSQL_SEEK_END), pg_lo_tell($o), pg_lo_read($o), pg_lo_read($o, -1));
            pg_lo_seek($o, 0, PGSQL_SEEK_SET); echo "|"; show(pg_lo_read_all($o));
            show(pg_lo_close($o), pg_lo_unlink($l, $oid), pg_lo_open($oid, "r"));
            pg_query($l, "COMMIT");""")
        self.assertEqual(output, "pgsql large object|5 3 0 8 true 'b\0c' true '\0cd123' true 8 '' false "
                                 "|ab\0cd1238 [pg_lo_open() unable to open PostgreSQL large object]true true false")

    def test_the_warnings_and_the_edges_of_the_arguments(self):
        output = self.run_pgsql(r"""
            pg_query($l, "BEGIN");
            $o = pg_lo_open($l, pg_lo_create(), "w");
            show(pg_lo_write($o, "12345", 6)); show(pg_lo_write($o, "12345", -1)); show(pg_lo_seek($o, 0, 3));
            show(pg_lo_close($o)); show(pg_lo_close($o));
            show(pg_lo_seek()); show(pg_lo_read()); show(pg_lo_tell($l)); show(pg_lo_unlink($l, 12345678));
            pg_query($l, "ROLLBACK");""")
        self.assertEqual(output, "[pg_lo_write() cannot write more than buffer size 5. Tried to wtite 6]false "
                                 "[pg_lo_write() buffer size must be larger than 0. -1 specified for buffer size.]false "
                                 "[Invalid whence parameter for pg_lo_seek()]NULL true "
                                 "[pg_lo_close(): 3 is not a valid PostgreSQL large object resource]NULL "
                                 "[pg_lo_seek() expects at least 2 parameters, 0 given]NULL "
                                 "[Wrong parameter count for pg_lo_read()]NULL "
                                 "[pg_lo_tell(): supplied resource is not a valid PostgreSQL large object resource]NULL "
                                 "[pg_lo_unlink() unable to delete PostgreSQL large object 12345678]false")

    def test_lengths_past_the_data_and_positions_past_two_gigabytes(self):
        # A read asks for a block that follows the bytes, not the length; a seek past 2 GiB leaves the
        # transaction alive, and the position that no integer holds is told as -1.
        output = self.run_pgsql(r"""
            pg_query($l, "BEGIN");
            $o = pg_lo_open($l, pg_lo_create(), "w+");
            pg_lo_write($o, str_repeat("x", 200000)); pg_lo_seek($o, 0, PGSQL_SEEK_SET);
            show(strlen(pg_lo_read($o, 2147483647)));
            show(pg_lo_seek($o, 2147483647, PGSQL_SEEK_SET), pg_lo_seek($o, 2), pg_lo_tell($o));
            show(pg_lo_write($o, "y"), pg_lo_seek($o, -3, PGSQL_SEEK_CUR), pg_lo_read($o, 5));
            show(pg_lo_seek($o, 5, PGSQL_SEEK_SET), pg_lo_tell($o));
            pg_query($l, "COMMIT");""")
        self.assertEqual(output, "200000 true true -1 1 true '\0\0y' true 5")

    def test_opening_for_writing_creates_only_in_autocommit(self):
        # Inside a transaction the failed open aborts it, so the create that follows fails too.
        output = self.run_pgsql("""
            show(get_resource_type(pg_lo_open($l, 12345678, "w")));
            pg_query($l, "BEGIN"); show(pg_loopen(12345678, "w")); pg_query($l, "ROLLBACK");
            pg_query($l, "BEGIN"); $oid = pg_lo_create();
            show(pg_lo_open($oid, "R")); pg_query($l, "ROLLBACK");""")
        self.assertEqual(output, "'pgsql large object' [pg_loopen() unable to create PostgreSQL large object]false "
                                 "[pg_lo_open() unable to open PostgreSQL large object]false")

    def test_import_then_export_gives_the_same_file(self):
        content = bytes(range(256)) * 300
        (self.site / "in.bin").write_bytes(content)
        output = self.run_pgsql("""
            pg_query($l, "BEGIN");
            $oid = pg_lo_import($l, "$site/in.bin"); $old = pg_loimport("$site/in.bin", $l);
            show(pg_lo_export($l, $oid, "$site/out.bin"), pg_loexport($old, "$site/old.bin", $l));
            show(pg_lo_export($oid, "$site/none/out.bin"), pg_lo_import("$site/none.bin"));
            show(pg_lo_import()); show(pg_lo_export($l, "x", "$site/x.bin", 1));
            pg_query($l, "COMMIT");""")
        self.assertEqual(output, "[Old API for pg_loimport() is used.][Old API for pg_loexport() is used.]true true "
                                 "false false [Wrong parameter count for pg_lo_import()]NULL "
                                 "[Wrong parameter count for pg_lo_export()]NULL")
        self.assertEqual((self.site / "out.bin").read_bytes(), content)
        self.assertEqual((self.site / "old.bin").read_bytes(), content)

    def test_files_outside_the_limits_are_refused(self):
        # In safe mode a file passes when it or its folder belongs to the script's owner.
        service = pwd.getpwnam(SERVICE_USER)
        folder = self.root / "foreign"
        folder.mkdir()
        foreign = folder / "secret.bin"
        foreign.write_bytes(b"secret")
        for path in (folder, foreign):
            os.chown(path, service.pw_uid, service.pw_gid)
        script = f"""
            pg_query($l, "BEGIN");
            show(pg_lo_import($l, "{foreign}")); show(pg_lo_export(pg_lo_create(), "{foreign}", $l));
            show(pg_lo_import("{foreign}", $l)); show(pg_lo_import("$site/missing\\0.bin"));"""
        notices = ["[Old API for pg_lo_export() is used.]", "[Old API for pg_lo_import() is used.]", ""]
        owner = self.site.stat().st_uid
        for settings, refusal in [
                (f"open_basedir={self.site}", "[open_basedir restriction in effect. File is in wrong directory]"),
                ("safe_mode=1", f"[SAFE MODE Restriction in effect.  The script whose uid is {owner} is not allowed "
                                f"to access {foreign} owned by uid {service.pw_uid}]")]:
            with self.subTest(settings):
                output = self.run_pgsql(script, settings=[settings])
                self.assertEqual(output, "".join(f"{refusal}false {notice}" for notice in notices) + "false")
        self.assertEqual(foreign.read_bytes(), b"secret")


class Copy(TransferTest):
    def test_rows_go_out_and_in_with_their_nulls(self):
        output = self.run_pgsql(r"""
            show(pg_copy_to($l, "t"));
            show(pg_copy_from($l, "t", array("3\tc\n", "4\t\\N", "5\ta\0\n", "6\tb")));
            show(pg_copy_to($l, "t", ",", "-"));
            show(pg_copy_from($l, "u", array(str_repeat("x", 20000))), strlen(implode("", pg_copy_to($l, "u"))));""")
        self.assertEqual(output, "array (\n  0 => '1\ta',\n  1 => '2\t\\\\N',\n) true "
                                 "array (\n  0 => '1,a',\n  1 => '2,-',\n  2 => '3,c',\n  3 => '4,-',\n"
                                 "  4 => '5,a',\n  5 => '6,b',\n) true 20000")

    def test_hostile_names_and_texts_run_nothing(self):
        # As the superuser, who may COPY TO PROGRAM: a text that ended its quotes early would run the program.
        marker = self.db.root / "pwned"
        superuser = f"host={self.db.socket_folder} port={self.db.port} dbname={self.db.database} user=postgres"
        program = f"TO PROGRAM 'touch {marker}'"
        cases = [[f't" {program} --'], ["t", "','; DROP TABLE u; --"], ["t", ",", f"\\' {program}"],
                 ["t", ",", "\\"]]
        quoted = ["array(" + ", ".join(kiv_text(text) for text in case) + ")" for case in cases]
        output = self.run_pgsql(f"""
            $l = pg_connect("{superuser}");
            foreach (array({", ".join(quoted)}, array("t" . chr(0)), array("t", chr(0))) as $a) {{
                $r = call_user_func_array("pg_copy_to", array_merge(array($l), $a));
                echo $r ? implode("|", $r) : "false", "\\n";
            }}""")
        self.assertEqual(output.splitlines(), [
            f'[pg_copy_to() query failed: ERROR:  relation "t" {program} --" does not exist', "]false",
            "[pg_copy_to() query failed: ERROR:  COPY delimiter must be a single one-byte character", "]false",
            f"1,a|2,' {program}", "1,a|2,\\",
            "[pg_copy_to() query failed: argument holds a NUL byte]false",
            "[pg_copy_to() query failed: argument holds a NUL byte]false"])
        self.assertFalse(marker.exists())
        self.assertEqual(self.db.admin("SELECT count(*) FROM u").strip(), "0")

    def test_a_table_name_names_one_table_or_none(self):
        # Each name is that of a table of its own; a name that ended its quotes early would drop the table u.
        names = ['a"b', 'x"; DROP TABLE u; --', "it's", "a b", "public.t", "T", "x -- y", "x/*", "x;y", "\\", 'é"ü']
        quoted = ['"' + name.replace('"', '""') + '"' for name in names]
        self.db.admin("".join(f"CREATE TABLE {table} (id int4, name text); ALTER TABLE {table} OWNER TO kiv;"
                              for table in quoted))
        self.addCleanup(self.db.admin, "".join(f"DROP TABLE {table};" for table in quoted))
        output = self.run_pgsql(f"""
            foreach (array({", ".join(kiv_text(name) for name in names)}) as $i => $name)
                show(pg_copy_from($l, $name, array("$i\\tx")), pg_copy_to($l, $name, "|"));
            show(pg_copy_from($l, "u" . chr(0) . "; DROP TABLE u", array("x")), pg_copy_from($l, "nosuch", array("x")));
            show(pg_copy_from($l, chr(0xff) . '"; DROP TABLE u; --', array("x")));""")
        expected = "".join(f"true array (\n  0 => '{index}|x',\n) " for index in range(len(names)))
        self.assertEqual(output, expected + "[pg_copy_from() query failed: argument holds a NUL byte]"
                                 '[pg_copy_from() query failed: ERROR:  relation "nosuch" does not exist\n]false false '
                                 "[pg_copy_from() query failed: invalid multibyte character\n]false")
        for index, table in enumerate(quoted):
            self.assertEqual(self.db.admin(f"SELECT * FROM {table}"), f"{index}|x\n")
        self.assertEqual(self.db.admin("SELECT (SELECT count(*) FROM t), (SELECT count(*) FROM u)"), "2|0\n")

    def test_a_failed_transfer_leaves_the_link_usable(self):
        output = self.run_pgsql(r"""
            show(pg_copy_from($l, "t", array("7\tg", "x\ty")));
            show(pg_copy_to($l, "none"));
            show(pg_copy_from($l, "t", array(), "", "")); show(pg_copy_to());
            echo pg_num_rows(pg_query($l, "SELECT * FROM t")), "|";
            $r = pg_query($l, "COPY t TO STDOUT"); show(pg_copy_to($l, "t"));
            $r = pg_query($l, "COPY t FROM STDIN"); show(pg_result_status($r));""",
                                "show(pg_num_rows(pg_query($l, 'SELECT * FROM t')));")
        self.assertEqual(output, "[pg_copy_from() query failed: ERROR:  invalid input syntax for type integer: \"x\"\n"
                                 "CONTEXT:  COPY t, line 2, column id: \"x\"\n]false "
                                 "[pg_copy_to() query failed: ERROR:  relation \"none\" does not exist\n]false "
                                 "[pg_copy_from() query failed: ERROR:  COPY delimiter must be a single one-byte "
                                 "character\n]false "
                                 "[pg_copy_to() expects at least 2 parameters, 0 given]NULL 2|"
                                 "array (\n  0 => '1\ta',\n  1 => '2\t\\\\N',\n) 4 2")

    def test_a_handler_may_close_the_link_during_the_transfer(self):
        output = self.run_pgsql(r"""
            function closer($level, $text) { global $l; echo "[$text]"; pg_close($l); }
            set_error_handler("closer");
            show(pg_copy_from($l, "u", array("a", array(), "b")));
            restore_error_handler();
            show(pg_copy_to($l, "u"));""", 'echo implode("|", pg_copy_to($l, "u"));')
        self.assertEqual(output, "[Array to string conversion]true [pg_copy_to(): 1 is not a valid PostgreSQL link "
                                 "resource]NULL a|Array|b")

    def test_lines_that_the_script_sends_itself(self):
        output = self.run_pgsql(r"""
            show(pg_result_status(pg_query($l, "COPY t FROM STDIN")));
            show(pg_put_line($l, "3\tc\n"), pg_put_line("4\td\0\tx"), pg_put_line("\n"), pg_put_line("\\.\n"));
            show(pg_end_copy($l)); show(pg_end_copy()); show(pg_put_line($l, "x"));
            show(pg_copy_to($l, "t"));""")
        self.assertEqual(output, "4 true true true true true "
                             "[pg_end_copy() PostgreSQL query failed: no COPY in progress\n]false "
                             "[pg_put_line() PostgreSQL query failed: no COPY in progress\nno COPY in progress\n]false "
                             "array (\n  0 => '1\ta',\n  1 => '2\t\\\\N',\n  2 => '3\tc',\n  3 => '4\td',\n)")

    def test_a_copy_result_has_columns_without_names(self):
        output = self.run_pgsql("""
            $r = pg_query($l, "COPY t TO STDOUT");
            show(pg_num_fields($r), pg_field_name($r, 1), pg_field_num($r, "id"), pg_fetch_row($r));""")
        self.assertEqual(output, "2 '' -1 false")

    def test_a_copy_never_finished_hangs_nothing(self):
        started = time.monotonic()
        output = self.run_pgsql("""
            pg_query($l, "COPY t FROM STDIN"); pg_put_line($l, "5\\te\\n");
            show(pg_num_rows(pg_query($l, "SELECT * FROM t")));
            pg_query($l, "COPY t TO STDOUT"); show(pg_num_rows(pg_query($l, "SELECT * FROM t")));
            pg_query($l, "COPY t FROM STDIN");""", "show(pg_num_rows(pg_query($l, 'SELECT * FROM t')));")
        found = "[pg_query() found results on this connection. Use pg_get_result() to get results]"
        self.assertEqual(output, f"{found}2 {found}2 2")
        self.assertLess(time.monotonic() - started, 10)


class Asynchronous(TransferTest):
    def test_results_come_one_by_one_and_then_false(self):
        output = self.run_pgsql("""
            show(pg_connection_busy($l), pg_send_query($l, "SELECT 1; SELECT 2, 3"));
            while ($r = pg_get_result($l)) echo pg_num_fields($r), "|";
            show($r, pg_get_result($l));
            pg_send_query($l, "SELECT 1"); show(pg_send_query($l, "SELECT 2"));
            show(pg_fetch_result(pg_get_result($l), 0, 0));
            pg_send_query($l, "COPY t FROM STDIN");
            show(pg_result_status(pg_get_result($l)), pg_result_status(pg_get_result($l)));
            show(pg_send_query($l), pg_connection_busy(), pg_get_result("x"), pg_cancel_query(1));""")
        self.assertEqual(output, "false true 1|2|false false "
                                 "[pg_send_query() - There are results on this connection. Call pg_get_result() until "
                                 "it returns FALSE]true '2' 4 4 "
                                 "[pg_send_query() expects exactly 2 parameters, 1 given]"
                                 "[pg_connection_busy() expects exactly 1 parameter, 0 given]"
                                 "[pg_get_result() expects parameter 1 to be resource, string given]"
                                 "[pg_cancel_query() expects parameter 1 to be resource, integer given]"
                                 "NULL NULL NULL NULL")

    def test_a_sleeping_statement_is_busy_until_cancelled(self):
        output = self.run_pgsql("""
            pg_send_query($l, "SELECT pg_sleep(5)"); usleep(100000);
            $start = microtime(true); show(pg_connection_busy($l), pg_cancel_query($l));
            show(microtime(true) - $start < 1, pg_get_result($l), pg_connection_busy($l));
            show(pg_fetch_result(pg_query($l, "SELECT 7"), 0, 0));""")
        self.assertEqual(output, "true true true false false '7'")

    def test_a_long_statement_goes_out_whole(self):
        # More than the socket takes at once, while the link does not block.
        output = self.run_pgsql("""
            show(pg_send_query($l, "SELECT length('" . str_repeat("x", 40000000) . "')"));
            show(pg_fetch_result(pg_get_result($l), 0, 0), pg_get_result($l));""")
        self.assertEqual(output, "true '40000000' false")


class TheTimeout(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.db = cls.enterClassContext(PostgreSql())

    def test_ends_the_waits_on_a_statement_that_runs_on(self):
        link = (f"host=127.0.0.1 port={self.db.port} dbname={self.db.database} user={self.db.user} "
                f"password='{self.db.password}'")
        sleep = 'pg_send_query($l, "SELECT pg_sleep(30)");'
        with Apache(conf="Timeout 1") as server:
            for then in ["pg_get_result($l);", 'pg_send_query($l, "SELECT 1");', 'pg_copy_to($l, "pg_class");']:
                with self.subTest(then):
                    began = time.monotonic()
                    script = f'<?kiv $l = pg_connect("{link}"); echo "waits"; flush(); {sleep} {then} echo "on";'
                    self.assertEqual(server.run(script).text, "waits")
                    self.assertLess(time.monotonic() - began, 3)
        # A cancelled statement ends at once, long before the server's Timeout, which a busy machine could
        # otherwise reach first.
        with Apache(conf="Timeout 20") as server:
            began = time.monotonic()
            script = (f'<?kiv $l = pg_connect("{link}"); echo "waits"; {sleep}'
                      'pg_cancel_query($l); pg_get_result($l); pg_get_result($l); echo "on";')
            self.assertEqual(server.run(script).text, "waitson")
            self.assertLess(time.monotonic() - began, 15)
        self.assertEqual(self.db.admin("SELECT count(*) FROM pg_stat_activity WHERE query LIKE '%pg_sleep(30)%'"
                                       " AND state = 'active' AND pid <> pg_backend_pid()").strip(), "0")

    def test_ends_a_copy_that_the_server_stops_reading(self):
        # The server waits on the other transaction's row with the same key, and reads no more of the rows.
        self.db.admin("DROP TABLE IF EXISTS k; CREATE TABLE k (id int4 PRIMARY KEY, pad text); ALTER TABLE k OWNER TO kiv")
        holder = subprocess.Popen(["psql", "-X", "-q", "-h", str(self.db.socket_folder), "-p", str(self.db.port),
                                   "-U", self.db.superuser, "-d", self.db.database, "-c",
                                   "BEGIN; INSERT INTO k VALUES (1, ''); SELECT pg_sleep(29);"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(holder.wait)
        self.addCleanup(holder.kill)
        link = (f"host=127.0.0.1 port={self.db.port} dbname={self.db.database} user={self.db.user} "
                f"password='{self.db.password}'")
        with Apache(conf="Timeout 1") as server:
            time.sleep(0.5)
            began = time.monotonic()
            script = (f'<?kiv $l = pg_connect("{link}"); $rows = array("1\\t"); $pad = str_repeat("x", 10000);'
                      f'for ($i = 2; $i < 3000; $i++) $rows[] = "$i\\t$pad";'
                      f'echo "waits"; flush(); pg_copy_from($l, "k", $rows); echo "on";')
            self.assertEqual(server.run(script).text, "waits")
            self.assertLess(time.monotonic() - began, 3)


if __name__ == "__main__":
    unittest.main()
