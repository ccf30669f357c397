# Sourced by the scripts that build: every compile goes through ccache, so a run after a change
# recompiles only what changed, also in another clone on the same machine (paths are hashed
# relative to the clone). Sets `launcher` to the CMake option that says so (for any CMake project
# the scripts build, a host's included), and `tree_options` to the options of every tree of this
# project they configure: the cache, and sources compiled in batches (cmake/PushwrenUnity.cmake),
# which halves a cold build; and `configure_main_build DIR`.
# shellcheck shell=bash
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  # Five builds of the project (plain, two sanitizers, fuzzing, static) outgrow ccache's 5 GB.
  export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
tree_options=(-DPUSHWREN_UNITY=ON "${launcher[@]}")

# Configures DIR as this clone's main build (optimized with debug information): the tree the test
# command and run.sh build, and the one the cache check builds again in a copy of the sources.
configure_main_build() {
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${tree_options[@]}" >/dev/null
}
