"""The mysql module against a real MariaDB server: links, statements, results, and what persistent links keep."""

import html
import re
import time
import unittest

from apache import Apache
from databases import MariaDb, hostile_texts
from script_host import ScriptTest, kiv_text


class MysqlTest(ScriptTest):
    @classmethod
    def setUpClass(cls):
        cls.db = cls.enterClassContext(MariaDb())
        cls.denied = f"Access denied for user '{cls.db.user}'@'127.0.0.1' (using password: YES)"

    def setUp(self):
        super().setUp()
        self.db.admin(f"USE {self.db.database}; DROP TABLE IF EXISTS t; "
                      "CREATE TABLE t (id INT PRIMARY KEY AUTO_INCREMENT, name VARCHAR(20)) ENGINE=InnoDB;"
                      "INSERT INTO t (name) VALUES ('a'), (NULL), ('O''Brien');")

    def run_mysql(self, *scripts, settings=()):
        """The server is the default, and the scripts know it as $host, $user, $password, $db and $sock."""
        start = (f'$host = "127.0.0.1:{self.db.port}"; $user = "{self.db.user}"; $password = "{self.db.password}";'
                 f'$db = "{self.db.database}"; $sock = "{self.db.socket}";')
        defaults = [*self.db.default_settings(), "error_reporting=2047"]
        return self.run_scripts(*[start + script for script in scripts], settings=[*defaults, *settings])


