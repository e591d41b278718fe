"""Two Apache servers that keep their sessions in one PostgreSQL database, through the save handler that
docs/operating.md shows."""

import concurrent.futures
import pathlib
import re
import unittest

from apache import Apache
from databases import PostgreSql
from test_pgsql import connection_string

GUIDE = pathlib.Path(__file__).resolve().parents[2] / "docs/operating.md"

COUNT = """<?kiv
    include "sessions.kiv";
    session_start();
    if (isset($_GET["name"])) $_SESSION["name"] = $_GET["name"];
    echo @++$_SESSION["count"], " ", @$_SESSION["name"];
"""


def guide_handler(database):
    """The handler of the guide, pointed at the test's database."""
    section = GUIDE.read_text().split("## Past one machine", 1)[1]
    handler = re.search(r"```kiv\n(.*?)```", section, re.DOTALL)[1]
    named = f'define("SESSION_DATABASE", "{connection_string(database)}")'
    return re.sub(r'define\("SESSION_DATABASE", "[^"]*"\)', named, handler)


class SharedSessions(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.db = cls.enterClassContext(PostgreSql())
        table = re.search(r"```sql\n(.*?)```", GUIDE.read_text(), re.DOTALL)[1]
        cls.db.admin(table + f"ALTER TABLE sessions OWNER TO {cls.db.user};")
        files = {"sessions.kiv": guide_handler(cls.db), "count.kiv": COUNT}
        ini = "error_reporting=2047\nsession.gc_probability=0\nmagic_quotes_gpc=0"
        cls.servers = [cls.enterClassContext(Apache(ini=ini, files=files, processes=3)) for _ in range(2)]

    def count(self, server, identifier=None, query=""):
        headers = {"Cookie": f"KIVSESSID={identifier}"} if identifier else {}
        response = server.request(f"/count.kiv{query}", headers=headers)
        if identifier is None:
            identifier = re.match(r"KIVSESSID=(\w+);", response.headers["Set-Cookie"])[1]
        return identifier, response.text

    def test_a_session_goes_on_at_the_other_server(self):
        first, second = self.servers
        identifier, text = self.count(first, query="?name=O'Neil")
        self.assertEqual(text, "1 O'Neil")
        self.assertEqual(self.count(second, identifier)[1], "2 O'Neil")
        self.assertEqual(self.count(second, identifier, "?name=x")[1], "3 x")
        self.assertEqual(self.count(first, identifier)[1], "4 x")
        stored = self.db.admin(f"SELECT count(*) FROM sessions WHERE id = '{identifier}'")
        self.assertEqual(stored.strip(), "1")

    def test_concurrent_requests_lose_no_update(self):
        identifier, _ = self.count(self.servers[0])
        rounds = 40
        with concurrent.futures.ThreadPoolExecutor(6) as pool:
            texts = list(pool.map(lambda n: self.count(self.servers[n % 2], identifier)[1], range(rounds)))
        self.assertEqual(sorted(int(text) for text in texts), list(range(2, rounds + 2)))
        self.assertEqual(self.count(self.servers[1], identifier)[1].strip(), str(rounds + 2))


if __name__ == "__main__":
    unittest.main()
