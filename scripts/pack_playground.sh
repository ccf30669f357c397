#!/usr/bin/env bash
# Makes the npm packages of the playground from a build: @pushwren/playground (the pushwren-
# playground command: pushwren-sim linked with Boost inside it, its pages, its resource bundle,
# the Playwright fixture) and @pushwren/page (the page client), both at the project's version,
# as `npm pack` tarballs in OUT_DIR.
#   bash scripts/pack_playground.sh [OUT_DIR]     (the build directory: PUSHWREN_BUILD_DIR, else build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${PUSHWREN_BUILD_DIR:-build}
out=$(realpath -m "${1:-$build/npm}")

fail() { echo "pack playground: $*" >&2; exit 1; }

version=$(sed -n 's/^project(pushwren VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
page_version=$(node -p 'require("./clients/page/package.json").version')
[[ $page_version == "$version" ]] || fail "clients/page is at $page_version, the project at $version"

[[ -f $build/CMakeCache.txt ]] || fail "$build is not a configured build directory"
cmake --build "$build" --target pushwren-sim-portable >/dev/null ||
  fail "pushwren-sim-portable does not build (it needs Boost's static archives, libboost-json-dev and libboost-url-dev)"

stage=$(mktemp -d "${TMPDIR:-/tmp}/pushwren-pack.XXXXXX")
trap 'rm -rf "$stage"' EXIT
package=$stage/playground
template=packaging/npm/playground
mkdir -p "$package/native/bin" "$package/native/share/pushwren"
sed "s/@VERSION@/$version/" "$template/package.json" >"$package/package.json"
cp -r "$template/bin" "$template/README.md" "$package/"
# The program finds its pages and the resource bundle relative to its own folder, as installed.
cp "$build/bin/pushwren-sim-portable" "$package/native/bin/pushwren-sim"
strip --strip-debug "$package/native/bin/pushwren-sim"
cp -r sim/playground/web "$package/native/share/pushwren/playground"
cp -r resources/OneSignalV5Resources.bundle "$package/native/share/pushwren/"

# The fixture of examples/playwright, running the packaged program on the packaged demo by default.
fixture=$package/playwright.js
sed -e 's|^const simulator = process.env.PUSHWREN_SIM ?? "pushwren-sim";$|const simulator = process.env.PUSHWREN_SIM ?? fileURLToPath(new URL("./native/bin/pushwren-sim", import.meta.url));|' \
    -e 's|new URL("../../sim/playground/web/demo", import.meta.url)|new URL("./native/share/pushwren/playground/demo", import.meta.url)|' \
    examples/playwright/playground.js >"$fixture"
if ! grep -q 'native/bin/pushwren-sim' "$fixture" || ! grep -q 'native/share/pushwren/playground/demo' "$fixture"; then
  fail "examples/playwright/playground.js no longer names the program and the demo as this script expects"
fi

mkdir -p "$out"
rm -f "$out"/pushwren-playground-*.tgz "$out"/pushwren-page-*.tgz
(cd "$package" && npm pack --silent --pack-destination "$out" >/dev/null)
(cd "$root/clients/page" && npm pack --silent --pack-destination "$out" >/dev/null)
for tarball in "pushwren-playground-$version.tgz" "pushwren-page-$version.tgz"; do
  [[ -f $out/$tarball ]] || fail "npm pack did not make $tarball"
  echo "$out/$tarball"
done
