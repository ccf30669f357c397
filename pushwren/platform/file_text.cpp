/*
 * Reads a file's bytes unchanged (binary mode) into a string; nothing when the file cannot be
 * opened.
 */
#include "pushwren/platform/file_text.h"

#include <fstream>
#include <sstream>

namespace pushwren {

std::optional<std::string> readFileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

}  // namespace pushwren
