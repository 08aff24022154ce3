#!/usr/bin/env python3
"""Plays N levels of the game with the built-in player plus random extra input, and reports
what went wrong: crashes, sanitizer reports, leaks, hangs (a level that does not end in its
time) and non-finite values refused by a transform.

Levels are played in runs of a few levels each; every run is its own process with its own
seed, frame time, extra input and data directory, so one bad run is reported on its own and
can be replayed from the command printed for it. The extra input is drags, presses of every
control on screen, key presses (the pause and focus keys among them) and odd frame times; it
comes from a generator seeded with the run's number, so a soak is reproducible.

    tools/soak/soak.py --program build/asan/app/buzzline --levels 1000 [--mode rough|gentle] [--jobs 4] [--out build/soak]

The rough mode's extra input fights the built-in player for the pointer anywhere (it steers the
runner off its line and takes the fight's stick from it; the player recovers from most of it);
the gentle mode's never drags, so nearly every level is won and the end of a level is soaked.
"""
import argparse
import concurrent.futures
import json
import os
import random
import re
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Odd frame times (seconds): the usual, a slow phone, the cap, and uneven ones.
FRAME_TIMES = [1 / 60, 1 / 30, 1 / 3, 1 / 7, 0.0123, 0.051, 1 / 144, 0.29]
KEYS = ["Escape", "Space", "Enter", "Left", "Right", "Up", "Down", "P", "Tab", "Backspace"]
SANITIZER = re.compile(r"ERROR: AddressSanitizer|runtime error:|SUMMARY: UndefinedBehaviorSanitizer|"
                       r"ERROR: LeakSanitizer|WARNING: ThreadSanitizer")
LEAK = re.compile(r"ERROR: LeakSanitizer")
NON_FINITE = re.compile(r"refused .* \(not finite\)")


def control_names(assets):
    """Names of every object with a button, in the scene files and templates: the controls."""
    names = set()

    def walk(o):
        if not isinstance(o, dict):
            return
        if any(isinstance(c, dict) and c.get("type") == "Button" for c in o.get("components", [])):
            if isinstance(o.get("name"), str):
                names.add(o["name"])
        for c in o.get("children", []):
            walk(c)

    for folder in ("scenes", "templates"):
        for dirpath, _, files in os.walk(os.path.join(assets, folder)):
            for f in files:
                if not f.endswith(".json") or f == "index.json":
                    continue
                try:
                    doc = json.load(open(os.path.join(dirpath, f)))
                except (OSError, ValueError):
                    continue
                for o in doc.get("objects", [doc]) if isinstance(doc, dict) else []:
                    walk(o)
    return sorted(names)


def extra_input(rng, seconds, controls, width=540, height=960):
    """Random events over the run: drags, taps, control presses, keys, focus lost and given
    back; time-sorted JSON lines."""
    events = []
    t = rng.uniform(0.0, 2.0)
    while t < seconds:
        kind = rng.random()
        if kind < 0.45:  # a drag of a few moves
            x, y = rng.uniform(-20, width + 20), rng.uniform(-20, height + 20)
            events.append({"t": t, "type": "down", "x": x, "y": y})
            for _ in range(rng.randint(1, 6)):
                t += rng.uniform(0.0, 0.4)
                x += rng.uniform(-300, 300)
                y += rng.uniform(-200, 200)
                events.append({"t": t, "type": "move", "x": x, "y": y})
            t += rng.uniform(0.0, 0.3)
            events.append({"t": t, "type": "up", "x": x, "y": y})
        elif kind < 0.7 and controls:  # a press of a control, shown or not
            events.append({"t": t, "type": "press", "control": rng.choice(controls)})
        elif kind < 0.85:  # a key held for a moment (pause and the rest)
            key = rng.choice(KEYS)
            events.append({"t": t, "type": "key", "key": key, "down": True})
            events.append({"t": t + rng.uniform(0.0, 1.0), "type": "key", "key": key, "down": False})
        elif kind < 0.9:  # the window loses the focus for a while (a call, another app)
            events.append({"t": t, "type": "focus", "focused": False})
            events.append({"t": t + rng.uniform(0.1, 4.0), "type": "focus", "focused": True})
        else:  # a tap anywhere, even off screen
            x, y = rng.uniform(-50, width + 50), rng.uniform(-50, height + 50)
            events.append({"t": t, "type": "down", "x": x, "y": y})
            events.append({"t": t + 0.02, "type": "up", "x": x, "y": y})
        t += rng.expovariate(1 / 1.5)
    events.sort(key=lambda e: e["t"])
    return "".join(json.dumps(e) + "\n" for e in events)


