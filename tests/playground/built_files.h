#pragma once

// What the tests run from this build: the playground's pages and pushwren-sim, found from the
// test executable's own folder (both land in the build's bin folder), as pushwren-sim finds them.

#include <filesystem>
#include <stdexcept>
#include <string>

#include "sim/playground/web_files.h"

namespace pushwren::sim::playground {

inline const std::filesystem::path& testWebFiles() {
  static const auto web = [] {
    const auto found = playgroundWebFiles();
    if (!found) throw std::runtime_error("no playground pages at " + expectedPlaygroundWebFiles().string());
    return *found;
  }();
  return web;
}

inline std::string testSimExecutable() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "pushwren-sim").string();
}

}  // namespace pushwren::sim::playground