class Links(MysqlTest):
    def test_every_form_of_host_connects(self):
        output = self.run_mysql("""
            $forms = array("127.0.0.1:" . substr($host, 10), "$host:$sock", "localhost:$sock", "localhost");
            echo mysql_get_host_info(mysql_connect()), "|";
            foreach ($forms as $h) echo get_resource_type(mysql_connect($h, $user, $password)), " ",
                                        mysql_get_host_info(), "|";""", settings=[f"mysql.default_socket={self.db.socket}"])
        self.assertEqual(output, "127.0.0.1 via TCP/IP|mysql link 127.0.0.1 via TCP/IP|mysql link 127.0.0.1 via TCP/IP|"
                                 "mysql link Localhost via UNIX socket|mysql link Localhost via UNIX socket|")

    def test_the_same_login_gives_the_same_link_until_it_closes(self):
        output = self.run_mysql("""
            $a = mysql_connect($host, $user, $password); $b = mysql_connect($host, $user, $password);
            $c = mysql_connect($host, $user, $password, true);
            $d = mysql_connect("127.0.0.1:0" . substr($host, 10), $user, $password);
            show($a == $b, $a == $c, $c == $d);
            show(mysql_close($a), mysql_close($b), mysql_close($c), mysql_close($d));
            show(mysql_query("SELECT 1", $a));""")
        self.assertEqual(output, "true false false true true true true "
                                 "[mysql_query(): 1 is not a valid MySQL-Link resource]NULL")

    def test_two_logins_never_share_a_link(self):
        self.db.admin("CREATE USER 'a_b'@'127.0.0.1' IDENTIFIED BY 'c'; CREATE USER 'a'@'127.0.0.1' IDENTIFIED BY 'b_c';")
        self.addCleanup(self.db.admin, "DROP USER 'a_b'@'127.0.0.1'; DROP USER 'a'@'127.0.0.1';")
        output = self.run_mysql("""
            $links = array(mysql_connect($host, "a_b", "c"), mysql_connect($host, "a", "b_c"),
                           mysql_pconnect($host, "a_b", "c"), mysql_pconnect($host, "a", "b_c"));
            foreach ($links as $l) echo mysql_result(mysql_query("SELECT CURRENT_USER()", $l), 0), " ";""")
        self.assertEqual(output, "a_b@127.0.0.1 a@127.0.0.1 a_b@127.0.0.1 a@127.0.0.1")

    def test_a_refused_connect_is_told_until_the_request_ends(self):
        output = self.run_mysql("""
            show(mysql_error(), mysql_errno());
            show(mysql_connect($host, $user, "wrong"), mysql_error(), mysql_errno());
            show(mysql_pconnect($host, $user, "wrong"));
            show(mysql_affected_rows(), mysql_insert_id());""",
                                "show(mysql_error());")
        quoted = self.denied.replace("'", "\\'")
        self.assertEqual(output, f"false false [{self.denied}][MySQL Connection Failed: {self.denied}\n]false "
                                 f"'{quoted}' 1045 [{self.denied}]false "
                                 "[MySQL:  A link to the server could not be established]"
                                 "[MySQL:  A link to the server could not be established]false false false")

    def test_functions_without_a_link_connect_with_the_defaults(self):
        output = self.run_mysql("""
            show(mysql_select_db($db), mysql_result(mysql_query("SELECT COUNT(*) FROM t"), 0));
            show(mysql_close()); show(mysql_close());
            ini_set("mysql.default_password", "wrong");
            show(mysql_query("SELECT 1"));""")
        self.assertEqual(output, "true '3' true [mysql_close(): no MySQL-Link resource supplied]NULL "
                                 f"[{self.denied}][MySQL Connection Failed: {self.denied}\n]"
                                 "[MySQL:  A link to the server could not be established]false")

    def test_hostile_connect_arguments_reach_nothing(self):
        # A host is split at its first ":", so the library sees "evil" of "evil://...".
        hosts = ["x;init-command=CREATE DATABASE pwned;host=127.0.0.1", "127.0.0.1;port=1", "evil://127.0.0.1"]
        seen = [*hosts[:2], "evil"]
        output = self.run_mysql("""
            foreach (array("%s") as $h) show(mysql_connect($h, $user, $password), mysql_error(), mysql_errno());
            show(mysql_connect($host, "$user\\0_ro", $password), mysql_error(), mysql_errno());
            show(mysql_pconnect($host, $user, "$password\\0"), mysql_errno());""" % '", "'.join(hosts))
        expected = ""
        for text, number in [(f"Unknown server host '{h}' (-2)", 2005) for h in seen] + [("argument holds a NUL byte", 2000)]:
            quoted = text.replace("'", "\\'")
            expected += f"[{text}][MySQL Connection Failed: {text}\n]false '{quoted}' {number} "
        self.assertEqual(output, expected + "[argument holds a NUL byte]false 2000")
        self.assertNotIn("pwned", self.db.admin("SHOW DATABASES"))

    def test_the_limits_count_every_link(self):
        output = self.run_mysql("mysql_pconnect();", """
            show(mysql_connect($host, $user, $password)); show(get_resource_type(mysql_pconnect()));""",
                                settings=["mysql.max_links=1"])
        self.assertEqual(output, "[MySQL:  Too many open links (1)]false 'mysql link persistent'")
        # Another host text is another link, even for the same server.
        output = self.run_mysql("""
            show(get_resource_type(mysql_pconnect()), get_resource_type(mysql_pconnect($host, $user, $password, true)));
            show(mysql_pconnect("127.0.0.1:0" . substr($host, 10), $user, $password));
            show(ini_set("mysql.max_links", "5"), ini_set("mysql.allow_persistent", "0"), ini_get("mysql.max_links"));""",
                                settings=["mysql.max_persistent=1"])
        self.assertEqual(output, "'mysql link persistent' 'mysql link persistent' "
                                 "[MySQL:  Too many open persistent links (1)]false false false '-1'")
        output = self.run_mysql("show(get_resource_type(mysql_pconnect()));", settings=["mysql.allow_persistent=0"])
        self.assertEqual(output, "'mysql link'")

    def test_sql_safe_mode_connects_as_the_owner_without_a_password(self):
        output = self.run_mysql("""
            $l = mysql_connect($host, $user, $password);
            show(mysql_result(mysql_query("SELECT CURRENT_USER()", $l), 0), mysql_get_host_info($l));
            show(mysql_connect() == $l);""", settings=["sql.safe_mode=1", f"mysql.default_socket={self.db.socket}"])
        self.assertEqual(output, "[SQL safe mode in effect - ignoring host/user/password information]"
                                 "'root@localhost' 'Localhost via UNIX socket' true")


