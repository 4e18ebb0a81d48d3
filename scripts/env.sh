# Shared by the scripts: the checkout, the build folder and the compiler cache.
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_root=${TARNWICK_BUILD_DIR:-$top/build}
export CCACHE_BASEDIR=$top
# Build folders differ between the session's checkout and CI's clone; let them share hits.
# pch_defines lets the units that take a precompiled header hit too. The header-time checks stay
# on: without them a header edited while a unit compiles is stored under the new text's hash with
# the old text's object, and a precompiled header poisoned that way fails every later build that
# hits it ("redefinition of ..."), CI's fresh clone included.
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-time_macros,pch_defines}
jobs=${TARNWICK_JOBS:-$(nproc)}

# configure_and_build PRESET [TARGET...]
configure_and_build() {
  local preset=$1; shift
  local dir=$build_root/$preset
  if [ ! -f "$dir/build.ninja" ]; then
    cmake --preset "$preset" -S "$top" -B "$dir" >/dev/null
  fi
  if [ $# -gt 0 ]; then
    cmake --build "$dir" --parallel "$jobs" --target "$@"
  else
    cmake --build "$dir" --parallel "$jobs"
  fi
}

# shuffled_order SEED: the tests that run from here on (CI's) go in a shuffled order, each
# process in the order gtest draws from SEED; the same seed draws the same order again. gtest
# cuts a binary into its shards before it shuffles, so a shard keeps the same tests whatever the
# seed. scripts/test and the order check's own test (scripts/tests/test_order_check.py) use it.
shuffled_order() {
  export GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=$1
}
