#!/usr/bin/env bash
# What a host developer does with Pushwren, checked from the main build directory (already built):
#   1. `cmake --install` into a temporary prefix: only the library, bundle, headers and package
#      files are there; the library exports its documented interface and nothing else (no Boost,
#      no name that no installed header declares); the package forces no definition on a host;
#      the installed library finds its bundle, and says where it looked when the bundle is gone;
#      every installed header compiles as C++17 with pkg-config's flags alone.
#   2. examples/embedding builds from a clean build directory with find_package against that
#      prefix and prints what its runner received and the subscriptions screen it drew from the
#      installed views, with one row's switch flipped; so does a host with platform/ and contracts/
#      headers of its own that uses Boost.Asio's io_service; a version the package does not
#      satisfy fails at configure time.
#   3. With PUSHWREN_INSTALL_SIM the reference host installs and runs a scenario from the prefix.
#   4. A static build (BUILD_SHARED_LIBS=OFF, in $build/install-check-static) installs
#      libpushwren.a with the same package files; the example and the own-headers host build and
#      run against it.
#      Its archive keeps every Boost symbol local; it installs beside the shared library into
#      one prefix, and the package takes either on request. The package asks for the exact Boost
#      the library is built with, and the headers refuse another.
#   5. `cpack -G DEB` makes libpushwren0.1 (stripped), its -dbgsym package and libpushwren-dev
#      (with the static archive) with their dependencies declared, which apt can resolve, and
#      which lintian passes without an error; both extracted with dpkg-deb -x into another prefix,
#      the example builds and runs there too.
#   6. A host that builds the plugin as a part of its own build (FetchContent, in
#      $build/install-check-subproject, kept between runs) builds only the library, with none of
#      our options or warnings-as-errors imposed on it, and runs.
#   7. pushwren-playground (from the same cpack run), unpacked, serves the playground; the npm
#      tarballs (scripts/pack_playground.sh) install with npm into a project whose PATH has no
#      compiler, and `npx pushwren-playground` serves it too; the packed program needs nothing
#      of the machine beyond glibc, libstdc++ and libcurl.
# Under pipefail a `grep -q` that stops reading early fails its pipeline with SIGPIPE, so output
# is matched from a variable instead.
set -euo pipefail
source "$(dirname "$0")/prelude.sh" install
root=$PWD
build=${PUSHWREN_BUILD_DIR:-build}

if [[ ! -f $build/CMakeCache.txt ]]; then
  configure_main_build "$build"
fi
# The library directory the build installs to (relative to the prefix): the multiarch one where
# the system has one.
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$build/CMakeCache.txt")
multiarch=$(g++ -print-multiarch 2>/dev/null || true)
if [[ -n $multiarch && $libdir != "lib/$multiarch" ]]; then
  echo "install check: $build installs libraries to $libdir, not lib/$multiarch" >&2
  exit 1
fi
# The build directory's own choice, given back at the end.
sim_option=$(sed -n 's/^PUSHWREN_INSTALL_SIM:BOOL=//p' "$build/CMakeCache.txt")
work=$(mktemp -d "${TMPDIR:-/tmp}/pushwren-install-check.XXXXXX")
cleanup() {
  cmake -S . -B "$build" -DPUSHWREN_INSTALL_SIM="${sim_option:-OFF}" >/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "install check: $*" >&2; exit 1; }
step() { echo "install check: $*"; }

# The dynamic symbols the library $1 defines must be the interface the headers under $2 declare:
# no Boost (a host's own Boost must never bind to ours), and no name of ours, or of anyone else
# but the C++ library's templates, that no installed header declares.
check_exports() {
  local library=$1 include=$2 symbols
  symbols=$(nm -D --defined-only -C "$library" | cut -d' ' -f3-)
  local boost
  # A symbol of Boost's own: boost:: before any parameter list or template argument.
  boost=$(grep -E '^[^(<]*boost::' <<<"$symbols" || true)
  [[ -z $boost ]] || { echo "$boost" | head -n 20 >&2; fail "the library exports $(wc -l <<<"$boost") Boost symbols"; }
  local undeclared
  undeclared=$(python3 "$root/tests/install/undeclared_exports.py" "$include" <<<"$symbols") ||
    { echo "$undeclared" >&2; fail "the library exports names that no installed header declares"; }
}

