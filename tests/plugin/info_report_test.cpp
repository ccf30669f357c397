// The info payload and where it goes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pushwren/plugin/CVPushwren.h"
#include "tests/support/host_fixture.h"
#include "tests/support/json_text.h"
#include "tests/support/onesignal_mock.h"
#include "tests/support/runner_mock.h"

namespace pushwren::testing {
namespace {

using ::testing::_;
using ::testing::Return;
using ::testing::StrictMock;

// The test fixture wires the plugin to a strict InfoRunnerMock, so any runner call not expected
// fails the test. FreshHost and ScopedOneSignalMock give each test its own host configuration and
// SDK mock.
class InfoReportTest : public ::testing::Test {
 protected:
  void SetUp() override { plugin_->setRunner(runner_); }

  FreshHost host_;
  ScopedOneSignalMock sdk_;
  std::shared_ptr<StrictMock<InfoRunnerMock>> runner_ = std::make_shared<StrictMock<InfoRunnerMock>>();
  std::shared_ptr<CVPushwren> plugin_ = CVPushwren::make();
};

// Values the SDK mock returns, and the exact info object the runner must receive in answer.
struct PayloadCase {
  const char* name;
  bool requiresConsent;
  std::optional<std::string> onesignalId, externalId, id, token;
  bool optedIn;
  const char* expected;
};

class InfoPayload : public InfoReportTest, public ::testing::WithParamInterface<PayloadCase> {};

TEST_P(InfoPayload, HoldsPresentValuesAndLeavesAbsentKeysOut) {
  const auto& c = GetParam();
  host_.config->setOneSignalV5RequiresUserPrivacyConsent(c.requiresConsent);
  ON_CALL(*sdk_, onesignalId()).WillByDefault(Return(c.onesignalId));
  ON_CALL(*sdk_, externalId()).WillByDefault(Return(c.externalId));
  ON_CALL(*sdk_, id()).WillByDefault(Return(c.id));
  ON_CALL(*sdk_, token()).WillByDefault(Return(c.token));
  ON_CALL(*sdk_, optedIn()).WillByDefault(Return(c.optedIn));
  // The runner gets the callback unchanged, along with an object that must equal the expected text
  // exactly, so an extra or missing key fails the test.
  EXPECT_CALL(*runner_, runCorvaneInfoWithCallback(CallbackName("cb"), jsonObject(c.expected)));
  plugin_->runOneSignalInfoWithCallback(boost::json::value("cb"));
}

// An absent optional leaves its key out, while an empty string is kept as a present value.
// "subscription" is always there and always carries "optedIn", and a token is reported even
// without an id. Each row's name becomes the test's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, InfoPayload,
    ::testing::Values(
        PayloadCase{"NothingKnown",
                    false,
                    {},
                    {},
                    {},
                    {},
                    false,
                    R"({"requiresUserPrivacyConsent":false,"legacy":false,"subscription":{"optedIn":false}})"},
        PayloadCase{"EverythingKnown", true, "os-1", "user-9", "sub-1", "tok-1", true,
                    R"({"requiresUserPrivacyConsent":true,"legacy":false,"oneSignalId":"os-1","externalId":"user-9",
                        "subscription":{"id":"sub-1","token":"tok-1","optedIn":true}})"},
        PayloadCase{"EmptyStringsArePresent", false, "", "", "", "", false,
                    R"({"requiresUserPrivacyConsent":false,"legacy":false,"oneSignalId":"","externalId":"",
                        "subscription":{"id":"","token":"","optedIn":false}})"},
        PayloadCase{"TokenWithoutId",
                    false,
                    {},
                    "u",
                    {},
                    "tok",
                    true,
                    R"({"requiresUserPrivacyConsent":false,"legacy":false,"externalId":"u",
                        "subscription":{"token":"tok","optedIn":true}})"}),
    [](const auto& info) { return std::string(info.param.name); });

// externalId first answers nothing and then "later". The consent setting changes between the two
// calls. Both changes show up in the second payload, so nothing from the first call is reused.
TEST_F(InfoReportTest, ReadsEveryValueAfreshAtEachCall) {
  std::vector<boost::json::object> sent;
  EXPECT_CALL(*sdk_, externalId()).WillOnce(Return(std::nullopt)).WillOnce(Return("later"));
  EXPECT_CALL(*runner_, runCorvaneInfoWithCallback(_, _)).Times(2).WillRepeatedly([&](auto&, const auto& info) {
    sent.push_back(info);
  });
  plugin_->runOneSignalInfoWithCallback(boost::json::value("cb"));
  host_.config->setOneSignalV5RequiresUserPrivacyConsent(true);
  plugin_->runOneSignalInfoWithCallback(boost::json::value("cb"));

  ASSERT_EQ(sent.size(), 2u);
  EXPECT_FALSE(sent[0].contains("externalId"));
  EXPECT_EQ(sent[1].at("externalId"), "later");
  EXPECT_EQ(sent[1].at("requiresUserPrivacyConsent"), true);
}

// Neither an absent callback nor the number 42 is checked here; each reaches the runner as the
// CallbackName it was given.
TEST_F(InfoReportTest, PassesAnAbsentOrOddCallbackOnUnchanged) {
  EXPECT_CALL(*runner_, runCorvaneInfoWithCallback(CallbackName(), _));
  EXPECT_CALL(*runner_, runCorvaneInfoWithCallback(CallbackName(boost::json::value(42)), _));
  plugin_->runOneSignalInfoWithCallback(std::nullopt);
  plugin_->runOneSignalInfoWithCallback(boost::json::value(42));
}

// A runner that is only a RunnerMock gets no info call at all.
TEST_F(InfoReportTest, DropsThePayloadWithoutARunnerThatReports) {
  auto plain = std::make_shared<StrictMock<RunnerMock>>();
  plugin_->setRunner(plain);
  plugin_->runOneSignalInfoWithCallback(boost::json::value("cb"));  // a strict mock: any call fails

  plugin_->setRunner(runner_);
  // Dropping the test's pointer leaves the plugin with no runner, so the plugin does not own it.
  // The following call must then do nothing.
  runner_.reset();
  EXPECT_EQ(plugin_->runner(), nullptr);
  plugin_->runOneSignalInfoWithCallback(boost::json::value("cb"));
}

}  // namespace
}  // namespace pushwren::testing
