/*
 * Tests the bundle lookups that find the subscriptions resources. NSBundle maps the main bundle
 * and the bundle of a code address to the running executable's directory, and accepts only
 * directories that exist. The resource bundle is searched for by name in an ordered list of
 * directories: beside the library, then a path relative to it in the install tree, then the main
 * bundle. The first directory holding it wins. Each test builds its layout in fresh temporary
 * folders.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "pushwren/platform/bundle.h"
#include "pushwren/subscriptions/resource_bundle.h"
#include "tests/support/temp_folder.h"

namespace pushwren {
namespace {

namespace fs = std::filesystem;

// weakly_canonical resolves symlinks and dot segments, so paths reached in different ways compare
// equal.
fs::path resolved(const fs::path& path) { return fs::weakly_canonical(path); }
// On Linux, /proc/self/exe links to the running executable, and its parent is where the main
// bundle must point.
fs::path testExecutableDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

TEST(NSBundle, TheMainBundleIsTheExecutablesDirectory) {
  // A static object lives in this executable's image, so its address must also map to the
  // executable's directory.
  static const char inThisExecutable = 0;
  const auto main = NSBundle::mainBundle();
  const auto ofCode = NSBundle::bundleContainingAddress(&inThisExecutable);
  ASSERT_TRUE(main);
  ASSERT_TRUE(ofCode);
  EXPECT_EQ(resolved(main->bundleURL()), resolved(testExecutableDir()));
  EXPECT_EQ(resolved(ofCode->bundleURL()), resolved(testExecutableDir()));
}

// Only an existing directory makes a bundle; a missing path, a regular file and the empty path all
// give none.
TEST(NSBundle, ABundleIsADirectoryThatExists) {
  const testing::TempFolder directory;
  const auto file = directory.write("file.bundle", "not a directory");
  EXPECT_TRUE(NSBundle::bundleWithURL(directory.path()));
  EXPECT_FALSE(NSBundle::bundleWithURL(directory.path() / "missing.bundle"));
  EXPECT_FALSE(NSBundle::bundleWithURL(file));
  EXPECT_FALSE(NSBundle::bundleWithURL(""));
}

TEST(ResourceBundle, ThePluginsOwnWinsOverTheMainBundles) {
  const struct {
    const char* what;
    bool inPlugin;
    bool inMain;
    const char* found;  // "plugin", "main" or "none"
  } cases[] = {
      {"in both", true, true, "plugin"},
      {"in the plugin's bundle only", true, false, "plugin"},
      {"in the main bundle only", false, true, "main"},
      {"in neither", false, false, "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh folders per case, so a bundle directory made in one case is gone by the next.
    const testing::TempFolder plugin, main;
    if (c.inPlugin) fs::create_directory(plugin.path() / kResourceBundleName);
    if (c.inMain) fs::create_directory(main.path() / kResourceBundleName);
    const auto bundle = resourceBundleIn(NSBundle::bundleWithURL(plugin.path()), NSBundle::bundleWithURL(main.path()));
    // "elsewhere" catches a bundle found outside both expected places, which no case expects.
    const std::string found = !bundle                                                      ? "none"
                              : bundle->bundleURL() == plugin.path() / kResourceBundleName ? "plugin"
                              : bundle->bundleURL() == main.path() / kResourceBundleName   ? "main"
                                                                                           : "elsewhere";
    EXPECT_EQ(found, c.found);
  }
}

// A null plugin bundle is accepted, and the lookup goes straight to the main bundle.
TEST(ResourceBundle, WithoutAPluginBundleTheMainBundleIsAsked) {
  const testing::TempFolder main;
  fs::create_directory(main.path() / kResourceBundleName);
  const auto bundle = resourceBundleIn(nullptr, NSBundle::bundleWithURL(main.path()));
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->bundleURL(), main.path() / kResourceBundleName);
}

// An install tree: the library in lib/, the bundle in share/pushwren/, the app in bin/.
TEST(ResourceBundle, IsLookedForBesideTheLibraryThenInTheInstallTreeThenInTheMainBundle) {
  const testing::TempFolder prefix;
  const auto lib = prefix.path() / "lib";
  const auto data = prefix.path() / "share" / "pushwren";
  const auto bin = prefix.path() / "bin";
  for (const auto& directory : {lib, data, bin}) fs::create_directories(directory);

  // The relative path is resolved from the library's directory to prefix/share/pushwren. The list
  // keeps the order library, install tree, main bundle.
  const auto directories =
      resourceBundleDirectories(NSBundle::bundleWithURL(lib), "../share/pushwren", NSBundle::bundleWithURL(bin));
  EXPECT_EQ(directories, (std::vector<fs::path>{lib, data, bin}));

  const struct {
    const char* what;
    std::vector<fs::path> holding;
    fs::path found;  // empty: none
  } cases[] = {
      {"beside the library and in the install tree", {lib, data}, lib},
      {"in the install tree only", {data}, data},
      {"in the install tree and the main bundle", {data, bin}, data},
      {"in the main bundle only", {bin}, bin},
      {"nowhere", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The loop clears every bundle directory first, because the three directories are shared by
    // all the cases.
    for (const auto& directory : {lib, data, bin}) fs::remove_all(directory / kResourceBundleName);
    for (const auto& directory : c.holding) fs::create_directory(directory / kResourceBundleName);
    const auto bundle = resourceBundleIn(directories);
    EXPECT_EQ(bundle ? bundle->bundleURL() : fs::path(), c.found.empty() ? fs::path() : c.found / kResourceBundleName);
  }
}

// With library and app in one directory and an empty relative path, the one directory is listed
// once. A null library bundle drops both its own entry and the install-tree entry. With no bundles
// the list is empty, and an empty list finds nothing.
TEST(ResourceBundle, EachDirectoryIsListedOnceAndNoneForAMissingBundle) {
  const testing::TempFolder app;
  const auto here = NSBundle::bundleWithURL(app.path());
  // The build tree: library and app in one directory, no install tree around them.
  EXPECT_EQ(resourceBundleDirectories(here, "", here), std::vector<fs::path>{app.path()});
  EXPECT_EQ(resourceBundleDirectories(nullptr, "../share/pushwren", here), std::vector<fs::path>{app.path()});
  EXPECT_TRUE(resourceBundleDirectories(nullptr, "../share/pushwren", nullptr).empty());
  EXPECT_FALSE(resourceBundleIn(std::vector<fs::path>{}));
}

TEST(ResourceBundle, TheDirectoriesAreListedForALogLine) {
  // Paths are joined with ", " in their given order, and no paths give the empty string.
  EXPECT_EQ(listedDirectories({"/opt/app/lib", "/opt/app/share/pushwren", "/opt/app/bin"}),
            "/opt/app/lib, /opt/app/share/pushwren, /opt/app/bin");
  EXPECT_EQ(listedDirectories({}), "");
}

}  // namespace
}  // namespace pushwren
