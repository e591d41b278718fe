#!/usr/bin/env python3
"""Calls every function and internal method with hostile arguments, each call a request to the sanitizer build.

A crash, a sanitizer's report, a hang, a leak, or memory or time used up without a huge argument is a fault, and is
shown with the script that caused it. The same options always make the same choices. For a deep run by hand:

    tests/hostile/run.py build/sanitize --calls 5000 --seed 7 [NAME_PATTERN]
"""

import argparse
import collections
import dataclasses
import os
import pathlib
import random
import re
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.append(str(pathlib.Path(__file__).resolve().parents[1] / "live"))
import pool  # noqa: E402
from databases import MariaDb, PostgreSql  # noqa: E402
from peers import start_peers  # noqa: E402
from sandbox import Sandbox, drop_privileges, protect_all_but  # noqa: E402

MOST_ARGUMENTS = 12  # of imagepstext
WRONG_COUNT = re.compile(r"Wrong parameter count|(expects|requires) (exactly|at least|at most) \d")
# A dba database has an integer for its id.
TAKES_RESOURCE = re.compile(r"resource|DBA identifier")
CAN_RUN_SCRIPT_CODE = re.compile(r"Warning|Notice|called back|wrote")

LIST_TARGETS = """
$functions = get_defined_functions();
foreach ($functions["internal"] as $name) error_log("target $name");
foreach (get_declared_classes() as $class)
    foreach (get_class_methods($class) as $name) error_log("target $class::$name");
foreach (get_loaded_extensions() as $module)
    foreach (get_extension_funcs($module) as $name) error_log("module $module $name");
"""
HELD = re.compile(r"^holds (.+)$", re.M)

# Meddling starts at the nth chance and happens a few times only, or most scripts would never end.
SCRIPT = """$result = null;
{assignments}
function meddle() {{
    static $chances = 0;
    if (!defined("ARMED") || ++$chances < {first_chance} || $chances > {first_chance} + 2) return "1";
    global {variables};
    {meddling}
    return $chances % 2 ? array() : -1;
}}
function holds() {{
    foreach (func_get_args() as $value)
        if (is_resource($value)) error_log("holds " . get_resource_type($value));
        elseif (is_int($value) && @dba_sync($value)) error_log("holds dba");
}}
function report($result) {{ error_log("returned " . gettype($result) . (headers_sent() ? ", wrote" : "")); }}
function attempt() {{ global $result, {variables}; {call} report($result); }}
function attempt_with({variables}) {{ $result = null; {call} report($result); }}
{stage}
holds({held});
{hook}
define("ARMED", 1);
{place}
serialize(array($result, {variables}));
"""


@dataclasses.dataclass
class Trial:
    """The variables $a0, $a1 ... get the `values`; the `arguments` are such variables, with or without an &."""

    target: str
    other: str
    values: list
    arguments: list
    stage: str = ""
    place: str = pool.PLACES[0]
    uses_result: bool = True
    hook: str = ""
    meddling: str = 'error_log("called back");'
    first_chance: int = 1

    def statement(self, target):
        """A method is called on the first variable if that is of its class."""
        if target in pool.OPERATIONS:
            return target
        owner, _, name = target.rpartition("::")
        if owner and self.values:
            rest = ", ".join(self.arguments[1:])
            return f'$result = is_a($a0, "{owner}") ? $a0->{name}({rest}) : {target}({rest});'
        return f"{'$result = ' * self.uses_result}{target}({', '.join(self.arguments)});"

    def script(self):
        variables = [f"$a{number}" for number in range(max(len(self.values), 1))]
        parts = {"call": self.statement(self.target), "other": self.statement(self.other),
                 "variables": ", ".join(variables)}
        meddled = variables if "{each}" in self.meddling else variables[:1]
        text = SCRIPT.format(
            assignments="\n".join(map(assignment, variables, self.values)),
            meddling=" ".join(self.meddling.format(each=variable, **parts) for variable in meddled),
            stage=self.stage.format(**parts), place=self.place.format(**parts), hook=self.hook,
            held=", ".join(variables[:len(self.values)]),
            first_chance=self.first_chance, **parts)
        return "".join(code + "\n" for name, code in pool.DEFINITIONS.items() if name in text) + text


def assignment(variable, value):
    if value.startswith("closed("):
        return f"{variable} = {value.removeprefix('closed')}; closed({variable});"
    by_reference = value.startswith(("walked", "self_containing"))
    return f"{variable} = {'&' * by_reference}{value};"