def gentle_input(rng, seconds, controls, width=540, height=960):
    """Extra input that leaves the built-in player its levels: pauses by key, the focus lost
    and given back, presses of controls, and taps; no drags, which steer the runner off its
    line. Most levels are still won, so the chest, the next level and the save after a win are
    soaked too."""
    events = []
    t = rng.uniform(0.0, 3.0)
    while t < seconds:
        kind = rng.random()
        if kind < 0.35:  # pause and resume by key
            key = rng.choice(["P", "Escape"])
            events.append({"t": t, "type": "key", "key": key, "down": True})
            events.append({"t": t + 0.05, "type": "key", "key": key, "down": False})
            t += rng.uniform(0.1, 2.0)
            events.append({"t": t, "type": "key", "key": key, "down": True})
            events.append({"t": t + 0.05, "type": "key", "key": key, "down": False})
        elif kind < 0.6:  # the window loses the focus for a while
            events.append({"t": t, "type": "focus", "focused": False})
            events.append({"t": t + rng.uniform(0.1, 3.0), "type": "focus", "focused": True})
        elif kind < 0.8 and controls:  # a press of a control, shown or not
            events.append({"t": t, "type": "press", "control": rng.choice(controls)})
        else:  # a quick tap anywhere
            x, y = rng.uniform(0, width), rng.uniform(0, height)
            events.append({"t": t, "type": "down", "x": x, "y": y})
            events.append({"t": t + 0.02, "type": "up", "x": x, "y": y})
        t += rng.expovariate(1 / 4.0)
    events.sort(key=lambda e: e["t"])
    return "".join(json.dumps(e) + "\n" for e in events)


MODES = {"rough": extra_input, "gentle": gentle_input}


def read_levels(analytics, level_seconds, reached):
    """(levels ended, won, lost, hangs) from the run's analytics events."""
    ended = won = lost = hangs = 0
    started_at = None
    try:
        lines = open(analytics).read().splitlines()
    except OSError:
        lines = []
    for line in lines:
        try:
            e = json.loads(line)
        except ValueError:
            continue
        if e.get("event") == "start":
            # A new start without an end: the level was left (restart, menu) or, past its time, hung.
            if started_at is not None and e.get("time", 0.0) - started_at > level_seconds:
                hangs += 1
            started_at = e.get("time", 0.0)
        elif e.get("event") in ("fail", "complete") and started_at is not None:
            if e["time"] - started_at > level_seconds:
                hangs += 1
            ended += 1
            won += e["event"] == "complete"
            lost += e["event"] == "fail"
            started_at = None
    # A level still running when the run ended is a hang only if it was past its time.
    if started_at is not None and reached - started_at > level_seconds:
        hangs += 1
    return ended, won, lost, hangs



