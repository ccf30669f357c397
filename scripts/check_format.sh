#!/usr/bin/env bash
# Fails, naming each file, when a C++ source or header is not laid out as .clang-format says.
# With --fix it lays them out instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files '*.cpp' '*.h' ':!:tests/layering/fixture/**')
if [[ "${1:-}" == --fix ]]; then
  clang-format -i "${sources[@]}"
  exit 0
fi
if ! report=$(clang-format --dry-run --Werror "${sources[@]}" 2>&1); then
  grep -oE '^[^:]+\.(cpp|h)' <<<"$report" | sort -u | sed 's/$/: not laid out as .clang-format says/' >&2
  echo "check_format: run 'bash scripts/check_format.sh --fix' to lay them out" >&2
  exit 1
fi
