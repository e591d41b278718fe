#!/usr/bin/env python3
"""Holds the pages of docs/ to the system: the function and directive lists name exactly what exists, and every
example of the language guide prints what the guide shows. Needs KIV_BUILD, the build folder."""

import os
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
DOCS = ROOT / "docs"
HOST = pathlib.Path(os.environ["KIV_BUILD"]) / "kiv-run"
# The Apache module's functions and directives exist only inside Apache, so they are read from its table.
SERVER_TABLE = ROOT / "server/script_module.cpp"


def run(source, settings=("html_errors=0",), request=""):
    """Runs a script in a scratch folder and returns what it printed, with the folder written {dir}.

    The request is lines of NAME=VALUE for the environment, then an empty line and the body, whose lines end in
    CR LF as a browser sends them."""
    variables, _, body = request.partition("\n\n")
    body = body.replace("\n", "\r\n").encode()
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        (root / "kiv.ini").write_text("\n".join([*settings, f"session.save_path={folder}"]) + "\n")
        (root / "page.kiv").write_text(source)
        environment = {"PATH": os.defpath, "TZ": "UTC", "KIVRC": folder, "TMPDIR": folder}
        environment |= dict(line.split("=", 1) for line in variables.splitlines())
        if body:
            environment |= {"REQUEST_METHOD": "POST", "CONTENT_LENGTH": str(len(body))}
        done = subprocess.run([HOST, root / "page.kiv"], input=body, env=environment, cwd=root, capture_output=True,
                              timeout=60)
        if done.returncode != 0:
            raise AssertionError(f"the script ended with status {done.returncode}: {done.stderr.decode()}")
        return done.stdout.decode().replace(str(root / "page.kiv"), "{file}").replace(folder, "{dir}")


def backquoted_names(page):
    """The names that open the lines of a list or the rows of a table: `a`, `b(x string): integer`, `c` — ...,
    each name read up to the "(" of its signature."""
    names = set()
    for line in (DOCS / page).read_text().splitlines():
        head = re.match(r"^(?:- |\| )((?:`[^`]+`(?:, )?)+)", line)
        if head:
            names.update(item.split("(", 1)[0] for item in re.findall(r"`([^`]+)`", head.group(1)))
    return names


class Lists(unittest.TestCase):
    def test_every_function_is_listed_once(self):
        script = '<?kiv $f = get_defined_functions(); echo implode("\\n", $f["internal"]);'
        exist = set(run(script).split()) | set(re.findall(r'\{"(\w+)", fn_', SERVER_TABLE.read_text()))
        self.assertEqual(backquoted_names("functions.md"), exist)

    def test_every_directive_is_listed(self):
        script = '<?kiv echo implode("\\n", array_keys(ini_get_all()));'
        server = re.findall(r'\{"(\w+)", "[^"]*", IniAccess', SERVER_TABLE.read_text())
        self.assertEqual(backquoted_names("directives.md"), set(run(script, ()).split()) | set(server))


class Guide(unittest.TestCase):
    def test_examples_print_what_the_guide_shows(self):
        text = (DOCS / "language.md").read_text()
        examples = re.findall(r"```kiv\n(.*?)```\n\n(?:```request\n(.*?)```\n\n)?```output\n(.*?)```", text, re.DOTALL)
        self.assertGreater(len(examples), 10)
        for source, request, output in examples:
            with self.subTest(source.splitlines()[1]):
                self.assertEqual(run(source, request=request), output)


if __name__ == "__main__":
    sys.exit(unittest.main(verbosity=1))