class Statements(MysqlTest):
    def test_statements_give_results_true_or_false(self):
        output = self.run_mysql("""
            mysql_select_db($db);
            show(mysql_query("INSERT INTO t (name) VALUES ('d')"), mysql_affected_rows(), mysql_insert_id());
            $r = mysql_query("SELECT * FROM t WHERE id > 10"); show(get_resource_type($r), mysql_num_rows($r));
            show(mysql_query("SELEKT"), mysql_errno(), substr(mysql_error(), 0, 17));
            show(mysql_create_db("a`b"), mysql_select_db("a`b"), mysql_drop_db("a`b"), mysql_select_db("a`b"));
            show(mysql_drop_db("$db\\0x"), mysql_select_db("$db\\0x"), mysql_list_tables("$db\\0x"));
            show(mysql_list_fields($db, "t\\0x")); show(mysql_list_fields($db, str_repeat("t", 300)));
            show(mysql_db_name(mysql_list_dbs(), 1), mysql_list_tables("nope"), mysql_tablename(mysql_list_tables($db), 0));
            show(mysql_num_rows(mysql_db_query($db, "SELECT * FROM t")));
            show(mysql_escape_string("a\\0'\\"\\x1a\\\\\\n\\r")); show(mysql_get_client_info(1));""")
        self.assertEqual(output, "true 1 4 'mysql result' 0 false 1064 'You have an error' true true true false "
                                 "false false false false [Unable to save MySQL query result]false "
                                 f"'{self.db.database}' false 't' 4 "
                                 "'a\\\\0\\\\\\'\\\\\"\\\\Z\\\\\\\\\\\\n\\\\r' "
                                 "[Wrong parameter count for mysql_get_client_info()]NULL")
        self.assertNotIn("a`b", self.db.admin("SHOW DATABASES"))

    def test_the_old_name_is_told_and_still_runs(self):
        output = self.run_mysql('show(mysql_num_rows(mysql($db, "SELECT * FROM t")));')
        self.assertEqual(output, "[mysql is deprecated; use mysql_db_query()]3")

    def test_an_unread_unbuffered_result_is_drained_by_the_next_statement(self):
        output = self.run_mysql("""
            mysql_select_db($db);
            $u = mysql_unbuffered_query("SELECT * FROM t ORDER BY id");
            show(mysql_fetch_row($u)); show(mysql_data_seek($u, 0)); show(mysql_result($u, 0), mysql_fetch_lengths($u));
            show(mysql_num_rows(mysql_query("SELECT 1"))); show(mysql_fetch_row($u));
            $u = mysql_unbuffered_query("SELECT 1");
            while (mysql_fetch_row($u)); show(mysql_fetch_lengths($u));
            mysql_query("SELECT 1"); show(mysql_fetch_row($u));""")
        self.assertEqual(output, "array (\n  0 => '1',\n  1 => 'a',\n) "
                                 "[Offset 0 is invalid for MySQL result index 2]false "
                                 "[Unable to jump to row 0 on MySQL result index 2]false array (\n  0 => 1,\n  1 => 1,\n) "
                                 "[Called mysql_query() without first fetching all rows from a previous unbuffered "
                                 "query]1 [mysql_fetch_row(): 2 is not a valid MySQL result resource]NULL false "
                                 "[mysql_fetch_row(): 4 is not a valid MySQL result resource]NULL")

    def test_a_closed_link_leaves_its_unbuffered_result_readable(self):
        output = self.run_mysql("""
            $l = mysql_connect($host, $user, $password); mysql_select_db($db, $l);
            $u = mysql_unbuffered_query("SELECT id FROM t ORDER BY id", $l);
            mysql_close($l);
            while ($row = mysql_fetch_row($u)) echo $row[0];""")
        self.assertEqual(output, "123")

    def test_local_files_are_never_sent(self):
        output = self.run_mysql("""
            mysql_select_db($db);
            show(mysql_query("LOAD DATA LOCAL INFILE '/etc/passwd' INTO TABLE t"), mysql_error());""")
        self.assertEqual(output, "false 'Load data local infile forbidden'")


