/*
 * Checks matchPath against a table of patterns and paths. Each row gives the parts it must extract
 * from the {name} placeholders, in order, or none when the path has to be refused.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sim/playground/http/path_pattern.h"

namespace pushwren::sim::playground {
namespace {

struct Shape {
  const char* pattern;
  const char* path;
  // nothing: the path has another shape
  std::optional<std::vector<std::string>> parts;  // nothing: the path has another shape
};

class PathPattern : public ::testing::TestWithParam<Shape> {};

// Parts are compared only after both sides agree that a match happened; matched's items are turned
// into std::string so they compare with the row's vector.
TEST_P(PathPattern, HoldsItsPartsOrRefuses) {
  const auto& shape = GetParam();
  const auto matched = matchPath(shape.pattern, shape.path);
  ASSERT_EQ(matched.has_value(), shape.parts.has_value()) << shape.pattern << " against " << shape.path;
  if (!matched) return;
  EXPECT_EQ(std::vector<std::string>(matched->begin(), matched->end()), *shape.parts);
}

using Parts = std::vector<std::string>;
// Traced examples: "/notifications/{id}/devices" against "/notifications/a/b/devices" gives "a/b",
// since the last placeholder spans slashes up to the fixed text that ends the pattern;
// "/apps/one/two/users/alice" fails because {app}, not being last, takes one segment only; an
// empty part, as in "/apps//users/alice", still matches.
INSTANTIATE_TEST_SUITE_P(
    Table, PathPattern,
    ::testing::Values(Shape{"/notifications", "/notifications", Parts{}},
                      Shape{"/notifications", "/notifications/", std::nullopt},
                      Shape{"/notifications", "/notification", std::nullopt},
                      // The last part takes the rest, slashes and nothing included.
                      Shape{"/notifications/{id}", "/notifications/a-1", Parts{"a-1"}},
                      Shape{"/notifications/{id}", "/notifications/a/b", Parts{"a/b"}},
                      Shape{"/notifications/{id}", "/notifications/", Parts{""}},
                      Shape{"/notifications/{id}", "/notifications", std::nullopt},
                      // ... up to the text that ends the pattern.
                      Shape{"/notifications/{id}/devices", "/notifications/a/devices", Parts{"a"}},
                      Shape{"/notifications/{id}/devices", "/notifications/a/b/devices", Parts{"a/b"}},
                      Shape{"/notifications/{id}/devices", "/notifications//devices", Parts{""}},
                      Shape{"/notifications/{id}/devices", "/notifications/devices", std::nullopt},
                      Shape{"/notifications/{id}/devices", "/notifications/a/devices/x", std::nullopt},
                      // A part before the last is one segment.
                      Shape{"/apps/{app}/users/{id}", "/apps/one/users/alice", Parts{"one", "alice"}},
                      Shape{"/apps/{app}/users/{id}", "/apps/one/users/a/b", Parts{"one", "a/b"}},
                      Shape{"/apps/{app}/users/{id}", "/apps//users/alice", Parts{"", "alice"}},
                      Shape{"/apps/{app}/users/{id}", "/apps/one/two/users/alice", std::nullopt},
                      Shape{"/apps/{app}/users/{id}", "/apps/one", std::nullopt}));

}  // namespace
}  // namespace pushwren::sim::playground
