#include <gtest/gtest.h>

#include <filesystem>

#include "pushwren/platform/bundle.h"
#include "pushwren/plugin/CVPushwren.h"

namespace pushwren {
namespace {

namespace fs = std::filesystem;

// The build puts the test executables and the bundle's copy in one folder.
fs::path testExecutableDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// The plugin's code is linked into this test, so its bundle is the test's directory, where the
// build copies the resource bundle as it does beside the library.
TEST(GetBundle, FindsTheResourceBundleBesideThePluginsCode) {
  const auto bundle = CVPushwren::make()->getBundle();
  ASSERT_TRUE(bundle);
  EXPECT_EQ(fs::weakly_canonical(bundle->bundleURL()),
            fs::weakly_canonical(testExecutableDir() / "OneSignalV5Resources.bundle"));
  EXPECT_TRUE(bundle->URLForResource("CVPushwrenSubscriptions", "storyboard"));
}

}  // namespace
}  // namespace pushwren
