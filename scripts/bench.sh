#!/usr/bin/env bash
# Every benchmark, in one command: builds the benchmarks and the reference host in Release, runs
# the Google Benchmark suite, the replay of a recorded session, the browser's bridge round trip,
# the relaunch, the push API's notification to the banner and the site loaded through the
# playground, and writes build/bench/results.json with each measurement beside its floor; prints
# the table, each ratio with its spread across rounds, each goal judged on the median.
# Not part of the test command.
#   scripts/bench.sh --only PART[,PART...]  those parts alone, into build/bench/PARTS_results.json;
#                                           parts: gbench replay round_trip relaunch push_api site
#                                           (PUSHWREN_BENCH_QUICK=1: fewer push API sends)
#   scripts/bench.sh --against REF          also builds REF (any git ref) in a temporary worktree
#                                           and runs both builds in interleaved rounds
#                                           (PUSHWREN_AGAINST_ROUNDS, 3), printing each row's ratio
#                                           this head / REF; --only narrows it too
# Arguments after these go to the Google Benchmark binary (--benchmark_filter=ScreenOpen, say).
set -euo pipefail

all_parts=(gbench replay round_trip relaunch push_api site)
only=""
against=""
while (($# > 0)); do
  case "$1" in
    --only)
      only="${2:-}"
      for part in ${only//,/ }; do
        if [[ " ${all_parts[*]} " != *" $part "* ]]; then
          echo "bench.sh: --only takes parts among ${all_parts[*]} (comma-separated), not \"$part\"" >&2
          exit 2
        fi
      done
      shift 2
      ;;
    --against)
      against="${2:-}"
      if [[ -z "$against" ]]; then
        echo "bench.sh: --against takes a git ref: scripts/bench.sh --against main" >&2
        exit 2
      fi
      shift 2
      ;;
    *) break ;;
  esac
done
parts=" ${only//,/ } "
[[ -n "$only" ]] || parts=" ${all_parts[*]} "
runs() { [[ "$parts" == *" $1 "* ]]; }

source "$(dirname "$0")/prelude.sh" browser
head_root="$PWD"

# Builds what the parts need in SOURCE/build/release, with the compile cache; with a second
# argument, the harness's own programs too (only this checkout's: both builds meet the same floor).
build_release() {
  local source="$1" targets=(pushwren-sim)
  runs gbench && targets+=(pushwren_bench)
  [[ -n "${2:-}" ]] && runs round_trip && targets+=(pushwren_relay_echo)
  (
    cd "$source"
    # The cache hashes paths relative to the tree being built, so another tree of the same
    # sources hits it.
    export CCACHE_BASEDIR="$PWD"
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPUSHWREN_BENCH=ON -DBUILD_TESTING=OFF \
      "${launcher[@]}" >/dev/null
    cmake --build build/release -j"$(nproc)" --target "${targets[@]}" >&2
  )
}

# Runs the parts against the binaries in BIN, writing into OUT; then OUT/results.json.
run_parts() {
  local bin="$1" out="$2" repetitions="$3"
  shift 3
  mkdir -p "$out"
  local files=("$out/benchmarks.json")
  if runs gbench; then
    echo "== Google Benchmark suite" >&2
    "$bin/pushwren_bench" --benchmark_out="$out/benchmarks.json" --benchmark_out_format=json \
      --benchmark_min_time=0.5 --benchmark_repetitions="$repetitions" \
      --benchmark_display_aggregates_only=true --benchmark_enable_random_interleaving=true "$@" >&2
  else
    rm -f "$out/benchmarks.json"
  fi
  if runs replay; then
    echo "== a recorded 1,000-step session replayed with pushwren-sim run" >&2
    python3 bench/replay/replay.py "$bin/pushwren-sim" "$out/replay.json" >&2
    files+=("$out/replay.json")
  fi
  local -A titles=(
    [round_trip]="bridge round trip in the browser, beside the WebSocket echo"
    [relaunch]="relaunch in the browser, to the new page's first info"
    [push_api]="a push API notification to the banner, to one device and to 16"
    [site]="a site through the playground: load time and the proxy's memory"
  )
  for part in round_trip relaunch push_api site; do
    runs "$part" || continue
    echo "== ${titles[$part]}" >&2
    PUSHWREN_SIM="$bin/pushwren-sim" PUSHWREN_BENCH_OUT="$out" node "bench/browser/$part.mjs" >&2
    files+=("$out/$part.json")
  done
  python3 bench/report.py "${files[@]}" "$out/$results_name"
}

# A run of some parts keeps the whole run's results.
results_name=results.json
[[ -z "$only" || -n "$against" ]] || results_name="${only//,/_}_results.json"

build_release "$head_root" with-harness
# The round trip's relayed echo (bench/relay_echo.cpp) is this checkout's, whichever build runs.
export PUSHWREN_RELAY_ECHO="$head_root/build/release/bin/pushwren_relay_echo"
if [[ -z "$against" ]]; then
  run_parts "$head_root/build/release/bin" build/bench "${PUSHWREN_BENCH_REPETITIONS:-5}" "$@"
  exit 0
fi

# The other build: REF's sources in a worktree of their own, gone when this script ends. This
# head's harness measures both, so the two differ only in what was built.
ref_commit=$(git rev-parse --verify "$against^{commit}")
ref_tree=$(mktemp -d /tmp/pushwren-against.XXXXXX)
trap 'git worktree remove --force "$ref_tree/src" >/dev/null 2>&1 || true; rm -rf "$ref_tree"' EXIT
git worktree add --detach "$ref_tree/src" "$ref_commit" >&2
echo "== building $against ($ref_commit)" >&2
build_release "$ref_tree/src"

rounds="${PUSHWREN_AGAINST_ROUNDS:-3}"
rm -rf build/bench/against
for ((round = 1; round <= rounds; round++)); do
  # Each build goes first in every other round.
  order=(head ref)
  ((round % 2 == 0)) && order=(ref head)
  for build in "${order[@]}"; do
    bin="$head_root/build/release/bin"
    [[ "$build" == ref ]] && bin="$ref_tree/src/build/release/bin"
    echo "== round $round of $rounds: $build" >&2
    # The rounds give the spread; one repetition each keeps the run's length in hand.
    run_parts "$bin" "build/bench/against/$round/$build" "${PUSHWREN_BENCH_REPETITIONS:-1}" "$@" >/dev/null
  done
done
echo "ref = $against ($ref_commit)"
python3 bench/compare.py head ref build/bench/against build/bench/against_results.json