def play_run(args, seed, want, controls, env):
    """Plays one run of about `want` levels from its seed; what it ended and what went wrong."""
    rng = random.Random(seed)
    dt = rng.choice(FRAME_TIMES)
    # Long enough for the levels wanted and for a hung one to show as hung; every level
    # that ends in the run counts, so a run may play more than it was asked for.
    run_seconds = max(args.level_seconds + 10.0, want * 40.0)
    run_dir = os.path.join(args.out, "run-%d" % seed)
    os.makedirs(run_dir)
    script = os.path.join(run_dir, "extra.jsonl")
    open(script, "w").write(MODES[args.mode](rng, run_seconds, controls))
    cmd = [args.program, "--headless", "--autoplay", "--seed", str(seed), "--dt", repr(dt),
           "--seconds", str(run_seconds), "--input", script, "--data-dir", os.path.join(run_dir, "data"),
           "--summary", os.path.join(run_dir, "summary.json")]
    if args.assets:
        cmd += ["--assets", args.assets]
    wall_limit = 120 + run_seconds * 2
    try:
        p = subprocess.run(cmd, env=env, capture_output=True, text=True, errors="replace", timeout=wall_limit)
        code, err, timed_out = p.returncode, p.stderr, False
    except subprocess.TimeoutExpired as e:
        code, err, timed_out = None, (e.stderr or b"").decode("utf-8", "replace") if isinstance(e.stderr, bytes) else (e.stderr or ""), True
    open(os.path.join(run_dir, "stderr.txt"), "w").write(err)
    # Game time stands still while the extra input has the game paused, so a level still
    # running at the end is timed against the game time the run reached.
    reached = run_seconds
    try:
        reached = float(json.load(open(os.path.join(run_dir, "summary.json"))).get("time", run_seconds))
    except (OSError, ValueError, TypeError):
        pass
    ended, won, lost, hangs = read_levels(os.path.join(run_dir, "data", "analytics.jsonl"), args.level_seconds, reached)
    problems = []
    if timed_out:
        problems.append("did not finish in %d s of wall time" % wall_limit)
        hangs += 1
    elif code != 0:
        problems.append("exit %s" % code)
    sanitized = bool(SANITIZER.search(err))
    leaked = bool(LEAK.search(err))
    if sanitized:
        problems.append("sanitizer report")
    if leaked:
        problems.append("leak")
    nonfinite = len(NON_FINITE.findall(err))
    if nonfinite:
        problems.append("%d non-finite transform writes" % nonfinite)
    if hangs:
        problems.append("%d hung level(s)" % hangs)
    if ended == 0 and not problems and reached - 0.0 > args.level_seconds:
        problems.append("no level ended")
        hangs += 1
    crashed = (timed_out is False and code not in (0, None)) and not sanitized
    if not problems:
        shutil.rmtree(run_dir, ignore_errors=True)
    return dict(seed=seed, dt=dt, cmd=cmd, dir=run_dir, problems=problems, levels=max(ended, 1), won=won, lost=lost,
                crashes=1 if crashed else 0, sanitizer=1 if sanitized and not leaked else 0, leaks=1 if leaked else 0,
                hangs=hangs, nonfinite=nonfinite)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--program", required=True)
    ap.add_argument("--levels", type=int, required=True)
    ap.add_argument("--levels-per-run", type=int, default=5)
    ap.add_argument("--level-seconds", type=float, default=180.0,
                    help="game time a level may take before it counts as hung")
    ap.add_argument("--out", default=os.path.join(ROOT, "build", "soak"))
    ap.add_argument("--first-seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=1, help="runs played at once (each is one process)")
    ap.add_argument("--assets", default=None, help="the assets folder (default: the program's own)")
    ap.add_argument("--mode", choices=sorted(MODES), default="rough",
                    help="rough: drags, presses, keys and focus changes anywhere; "
                         "gentle: pauses, focus changes, presses and taps only (no drags)")
    args = ap.parse_args()
    if args.levels < 1:
        ap.error("--levels must be 1 or more")
    if args.jobs < 1:
        ap.error("--jobs must be 1 or more")

    assets = args.assets or os.path.join(ROOT, "assets")
    controls = control_names(assets)
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = "detect_leaks=1:abort_on_error=0:halt_on_error=1:" + env.get("ASAN_OPTIONS", "")
    env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1:" + env.get("UBSAN_OPTIONS", "")
    supp = os.path.join(ROOT, "tests", "lsan.supp")
    if os.path.exists(supp):
        env["LSAN_OPTIONS"] = "suppressions=" + supp + ":print_suppressions=0"

    totals = dict(levels=0, won=0, lost=0, runs=0, crashes=0, sanitizer=0, leaks=0, hangs=0, nonfinite=0)
    bad_runs = []
    started = time.time()
    # Runs are planned one after another by seed (a run asks for the levels still missing,
    # counting those the runs under way asked for) and played up to --jobs at a time. Each
    # run's frame time and extra input follow from its seed alone, so a bad run replays on
    # its own from the command printed for it.
    seed = args.first_seed
    under_way = {}  # future -> levels asked for
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        while True:
            promised = totals["levels"] + sum(under_way.values())
            while len(under_way) < args.jobs and promised < args.levels:
                want = min(args.levels_per_run, args.levels - promised)
                under_way[pool.submit(play_run, args, seed, want, controls, env)] = want
                promised += want
                seed += 1
            if not under_way:
                break
            done, _ = concurrent.futures.wait(under_way, return_when=concurrent.futures.FIRST_COMPLETED)
            for future in sorted(done, key=lambda f: f.result()["seed"]):
                del under_way[future]
                r = future.result()
                totals["runs"] += 1
                for key in ("levels", "won", "lost", "crashes", "sanitizer", "leaks", "hangs", "nonfinite"):
                    totals[key] += r[key]
                if r["problems"]:
                    bad_runs.append(r["dir"])
                    print("run %d (dt %.4f): %s\n  %s" % (r["seed"], r["dt"], "; ".join(r["problems"]), " ".join(r["cmd"])),
                          flush=True)
    minutes = (time.time() - started) / 60
    print("soak (" + args.mode + "): %(levels)d levels in %(runs)d runs (%(won)d won, %(lost)d lost): %(crashes)d crashes, "
          "%(sanitizer)d sanitizer reports, %(leaks)d leaks, %(hangs)d hangs, %(nonfinite)d non-finite transform "
          "values" % totals + " (%.1f min)" % minutes)
    if bad_runs:
        print("soak: the failing runs' files are kept in " + args.out)
    bad = totals["crashes"] + totals["sanitizer"] + totals["leaks"] + totals["hangs"] + totals["nonfinite"]
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
