// Steps as a person finds and sends them: the table every step comes from, and the forms a
// text of steps may take.
#include <gmock/gmock.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sim/scenario/scenario_reader.h"

namespace pushwren::sim {
namespace {

using ::testing::HasSubstr;

// The table holds exactly the steps the scenario format documents, each once: a step added
// without documentation, or one dropped, fails here.
TEST(StepTable, ListsEveryDocumentedStepOnceWithItsFieldsAndADescription) {
  // A multiset, so a step listed twice in the table shows up as a count difference instead of
  // collapsing as it would in a set.
  const std::multiset<std::string> documented{"config",
                                              "sdk",
                                              "appDelegate",
                                              "runner",
                                              "releaseRunner",
                                              "launch",
                                              "runnerDidLoad",
                                              "runnerWillAppear",
                                              "bridge",
                                              "navigationFinished",
                                              "trackingStatus",
                                              "notificationClick",
                                              "notificationWillDisplay",
                                              "inAppMessageClick",
                                              "subscriptionChanged",
                                              "serve",
                                              "release",
                                              "tap",
                                              "tapAlert",
                                              "switch",
                                              "redraw",
                                              "relaunch",
                                              "permission",
                                              "inAppMessageButton",
                                              "notificationListed",
                                              "badge"};
  std::multiset<std::string> names;
  // Each entry must be an object with a "do" name, a non-empty description and a "fields" array.
  // Every field needs a non-empty name and a boolean optional flag. at() and as_string() throw on
  // a missing key or a wrong kind, which fails the test.
  for (const auto& step : stepsAsJson()) {
    const auto& entry = step.as_object();
    names.emplace(entry.at("do").as_string());
    EXPECT_FALSE(entry.at("description").as_string().empty()) << entry;
    for (const auto& field : entry.at("fields").as_array()) {
      EXPECT_FALSE(field.at("name").as_string().empty()) << entry;
      EXPECT_TRUE(field.at("optional").is_bool()) << entry;
    }
  }
  // Comparing whole multisets catches an undocumented step, a dropped one and a duplicate alike.
  EXPECT_EQ(names, documented);
}

// Each step is printed on one line. The name comes first, then its fields separated by two spaces:
// optional ones as "[name: kind]", required ones bare as "name: kind". The description follows on
// the next line, indented by four spaces.
TEST(StepTable, PrintsEachStepWithItsFieldsAndDescription) {
  std::ostringstream out;
  printSteps(out);
  EXPECT_THAT(out.str(), HasSubstr("relaunch  [options: map]  [notification: map"));
  EXPECT_THAT(out.str(), HasSubstr("\n    the app's process ends and a new one starts"));
  EXPECT_THAT(out.str(), HasSubstr("inAppMessageButton  id: string  button: integer\n"));
}

// A misspelt name must raise StepError listing every step name in table order. Reaching FAIL means
// readStep accepted the misspelling.
TEST(StepTable, AnUnknownStepsErrorListsTheValidNames) {
  try {
    readStep(std::string(R"({"do":"relunch"})"));
    FAIL() << "read";
  } catch (const StepError& e) {
    EXPECT_THAT(e.what(), HasSubstr(R"(unknown step "relunch"; the steps are: config, sdk, )"));
    EXPECT_THAT(e.what(), HasSubstr("relaunch, permission, inAppMessageButton"));
  }
}

// One input text, the step names expected in order, and for a refused text a substring of its
// error. Accepted cases keep the empty reason, which HasSubstr finds in any string.
struct StepsText {
  const char* name;
  const char* text;
  std::vector<std::string> names;  // the steps read, or empty when refused
  const char* reason = "";
};

class ReadingSteps : public ::testing::TestWithParam<StepsText> {};

// If readSteps throws, the loop never runs and names stays empty.
TEST_P(ReadingSteps, TakesOneStepAnArrayOrJsonLines) {
  const auto& c = GetParam();
  std::vector<std::string> names;
  std::string reason;
  try {
    for (const auto& step : readSteps(c.text)) names.emplace_back(step.kind->name);
  } catch (const StepError& e) {
    reason = e.what();
  }
  EXPECT_EQ(names, c.names);
  EXPECT_THAT(reason, HasSubstr(c.reason));
  // Exactly one of two things must happen: the text is refused, or it yields at least one step. A
  // text read as zero steps without an error fails here.
  EXPECT_EQ(reason.empty(), !c.names.empty()) << reason;
}

// The three accepted forms are a single object, a JSON array, and JSON lines with blank and #
// lines skipped. Errors inside an array are placed as "step N" counted from 1, and in JSON lines
// as "line N". A comment plus one line is still read as one step. A key given twice is refused at
// any depth. A text holding only white space and comments gives "no step given".
INSTANTIATE_TEST_SUITE_P(
    Table, ReadingSteps,
    ::testing::Values(
        StepsText{"OneStep", R"({"do":"launch"})", {"launch"}},
        StepsText{"AnArray", R"([{"do":"launch"},{"do":"redraw"}])", {"launch", "redraw"}},
        StepsText{"JsonLines", "{\"do\":\"launch\"}\n\n# a comment\n{\"do\":\"redraw\"}\n", {"launch", "redraw"}},
        StepsText{"AnArrayWithABadStep", R"([{"do":"launch"},{"do":"fly"}])", {}, R"(step 2: unknown step "fly")"},
        StepsText{"AnArrayWithANonObject", R"([{"do":"launch"},3])", {}, "step 2: a step must be a JSON object"},
        StepsText{"JsonLinesWithABadLine", "{\"do\":\"launch\"}\n{do}\n", {}, "line 2: not JSON"},
        StepsText{"NotJson", "{do: launch}", {}, "not JSON"},
        StepsText{"ACommentAndOneStep", "# why this step\n{\"do\":\"launch\"}\n", {"launch"}},
        StepsText{"ACommentAndOneLineThatIsNotJson", "# why this step\n{do}\n", {}, "not JSON"},
        StepsText{"AFieldTheStepDoesNotHave",
                  R"({"do":"notificationClick","titel":"x"})",
                  {},
                  R"(step "notificationClick" has no field "titel"; its fields are: additionalData, title, body)"},
        StepsText{
            "AFieldOfAStepWithoutFields", R"({"do":"redraw","row":1})", {}, R"(has no field "row"; it takes none)"},
        StepsText{"AnArrayWithAMisspeltField",
                  R"([{"do":"launch"},{"do":"launch","option":{}}])",
                  {},
                  R"(step 2: step "launch" has no field "option")"},
        StepsText{"ADoGivenTwice", R"({"do":"launch","do":"redraw"})", {}, R"(the key "do" is given twice)"},
        StepsText{"ANestedKeyGivenTwice",
                  R"({"do":"sdk","set":{"tags":{},"tags":null}})",
                  {},
                  R"(the key "tags" is given twice)"},
        StepsText{"JsonLinesWithADoGivenTwice",
                  "{\"do\":\"launch\"}\n{\"do\":\"launch\",\"do\":\"redraw\"}\n",
                  {},
                  R"(line 2: the key "do" is given twice)"},
        StepsText{"Nothing", "  \n# only a comment\n", {}, "no step given"},
        StepsText{"NotAStep", "42", {}, "a step must be a JSON object"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pushwren::sim
