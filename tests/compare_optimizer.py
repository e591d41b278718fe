#!/usr/bin/env python3
"""Runs random programs with and without the optimiser, which must make no difference to what they print.

Usage: compare_optimizer.py BUILD_FOLDER [COUNT [FIRST_SEED]]

The programs are made to show what is easy to get wrong: they alias a few variables in every way, log each
notice from a handler that also changes those variables, and end by printing reference flags, cursors and the
order of the variables.
"""

import pathlib
import random
import subprocess
import sys
import tempfile

PROGRAMS_IN_A_PROCESS = 100

NAMES = ["a", "b", "c", "i", "s", "o"]
LITERALS = ["0", "1", "2", "-1", "3", "2147483647", "1.5", "0.0", '""', '"k"', '"1"', '"abc"', "null", "true", "false",
            "EARLY", "LATE", "array()"]
KEYS = ["0", "1", "2", '"k"', '"p"', "-1", "$i", "$i"]
OPERATORS = "+ - * / % . . & | ^ << >> xor".split()
TESTS = "== != === !== < <= > >= && ||".split()
ASSIGNMENTS = "= = = = .= += -= *= /= %= |=".split()
FUNCTIONS = ["count", "strlen", "is_array", "intval", "ord", "gettype", "same", "late_same", "change", "$o->m", "C::m"]
REFERENCE_FUNCTIONS = ["bump", "late_bump", "$o->bump", "next", "reference_to"]

PRELUDE = """<?kiv
define("EARLY", 2);
function same($x, $y = 1) { return $x; }
function bump(&$x) { $x .= "+"; return 1; }
function &reference_to(&$x) { return $x; }
function change($x) { global $a, $i; $a = $x; $i = 1; return $i; }
class C {
    var $p = array(1, 2), $k = 0;
    function m($x) { return isset($this->k) ? $this->k = $x : $x; }
    function bump(&$x) { $x = 7; }
}
class D extends C { function D($x) { $this->k = $x; } function m($x) { return parent::m($x); } }
function handler($level, $message, $file, $line) {
    static $calls = 0;
    echo "[$line $message]";
    if (++$calls % 5 == 0) $GLOBALS["b"] = $calls;
    if ($calls % 11 == 0) unset($GLOBALS["c"]);
}
function show(&$table, $depth) {
    echo "(", key($table), ":";
    foreach (array_keys((array) $table) as $key) {
        if ($key === "GLOBALS" || $key[0] === "_" || substr($key, 0, 5) === "HTTP_") continue;
        $copy = (array) $table; $held = $copy[$key]; $copy[$key] = "probe"; $again = (array) $table;
        echo $key, $again[$key] === "probe" ? "=&" : "=";
        $copy[$key] = $held;
        if (!is_array($held) && !is_object($held)) echo serialize($held); elseif ($depth < 2) show($held, $depth + 1);
    }
    echo ")";
}
"""
POSTLUDE = """
function late_same($x) { return $x; }
function late_bump(&$x) { $x = 1; return $x; }
"""


