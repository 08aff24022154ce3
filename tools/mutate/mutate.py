#!/usr/bin/env python3
"""Puts single-line faults into the sources one at a time and says which ones the tests miss.

Each line of a mutant list is

    path | text | replacement [| test_target ...]

`text` must occur exactly once in `path` (a \\n in `text` or `replacement` stands for a line break,
for a fault that spans two lines). For every mutant the script writes the replacement,
builds the test programs (by default the one that mirrors the source's folder: engine/ui/... ->
test_engine_ui, game/road/... -> test_game_road), runs them, and puts the source back. A mutant
is "caught" when a test program fails or times out, "survived" when all pass, "no-build" when it
does not compile. Blank lines and lines starting with # are skipped.

    tools/mutate/mutate.py LIST [--build build/default] [--jobs 6] [--suite]

--suite runs the whole suite (every non-gl ctest test) for the mutants that survived their own
test programs, which is what "survives the suite" means. Stop with Ctrl-C: the source being
mutated is put back.
"""
import argparse
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def default_targets(path):
    parts = path.split("/")
    if len(parts) >= 3 and parts[0] in ("engine", "game"):
        return [f"test_{parts[0]}_{parts[1]}"]
    return []


def read_list(list_path):
    mutants = []
    with open(list_path) as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            fields = [x.strip() for x in line.split(" | ")]
            if len(fields) < 3:
                sys.exit(f"{list_path}:{number}: expected 'path | text | replacement [| targets]'")
            path, old, new = fields[0], fields[1].replace("\\n", "\n"), fields[2].replace("\\n", "\n")
            targets = fields[3].split() if len(fields) > 3 and fields[3] else default_targets(path)
            if not targets:
                sys.exit(f"{list_path}:{number}: no test program for {path}: name one")
            mutants.append((number, path, old, new, targets))
    return mutants


def run(cmd, timeout, log):
    try:
        r = subprocess.run(cmd, cwd=ROOT, stdout=log, stderr=subprocess.STDOUT, timeout=timeout)
        return r.returncode
    except subprocess.TimeoutExpired:
        return "timeout"


def try_mutant(path, old, new, targets, args, log):
    source = os.path.join(ROOT, path)
    with open(source) as f:
        original = f.read()
    if original.count(old) != 1:
        return f"bad list line (text found {original.count(old)} times)"
    try:
        with open(source, "w") as f:
            f.write(original.replace(old, new))
        build = ["cmake", "--build", args.build, "-j", str(args.jobs), "--target", *targets]
        if run(build, 900, log) != 0:
            return "no-build"
        for t in targets:
            found = [os.path.join(d, t) for d, _, files in os.walk(os.path.join(ROOT, args.build)) if t in files]
            if not found:
                return f"no program {t}"
            rc = run([found[0], "--gtest_brief=1"], args.timeout, log)
            if rc != 0:
                return "caught"
        if args.suite:
            if run(["cmake", "--build", args.build, "-j", str(args.jobs)], 1800, log) != 0:
                return "no-build"
            ctest = ["ctest", "--test-dir", args.build, "-j", str(args.jobs), "-LE", "gl|fuzz",
                     "--timeout", str(args.timeout)]
            if run(ctest, 3600, log) != 0:
                return "caught (suite)"
        return "survived"
    finally:
        with open(source, "w") as f:
            f.write(original)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("list")
    p.add_argument("--build", default="build/default")
    p.add_argument("--jobs", type=int, default=6)
    p.add_argument("--timeout", type=int, default=300, help="seconds a test program may run")
    p.add_argument("--suite", action="store_true", help="run the whole suite for the survivors")
    p.add_argument("--log", default="build/mutate.log")
    args = p.parse_args()
    mutants = read_list(args.list)
    counts = {}
    with open(os.path.join(ROOT, args.log), "w") as log:
        for number, path, old, new, targets in mutants:
            log.write(f"\n=== line {number}: {path}: {old!r} -> {new!r}\n")
            log.flush()
            result = try_mutant(path, old, new, targets, args, log)
            counts[result] = counts.get(result, 0) + 1
            print(f"{result:15} line {number}: {path}: {old} -> {new}", flush=True)
    print(", ".join(f"{n} {k}" for k, n in sorted(counts.items())))
    # Leave the programs built from the sources as they are.
    targets = sorted({t for m in mutants for t in m[4]})
    with open(os.path.join(ROOT, args.log), "a") as log:
        return 0 if run(["cmake", "--build", args.build, "-j", str(args.jobs), "--target", *targets], 900, log) == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
