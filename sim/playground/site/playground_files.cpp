#include "sim/playground/site/playground_files.h"

#include <fstream>
#include <sstream>

#include "sim/playground/site/client_script.h"
#include "sim/playground/site/static_files.h"

namespace pushwren::sim::playground {
namespace {

std::optional<std::string> fileText(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

}  // namespace

std::optional<ServedFile> playgroundFile(const PlaygroundFiles& files, std::string_view path) {
  constexpr std::string_view kOwnPrefix = "/__pushwren/";
  std::optional<std::filesystem::path> file;
  if (path.starts_with(kOwnPrefix)) {
    const auto own = path.substr(kOwnPrefix.size() - 1);
    file = own == "/manifest.json" && files.manifest ? files.manifest : staticFile(files.webRoot, own);
  } else if (const auto* folder = std::get_if<FolderSite>(&files.site)) {
    file = staticFile(folder->root, path);
    if (file && !insideRoot(folder->root, *file)) file.reset();
  }
  if (!file) return std::nullopt;
  auto body = fileText(*file);
  if (!body) return std::nullopt;
  const auto type = std::string(contentType(*file));
  const bool sitePage = !path.starts_with(kOwnPrefix) && isHtml(type);
  return ServedFile{200, type, sitePage ? withClientScript(*body) : std::move(*body)};
}

}  // namespace pushwren::sim::playground