class Results(MysqlTest):
    def test_rows_come_keyed_as_asked(self):
        output = self.run_mysql("""
            $r = mysql_query("SELECT 7 AS id, NULL AS name");
            echo serialize(mysql_fetch_array($r)), "\\n";
            mysql_data_seek($r, 0); echo serialize(mysql_fetch_row($r)), "\\n";
            mysql_data_seek($r, 0); echo serialize(mysql_fetch_assoc($r)), "\\n";
            mysql_data_seek($r, 0); echo serialize(mysql_fetch_array($r, 0)), mysql_fetch_array($r) === false, "\\n";
            mysql_data_seek($r, 0); echo serialize(mysql_fetch_object($r, MYSQL_NUM)), "\\n";
            echo serialize(mysql_fetch_assoc(mysql_query("SELECT 1 AS id, 2 AS id"))), "\\n";
            echo serialize(mysql_fetch_array(mysql_query("SELECT 'x' AS `1`, 'y' AS b"))), "\\n";
            echo serialize(mysql_fetch_row(mysql_query("SELECT 'a\\\\0b'"))), "\\n";""")
        self.assertEqual(output.splitlines(), [
            'a:4:{i:0;s:1:"7";s:2:"id";s:1:"7";i:1;N;s:4:"name";N;}',
            'a:2:{i:0;s:1:"7";i:1;N;}',
            'a:2:{s:2:"id";s:1:"7";s:4:"name";N;}',
            "a:0:{}1",
            'O:8:"stdClass":2:{i:0;s:1:"7";i:1;N;}',
            'a:1:{s:2:"id";s:1:"2";}',
            'a:3:{i:0;s:1:"x";i:1;s:1:"y";s:1:"b";s:1:"y";}',
            'a:1:{i:0;s:3:"a\0b";}'])

    def test_fields_and_cursors(self):
        output = self.run_mysql("""
            mysql_select_db($db);
            $r = mysql_query("SELECT * FROM t ORDER BY id");
            show(mysql_result($r, 2, "T.NAME"), mysql_result($r, 1, 1), mysql_fetch_row($r));
            show(mysql_result($r, 0, "nope")); show(mysql_result($r, 0, "x.id")); show(mysql_result($r, 0, 2));
            show(mysql_result($r, 3)); show(mysql_result($r, -1)); show(mysql_data_seek($r, 3));
            mysql_fetch_row($r);
            show(mysql_fetch_field($r));
            $first = mysql_fetch_field($r, 0); show($first->name); show(mysql_fetch_field($r, 2));
            show(mysql_field_flags($r, 0), mysql_field_type($r, 1), mysql_field_name($r, 1), mysql_field_table($r, 1));
            show(mysql_field_len($r, 1)); show(mysql_field_seek($r, 2)); show(mysql_field_name($r, -1));
            show(mysql_free_result($r)); show(mysql_free_result($r));""")
        self.assertEqual(output, "'O\\'Brien' NULL array (\n  0 => '3',\n  1 => 'O\\'Brien',\n) "
                                 "[nope not found in MySQL result index 2]false "
                                 "[x.id not found in MySQL result index 2]false "
                                 "[Bad column offset specified]false "
                                 "[Unable to jump to row 3 on MySQL result index 2]false "
                                 "[Unable to jump to row -1 on MySQL result index 2]false "
                                 "[Offset 3 is invalid for MySQL result index 2]false "
                                 "false 'id' [MySQL:  Bad field offset]false "
                                 "'not_null primary_key auto_increment' 'string' 'name' 't' "
                                 "80 [Field 2 is invalid for MySQL result index 2]false "
                                 "[Field -1 is invalid for MySQL result index 2]false "
                                 "true [mysql_free_result(): 2 is not a valid MySQL result resource]NULL")

    def test_column_descriptions(self):
        output = self.run_mysql("""
            $r = mysql_query("SELECT CAST(1.5 AS DECIMAL(5,2)) AS d, REPEAT('x', 3) AS s, NOW() + 0 AS n");
            $f = mysql_fetch_field($r);
            echo $f->name, " ", $f->type, " ", $f->numeric, " ", $f->max_length, "\\n";
            echo implode(",", array_keys(get_object_vars($f))), "\\n";
            mysql_select_db($db);
            mysql_query("CREATE TEMPORARY TABLE b (x LONGTEXT, y ENUM('a') NOT NULL, z TIMESTAMP)");
            $r = mysql_query("SELECT * FROM b");
            show(mysql_field_len($r, 0), mysql_field_type($r, 0), mysql_field_type($r, 1), mysql_field_type($r, 2));""")
        self.assertEqual(output, "d real 1 4\nname,table,def,max_length,not_null,primary_key,multiple_key,unique_key,"
                                 "numeric,blob,type,unsigned,zerofill\n-1 'blob' 'string' 'timestamp'")

    def test_magic_quotes_reach_every_fetcher(self):
        output = self.run_mysql("""
            mysql_select_db($db);
            $r = mysql_query("SELECT name FROM t WHERE id = 3");
            show(mysql_result($r, 0), mysql_data_seek($r, 0), mysql_fetch_row($r), mysql_data_seek($r, 0));
            $row = mysql_fetch_object($r); show($row->name);""",
                                settings=["magic_quotes_runtime=1"])
        self.assertEqual(output, "'O\\\\\\'Brien' true array (\n  0 => 'O\\\\\\'Brien',\n) true 'O\\\\\\'Brien'")


