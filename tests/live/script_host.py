"""Runs scripts through the test host, for tests that need a peer or a prepared file system."""

import os
import pathlib
import subprocess
import tempfile
import unittest

HOST = pathlib.Path(os.environ["KIV_BUILD"]).resolve() / "kiv-run"

# Shows each warning as [text], and gives scripts show(), which writes values on one line.
PRELUDE = r"""<?kiv
function note_warning($level, $text) { echo "[$text]"; }
set_error_handler("note_warning");
function show() { foreach (func_get_args() as $value) { var_export($value); echo " "; } }
"""


def kiv_text(text):
    """The text as a single-quoted literal of a script."""
    return "'" + text.replace("\\", "\\\\").replace("'", "\\'") + "'"


class ScriptTest(unittest.TestCase):
    """Gives each test `self.root`, and in it the folder `self.site`, in which its scripts run."""

    maxDiff = None
    # What the process's environment holds besides the basics.
    ENVIRONMENT = {}

    def setUp(self):
        scratch = tempfile.TemporaryDirectory(prefix="kiv-live-")
        self.addCleanup(scratch.cleanup)
        self.root = pathlib.Path(scratch.name).resolve()
        self.site = self.root / "site"
        self.site.mkdir()

    def run_scripts(self, *scripts, settings=(), discard_output=False, environment=None):
        """Runs each script as a request to one process. The scripts belong to the owner of `self.site`.
        `environment` adds variables to the host's environment."""
        (self.root / "kiv.ini").write_text("\n".join(["html_errors=0", "error_reporting=2047", *settings, ""]))
        paths = [self.site / f"request{number}.kiv" for number in range(len(scripts))]
        for path, script in zip(paths, scripts):
            path.write_text(PRELUDE + script)
            os.chown(path, self.site.stat().st_uid, -1)
        environment = {"PATH": os.defpath, "TZ": "UTC", "KIVRC": str(self.root), "TMPDIR": str(self.root),
                       **self.ENVIRONMENT, **(environment or {})}
        run = subprocess.run([HOST, *paths], env=environment, cwd=self.root, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL if discard_output else subprocess.PIPE,
                             stderr=subprocess.PIPE, timeout=120)
        self.assertEqual(run.returncode, 0, run.stderr.decode(errors="replace"))
        return (run.stdout or b"").decode("latin-1").rstrip()
