#pragma once

#include <filesystem>
#include <optional>

namespace pushwren::sim::playground {

// The folder of the playground's own pages, found from the running executable's folder: the
// same relative place in an install tree (<prefix>/bin, <prefix>/share/...), an unpacked package
// and the build tree, where it links to the source tree's folder so that an edit shows on the
// next reload. The path is canonical; nullopt when the folder is not there.
std::optional<std::filesystem::path> playgroundWebFiles();

// Where playgroundWebFiles() looks, for a message that says so.
std::filesystem::path expectedPlaygroundWebFiles();

}  // namespace pushwren::sim::playground