# Neither the CMake package nor pushwren.pc under the prefix $1 sets a definition for a host.
check_nothing_forced() {
  local prefix=$1
  if grep -R 'INTERFACE_COMPILE_DEFINITIONS\|INTERFACE_COMPILE_OPTIONS' "$prefix/$libdir/cmake/Pushwren" >/dev/null; then
    fail "the CMake package sets compile definitions or options for a host"
  fi
  grep -q 'INTERFACE_COMPILE_FEATURES "cxx_std_17"' "$prefix/$libdir/cmake/Pushwren/PushwrenTargets-$2.cmake" ||
    fail "the CMake package's $2 targets do not ask for cxx_std_17"
  [[ $(PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig pkg-config --cflags pushwren) != *-D* ]] ||
    fail "pushwren.pc sets a definition for a host"
}

cmake -S . -B "$build" -DPUSHWREN_INSTALL_SIM=OFF >/dev/null
# The shared build makes the static archive too, for the development package.
cmake --build "$build" --target pushwren pushwren_static pushwren-sim >/dev/null

# Builds the host in $1 (a CMake project making the executable $2, with its expected-output.txt)
# against the install prefix $3 in the fresh directory $4, runs it and compares its output with
# the one it is known to print. $5 says how the plugin is linked: "shared" (from the prefix's
# library directory) or "static"; further arguments go to the host's configure.
check_host() {
  local source=$1 name=$2 prefix=$3 dir=$4 linked=$5
  shift 5
  cmake -S "$source" -B "$dir" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" "${launcher[@]}" "$@" \
    -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" >"$work/host-configure.log" ||
    { cat "$work/host-configure.log" >&2; fail "$name does not configure against $prefix"; }
  cmake --build "$dir" >"$work/host-build.log" ||
    { cat "$work/host-build.log" >&2; fail "$name does not build against $prefix"; }
  local executable=$dir/$name loaded
  loaded=$(ldd "$executable")
  if [[ $linked == static ]]; then
    [[ $loaded != *libpushwren* ]] || fail "$name loads a shared libpushwren though it was linked statically"
  else
    [[ $loaded == *"libpushwren.so.$soversion => $prefix/$libdir/"* ]] || fail "$name does not load libpushwren.so.$soversion from $prefix/$libdir"
  fi
  "$executable" >"$dir/output.txt" || fail "$name exited with $?"
  diff -u "$source/expected-output.txt" "$dir/output.txt" || fail "$name printed something else"
}
check_example() { check_host examples/embedding embedding_host "$@"; }
check_own_headers_host() { check_host tests/install/own_headers_host own_headers_host "$@"; }

