#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "sim/playground/site/served_file.h"
#include "sim/playground/site/site.h"

namespace pushwren::sim::playground {

// Where the playground's pages come from: the folder of its own web files, the manifest file
// served at /__pushwren/manifest.json in place of the built-in one, and the site the web view
// shows.
struct PlaygroundFiles {
  std::filesystem::path webRoot;
  std::optional<std::filesystem::path> manifest;
  Site site;
};

// What a GET of `path` on the playground's server answers with, when it is one of its files.
std::optional<ServedFile> playgroundFile(const PlaygroundFiles& files, std::string_view path);

}  // namespace pushwren::sim::playground
