// Whatever the page puts in the bridge data, no command crashes and every bridge URL is swallowed.
#include <cmath>
#include <limits>
#include <vector>

#include "pushwren/bridge/command_table.h"
#include "pushwren/bridge/commands.h"
#include "tests/bridge/bridge_fixture.h"

namespace pushwren::testing {
namespace {

using ::testing::NiceMock;

// Wraps the string "bottom" in `depth` levels, alternating arrays and objects: depth 2 gives
// ["bottom"] after the first pass and {"k":["bottom"]} after the second, so nested(500) is 500
// containers deep.
boost::json::value nested(int depth) {
  boost::json::value v = "bottom";
  for (int i = 0; i < depth; ++i)
    v = (i % 2 == 0) ? boost::json::value(boost::json::array{v}) : boost::json::value(boost::json::object{{"k", v}});
  return v;
}

// One value of each JSON kind at its edges: null, a boolean, signed zero, huge doubles, infinity
// and NaN, the integer extremes, empty and percent-laden strings, an embedded NUL byte, very long
// strings, empty containers and deep nesting.
std::vector<boost::json::value> hostileValues() {
  return {
      nullptr,
      true,
      -0.0,
      1e308,
      -1e308,
      std::numeric_limits<double>::infinity(),
      std::nan(""),
      std::numeric_limits<std::int64_t>::min(),
      std::numeric_limits<std::uint64_t>::max(),
      "",
      "%",
      "%zz%",
      "%C3%28",
      "%00%7B%7D",
      boost::json::string_view("\0\xFF", 2),
      boost::json::value(std::string(100000, 'x')),
      boost::json::value(std::string(30000, '%') + "41"),
      boost::json::value("%5B" + std::string(20000, '1') + "%5D"),
      boost::json::array{},
      boost::json::object{},
      nested(500),
  };
}

TEST(HostileData, NoEntryOfAnyKindBreaksAnyCommand) {
  FreshHost host;
  // Switched on, so every command really runs instead of being swallowed by the master switch.
  host.config->setOneSignalV5Enabled(true);
  // A nice mock, so the SDK calls the commands make with odd data are allowed and only crashes or
  // a loaded URL fail the test.
  auto sdk = std::make_shared<NiceMock<OneSignalMock>>();
  OneSignal::install(sdk);
  auto runner = std::make_shared<NiceMock<InfoRunnerMock>>();
  BridgePluginFake plugin;

  // Every data key some command reads, so each command meets the hostile value wherever it looks.
  const char* keys[] = {"callback", "externalId", "tags",    "key",     "value",
                        "map",      "pause",      "handler", "enabled", "count"};
  for (const auto& value : hostileValues()) {
    for (const auto& entry : bridge::commandTable()) {
      // The subscriptions screen reads no bridge data; it has tests of its own.
      if (entry.command == bridge::showSubscriptions) continue;
      // Grows as the inner loop runs, so after it every key holds the value at once.
      boost::json::object everyKey;
      for (const char* key : keys) {
        everyKey[key] = value;
        const boost::json::object oneKey{{key, value}};
        // False means the URL was swallowed; the host "onesignal" makes it a bridge URL whatever
        // the scheme.
        EXPECT_FALSE(routeBridgeURL(plugin, runner, "x://onesignal" + std::string(entry.path), oneKey));
      }
      EXPECT_FALSE(routeBridgeURL(plugin, runner, "x://onesignal" + std::string(entry.path), everyKey));
    }
  }
  // Uninstalls the mock so no later test reaches it.
  OneSignal::install(nullptr);
}

}  // namespace
}  // namespace pushwren::testing