class Explorer:
    """Few random calls get past a function's checks. So one call is kept for each answer that the function has
    given (its messages and the type of its result), and most new calls are small changes of those."""

    def __init__(self, target, neighbours, seed):
        self.target = target
        self.neighbours = neighbours
        self.random = random.Random(f"{target} {seed}")
        self.counts = []
        self.kept = {}
        self.probed = False
        self.takes_resource = False
        self.calls = 0
        self.held = collections.Counter()  # the calls that held a live resource, by its type

    def value(self):
        return self.random.choice(self.random.choice(pool.KINDS))

    def probe(self, values):
        return Trial(self.target, self.target, values, [f"$a{number}" for number in range(len(values))])

    def variation(self):
        pick, chance = self.random.choice, self.random.random
        count, values, stage = pick(self.counts or [0, 1]), [], pick(pool.STAGES)
        if self.kept and chance() < 0.85:
            model = pick(list(self.kept.values()))
            count = pick([count, len(model.values)])
            values, stage = model.values[:count], pick([stage, model.stage])
        values += [self.value() for _ in range(count - len(values))]
        if values:
            values[self.random.randrange(count)] = self.value()
        mark_rate = pick([0, 0.5, 1])
        arguments = [f"{'&' * (chance() < mark_rate)}$a{number}" for number in range(count)]
        if count > 1 and chance() < 0.15:
            first, second = self.random.sample(range(count), 2)
            arguments[first] = arguments[second] = f"&$a{first}"
        return Trial(self.target, pick(self.neighbours), values, arguments, stage, pick(pool.PLACES), chance() < 0.9)

    def meddled(self, trial):
        pick = self.random.choice
        arguments = pick([trial.arguments, ["&" + argument.lstrip("&") for argument in trial.arguments]])
        return dataclasses.replace(trial, arguments=arguments, hook=pick(pool.HOOKS), meddling=pick(pool.MEDDLING),
                                   first_chance=pick([1, 1, 1, 2, 3]))

    def keep(self, trial, log):
        if "{other}" not in trial.stage and not WRONG_COUNT.search(log):
            answer = frozenset(re.findall(r"Kiv \w+:  \D{0,30}|returned .*|called back", log))
            self.kept[answer, len(answer) == 1 and len(trial.values)] = trial

    def trials(self):
        """Yields them without end, and is sent the log of each."""
        resource_counts = []
        named = [int(number) + 1 for number in re.findall(r"\$a(\d)", self.target)]
        for count in [max(named)] if named else range(MOST_ARGUMENTS + 1):
            log = yield self.probe(["1"] * count)
            if not WRONG_COUNT.search(log):
                self.counts.append(count)
                resource_counts += [count] * bool(TAKES_RESOURCE.search(log))
        self.probed, self.takes_resource = True, bool(resource_counts)
        for count in resource_counts[:1]:
            ones = ["1"] * (count - 1)
            for resource in pool.RESOURCES:
                for values in [[resource] + ones, ones + [resource]][:1 + bool(ones)]:
                    trial = self.probe(values)
                    self.keep(trial, (yield trial))
        while True:
            trial = self.variation()
            log = yield trial
            self.keep(trial, log)
            if CAN_RUN_SCRIPT_CODE.search(log) and "Unable to allocate" not in log:
                yield self.meddled(trial)


def fault_of(script, trial, outcome):
    if outcome.exhausted and not any(value in pool.HUGE for value in trial.values):
        return "used up its memory or its time"
    bailed_out = outcome.exhausted or "returned " not in outcome.log or "Fatal error" in outcome.log
    shares_variable = len(set(trial.arguments)) < len(trial.arguments)
    holds_itself = trial.target in pool.SCOPE_COPIES and trial.uses_result and trial.place in pool.PLACES_IN_ATTEMPT
    builds_cycle = shares_variable or holds_itself or any(map(script.count, pool.LEFT_TO_THE_SWEEP))
    if outcome.leaked_blocks and not (bailed_out or builds_cycle):
        return f"leaked {outcome.leaked_blocks} blocks"
    return outcome.fault


def explore(explorer, calls, sandbox, preamble):
    """Stops at the first fault, and returns its report."""
    trials, log = explorer.trials(), None
    for _ in range(calls):
        trial = trials.send(log)
        explorer.calls += 1
        script = trial.script()
        outcome = sandbox.run(preamble + script)
        log = outcome.log
        explorer.held.update(set(HELD.findall(log)))
        if fault := fault_of(script, trial, outcome):
            return f"FAILED: {trial.target} {fault}\n{script}\n{log[-12000:]}"
    return None


