#!/usr/bin/env bash
# Every test: installs what is missing, checks the sources' layout (check_format.sh), builds what
# ships (the library and the reference host, optimized), checks that a second clone builds from the
# compile cache alone (cache_check.sh) and checks what ships as a host developer and a playground
# user get it (install_check.sh), then runs the whole suite, the browser tests included, under
# AddressSanitizer and UndefinedBehaviorSanitizer, its threaded parts under ThreadSanitizer, the
# fuzz targets and clang-tidy (hardening.sh). The suite runs once, in the instrumented build: an
# optimized run of it would prove nothing the instrumented one does not, and would cost a third
# build of it.
set -euo pipefail
source "$(dirname "$0")/prelude.sh" browser clang
bash scripts/check_format.sh
configure_main_build build
cmake --build build -j"$(nproc)" --target pushwren pushwren_static pushwren-sim
bash scripts/cache_check.sh
bash scripts/install_check.sh
bash scripts/hardening.sh
