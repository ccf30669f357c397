// The simulated SDK's tags as getTags() answers them: in key order, and as they are after every
// change, also when the answer before the change was already asked for (it is shared between
// changes, so each change must let it go).
#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "sim/sdk/simulated_onesignal.h"
#include "sim/trace.h"

namespace pushwren::sim {
namespace {

struct TagChange {
  const char* name;
  std::function<void(SimulatedOneSignal&)> change;
  const char* answer;  // getTags() after the change, as JSON text
};

class TheTags : public ::testing::TestWithParam<TagChange> {
 protected:
  void SetUp() override { sdk_.setTags(boost::json::parse(R"({"m":"1","b":"2","x":"3"})").as_object()); }

  std::string answer() const {
    const auto tags = sdk_.getTags();
    return tags ? boost::json::serialize(*tags) : "none";
  }

  Trace trace_;
  SimulatedOneSignal sdk_{trace_};
};

TEST_P(TheTags, AnswerInKeyOrderAfterEachChange) {
  EXPECT_EQ(answer(), R"({"b":"2","m":"1","x":"3"})");
  GetParam().change(sdk_);
  EXPECT_EQ(answer(), GetParam().answer);
  EXPECT_EQ(answer(), GetParam().answer) << "asked again with nothing changed";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, TheTags,
    ::testing::Values(
        TagChange{"addTags",
                  [](SimulatedOneSignal& sdk) { sdk.addTags(boost::json::parse(R"({"a":"0","m":"9"})").as_object()); },
                  R"({"a":"0","b":"2","m":"9","x":"3"})"},
        TagChange{"addTagWithKey", [](SimulatedOneSignal& sdk) { sdk.addTagWithKey("c", "4"); },
                  R"({"b":"2","c":"4","m":"1","x":"3"})"},
        TagChange{
            "removeTags",
            [](SimulatedOneSignal& sdk) { sdk.removeTags(boost::json::parse(R"(["b","x","absent"])").as_array()); },
            R"({"m":"1"})"},
        TagChange{"removeTag", [](SimulatedOneSignal& sdk) { sdk.removeTag("m"); }, R"({"b":"2","x":"3"})"},
        TagChange{"setTags",
                  [](SimulatedOneSignal& sdk) { sdk.setTags(boost::json::parse(R"({"z":"1"})").as_object()); },
                  R"({"z":"1"})"},
        TagChange{"setTagsEmpty", [](SimulatedOneSignal& sdk) { sdk.setTags({}); }, R"({})"}),
    [](const auto& info) { return std::string(info.param.name); });

// An answer already given stays as it was when the tags change (the subscriptions screen reads it
// on its download's thread while the page may be changing the tags), and one answer serves every
// caller until then.
TEST_F(TheTags, AnswerGivenStaysAsItWasAfterAChange) {
  const auto before = sdk_.getTags();
  ASSERT_TRUE(before);
  EXPECT_EQ(sdk_.getTags(), before) << "asked again with nothing changed: the same map";
  sdk_.addTagWithKey("b", "changed");
  sdk_.removeTag("m");
  EXPECT_EQ(boost::json::serialize(*before), R"({"b":"2","m":"1","x":"3"})");
  EXPECT_EQ(answer(), R"({"b":"changed","x":"3"})");
}

// A relaunched process finds the tags the device kept, in the same order.
TEST_F(TheTags, RelaunchedProcessAnswersTheSame) {
  EXPECT_EQ(answer(), R"({"b":"2","m":"1","x":"3"})");
  const auto next = sdk_.relaunched();
  EXPECT_EQ(boost::json::serialize(*next->getTags()), R"({"b":"2","m":"1","x":"3"})");
}

}  // namespace
}  // namespace pushwren::sim
