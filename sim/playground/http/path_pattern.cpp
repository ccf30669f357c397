/*
 * matchPath walks the pattern and the path together, one literal and one part at a time, cutting
 * what matched off both views. The parts it returns are views into `path`, valid only as long as
 * the path's text.
 */
#include "sim/playground/http/path_pattern.h"

namespace pushwren::sim::playground {

std::optional<std::vector<std::string_view>> matchPath(std::string_view pattern, std::string_view path) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto open = pattern.find('{');
    const auto text = pattern.substr(0, open);
    // The literal text before the next brace must begin what is left of the path.
    if (!path.starts_with(text)) return std::nullopt;
    path.remove_prefix(text.size());
    if (open == std::string_view::npos) {
      if (!path.empty()) return std::nullopt;
      return parts;
    }
    const auto close = pattern.find('}', open);
    if (close == std::string_view::npos) return std::nullopt;
    pattern.remove_prefix(close + 1);
    // Pattern "/apps/{app}/users/by/external_id/{id}" on "/apps/x/users/by/external_id/a/b" gives
    // "x" and then "a/b".
    if (pattern.find('{') == std::string_view::npos) {
      // The last part: everything up to the text that ends the pattern.
      if (!path.ends_with(pattern)) return std::nullopt;
      parts.push_back(path.substr(0, path.size() - pattern.size()));
      return parts;
    }
    // A middle part stops at the next slash; with none, it takes the rest, and the following
    // literal must then match the empty remainder.
    const auto segmentEnd = path.find('/');
    parts.push_back(path.substr(0, segmentEnd));
    path.remove_prefix(segmentEnd == std::string_view::npos ? path.size() : segmentEnd);
  }
}

}  // namespace pushwren::sim::playground
