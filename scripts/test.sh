#!/usr/bin/env bash
# Every test: installs what is missing, builds what ships (the library and the reference host,
# optimized) and checks it as a host developer and a playground user get it (install_check.sh),
# then runs the whole suite, the browser tests included, under AddressSanitizer and
# UndefinedBehaviorSanitizer, its threaded parts under ThreadSanitizer, the fuzz targets and
# clang-tidy (hardening.sh). The suite runs once, in the instrumented build: an optimized run of
# it would prove nothing the instrumented one does not, and would cost a third build of it.
set -euo pipefail
cd "$(dirname "$0")/.."

PUSHWREN_SETUP_EXTRAS="${PUSHWREN_SETUP_EXTRAS:-} browser" bash scripts/setup.sh
# The browser tests' npm packages, from the lock file, when missing or older than the lock file.
if [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then
  npm ci --no-audit --no-fund
fi
source scripts/build_cache.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build build -j"$(nproc)" --target pushwren pushwren_static pushwren-sim
bash scripts/install_check.sh
bash scripts/hardening.sh
