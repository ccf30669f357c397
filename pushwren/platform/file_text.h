#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pushwren {

// The whole of a file's bytes, or none when it cannot be opened.
std::optional<std::string> readFileText(const std::filesystem::path& file);

}  // namespace pushwren