class Program:
    def __init__(self, seed):
        self.random = random.Random(seed)
        self.loops = 0

    def pick(self, *choices):
        """One of the choices, each a text or a function that gives one."""
        choice = self.random.choice(choices)
        return choice() if callable(choice) else choice

    def local(self):
        return "$" + self.pick(*NAMES)

    def place(self, depth):
        text = self.pick(*[self.local] * 12, lambda: f'$GLOBALS["{self.pick(*NAMES)}"]', "$_GET")
        for _ in range(self.pick(0, 0, 0, 1, 1, 2)):
            text += self.pick(lambda: f"[{self.pick(*KEYS)}]", lambda: f"[{self.pick(*KEYS)}]", "->p", "->k",
                              lambda: f"[{self.expression(depth + 2)}]")
        return text

    def number(self, depth):
        """Mostly something that arithmetic accepts, since an array would end the program."""
        return self.pick("$i", "$i", "1", "2.5", "3", '"4"', "$s[0]", lambda: f"(int) {self.expression(depth + 1)}",
                         lambda: f"count({self.place(depth)})", lambda: f"same({self.number(depth + 1)})")

    def expression(self, depth=0):
        if depth > 2:
            return self.pick(self.local, self.local, lambda: self.pick(*LITERALS))
        inner = lambda: self.expression(depth + 1)
        place = lambda: self.place(depth)
        number = lambda: self.number(depth)
        return self.pick(
            place, place, place, place, lambda: self.pick(*LITERALS), lambda: self.pick(*LITERALS),
            lambda: f"({number()} {self.pick(*OPERATORS)} {number()})",
            lambda: f"({inner()} {self.pick('.', '.', '%', '&')} {inner()})",
            lambda: f"({inner()} {self.pick(*TESTS)} {inner()})",
            lambda: f"({self.pick('!', '@', '(array) ', '(bool) ', '(string) ', '(float) ')}{inner()})",
            lambda: f"({inner()} ? {inner()} : {inner()})",
            lambda: f"{self.pick('isset', 'empty')}({place()})",
            lambda: f"{self.pick(*FUNCTIONS)}({inner()})",
            lambda: f"{self.pick(*REFERENCE_FUNCTIONS)}({place()})",
            lambda: f"array({inner()}, {self.pick(*KEYS)} => {self.pick(inner, lambda: '&' + self.local())})",
            lambda: f'"x{{{self.local()}}}y$s[1]"',
            lambda: self.pick("new C", lambda: f"new D({inner()})"),
            lambda: f"({self.assignment(depth + 1)})",
        )

    def assignment(self, depth=0):
        operator = self.pick(*ASSIGNMENTS)
        value = self.expression(depth) if operator in ("=", ".=") else self.number(depth)
        target = self.place(depth) if operator in ("=", ".=") else self.pick("$i", '$a["n"]', "$o->n", "$b")
        name = self.local()
        return self.pick(*[f"{target} {operator} {value}"] * 6, f"{self.pick('$a', '$b', '$o->p')}[] = {value}",
                         f"{target}++", f"--{target}", f"{name} = {name} . {value}",
                         lambda: f"{self.place(depth)} = &{self.place(depth)}")

    def block(self, depth):
        return "{\n" + "".join(self.statement(depth + 1) for _ in range(self.pick(1, 2, 3))) + "}"

    def loop(self, depth):
        self.loops += 1
        count = f"$n{self.loops}"
        limit = f"if (++{count} > 3) break;"
        target = self.pick(self.local, lambda: f"{self.local()} => {self.local()}", "$c[0]")
        pair = self.pick("$i, $c", ", $b", "$s", "$a, $a")
        leave = self.pick("", "", lambda: f"if ({self.expression(2)}) {self.pick('break', 'continue')};")
        head = self.pick(lambda: f"foreach ({self.pick(lambda: self.place(1), lambda: self.expression(1))} as {target})",
                         lambda: f"while (list({pair}) = each({self.place(2)}))",
                         lambda: f"for ($i = 0; $i < 3; $i++)")
        return f"{count} = 0; {head} {{ {limit} {leave} {self.block(depth)} }}"

    def switch(self, depth):
        labels = self.pick(["0", "1", "2"], ['"k"', '"abc"', '""'], LITERALS + ["$i"])
        cases = [f"case {self.pick(*labels)}:" for _ in range(3)] + self.pick([], ["default:"])
        self.random.shuffle(cases)
        body = " ".join(f"{case} {self.statement(depth + 2)} {self.pick('', 'break;')}" for case in cases)
        return f"switch ({self.expression(1)}) {{ {body} }}"

    def statement(self, depth=0):
        simple = [
            *[lambda: f"{self.assignment()};"] * 6,
            lambda: f"echo {self.expression()};",
            lambda: f"{self.expression()};",
            lambda: f"unset({self.place(1)});",
            lambda: f"list({self.local()}, {self.place(2)}) = {self.expression(1)};",
            lambda: self.pick(f"global {self.local()};", f"static {self.local()} = 1;", "${'i' . ''} = 2;"),
            '$a = array(1, "k" => array(2, 3), 2); $s = "text";',
            "$o = new C; $i = 1;",
        ]
        nested = [lambda: f"if ({self.expression()}) {self.block(depth)} else {self.block(depth)}",
                  lambda: self.loop(depth), lambda: self.loop(depth), lambda: self.switch(depth)]
        # The repair keeps most programs from ending early at a method call.
        text = self.pick(*simple, *(nested if depth < 2 else []))
        return ("if (!is_a(@$o, 'c')) $o = new C; " if "$o->m" in text or "$o->bump" in text else "") + text + "\n"

    def body(self):
        start = '$a = array(1, array(2, 3), "k" => "v"); $i = 1; $s = "text"; $o = new C;\n'
        statements = "".join(self.statement() for _ in range(6))
        return f'{start}{statements}$all = get_defined_vars(); show($all, 0); unset($all); echo "\\n";\n'

    def text(self):
        handler = self.pick('set_error_handler("handler");', "error_reporting(1);")
        return (f"{PRELUDE}{handler} define('LATE', 'late');\nfunction f($b, &$c) {{\n{self.body()}}}\n"
                f"for ($round = 0; $round < 3; $round++) f($round, $shared);\n{self.body()}{POSTLUDE}")


def difference(host, scripts):
    """Returns what is wrong, or None."""
    fast, plain = (subprocess.run([host, *options, *scripts], env={}, capture_output=True, timeout=600)
                   for options in (["--optimize-all"], ["--plain"]))
    if fast.returncode == plain.returncode == 0 and fast.stdout == plain.stdout and b"Parse error" not in plain.stdout:
        return None
    return "\n\n".join((run.stdout[-2000:] + run.stderr[:4000]).decode(errors="replace") for run in (fast, plain))


def main():
    host = pathlib.Path(sys.argv[1]).resolve() / "kiv-run"
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    first_seed = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    with tempfile.TemporaryDirectory(prefix="kiv-compare-") as scratch:
        for start in range(first_seed, first_seed + count, PROGRAMS_IN_A_PROCESS):
            scripts = [pathlib.Path(scratch) / f"{seed}.kiv" for seed in range(start, start + PROGRAMS_IN_A_PROCESS)]
            for script in scripts:
                script.write_text(Program(int(script.stem)).text())
            if problem := difference(host, scripts):
                culprit = next((script for script in scripts if difference(host, [script])), None)
                if culprit:
                    problem = f"{culprit.read_text()}\n{difference(host, [culprit])}"
                sys.exit(f"FAILED at seed {culprit.stem if culprit else start}\n{problem}")
    print(f"{count} programs gave the same output both ways")


if __name__ == "__main__":
    main()
