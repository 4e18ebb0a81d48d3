#!/usr/bin/env python3
"""The fuzz replay driver, through a probe target with planted faults: the seeds pass, and each
kind of finding fails the run and leaves the input that caused it as the last one running."""
import os
import subprocess
import sys
import tempfile
import unittest

PROBE = None


def replay(*arguments):
    run = subprocess.run([PROBE, *arguments], capture_output=True, text=True, timeout=120)
    return run.returncode, run.stderr


def unfinished(log):
    """The input that was running when the replay stopped, or None when every one finished."""
    running = None
    for line in log.splitlines():
        if line.startswith("Running: "):
            running = line[len("Running: "):]
        elif line.startswith("Executed ") and line[len("Executed "):] == running:
            running = None
    return running


class ReplayTest(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.seeds = os.path.join(scratch.name, "seeds")
        os.makedirs(os.path.join(self.seeds, "nested"))
        for name, text in [("a", "plain"), ("b", ""), ("nested/c", "a plain word after check")]:
            with open(os.path.join(self.seeds, name), "w") as f:
                f.write(text)
        self.scratch = scratch.name

    def plant(self, name, text):
        path = os.path.join(self.seeds, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def test_seeds_pass_each_once_after_the_empty_input(self):
        status, log = replay(self.seeds)
        self.assertEqual(status, 0, log)
        self.assertIn("stat::number_of_executed_units: 4", log)
        self.assertIn("Running: (empty input)", log)
        self.assertIsNone(unfinished(log))

    def test_a_finding_fails_the_run_and_names_its_input(self):
        cases = [
            ("check", "check this", [], "fuzz check failed: planted"),
            ("overflow", "overflow", [], "heap-buffer-overflow"),
            ("hang", "hang", ["-timeout=1"], "ALARM"),
            ("allocate", "allocate", ["-malloc_limit_mb=16"], "out-of-memory (malloc("),
        ]
        for name, text, flags, report in cases:
            with self.subTest(name):
                planted = self.plant("planted-" + name, text)
                status, log = replay(*flags, self.seeds)
                os.remove(planted)
                self.assertNotEqual(status, 0, log)
                self.assertIn(report, log)
                self.assertEqual(unfinished(log), planted, log)
                if name == "hang":
                    self.assertEqual(status, 70, log)
                if name == "overflow":
                    # The stack names the faulting line: the build keeps at least line tables.
                    self.assertRegex(log, r"in LLVMFuzzerTestOneInput \S*ReplayProbe\.cpp:\d+", log)

    def test_inputs_are_cut_to_max_len(self):
        long_input = self.plant("long", "length" + "x" * 100)
        self.assertIn("probe saw 10 bytes", replay("-max_len=10", long_input)[1])
        self.assertIn("probe saw 106 bytes", replay(long_input)[1])

    def test_a_missing_input_is_an_error(self):
        status, log = replay(os.path.join(self.scratch, "absent"))
        self.assertNotEqual(status, 0)
        self.assertIn("no input", log)


if __name__ == "__main__":
    PROBE = sys.argv.pop(1)
    unittest.main()
