#include "sim/playground/web_files.h"

#include <system_error>

// Kept relative, so that the build is the same in every clone and the compile cache serves each.
#ifndef PUSHWREN_PLAYGROUND_WEB_FROM_BIN
#error "PUSHWREN_PLAYGROUND_WEB_FROM_BIN names the playground's pages relative to the executable's folder"
#endif

namespace pushwren::sim::playground {

std::filesystem::path expectedPlaygroundWebFiles() {
  std::error_code ec;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path folder = ec ? std::filesystem::path(".") : executable.parent_path();
  return (folder / PUSHWREN_PLAYGROUND_WEB_FROM_BIN).lexically_normal();
}

std::optional<std::filesystem::path> playgroundWebFiles() {
  std::error_code ec;
  // Canonical, so that a file's real path is found inside it when the folder is a link.
  auto web = std::filesystem::canonical(expectedPlaygroundWebFiles(), ec);
  if (ec || !std::filesystem::is_regular_file(web / "index.html", ec)) return std::nullopt;
  return web;
}

}  // namespace pushwren::sim::playground
