// The scenario runner as a person uses it: a file in, a trace or a clear error out.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "sim/scenario/scenario_runner.h"
#include "tests/support/temp_folder.h"

namespace pushwren::sim {
namespace {

// Bundles the runner's return code with everything it wrote to its two streams, so a test checks
// the result and both outputs after one call.
struct Outcome {
  RunResult result;
  std::string out, err;
};

// Each test gets its own temporary folder. write puts a named file there and returns its path as a
// string. Because the names are fixed, a second run in one test overwrites the files of the first.
class ScenarioFiles : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& text) { return folder_.write(name, text).string(); }
  // The scenario is always written as s.jsonl. Without expect the runner is given no trace path,
  // so it only prints the trace. With expect the text is written as s.trace, and the run is
  // compared against it.
  Outcome run(const std::string& scenario, std::optional<std::string> expect = std::nullopt) {
    std::ostringstream out, err;
    const auto result = runScenarioFile(write("s.jsonl", scenario),
                                        expect ? std::optional(write("s.trace", *expect)) : std::nullopt, out, err);
    return {result, out.str(), err.str()};
  }

  testing::TempFolder folder_;
};

// The first line of most scenarios is a config step that turns the feature on and gives an app id.
// It ends in a newline so further steps can be appended directly.
constexpr const char* kEnabled = R"({"do":"config","set":{"oneSignalV5Enabled":true,"oneSignalV5AppId":"a"}})"
                                 "\n";

struct MalformedCase {
  const char* name;
  // A name labels the instantiated test, and message is a substring the error text must contain.
  const char* line;  // the third line of the file, after a good step and a comment
  const char* message;
};

class MalformedScenario : public ScenarioFiles, public ::testing::WithParamInterface<MalformedCase> {};

