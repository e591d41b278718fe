#!/usr/bin/env python3
"""Runs files of script cases through the test host: run_cases.py BUILD_FOLDER FILE_OR_FOLDER...

A case is a name, options, a script and what it must print. Text before the first case is a comment.

    === the name, which says what must hold
    @ini precision=5            a line of kiv.ini; by default all errors are displayed, as plain text
    @env QUERY_STRING=a=1       the request, in CGI variables: REQUEST_METHOD, CONTENT_TYPE, HTTP_COOKIE ...
    @leaks                      the script bails out or builds cycles, and so leaves blocks to the sweep
    @headers                    the output starts with the response's status and headers
    <?kiv echo 1 / 3;           the script, which is saved as case.kiv
    --- file lib/a.inc          another file in the case's folder
    --- body                    the request's body, in which \\r and \\xNN stand for bytes
    --- next                    the script of a further request to the same process: case2.kiv, case3.kiv ...
    --- output
    0.33333

Each case runs in a folder of its own, which is written {dir} in options and in the output. The output is
compared exactly but for line ends at its very end; control bytes and bytes that are not UTF-8 appear as \\xNN.

With --kept, each case runs once more, after all its files have been compiled in a request of their own and
made ready to run in another, so that the code and the steps which the process keeps stand in for compiling
and translating them; the output must be the same, and each kept step the same as translating gives.
"""

import argparse
import dataclasses
import difflib
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import time

DEFAULT_SETTINGS = ["html_errors=0", "error_reporting=2047"]
SECONDS_FOR_A_CASE = 120
HOST_OPTIONS = [["--optimize-all"], ["--plain"]]  # every case must hold with and without the optimiser
REUSES = []  # of kept code, in each run that had any
STEP_REUSES = []  # of kept steps, in each such run
SETTLING_SECONDS = 1.2  # the host keeps the code of a file only once its times lie this far in the past
# The sanitizer's leak check at exit now and then fails by itself, having checked nothing; the case runs again.
CHECKER_FAILED = b"LeakSanitizer has encountered a fatal error"


@dataclasses.dataclass
class Case:
    name: str
    place: str
    options: list  # of (option, argument)
    sections: list  # of (heading, text); the first is the script

    def values_of(self, wanted):
        return [argument for option, argument in self.options if option == wanted]

    def texts_of(self, wanted):
        return [text for heading, text in self.sections if heading == wanted]


def parse_cases(path):
    source = path.read_bytes().decode(errors="surrogateescape")
    for match in re.finditer(r"^=== (.*)\n((?:@.*\n)*)((?s:.*?))(?=^=== |\Z)", source, re.MULTILINE):
        name, option_lines, rest = match.groups()
        place = f"{path}:{source.count(chr(10), 0, match.start()) + 1}"
        options = [line[1:].partition(" ")[::2] for line in option_lines.splitlines()]
        pieces = re.split(r"^--- (output|body|next|file \S+)\n", rest, flags=re.MULTILINE)
        case = Case(name, place, options, list(zip(["next"] + pieces[1::2], pieces[::2])))
        if len(case.texts_of("output")) != 1 or {o for o, _ in options} - {"ini", "env", "leaks", "headers"}:
            sys.exit(f"{place}: a case needs one output and only known options")
        yield case


def to_bytes(text):
    return text.encode(errors="surrogateescape")


def unescaped(text):
    data = to_bytes(text.removesuffix("\n")).replace(rb"\r", b"\r")
    return re.sub(rb"\\x([0-9a-f]{2})", lambda match: bytes.fromhex(match[1].decode()), data)


def readable(data):
    text = data.decode(errors="backslashreplace")
    return re.sub(r"[\x00-\x08\x0b-\x1f\x7f]", lambda match: f"\\x{ord(match[0]):02x}", text)


def write_files(case, folder):
    """Returns the scripts to run and all the files."""
    scripts = []
    files = []
    for heading, text in case.sections:
        if heading == "next":
            path = folder / f"case{len(scripts) + 1 if scripts else ''}.kiv"
            scripts.append(path)
        elif heading.startswith("file "):
            path = folder / heading.removeprefix("file ")
        else:
            continue
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(to_bytes(text))
        files.append(path)
    return scripts, files


def prepare_case(case, root):
    """Writes the case's files below `root`, and returns what run_case needs."""
    folder = root / "site"
    return (root, *write_files(case, folder))


