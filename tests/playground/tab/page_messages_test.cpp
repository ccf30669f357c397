/*
 * Covers both directions of the page protocol. parsePageMessage turns page text into either a
 * BridgeRequest or a NavigationFinished, or else into an error string; callers read the outcome
 * through ok(), error() and message(). The host-side builders produce the JSON that is sent to the
 * page. Outgoing messages are compared after parsing, so key order and spacing play no part in the
 * checks.
 */
#include <gtest/gtest.h>

#include <string>

#include <boost/json/parse.hpp>

#include "sim/playground/tab/page_messages.h"

namespace pushwren::sim::playground {
namespace {

TEST(PageMessages, ReadsABridgeRequestWithItsData) {
  const auto parsed =
      parsePageMessage(R"({"type":"bridge","id":7,"url":"pushwren://onesignal/tags/set","data":{"tags":{"a":"1"}}})");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  // std::get throws if the parse produced the other alternative, so a misread message type fails
  // the test instead of passing with wrong fields.
  const auto& request = std::get<BridgeRequest>(parsed.message());
  EXPECT_EQ(request.id, 7);
  EXPECT_EQ(request.url, "pushwren://onesignal/tags/set");
  EXPECT_EQ(request.data, boost::json::parse(R"({"tags":{"a":"1"}})").get_object());
}

// A missing "data" key and an explicit null both yield an empty object. Any other non-object value
// is rejected, as the error table shows.
TEST(PageMessages, ABridgeRequestWithoutDataHasEmptyData) {
  for (const auto* text : {R"({"type":"bridge","id":1,"url":"x://onesignal/info"})",
                           R"({"type":"bridge","id":1,"url":"x://onesignal/info","data":null})"}) {
    const auto parsed = parsePageMessage(text);
    ASSERT_TRUE(parsed.ok()) << text;
    EXPECT_TRUE(std::get<BridgeRequest>(parsed.message()).data.empty());
  }
}

TEST(PageMessages, ReadsTheEndOfAPageLoad) {
  const auto parsed = parsePageMessage(R"({"type":"loaded","url":"http://127.0.0.1:1/demo/"})");
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(std::get<NavigationFinished>(parsed.message()).url, "http://127.0.0.1:1/demo/");
}

// One unreadable message, paired with a fragment its error text must contain.
struct BadMessage {
  const char* text;
  const char* why;
};

class UnreadablePageMessage : public ::testing::TestWithParam<BadMessage> {};

TEST_P(UnreadablePageMessage, SaysWhatIsWrong) {
  const auto parsed = parsePageMessage(GetParam().text);
  ASSERT_FALSE(parsed.ok());
  // Only a substring is matched, so the wording around each reason can change without breaking
  // these rows.
  EXPECT_NE(parsed.error().find(GetParam().why), std::string::npos) << parsed.error();
}

// The bridge rows require "id" to be a JSON integer, so both the string "7" and 1.5 are rejected.
// "url" must be a string. "data", when present, must be an object or null; an array or a plain
// string is rejected.
INSTANTIATE_TEST_SUITE_P(
    Table, UnreadablePageMessage,
    ::testing::Values(BadMessage{"", "not JSON"}, BadMessage{"{\"type\":", "not JSON"},
                      BadMessage{"[1,2]", "must be a JSON object"}, BadMessage{"{}", "needs a string \"type\""},
                      BadMessage{R"({"type":3})", "needs a string \"type\""},
                      BadMessage{R"({"type":"launch"})", "unknown message type \"launch\""},
                      BadMessage{R"({"type":"bridge","url":"x://onesignal/info"})", "integer \"id\""},
                      BadMessage{R"({"type":"bridge","id":"7","url":"x://onesignal/info"})", "integer \"id\""},
                      BadMessage{R"({"type":"bridge","id":1.5,"url":"x://onesignal/info"})", "integer \"id\""},
                      BadMessage{R"({"type":"bridge","id":1})", "string \"url\""},
                      BadMessage{R"({"type":"bridge","id":1,"url":{}})", "string \"url\""},
                      BadMessage{R"({"type":"bridge","id":1,"url":"u","data":[1]})", "\"data\" of a bridge message"},
                      BadMessage{R"({"type":"bridge","id":1,"url":"u","data":"a=1"})",
                                 "\"data\" of a bridge message"}));

// The title holds a closing script tag and "url" holds quotes. Both must come back unchanged after
// parsing, so the builders have to write them as escaped JSON strings rather than paste raw text.
TEST(HostMessages, CarryDataAsJsonThatThePageParses) {
  const auto data = boost::json::parse(R"({"title":"</script><script>alert(1)</script>","n":1})").get_object();
  const auto call = boost::json::parse(callMessage({"a.b", "c"}, data));
  EXPECT_EQ(call, boost::json::parse(R"({"type":"call","functions":["a.b","c"],
      "data":{"title":"</script><script>alert(1)</script>","n":1}})"));
  EXPECT_EQ(boost::json::parse(eventMessage("_tavio_onesignal_push_opened", data)),
            boost::json::parse(R"({"type":"event","name":"_tavio_onesignal_push_opened",
                "data":{"title":"</script><script>alert(1)</script>","n":1}})"));
  EXPECT_EQ(boost::json::parse(navigateMessage("/demo/?a=\"b\"")),
            boost::json::parse(R"({"type":"navigate","url":"/demo/?a=\"b\""})"));
  EXPECT_EQ(boost::json::parse(returnMessage(9, false)),
            boost::json::parse(R"({"type":"return","id":9,"load":false})"));
  EXPECT_EQ(boost::json::parse(helloMessage("tab-1")), boost::json::parse(R"({"type":"hello","runner":"tab-1"})"));
  EXPECT_EQ(boost::json::parse(noticeMessage("x")), boost::json::parse(R"({"type":"notice","text":"x"})"));
}

}  // namespace
}  // namespace pushwren::sim::playground
