#!/usr/bin/env bash
# A second clone's build is served whole from the compile cache that the first one filled: the
# sources are copied as they stand (uncommitted changes included) to another folder, configured
# as the test command configures `build`, and `pushwren-sim` is built there. Any compile that the
# cache cannot serve fails the check, with the sources named: a machine path has got into what a
# compile reads (a definition or a generated header the code uses). Run by the test command after
# the main build; needs that build to have run, in any clone, since the cache was last emptied.
set -euo pipefail
source "$(dirname "$0")/prelude.sh"
command -v ccache >/dev/null || { echo "cache check: ccache is missing" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/pushwren-cache-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
clone=$work/clone
mkdir "$clone"
git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$clone"

cd "$clone"
source scripts/build_cache.sh
export CCACHE_STATSLOG=$work/stats.log
configure_main_build build
cmake --build build -j"$(nproc)" --target pushwren-sim >"$work/build.log" ||
  { tail -n 40 "$work/build.log" >&2; echo "cache check: the second clone does not build" >&2; exit 1; }

# The log holds a "# source" line per compile, followed by its counters.
missed=$(awk '/^# / { source = $2 } /^cache_miss$/ { print source }' "$work/stats.log")
compiles=$(grep -c '^# ' "$work/stats.log" || true)
if ((compiles == 0)); then
  echo "cache check: the second clone compiled nothing, so the check shows nothing (no stats log?)" >&2
  exit 1
fi
if [[ -n $missed ]]; then
  echo "cache check: the second clone compiled what the cache should have served:" >&2
  echo "$missed" >&2
  exit 1
fi
echo "cache check: the second clone's $compiles compiles all came from the cache"
