#!/usr/bin/env bash
# How long a cold build of `pushwren-sim` takes (no compile cache), with the sources compiled one by
# one and in batches (PUSHWREN_UNITY), in one run on this machine: each build in a fresh tree of
# its own, as the test command configures `build`. Prints each build's wall time and the CPU time
# of its compiles, and the ratio of the two. Usage: bash scripts/build_bench.sh [ROUNDS] (default 1;
# the builds alternate round by round).
set -euo pipefail
source "$(dirname "$0")/prelude.sh"
rounds=${1:-1}
work=$(mktemp -d "${TMPDIR:-/tmp}/pushwren-build-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Sets `wall` and `cpu` in seconds: the build's wall time, and its compiles' user + system time.
cold_build() {
  local tree=$work/$1-$2
  shift 2
  cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  local TIMEFORMAT='%R %U %S'
  { time CCACHE_DISABLE=1 cmake --build "$tree" -j"$(nproc)" --target pushwren-sim >"$tree.log" 2>&1; } 2>"$tree.time" ||
    { tail -n 40 "$tree.log" >&2; exit 1; }
  read -r wall cpu < <(awk '{ printf "%.0f %.0f\n", $1, $2 + $3 }' "$tree.time")
  rm -rf "$tree"
}

printf '%-10s %-22s %8s %8s\n' round build wall_s cpu_s
for ((round = 1; round <= rounds; round++)); do
  cold_build one-by-one "$round" -DPUSHWREN_UNITY=OFF "${launcher[@]}"
  one_wall=$wall one_cpu=$cpu
  printf '%-10s %-22s %8s %8s\n' "$round" "one by one" "$one_wall" "$one_cpu"
  cold_build batches "$round" -DPUSHWREN_UNITY=ON "${launcher[@]}"
  batch_wall=$wall batch_cpu=$cpu
  printf '%-10s %-22s %8s %8s\n' "$round" "in batches" "$batch_wall" "$batch_cpu"
  awk -v a="$batch_wall" -v b="$one_wall" -v c="$batch_cpu" -v d="$one_cpu" \
    'BEGIN { printf "%-10s %-22s %7.2fx %7.2fx\n", "", "batches / one by one", a / b, c / d }'
done