def module_of(target, modules):
    """The engine has functions and classes of its own, and the operations are the language's."""
    return "language" if target in pool.OPERATIONS else modules.get(target, "engine")


def coverage(explorers, modules):
    """Prints how far the calls got into each module, and returns where they fell short: a function that took none
    of the counts of arguments tried, or a module whose functions take resources but never got a live one of its
    kind."""
    shortfalls, by_module = [], collections.defaultdict(list)
    for explorer in explorers:
        by_module[module_of(explorer.target, modules)].append(explorer)
    print(f"{'module':10} {'functions':>9} {'reached':>7} {'calls':>8}  calls with a live resource of its kind")
    for module, group in sorted(by_module.items()):
        kind = pool.LIVE_KINDS.get(module)
        held = sum((explorer.held for explorer in group), collections.Counter())
        live = held[kind] + held[f"{kind} persistent"]
        reached = sum(bool(explorer.counts) for explorer in group)
        calls = sum(explorer.calls for explorer in group)
        print(f"{module:10} {len(group):9} {reached:7} {calls:8}  " + f"{live} ({kind})" * bool(kind))
        shortfalls += [f"{explorer.target} took no count of arguments up to {MOST_ARGUMENTS}"
                       for explorer in group if explorer.probed and not explorer.counts]
        if kind and not live and any(explorer.takes_resource for explorer in group):
            shortfalls.append(f"{module} never got a live {kind}")
    return shortfalls


def run(options, sandbox):
    listing = sandbox.run(LIST_TARGETS).log
    targets = [name for name in re.findall(r"target (\S+)", listing) if name not in pool.LEFT_OUT]
    targets += pool.OPERATIONS
    modules = {name: module for module, name in re.findall(r"^module (\w+) (\S+)$", listing, re.M)}
    uncalled = set(modules.values()) - {module_of(name, modules) for name in targets}
    shortfalls = [f"{module} has no function to call" for module in sorted(uncalled)]
    shard, shards = map(int, options.shard.split("/"))
    chosen = [name for name in targets if re.search(options.names, name)][shard - 1::shards]
    preamble = start_peers()
    faults, explorers = 0, []
    for target in chosen:
        position = targets.index(target)
        explorers.append(explorer := Explorer(target, targets[max(position - 10, 0):position + 11], options.seed))
        if report := explore(explorer, options.calls, sandbox, preamble):
            faults += 1
            print(report, flush=True)
    if (last := sandbox.finish()).fault:
        faults += 1
        print(f"FAILED: the host {last.fault}\n{last.log}")
    shortfalls += coverage(explorers, modules)
    print("".join(f"FAILED: {shortfall}\n" for shortfall in shortfalls), end="")
    print(f"{len(chosen)} targets, {sum(explorer.calls for explorer in explorers)} calls, {faults} faults")
    return 1 if faults or shortfalls or not chosen else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", type=pathlib.Path)
    parser.add_argument("names", nargs="?", default="", help="only the functions that match this pattern")
    parser.add_argument("--calls", type=int, default=100, help="for each function")
    parser.add_argument("--seed", default="1")
    parser.add_argument("--shard", default="1/1", help="2/8 is the second of eight shares of the functions")
    options = parser.parse_intermixed_args()

    program = os.open(options.build / "kiv-hostile-host", os.O_RDONLY)
    # The server is started while this process may still make it another user's, and stopped by this process.
    with MariaDb() as database, PostgreSql() as postgres:
        if child := os.fork():
            return os.waitstatus_to_exitcode(os.waitpid(child, 0)[1])
        status = run_unprivileged(options, program, database, postgres)
        sys.stdout.flush()
        os._exit(status)


def run_unprivileged(options, program, database, postgres):
    drop_privileges()
    with tempfile.TemporaryDirectory(prefix="kiv-hostile-", dir="/tmp") as scratch:
        # The protection cannot be lifted, and would keep this process from removing the folder.
        if child := os.fork():
            return os.waitstatus_to_exitcode(os.waitpid(child, 0)[1])
        protect_all_but(pathlib.Path(scratch))
        status = run(options, Sandbox(program, pathlib.Path(scratch), pool.FILES, database, postgres))
        sys.stdout.flush()
        os._exit(status)


if __name__ == "__main__":
    sys.exit(main())