class HostileInput(MysqlTest):
    # The database names that a script could take from a form. Each is the name of its own database, or nothing.
    NAMES = ["a`b", "x`; DROP DATABASE victim; --", "it's", 'say "hi"', "a b", "x/*", "x -- y", "x#y", "x;y",
             "\\`", "é`ü"]

    def test_every_byte_survives_the_escapes_and_the_servers_parser(self):
        # In the link's default character set, utf8mb4, no character holds the byte of a quote or a backslash.
        texts = hostile_texts()
        self.db.admin(f"USE {self.db.database}; CREATE TABLE e (id INT PRIMARY KEY, b LONGBLOB)")
        ways = [("mysql_escape_string", "'"), ("mysql_escape_string", '"'), ("addslashes", "'"), ("addslashes", '"')]
        output = self.run_mysql(f"""
            mysql_select_db($db);
            $texts = explode(",", "{",".join(text.hex() for text in texts)}");
            $ways = array({", ".join(f"array('{escape}', {kiv_text(quote)})" for escape, quote in ways)});
            foreach ($ways as $w => $way) foreach ($texts as $i => $hex) {{
                $q = $way[1] . call_user_func($way[0], pack("H*", $hex)) . $way[1];
                $id = $w * 10000 + $i;
                if (!mysql_query("INSERT INTO e VALUES ($id, $q)")) echo "$id ", mysql_error();
            }}""")
        self.assertEqual(output, "")
        stored = self.db.admin(f"SELECT id, HEX(b) FROM {self.db.database}.e ORDER BY id").splitlines()
        expected = [f"{way * 10000 + index}\t{text.hex().upper()}" for way in range(len(ways))
                    for index, text in enumerate(texts)]
        self.assertEqual(stored, expected)
        self.assertEqual(self.db.admin(f"SELECT COUNT(*) FROM {self.db.database}.t"), "3\n")

    def test_a_database_name_names_one_database_or_none(self):
        self.db.admin("CREATE DATABASE victim")
        self.addCleanup(self.db.admin, "DROP DATABASE IF EXISTS victim")
        databases = self.db.admin("SHOW DATABASES")
        quoted = ", ".join(kiv_text(name) for name in self.NAMES)
        output = self.run_mysql(f"""
            foreach (array({quoted}) as $name) {{
                show(mysql_create_db($name), mysql_select_db($name));
                show(mysql_result(mysql_query("SELECT DATABASE()"), 0) === $name);
                mysql_query("CREATE TABLE `x'y` (`a``b` INT)");
                show(mysql_tablename(mysql_list_tables($name), 0),
                     mysql_field_name(mysql_list_fields($name, "x'y"), 0));
                show(mysql_num_rows(mysql_db_query($name, "SELECT * FROM `x'y`")), mysql_drop_db($name));
                echo "\\n";
            }}
            show(mysql_create_db("victim\\0"), mysql_create_db("victim` "), mysql_drop_db("victim\\0x"));
            show(mysql_select_db("victim\\0"), mysql_list_tables("victim\\0"), mysql_list_fields("victim", "t\\0"));
            show(mysql_db_query("victim\\0", "SELECT 1"));""")
        self.assertEqual(output.splitlines(), ["true true true 'x\\'y' 'a`b' 0 true "] * len(self.NAMES) +
                         ["false false false false false false false"])
        self.assertEqual(self.db.admin("SHOW DATABASES"), databases)


