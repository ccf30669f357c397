# Sourced first by every script that builds: goes to the clone's root, installs the Debian
# packages the script needs (the arguments name the extras: browser, clang, install), the browser
# tests' npm packages when the browser is among them (from the lock file, when missing or older
# than it), and sends every compile through the compile cache (`launcher`, `tree_options` and
# `configure_main_build`, build_cache.sh).
#   source "$(dirname "$0")/prelude.sh" browser
# shellcheck shell=bash
cd "$(dirname "${BASH_SOURCE[0]}")/.."
PUSHWREN_SETUP_EXTRAS="${PUSHWREN_SETUP_EXTRAS:-} $*" bash scripts/setup.sh
if [[ " $* " == *" browser "* ]] &&
   [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then
  npm ci --no-audit --no-fund
fi
source scripts/build_cache.sh
