#!/usr/bin/env python3
"""The soak's reading of a run's analytics (a level left by a restart is not a hang; a level
past its time is) and its gentle input (nothing that steers the runner off its line)."""
import json
import os
import random
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "soak"))
import soak  # noqa: E402


def analytics(events):
    f = tempfile.NamedTemporaryFile("w", suffix=".jsonl", delete=False)
    for kind, level, t in events:
        f.write(json.dumps({"event": kind, "level": level, "time": t}) + "\n")
    f.close()
    return f.name


class ReadLevelsTest(unittest.TestCase):
    def test_cases(self):
        cases = [
            # name, events, reached, (ended, won, lost, hangs)
            ("won and lost", [("start", 1, 1), ("complete", 1, 40), ("start", 2, 45), ("fail", 2, 60)], 70, (2, 1, 1, 0)),
            ("restarted, then won", [("start", 2, 5), ("start", 2, 12), ("complete", 2, 50)], 60, (1, 1, 0, 0)),
            ("left past its time", [("start", 1, 0), ("start", 1, 200)], 210, (0, 0, 0, 1)),
            ("ended past its time", [("start", 1, 0), ("complete", 1, 190)], 200, (1, 1, 0, 1)),
            ("still running past its time", [("start", 1, 0)], 181, (0, 0, 0, 1)),
            ("still running in its time", [("start", 1, 0)], 100, (0, 0, 0, 0)),
        ]
        for name, events, reached, expected in cases:
            with self.subTest(name):
                path = analytics(events)
                try:
                    self.assertEqual(soak.read_levels(path, 180.0, reached), expected)
                finally:
                    os.unlink(path)


class GentleInputTest(unittest.TestCase):
    def test_no_drags_and_pauses_come_in_pairs(self):
        for seed in range(20):
            lines = soak.gentle_input(random.Random(seed), 300.0, ["PlayButton", "PauseButton"]).splitlines()
            events = [json.loads(line) for line in lines]
            self.assertTrue(events, "seed %d: no events" % seed)
            self.assertFalse([e for e in events if e["type"] == "move"], "seed %d: a drag" % seed)
            times = [e["t"] for e in events]
            self.assertEqual(times, sorted(times))
            downs = [e for e in events if e["type"] == "key" and e["down"]]
            self.assertEqual(len(downs) % 2, 0, "seed %d: a pause left on" % seed)


if __name__ == "__main__":
    unittest.main()
