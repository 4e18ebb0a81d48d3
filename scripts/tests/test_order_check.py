#!/usr/bin/env python3
"""Shows that CI's shuffled run catches a test that depends on another's leftovers.

Usage: test_order_check.py ORDER_DEPENDENT_PAIR

The binary (order_check/OrderDependentPair.cpp) holds two tests of which the second passes only
after the first. It runs here as one shard of CI's run, in the environment scripts/test gives it
(shuffled_order of scripts/env.sh): in the binary's own order it passes, some seed makes it fail,
and the seed gtest prints replays the failure."""

import os
import re
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.realpath(__file__))
ENV_SH = os.path.join(os.path.dirname(HERE), 'env.sh')
BINARY = None
SECOND = 'OrderDependentPair.SecondNeedsWhatFirstLeft'
SEEDS = range(1, 13)


def run_shard(seed=None):
    """Runs the binary as a shard of one; shuffled with seed when one is given."""
    script = 'source "$1"; [ -z "$2" ] || shuffled_order "$2"; exec "$3"'
    env = {k: v for k, v in os.environ.items() if not k.startswith('GTEST_')}
    env.update(GTEST_TOTAL_SHARDS='1', GTEST_SHARD_INDEX='0')
    done = subprocess.run(['bash', '-c', script, 'bash', ENV_SH, '' if seed is None else str(seed), BINARY],
                          env=env, capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout + done.stderr


def failed_tests(output):
    return sorted({m.group(1) for m in re.finditer(r'^\[  FAILED  \] ([^\s,]+\.[^\s,]+)', output, re.M)})


class ShuffledShard(unittest.TestCase):
    def test_in_the_binarys_own_order_the_pair_passes(self):
        status, output = run_shard()
        self.assertEqual(status, 0, output)
        self.assertNotIn('Randomizing', output)

    def test_some_seed_fails_the_second_and_its_printed_seed_replays_the_failure(self):
        outcomes = {}
        for seed in SEEDS:
            status, output = run_shard(seed)
            printed = re.search(r"Randomizing tests' orders with a seed of (\d+)", output)
            self.assertIsNotNone(printed, output)
            self.assertEqual(int(printed.group(1)), seed, output)
            outcomes[seed] = (status, failed_tests(output))
        failing = [seed for seed, (status, _) in outcomes.items() if status != 0]
        self.assertTrue(failing, f'no seed of {SEEDS} put the second test first')
        self.assertTrue(len(failing) < len(SEEDS), 'every seed failed: the pair is broken, not order-dependent')
        for seed in failing:
            self.assertEqual(outcomes[seed][1], [SECOND])
            status, output = run_shard(seed)
            self.assertNotEqual(status, 0, output)
            self.assertEqual(failed_tests(output), [SECOND], output)


if __name__ == '__main__':
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    BINARY = sys.argv.pop(1)
    unittest.main()