class PersistentLinks(unittest.TestCase):
    """One Apache process, so that each request finds the links of the one before."""

    @classmethod
    def setUpClass(cls):
        cls.db = cls.enterClassContext(MariaDb())
        ini = "\n".join([*cls.db.default_settings(), "error_reporting=2047"])
        cls.server = cls.enterClassContext(Apache(ini=ini, files={
            "id.kiv": '<?kiv $l = mysql_pconnect(); echo mysql_result(mysql_query("SELECT CONNECTION_ID()", $l), 0);',
            "count.kiv": '<?kiv mysql_pconnect(); mysql_select_db("kivtest"); $r = mysql_query("SELECT COUNT(*) FROM t");'
                         'echo $r ? mysql_result($r, 0) : mysql_errno();',
            "info.kiv": "<?kiv mysql_pconnect(); mysql_connect(); kivinfo(8);",
            "client.kiv": "<?kiv echo mysql_get_client_info();",
            "alive.kiv": '<?kiv echo mysql_pconnect() ? "alive" : "lost";',
            "limits/.htaccess": "kiv_value mysql.max_links 5\nkiv_value mysql.default_user other",
            "limits/show.kiv": '<?kiv echo ini_get("mysql.max_links"), " ", ini_get("mysql.default_user");',
        }))

    def setUp(self):
        self.db.admin(f"USE {self.db.database}; DROP TABLE IF EXISTS t; DROP PROCEDURE IF EXISTS two_rows;"
                      "CREATE TABLE t (id INT) ENGINE=InnoDB; INSERT INTO t VALUES (1), (2), (3);"
                      "CREATE PROCEDURE two_rows() SELECT id FROM t LIMIT 2;")

    def page(self, path):
        return self.server.request(path).text

    def test_a_link_lasts_as_long_as_its_process(self):
        first = self.page("/id.kiv")
        self.assertRegex(first, r"^\d+$")
        self.assertEqual([self.page("/id.kiv") for _ in range(3)], [first] * 3)

    def test_no_transaction_crosses_a_request(self):
        endings = {
            "plain": "",
            "half_read": '$u = mysql_unbuffered_query("SELECT id FROM t"); mysql_fetch_row($u);',
            "procedure": 'mysql_query("CALL two_rows()");',
        }
        for name, ending in endings.items():
            with self.subTest(name):
                self.server.run('<?kiv mysql_pconnect(); mysql_select_db("kivtest"); mysql_query("BEGIN");'
                                'mysql_query("INSERT INTO t VALUES (4)");' + ending)
                self.assertEqual(self.page("/count.kiv"), "3")

    def test_a_restarted_server_is_found_again(self):
        before = self.page("/id.kiv")
        self.db.stop()
        self.assertEqual(self.page("/alive.kiv"), "\nWarning: MySQL:  Link to server lost, unable to reconnect in "
                                                  f"{self.server.site}/alive.kiv on line 1\nlost")
        self.db.start()
        after = self.page("/id.kiv")
        self.assertRegex(after, r"^\d+$")
        self.assertNotEqual(before, after)
        # Found dead at the next connect, and connected again at once.
        self.db.stop()
        self.db.start()
        self.assertEqual(self.page("/alive.kiv"), "alive")

    def test_the_servers_timeout_ends_a_statement_that_the_server_takes_long_over(self):
        ini = "\n".join(self.db.default_settings())
        with Apache(ini=ini, conf="Timeout 1") as server:
            for link in ("mysql_connect()", "mysql_pconnect()"):
                for statement in ("mysql_query", "mysql_unbuffered_query"):
                    with self.subTest(link=link, statement=statement):
                        began = time.monotonic()
                        script = (f'<?kiv echo "waits"; flush(); $l = {link}; '
                                  f'$r = {statement}("SELECT SLEEP(30)", $l); mysql_fetch_row($r); echo "on";')
                        self.assertEqual(server.run(script).text, "waits")
                        self.assertLess(time.monotonic() - began, 5)
                        self.assertEqual(server.run('<?kiv $r = mysql_query("SELECT 2", mysql_pconnect());'
                                                    "echo mysql_result($r, 0);").text, "2")

    def test_the_information_page_and_the_system_settings(self):
        page = self.page("/info.kiv")
        found = dict(re.findall(r'<td bgcolor="#ccccff" ><b>(.*?)</b></td><td align="left">(.*?)</td></tr>', page))
        self.assertIn("<th>MySQL Support</th><th>enabled</th>", page)
        self.assertEqual({name: html.unescape(found.get(name, "")) for name in (
            "Active Persistent Links", "Active Links", "Client API version", "MYSQL_MODULE_TYPE", "MYSQL_SOCKET",
            "MYSQL_INCLUDE", "MYSQL_LIBS")}, {
            "Active Persistent Links": "1", "Active Links": "2", "Client API version": self.page("/client.kiv"),
            "MYSQL_MODULE_TYPE": "builtin", "MYSQL_SOCKET": "/run/mysqld/mysqld.sock", "MYSQL_INCLUDE": "\xa0",
            "MYSQL_LIBS": "\xa0"})
        self.assertIn("<b>mysql.default_password</b><br /></td><td align=\"center\">********</td>"
                      "<td align=\"center\">********</td>", page)
        self.assertNotIn(self.db.password, page)
        self.assertEqual(self.page("/limits/show.kiv"), "-1 other")


if __name__ == "__main__":
    unittest.main()
