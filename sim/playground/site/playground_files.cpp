/*
 * Maps a GET path to a file on disk. Paths under /__pushwren/ come from the playground's own web
 * folder or the given manifest, and other paths come from a folder site. The client script is
 * added only to the site's HTML pages.
 */
#include "sim/playground/site/playground_files.h"

#include <system_error>

#include "pushwren/platform/file_text.h"
#include "sim/playground/site/client_script.h"
#include "sim/playground/site/static_files.h"

namespace pushwren::sim::playground {
std::optional<ServedFile> playgroundFile(const PlaygroundFiles& files, std::string_view path) {
  constexpr std::string_view kOwnPrefix = "/__pushwren/";
  std::optional<std::filesystem::path> file;
  if (path.starts_with(kOwnPrefix)) {
    // Keeps the prefix's final slash, so "/__pushwren/app.js" becomes "/app.js".
    const auto own = path.substr(kOwnPrefix.size() - 1);
    file = own == "/manifest.json" && files.manifest ? files.manifest : staticFile(files.webRoot, own);
  } else if (const auto* folder = std::get_if<FolderSite>(&files.site)) {
    file = staticFile(folder->root, path);
    // A resolved path outside the folder's root is refused. An upstream site gets no file here,
    // since only a FolderSite is looked up.
    if (file && !insideRoot(folder->root, *file)) file.reset();
  }
  std::error_code ec;
  if (!file || !std::filesystem::is_regular_file(*file, ec)) return std::nullopt;
  auto body = readFileText(*file);
  if (!body) return std::nullopt;
  const auto type = std::string(contentType(*file));
  const bool sitePage = !path.starts_with(kOwnPrefix) && isHtml(type);
  return ServedFile{200, type, sitePage ? withClientScript(*body) : std::move(*body)};
}

}  // namespace pushwren::sim::playground
