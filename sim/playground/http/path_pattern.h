#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace pushwren::sim::playground {

// Whether a request's path has the shape a route names, and the parts it holds where the route
// names a part: "/notifications/{id}/devices", "/apps/{app}/users/by/external_id/{id}". The text
// around the parts must be there as written. A part is one segment (no "/"), except the last of
// a pattern, which is whatever lies between the text before it and the text after it, slashes
// included. Parts may be empty. Nothing when the path has another shape.
std::optional<std::vector<std::string_view>> matchPath(std::string_view pattern, std::string_view path);

}  // namespace pushwren::sim::playground
