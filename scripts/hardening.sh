#!/usr/bin/env bash
# The checks that need builds of their own, run by the test command after the main build (and
# runnable alone):
#   1. the whole suite under AddressSanitizer with UndefinedBehaviorSanitizer (no recovery), built
#      with clang, whose tree also builds every libFuzzer target,
#   2. the threaded parts (downloads, the scenario runner's server, the playground, the screen)
#      under ThreadSanitizer,
#   3. every libFuzzer target for a bounded time from its seed corpus,
#   4. clang-tidy over the project's sources (a source unchanged since it was found clean is not
#      read again: scripts/clang_tidy_cached.py).
# Clean means no report at all: any report fails the run.
# PUSHWREN_FUZZ_SECONDS sets each fuzz target's time (default 20).
set -euo pipefail
source "$(dirname "$0")/prelude.sh" clang
jobs=$(nproc)

echo "== AddressSanitizer + UndefinedBehaviorSanitizer (clang, with the fuzz targets)"
# A tree configured by another compiler is made again rather than reconfigured.
if [[ -f build/asan/CMakeCache.txt ]] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang' build/asan/CMakeCache.txt; then
  rm -rf build/asan
fi
cmake -S . -B build/asan -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DPUSHWREN_FUZZ=ON "${tree_options[@]}" >/dev/null
cmake --build build/asan -j"$jobs"
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j"$jobs"

echo "== ThreadSanitizer"
threaded_suites=(net_tests subscriptions_tests subscriptions_screen_tests sim_tests live_steps_tests playground_tests)
# The browser tests that drive the serve process's threads hardest (a site proxied and tunnelled,
# sixteen devices sent to at once, devices ending and coming back, a session replayed); the rest
# drive the same threads the same way and run under the other build.
threaded_browser=(own_site push_api devices closed_tabs relaunch_session)
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPUSHWREN_SANITIZE=thread "${tree_options[@]}" >/dev/null
cmake --build build/tsan -j"$jobs" --target "${threaded_suites[@]}" pushwren-sim
either() { local IFS='|'; echo "$*"; }
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build/tsan --output-on-failure -j"$jobs" \
  -R "^($(either "${threaded_suites[@]}")|browser\.($(either "${threaded_browser[@]}"))|example\..*|conformance\..*)\$"

echo "== libFuzzer"
seconds="${PUSHWREN_FUZZ_SECONDS:-20}"
mkdir -p build/asan/fuzz/artifacts build/asan/fuzz/report
fuzz() {
  local name=$1 target="build/asan/bin/$1_fuzz" work="build/asan/fuzz/corpus/$1" log="build/asan/fuzz/report/$1.log"
  mkdir -p "$work"
  # The seed corpus stays as committed; new inputs go to the work corpus.
  if ! "$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="build/asan/fuzz/artifacts/$name-" "$work" "fuzz/corpus/$name" >"$log" 2>&1; then
    echo "-- $name failed:"
    tail -n 40 "$log"
    return 1
  fi
  echo "-- $name (${seconds}s): $(grep -E '^Done [0-9]+ runs' "$log")"
}
# One target per core at a time: each runs on one.
running=()
failed=0
for source in fuzz/*_fuzz.cpp; do
  name=$(basename "$source" _fuzz.cpp)
  fuzz "$name" &
  running+=($!)
  if ((${#running[@]} >= jobs)); then
    wait "${running[0]}" || failed=1
    running=("${running[@]:1}")
  fi
done
for pid in "${running[@]}"; do wait "$pid" || failed=1; done
((failed == 0)) || exit 1

echo "== clang-tidy"
# It reads the main build's compile commands; configuring is enough when this runs alone.
[[ -f build/compile_commands.json ]] || configure_main_build build
python3 scripts/clang_tidy_cached.py build '/(contracts|platform|plugin|bridge|subscriptions|sim|tests)/.*\.cpp$'