def run_case(case, host, host_options, prepared=None):
    """Returns what is wrong, or None. With the files prepared already, they are compiled first."""
    with tempfile.TemporaryDirectory(prefix="kiv-case-") as scratch:
        root, scripts, files = prepared or prepare_case(case, pathlib.Path(scratch).resolve())
        folder = root / "site"
        if prepared:
            host_options = [*host_options, "--count-kept-code"]
            host_options += [word for file in files for word in ("--compile", file)]

        def filled(option):
            return [value.replace("{dir}", str(folder)) for value in case.values_of(option)]

        (root / "kiv.ini").write_bytes(to_bytes("\n".join(DEFAULT_SETTINGS + filled("ini")) + "\n"))
        environment = {"PATH": os.defpath, "TZ": "UTC", "KIVRC": str(root), "TMPDIR": str(root)}
        body = b"".join(map(unescaped, case.texts_of("body")))
        if case.texts_of("body"):
            environment |= {
                "REQUEST_METHOD": "POST",
                "CONTENT_TYPE": "application/x-www-form-urlencoded",
                "CONTENT_LENGTH": str(len(body)),
            }
        environment |= dict(assignment.split("=", 1) for assignment in filled("env"))

        command = [host, *host_options]
        command += ["--headers"] if case.values_of("headers") else []
        command += [] if case.values_of("leaks") else ["--check-leaks"]
        try:
            for _ in range(2):
                run = subprocess.run(command + scripts, input=body, env=environment, cwd=root, capture_output=True,
                                     timeout=SECONDS_FOR_A_CASE)
                if CHECKER_FAILED not in run.stderr:
                    break
        except subprocess.TimeoutExpired:
            return f"still running after {SECONDS_FOR_A_CASE} seconds"

    if reuses := re.search(rb"kept code reused ([1-9][0-9]*) times, kept steps ([0-9]+) times", run.stderr):
        REUSES.append(int(reuses[1]))
        STEP_REUSES.append(int(reuses[2]))
    actual = readable(run.stdout).replace(str(folder), "{dir}").rstrip("\n")
    expected = case.texts_of("output")[0].rstrip("\n")
    if actual == expected and run.returncode == 0:
        return None
    report = list(difflib.unified_diff(expected.split("\n"), actual.split("\n"), "expected", "actual", lineterm=""))
    report = [line[:400] for line in report[:80]]
    if run.returncode != 0:
        report.append(f"exit status {run.returncode}")
    return "\n".join(report + [readable(run.stderr)[:6000]]).rstrip()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", type=pathlib.Path)
    parser.add_argument("paths", type=pathlib.Path, nargs="+")
    parser.add_argument("-k", dest="words", default="", help="run only the cases whose name holds these words")
    parser.add_argument("--kept", action="store_true", help="run each case on kept code, as described above")
    arguments = parser.parse_args()

    files = [file for path in arguments.paths for file in (sorted(path.rglob("*.cases")) if path.is_dir() else [path])]
    cases = [case for file in files for case in parse_cases(file) if arguments.words in case.name]
    failures = 0
    host = arguments.build.resolve() / "kiv-run"
    if arguments.kept:
        with tempfile.TemporaryDirectory(prefix="kiv-kept-") as scratch:
            roots = [pathlib.Path(scratch).resolve() / str(number) for number in range(len(cases))]
            prepared = [prepare_case(case, root) for case, root in zip(cases, roots)]
            time.sleep(SETTLING_SECONDS)
            for case, files in zip(cases, prepared):
                if problem := run_case(case, host, ["--optimize-all", "--check-kept-steps"], files):
                    failures += 1
                    print(f"FAILED {case.place}: {case.name} --kept\n{problem}\n")
        print(f"{len(cases) - failures} passed, {failures} failed; kept code stood in {sum(REUSES)} times",
              f"in {len(REUSES)} cases, kept steps {sum(STEP_REUSES)} times")
        return 1 if failures or not cases else 0
    for case in cases:
        for options in HOST_OPTIONS:
            if problem := run_case(case, host, options):
                failures += 1
                print(f"FAILED {case.place}: {' '.join([case.name, *options])}\n{problem}\n")
                break
    print(f"{len(cases) - failures} passed, {failures} failed")
    return 1 if failures or not cases else 0


if __name__ == "__main__":
    sys.exit(main())