version=$(sed -n 's/^project(pushwren VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
major=${version%%.*}
minor=${version#*.}
minor=${minor%%.*}
# Before 1.0 the soname carries the minor version.
if [[ $major == 0 ]]; then soversion=$major.$minor; else soversion=$major; fi

# 1. Install.
prefix=$work/prefix
step "installing into $prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
# The data directory carries the version as the soname does, so the next one installs beside it.
bundle_dir=share/pushwren-$soversion
for expected in "$libdir/libpushwren.so.$soversion" "$libdir/libpushwren.so" "$bundle_dir/OneSignalV5Resources.bundle" \
  include/pushwren/plugin/CVPushwren.h include/pushwren/contracts/host/javascript_runner.h \
  include/pushwren/version.h include/pushwren/export.h \
  "$libdir/cmake/Pushwren/PushwrenConfig.cmake" "$libdir/cmake/Pushwren/PushwrenConfigVersion.cmake" \
  "$libdir/cmake/Pushwren/PushwrenTargets-shared.cmake" "$libdir/pkgconfig/pushwren.pc" \
  "$libdir/libpushwren.a" "$libdir/cmake/Pushwren/PushwrenTargets-static.cmake"; do
  [[ -e $prefix/$expected ]] || fail "$expected is not installed"
done
[[ ! -e $prefix/bin && ! -e $prefix/share/pushwren/playground ]] || fail "the reference host was installed unasked"
if find "$prefix" \( -name '*test*' -o -name '*bench*' -o -path '*/sim/*' \) | grep . >/dev/null; then
  fail "tests, benchmarks or the reference host's files were installed"
fi

[[ $(readelf -d "$prefix/$libdir/libpushwren.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p') == "libpushwren.so.$soversion" ]] ||
  fail "the library's soname is not libpushwren.so.$soversion"

# dlclose leaves the library loaded: what it registered and its threads are process-wide.
[[ $(readelf -d "$prefix/$libdir/libpushwren.so") == *NODELETE* ]] || fail "the library is not marked to stay loaded (NODELETE)"

step "what the installed library exports"
check_exports "$prefix/$libdir/libpushwren.so" "$prefix/include"

step "what the package asks of a host"
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
pkg-config --validate pushwren || fail "pushwren.pc does not validate"
[[ $(pkg-config --modversion pushwren) == "$version" ]] || fail "pushwren.pc carries another version than the project"
check_nothing_forced "$prefix" shared
# The headers say where they install: only the prefix's include/ is on the path, never
# include/pushwren itself, so a host's own platform/ or contracts/ headers cannot clash.
include_flags=$(pkg-config --cflags-only-I pushwren)
include_flags=${include_flags%% }
[[ $include_flags == -I* && $include_flags != *" "* && $(realpath -m "${include_flags#-I}") == "$(realpath "$prefix/include")" ]] ||
  fail "pkg-config puts $include_flags on the include path, not $prefix/include"
if grep -R 'include/pushwren' "$prefix/$libdir/cmake/Pushwren" >/dev/null; then
  fail "the CMake package puts include/pushwren on the include path"
fi

step "the installed library and its resource bundle"
# Every installed header, in one translation unit beside the probe: a header that includes one
# not installed fails here.
probe=$work/probe
mkdir -p "$probe"
(cd "$prefix/include" && find pushwren -name '*.h' | sed 's|^|#include <|; s|$|>|') >"$probe/all_headers.cpp"
# shellcheck disable=SC2046
# As C++17: the package's target asks a host for cxx_std_17 and no more.
g++ -std=c++17 -Wall -Wextra -Werror -pedantic $(pkg-config --cflags pushwren) tests/install/bundle_probe.cpp \
  "$probe/all_headers.cpp" -o "$probe/bundle_probe" $(pkg-config --libs pushwren) -Wl,-rpath,"$prefix/$libdir"
[[ $("$probe/bundle_probe" version) == "$version $version" ]] ||
  fail "version.h and pushwren::version() do not both say $version: $("$probe/bundle_probe" version)"
[[ $("$probe/bundle_probe" modules) == CVPushwren ]] ||
  fail "the shared library did not register the plugin when it was loaded"
[[ $("$probe/bundle_probe" find) == "$prefix/$bundle_dir/OneSignalV5Resources.bundle" ]] ||
  fail "the installed library does not find its installed resource bundle"
mv "$prefix/$bundle_dir/OneSignalV5Resources.bundle" "$work/hidden.bundle"
[[ $("$probe/bundle_probe" find) == none ]] || fail "a resource bundle was found where none is"
"$probe/bundle_probe" show >"$probe/show.out" 2>"$probe/show.err"
[[ $(cat "$probe/show.out") == "presented: nothing" ]] || fail "a screen was presented without its resource bundle"
[[ $(wc -l <"$probe/show.err") == 1 ]] || { cat "$probe/show.err" >&2; fail "not one line logged for the missing bundle"; }
for looked in "$prefix/$libdir" "$prefix/$bundle_dir" "$probe"; do
  grep -qF "$looked" "$probe/show.err" || { cat "$probe/show.err" >&2; fail "the log line does not name $looked"; }
done
mv "$work/hidden.bundle" "$prefix/$bundle_dir/OneSignalV5Resources.bundle"

# 2. The example, a host with headers of its own, and versions the package does not satisfy.
step "building examples/embedding against $prefix"
check_example "$prefix" "$work/example" shared
step "building a host with its own platform/ and contracts/ headers and io_service against $prefix"
check_own_headers_host "$prefix" "$work/own-headers" shared
mkdir -p "$work/version"
for wanted in 0.2 1.0; do
  printf 'cmake_minimum_required(VERSION 3.25)\nproject(v LANGUAGES CXX)\nfind_package(Pushwren %s CONFIG REQUIRED)\n' \
    "$wanted" >"$work/version/CMakeLists.txt"
  if cmake -S "$work/version" -B "$work/version/build-$wanted" -DCMAKE_PREFIX_PATH="$prefix" >"$work/version.log" 2>&1; then
    fail "find_package(Pushwren $wanted) was satisfied by $(pkg-config --modversion pushwren)"
  fi
  grep -q 'compatible with requested version' "$work/version.log" ||
    { cat "$work/version.log" >&2; fail "find_package(Pushwren $wanted) failed for another reason"; }
done
# A range that holds the version is satisfied, and the package says where its resource bundle is.
for wanted in 0.1...0.3 0.0...0.1 '0.1...<1.0'; do
  printf 'cmake_minimum_required(VERSION 3.25)\nproject(v LANGUAGES CXX)\nfind_package(Pushwren %s CONFIG REQUIRED)\nmessage(STATUS "bundle: ${Pushwren_RESOURCE_BUNDLE}")\n' \
    "$wanted" >"$work/version/CMakeLists.txt"
  rm -rf "$work/version/build"
  cmake -S "$work/version" -B "$work/version/build" -DCMAKE_PREFIX_PATH="$prefix" >"$work/version.log" 2>&1 ||
    { cat "$work/version.log" >&2; fail "find_package(Pushwren $wanted) was not satisfied by $version"; }
  grep -qxF -- "-- bundle: $prefix/$bundle_dir/OneSignalV5Resources.bundle" "$work/version.log" ||
    { cat "$work/version.log" >&2; fail "Pushwren_RESOURCE_BUNDLE does not name the installed bundle"; }
done

# The interface passes boost::json values: a host with another Boost version is refused, by the
# CMake package at configure time and by the headers at compile time (pkg-config knows no Boost).
step "a host with another Boost"
other_boost=$work/other-boost
mkdir -p "$other_boost/lib/cmake/Boost-1.99.0" "$other_boost/include/boost"
cat >"$other_boost/lib/cmake/Boost-1.99.0/BoostConfig.cmake" <<'BOOST'
set(Boost_FOUND TRUE)
foreach(component IN ITEMS headers json url)
  set(Boost_${component}_FOUND TRUE)
  if(NOT TARGET Boost::${component})
    add_library(Boost::${component} INTERFACE IMPORTED)
  endif()
endforeach()
BOOST
printf 'set(PACKAGE_VERSION 1.99.0)\nif(PACKAGE_FIND_VERSION VERSION_LESS_EQUAL PACKAGE_VERSION)\n  set(PACKAGE_VERSION_COMPATIBLE TRUE)\nendif()\nif(PACKAGE_FIND_VERSION VERSION_EQUAL PACKAGE_VERSION)\n  set(PACKAGE_VERSION_EXACT TRUE)\nendif()\n' \
  >"$other_boost/lib/cmake/Boost-1.99.0/BoostConfigVersion.cmake"
printf 'cmake_minimum_required(VERSION 3.25)\nproject(b LANGUAGES CXX)\nfind_package(Pushwren 0.1 CONFIG REQUIRED)\n' >"$work/version/CMakeLists.txt"
rm -rf "$work/version/build"
# The system's own Boost out of sight, the other one on the path.
if cmake -S "$work/version" -B "$work/version/build" -DCMAKE_PREFIX_PATH="$other_boost;$prefix" \
  "-DCMAKE_IGNORE_PREFIX_PATH=/usr;/" >"$work/version.log" 2>&1; then
  fail "find_package(Pushwren) accepted Boost 1.99.0"
fi
grep -q 'Boost' "$work/version.log" && grep -q '1\.81\.0' "$work/version.log" ||
  { cat "$work/version.log" >&2; fail "find_package(Pushwren) did not say it needs Boost 1.81.0"; }
printf '#pragma once\n#define BOOST_VERSION 109900\n' >"$other_boost/include/boost/version.hpp"
echo '#include <pushwren/plugin/CVPushwren.h>' >"$work/other-boost.cpp"
# shellcheck disable=SC2046
if g++ -std=c++17 -fsyntax-only -I"$other_boost/include" $(pkg-config --cflags pushwren) "$work/other-boost.cpp" \
  2>"$work/other-boost.log"; then
  fail "the headers compiled with another Boost version"
fi
grep -q 'built with Boost 1\.81\.0' "$work/other-boost.log" ||
  { cat "$work/other-boost.log" >&2; fail "the headers did not say which Boost they need"; }

# 3. The reference host from the install tree.
step "installing the reference host"
cmake -S . -B "$build" -DPUSHWREN_INSTALL_SIM=ON >/dev/null
cmake --install "$build" --prefix "$prefix" >/dev/null
[[ -f $prefix/share/pushwren/playground/index.html ]] || fail "the playground pages are not installed"
(cd "$work" && "$prefix/bin/pushwren-sim" run "$root/examples/launch-and-tap.jsonl" \
  --expect "$root/examples/launch-and-tap.trace" >/dev/null) || fail "the installed pushwren-sim does not run a scenario"
cmake -S . -B "$build" -DPUSHWREN_INSTALL_SIM=OFF >/dev/null

# 4. The static library, built apart from the main build directory (kept between runs).
step "building and installing the static library"
static_build=$build/install-check-static
cmake -S . -B "$static_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPUSHWREN_BUILD_SHARED=OFF \
  -DPUSHWREN_BUILD_TESTS=OFF -DPUSHWREN_BUILD_SIM=OFF -DPUSHWREN_INSTALL_SIM=OFF "${tree_options[@]}" >"$work/static-configure.log" ||
  { cat "$work/static-configure.log" >&2; fail "the static build does not configure"; }
cmake --build "$static_build" --target pushwren >"$work/static-build.log" ||
  { cat "$work/static-build.log" >&2; fail "the static library does not build"; }
static_prefix=$work/static-prefix
cmake --install "$static_build" --prefix "$static_prefix" >/dev/null
for expected in "$libdir/libpushwren.a" include/pushwren/version.h "$libdir/cmake/Pushwren/PushwrenConfig.cmake" \
  "$libdir/cmake/Pushwren/PushwrenTargets-static.cmake" "$libdir/pkgconfig/pushwren.pc"; do
  [[ -e $static_prefix/$expected ]] || fail "$expected is not installed by the static build"
done
if compgen -G "$static_prefix/$libdir/libpushwren.so*" >/dev/null; then fail "the static build installed a shared library"; fi
check_nothing_forced "$static_prefix" static

# The archive defines no Boost symbol that a host's link could bind to: a host's own Boost, of
# another version or built otherwise, must never take the place of the code compiled into the
# plugin, nor the plugin's the host's.
step "the static archive's Boost symbols are its own"
check_archive_boost() {
  local boost
  boost=$(nm --defined-only --extern-only -C "$1" 2>/dev/null | cut -d' ' -f3- | grep -E '^[^(<]*boost::' || true)
  [[ -z $boost ]] || { echo "$boost" | head -n 20 >&2; fail "$1 defines $(wc -l <<<"$boost") Boost symbols a host's link could bind to"; }
}
check_archive_boost "$static_prefix/$libdir/libpushwren.a"
step "building examples/embedding and the own-headers host against the static library"
check_example "$static_prefix" "$work/example-static" static
check_own_headers_host "$static_prefix" "$work/own-headers-static" static
# pkg-config alone links a static host too.
static_pc=$static_prefix/$libdir/pkgconfig
# Linked statically, the plugin looks for its resource
# bundle beside the executable.
cp -r "$static_prefix/$bundle_dir/OneSignalV5Resources.bundle" "$work/"
# shellcheck disable=SC2046
g++ -std=c++17 $(PKG_CONFIG_PATH=$static_pc pkg-config --cflags pushwren) examples/embedding/main.cpp \
  -Iexamples/embedding -o "$work/example-static-pc" $(PKG_CONFIG_PATH=$static_pc pkg-config --static --libs pushwren) ||
  fail "the example does not link against the static library with pkg-config's flags"
"$work/example-static-pc" | diff -u examples/embedding/expected-output.txt - ||
  fail "the example linked with pkg-config's static flags printed something else"
# Linked statically, the plugin's code is the executable's: it finds the bundle from bin/.
mkdir -p "$static_prefix/bin"
# shellcheck disable=SC2046
g++ -std=c++17 $(PKG_CONFIG_PATH=$static_pc pkg-config --cflags pushwren) tests/install/bundle_probe.cpp \
  -o "$static_prefix/bin/bundle_probe" $(PKG_CONFIG_PATH=$static_pc pkg-config --static --libs pushwren)
[[ $("$static_prefix/bin/bundle_probe" find) == "$static_prefix/$bundle_dir/OneSignalV5Resources.bundle" ]] ||
  fail "a statically linked host in bin/ does not find the installed resource bundle: $("$static_prefix/bin/bundle_probe" find)"

# A shared and a static build install into one prefix without either replacing the other's
# targets: the package takes the shared library unless asked for the static one.
step "the shared and the static library in one prefix"
cmake --install "$static_build" --prefix "$prefix" >/dev/null
cmake --install "$build" --prefix "$prefix" >/dev/null
for linkage in shared static; do
  [[ -f $prefix/$libdir/cmake/Pushwren/PushwrenTargets-$linkage.cmake ]] || fail "the $linkage targets are not in the prefix"
done
check_example "$prefix" "$work/example-both" shared
check_example "$prefix" "$work/example-both-static" static -DPushwren_USE_STATIC_LIBS=ON

# 5. The Debian packages.
step "building the Debian packages"
debs=$work/debs
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$debs" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
runtime_package=libpushwren$soversion
runtime=$(echo "$debs/${runtime_package}_"*.deb)
dev=$(echo "$debs"/libpushwren-dev_*.deb)
debug=$(echo "$debs/${runtime_package}-dbgsym_"*.ddeb)
[[ -f $runtime && -f $dev ]] || fail "cpack did not make $runtime_package and libpushwren-dev"
[[ -f $debug ]] || fail "cpack did not make $runtime_package-dbgsym"
depends() { dpkg-deb -f "$1" Depends; }
for needed in libboost-json1.81.0 libboost-url1.81.0 libcurl4 libstdc++6; do
  [[ $(depends "$runtime") == *"$needed"* ]] || fail "$runtime_package does not depend on $needed"
done
for needed in "$runtime_package (= $(dpkg-deb -f "$runtime" Version))" libboost1.81-dev libboost-json1.81-dev libboost-url1.81-dev; do
  [[ $(depends "$dev") == *"$needed"* ]] || fail "libpushwren-dev does not depend on $needed"
done
if [[ $(dpkg-deb -c "$runtime") == */include/* ]]; then fail "$runtime_package carries headers"; fi
[[ $(dpkg-deb -c "$dev") == *" ./usr/$libdir/libpushwren.a"* ]] || fail "libpushwren-dev does not carry usr/$libdir/libpushwren.a"
step "what Debian asks of the packages"
for package in "$runtime" "$dev"; do
  name=$(dpkg-deb -f "$package" Package)
  [[ $(dpkg-deb -f "$package" Multi-Arch) == same ]] || fail "$name is not Multi-Arch: same"
  [[ $(dpkg-deb -f "$package" Maintainer) != *@localhost* ]] || fail "$name's maintainer has no mail address"
  contents=$(dpkg-deb -c "$package")
  for doc in copyright changelog.Debian.gz; do
    [[ $contents == *" ./usr/share/doc/$name/$doc"* ]] || fail "$name has no /usr/share/doc/$name/$doc"
  done
  docs=$work/docs-$name
  dpkg-deb -x "$package" "$docs"
  # The licence, word for word (the copyright file indents it and writes an empty line as " .").
  licence_words=$(sed '1,/^Copyright/d' LICENSE | tr -s ' \n' '\n\n')
  [[ $(sed '1,/^License: Expat$/d; 1,/^License: Expat$/d; s/^ \.$//' "$docs/usr/share/doc/$name/copyright" | tr -s ' \n' '\n\n') == *"$licence_words"* ]] ||
    fail "$name's copyright file does not carry the licence in LICENSE"
  [[ $(zcat "$docs/usr/share/doc/$name/changelog.Debian.gz" | head -n 1) == "pushwren ($(dpkg-deb -f "$package" Version))"* ]] ||
    fail "$name's changelog does not start with its version"
done
# ldconfig runs from dpkg's trigger, never from the package's own scripts.
control=$work/control
dpkg-deb -e "$runtime" "$control"
[[ -f $control/triggers && $(cat "$control/triggers") == *"activate-noawait ldconfig"* ]] || fail "$runtime_package has no ldconfig trigger"
if compgen -G "$control/post*" >/dev/null; then fail "$runtime_package has maintainer scripts: $(ls "$control")"; fi
lintian --fail-on error --no-tag-display-limit "$runtime" "$dev" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log" >&2; fail "lintian finds errors in the packages"; }
# apt resolves every declared dependency (a simulation: nothing is installed).
if command -v apt-get >/dev/null; then
  apt-get install -s "$runtime" "$dev" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt cannot install the packages"; }
fi
unpacked=$work/unpacked
dpkg-deb -x "$runtime" "$unpacked"
dpkg-deb -x "$dev" "$unpacked"
step "the packaged library is stripped and its debug information is in $runtime_package-dbgsym"
packaged_library=$unpacked/usr/$libdir/libpushwren.so.$version
[[ -f $packaged_library ]] || fail "$runtime_package has no usr/$libdir/libpushwren.so.$version"
if [[ $(readelf -S "$packaged_library") == *.debug_info* || $(readelf -S "$packaged_library") == *.symtab* ]]; then
  fail "the packaged library is not stripped"
fi
build_id=$(readelf -n "$packaged_library" | sed -n 's/.*Build ID: *\([0-9a-f]*\).*/\1/p')
[[ -n $build_id ]] || fail "the packaged library has no build id to find its debug information by"
debug_unpacked=$work/debug-unpacked
dpkg-deb -x "$debug" "$debug_unpacked"
debug_file=$debug_unpacked/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
[[ -f $debug_file ]] || fail "$runtime_package-dbgsym has no debug file for build id $build_id"
[[ $(readelf -S "$debug_file") == *.debug_info* ]] || fail "the debug file carries no debug information"
step "building examples/embedding against the unpacked packages"
check_example "$unpacked/usr" "$work/example-deb" shared
[[ $(LD_LIBRARY_PATH=$unpacked/usr/$libdir "$probe/bundle_probe" find) == "$unpacked/usr/$bundle_dir/OneSignalV5Resources.bundle" ]] ||
  fail "the packaged library does not find its packaged resource bundle"

# 6. A host that builds the plugin with its own build, as it would fmt or spdlog.
step "a host that builds the plugin as a part of its own build (FetchContent)"
subproject_build=$build/install-check-subproject
cmake -S tests/install/subproject_host -B "$subproject_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPUSHWREN_SOURCE_DIR="$root" "${launcher[@]}" >"$work/subproject-configure.log" 2>&1 ||
  { cat "$work/subproject-configure.log" >&2; fail "a host with the plugin as a subproject does not configure"; }
# Only the library is part of the host's build: everything its `all` compiles is the library's
# or the host's own (no test, reference host or playground), and no install rule is ours.
compiled=$(ninja -C "$subproject_build" -t commands all | grep -oE ' -c [^ ]+' | sed 's/^ -c //')
outside=$(grep -vE "^($root/pushwren/|$root/tests/install/subproject_host/)" <<<"$compiled" || true)
[[ -z $outside ]] || { echo "$outside" | head -n 10 >&2; fail "the host's build compiles $(wc -l <<<"$outside") files beside the library"; }
cmake --build "$subproject_build" >"$work/subproject-build.log" 2>&1 ||
  { cat "$work/subproject-build.log" >&2; fail "a host with the plugin as a subproject does not build"; }
# The host's own library is of the kind its own settings make it (a static archive), not ours.
[[ -f $subproject_build/libhost_greeting.a ]] || fail "the plugin changed the kind of the host's own library"
# Our files are compiled without -Werror in the host's build.
if python3 -c 'import json, sys
sys.exit(0 if any("-Werror" in c["command"] for c in json.load(open(sys.argv[1])) if "/pushwren/" in c["file"]) else 1)' \
  "$subproject_build/compile_commands.json"; then
  fail "the plugin's files are compiled with -Werror in the host's build"
fi
"$subproject_build/subproject_host" | diff -u tests/install/subproject_host/expected-output.txt - ||
  fail "the host with the plugin as a subproject printed something else"
[[ $(cat "$subproject_build/resource_bundle.txt") == "$root/resources/OneSignalV5Resources.bundle" ]] ||
  fail "Pushwren_RESOURCE_BUNDLE does not name the bundle in the source tree"
if cmake --install "$subproject_build" --prefix "$work/subproject-prefix" >/dev/null 2>&1 && [[ -e $work/subproject-prefix ]]; then
  fail "the plugin installed files as a part of the host's build: $(find "$work/subproject-prefix" -type f | head -n 3)"
fi

# 7. The playground as packaged for those who compile nothing.
step "the playground from pushwren-playground's files, unpacked"
playground_deb=$(echo "$debs"/pushwren-playground_*.deb)
[[ -f $playground_deb ]] || fail "cpack did not make pushwren-playground"
for needed in "$runtime_package (= $(dpkg-deb -f "$runtime" Version))" libboost-json1.81.0 libboost-url1.81.0 libcurl4 libstdc++6; do
  [[ $(depends "$playground_deb") == *"$needed"* ]] || fail "pushwren-playground does not depend on $needed"
done
[[ $(depends "$playground_deb") != *-dev* ]] || fail "pushwren-playground depends on a development package: $(depends "$playground_deb")"
playground_unpacked=$work/playground-unpacked
dpkg-deb -x "$runtime" "$playground_unpacked"
dpkg-deb -x "$playground_deb" "$playground_unpacked"
[[ -f $playground_unpacked/usr/share/pushwren/playground/index.html ]] || fail "pushwren-playground has no pages"
node tests/install/playground_serves.mjs "$playground_unpacked/usr/bin/pushwren-sim" serve ||
  fail "the unpacked pushwren-playground does not serve the playground"

step "packing the npm packages"
npm_out=$work/npm
bash scripts/pack_playground.sh "$npm_out" >/dev/null
playground_tarball=$npm_out/pushwren-playground-$version.tgz
page_tarball=$npm_out/pushwren-page-$version.tgz
step "what the packed program needs of the machine"
mkdir -p "$work/npm-unpacked"
tar -xzf "$playground_tarball" -C "$work/npm-unpacked"
packed_program=$work/npm-unpacked/package/native/bin/pushwren-sim
# What it asks for itself: the C and C++ runtimes and libcurl, no Boost.
allowed_needed=" libcurl.so.4 libstdc++.so.6 libm.so.6 libgcc_s.so.1 libc.so.6 ld-linux-x86-64.so.2 "
while read -r needed; do
  [[ $allowed_needed == *" $needed "* ]] || fail "the packed program needs $needed, which a stock machine may lack"
done < <(readelf -d "$packed_program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
# Everything the loader brings: those, and what libcurl brings itself.
library_names() { ldd "$1" | sed -n 's/^[[:space:]]*\([^[:space:]]*\).*/\1/p' | sed 's|.*/||'; }
system_curl=$("$(command -v ldconfig || echo /sbin/ldconfig)" -p | sed -n 's/.*libcurl\.so\.4 (libc6,x86-64) => //p' | head -n 1)
[[ -n $system_curl ]] || fail "ldconfig knows no libcurl.so.4"
allowed_loaded=" linux-vdso.so.1 $(library_names "$system_curl" | tr '\n' ' ') $allowed_needed "
while read -r loaded; do
  [[ $allowed_loaded == *" $loaded "* ]] ||
    fail "ldd lists $loaded for the packed program, beyond glibc, libstdc++ and what libcurl loads"
done < <(library_names "$packed_program")

step "the playground from its npm package, in a project with no compiler on its PATH"
tools=$work/node-only-tools
mkdir -p "$tools"
for tool in node npm npx ldd sh bash env sed cat uname dirname; do ln -s "$(command -v "$tool")" "$tools/$tool"; done
if PATH=$tools bash -c 'command -v cc || command -v c++ || command -v gcc || command -v g++ || command -v make' >/dev/null; then
  fail "the project's PATH has a compiler"
fi
project=$work/npm-project
mkdir -p "$project"
printf '{ "name": "a-site", "private": true }\n' >"$project/package.json"
installed_at=$(date +%s%N)
(cd "$project" && PATH=$tools npm_config_cache=$work/npm-cache npm install --offline --no-audit --no-fund \
  "$playground_tarball" "$page_tarball" >"$work/npm-install.log" 2>&1) ||
  { cat "$work/npm-install.log" >&2; fail "npm does not install the packed tarballs"; }
install_ms=$(( ($(date +%s%N) - installed_at) / 1000000 ))
# A library the program needs and the machine lacks is named before anything starts.
lacking=$work/lacking
mkdir -p "$lacking"
cp -r "$project/node_modules/@pushwren/playground" "$lacking/package"
echo 'int absent() { return 1; }' >"$lacking/absent.cpp"
echo 'int absent(); int main() { return absent(); }' >"$lacking/main.cpp"
g++ -shared -fPIC -Wl,-soname,libpushwren-absent.so.1 "$lacking/absent.cpp" -o "$lacking/libpushwren-absent.so.1"
g++ "$lacking/main.cpp" "$lacking/libpushwren-absent.so.1" -o "$lacking/package/native/bin/pushwren-sim"
rm "$lacking/libpushwren-absent.so.1"
if PATH=$tools node "$lacking/package/bin/pushwren-playground.js" --port 0 >"$lacking/out" 2>&1; then
  fail "pushwren-playground started though a library of its program is missing"
fi
grep -q 'the library libpushwren-absent.so.1 is missing; install the package that provides it' "$lacking/out" ||
  { cat "$lacking/out" >&2; fail "pushwren-playground does not name the missing library"; }
[[ $(node -p "require('$project/node_modules/@pushwren/page/package.json').version") == "$version" ]] ||
  fail "@pushwren/page is not installed at $version"
serving_at=$(date +%s%N)
(cd "$project" && PATH=$tools node "$root/tests/install/playground_serves.mjs" --ctrl-c npx pushwren-playground) ||
  fail "npx pushwren-playground does not serve the playground"
# How long a web developer waits, told and not judged (a busy machine is slower).
echo "install check: npm install took $install_ms ms; npx pushwren-playground to its pages, the page client and a push API call checked, $(( ($(date +%s%N) - serving_at) / 1000000 )) ms"

step "passed"