// The bad line is the file's third line, so the error must carry "s.jsonl:3: ". Standard output
// must stay empty, not even showing the good config step's trace, so a bad line anywhere stops the
// file before any of its steps run.
TEST_P(MalformedScenario, ExitsTwoNamingTheLineAndRunsNothingFurther) {
  const auto& c = GetParam();
  const auto outcome = run(std::string(kEnabled) + "# a comment\n" + c.line + "\n" + R"({"do":"launch"})" + "\n");
  EXPECT_EQ(outcome.result, kRunMalformed);
  EXPECT_EQ(outcome.out, "");
  EXPECT_NE(outcome.err.find("s.jsonl:3: "), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
}

// The last argument reports each instance under its case's name, such as UnknownStep.
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedScenario,
    ::testing::Values(
        MalformedCase{"NotJson", "{do: launch}", "not JSON"},
        MalformedCase{"NotAnObject", "[1,2]", "must be a JSON object"},
        MalformedCase{"NoStepName", R"({"launch":true})", R"(field "do" must be a string)"},
        MalformedCase{"UnknownStep", R"({"do":"explode"})", R"(unknown step "explode")"},
        MalformedCase{"WrongKindOfField", R"({"do":"bridge","runner":"r1","url":5})",
                      R"(field "url" must be a string)"},
        MalformedCase{"WrongKindOfConfig", R"({"do":"config","set":{"oneSignalV5Enabled":"yes"}})",
                      R"(field "oneSignalV5Enabled" must be a boolean)"},
        MalformedCase{"UnknownConfig", R"({"do":"config","set":{"colour":true}})", "unknown host configuration"},
        MalformedCase{"BadRegistration", R"({"do":"appDelegate","registration":["fly"]})",
                      "unknown registration setter"},
        MalformedCase{"AMisspeltField", R"({"do":"notificationClick","titel":"x"})",
                      R"(step "notificationClick" has no field "titel"; its fields are: additionalData, title, body)"},
        MalformedCase{"ADoGivenTwice", R"({"do":"redraw","do":"launch"})", R"(the key "do" is given twice)"},
        MalformedCase{"BadOptions", R"({"do":"launch","options":[]})", R"(field "options" must be an object)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The blank line and the indented comment must both be skipped, and the output must begin with the
// module registration line.
TEST_F(ScenarioFiles, PrintsTheTraceAndMatchesItsExpectation) {
  const std::string scenario = std::string(kEnabled) + "\n  # indented comment\n" + R"({"do":"launch"})" + "\n";
  const auto plain = run(scenario);
  EXPECT_EQ(plain.result, kRunMatched);
  // rfind from position 0 only finds the line at the very start, so this checks a prefix.
  EXPECT_EQ(plain.out.rfind(R"(["CVRegisterModule","CVPushwren"])", 0), 0u) << plain.out;

  // The run's own output, fed back as the expectation, must match.
  EXPECT_EQ(run(scenario, plain.out).result, kRunMatched);
  // Here "..." can absorb any lines, but no produced line is ["nope"], so the run mismatches and
  // reports the expected line it could not meet.
  const auto mismatch = run(scenario, R"(["CVRegisterModule","CVPushwren"])"
                                      "\n"
                                      R"("...")"
                                      "\n"
                                      R"(["nope"])"
                                      "\n");
  EXPECT_EQ(mismatch.result, kRunMismatch);
  EXPECT_NE(mismatch.err.find("expected line"), std::string::npos);
}

// r1 is released before a click, and r2 after registering a click handler through the bridge.
// Neither click may produce a JavaScript call into a runner, and the run still ends matched, since
// no expectation is given.
TEST_F(ScenarioFiles, AReleasedRunnerReadsAbsentThroughThePluginsWeakReference) {
  const auto outcome = run(std::string(kEnabled) + R"({"do":"launch"}
{"do":"runnerDidLoad","runner":"r1"}
{"do":"releaseRunner","id":"r1"}
{"do":"inAppMessageClick","url":"x"}
{"do":"bridge","runner":"r2","url":"corvane://onesignal/iam/setInAppMessageClickHandler","data":{"handler":"h"}}
{"do":"releaseRunner","id":"r2"}
{"do":"inAppMessageClick","url":"x"}
)");
  EXPECT_EQ(outcome.result, kRunMatched);
  EXPECT_EQ(outcome.out.find("runner.runJavascriptWithCallback"), std::string::npos) << outcome.out;
}

// r1 turns runCorvaneInfo off and r2 leaves it out. After each finishes navigation, only r2
// receives the info call, so leaving the field out means the call is made.
TEST_F(ScenarioFiles, ARunnerWithoutTheInfoOperationGetsNoInfo) {
  const auto outcome = run(std::string(kEnabled) + R"({"do":"launch"}
{"do":"runner","id":"r1","runCorvaneInfo":false}
{"do":"navigationFinished","runner":"r1"}
{"do":"runner","id":"r2"}
{"do":"navigationFinished","runner":"r2"}
)");
  EXPECT_EQ(outcome.out.find(R"(["runner.runCorvaneInfoWithCallback","r1")"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find(R"(["runner.runCorvaneInfoWithCallback","r2")"), std::string::npos) << outcome.out;
}

// A path that does not exist is refused as malformed, with an error that names the file.
TEST_F(ScenarioFiles, AMissingFileIsAClearError) {
  std::ostringstream out, err;
  EXPECT_EQ(runScenarioFile((folder_.path() / "absent.jsonl").string(), std::nullopt, out, err), kRunMalformed);
  EXPECT_NE(err.str().find("absent.jsonl: cannot be read"), std::string::npos);
}

// A directory is refused as malformed both as the scenario and as the expected trace, with an
// error saying it is a folder.
TEST_F(ScenarioFiles, AFolderIsAClearErrorAsScenarioOrAsTrace) {
  std::ostringstream out, err;
  EXPECT_EQ(runScenarioFile(folder_.path().string(), std::nullopt, out, err), kRunMalformed);
  EXPECT_NE(err.str().find(folder_.path().string() + ": is a folder; name a file"), std::string::npos) << err.str();
  std::ostringstream out2, err2;
  EXPECT_EQ(runScenarioFile(write("s.jsonl", kEnabled), folder_.path().string(), out2, err2), kRunMalformed);
  EXPECT_NE(err2.str().find("is a folder"), std::string::npos) << err2.str();
}

}  // namespace
}  // namespace pushwren::sim
