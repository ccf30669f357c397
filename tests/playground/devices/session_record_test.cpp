/*
 * Checks how a SessionRecord turns recorded steps and trace lines into session text and session
 * files. The playground's own address is replaced with {server} in both steps and trace, and a
 * download from that address becomes a serve step placed before the step that started it. The
 * fixture gives the record a Trace to read lines from and a lookup over an in-memory map of served
 * files, which tests edit to change what a download returns. After writeTo, each recorded step
 * reaches both files at once, unless a hold is alive; then the writes wait until the hold ends.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "pushwren/platform/file_text.h"
#include "sim/playground/devices/session_record.h"
#include "tests/support/temp_folder.h"

namespace pushwren::sim::playground {
namespace {

class SessionRecordTest : public ::testing::Test {
 protected:
  SessionRecordTest() { record.setOwnAddress("127.0.0.1:8123"); }

  // A step whose handler started a download of `url`.
  void downloadStep(const std::string& url) {
    // The trace size taken before adding the line marks where this step's lines begin, so the
    // http.get line that record finds from that offset belongs to this step.
    const auto from = trace.size();
    trace.add("http.get", url);
    // The recorded bridge step is the same for every call; only the traced download URL differs
    // between calls.
    record.record({{"do", "bridge"}, {"runner", "tab-1"}, {"url", "pushwren://onesignal/subscriptions"}}, from);
  }

  // The trace and the files map are declared before record, so both exist when record is built,
  // and the lookup reads the map as it stands at each call.
  Trace trace;
  std::map<std::string, ServedFile> files{{"/__pushwren/manifest.json", {200, "application/json", R"({"v":1})"}}};
  // A path missing from the map gives nullopt, which is how a URL with no served file produces no
  // serve step.
  SessionRecord record{trace, [this](std::string_view path) -> std::optional<ServedFile> {
                         const auto found = files.find(std::string(path));
                         if (found == files.end()) return std::nullopt;
                         return found->second;
                       }};
};

TEST_F(SessionRecordTest, ThePlaygroundsAddressReadsServerInStepsAndTrace) {
  const boost::json::object config{
      {"do", "config"}, {"set", {{"oneSignalV5TagsJsonUrl", "http://127.0.0.1:8123/__pushwren/manifest.json"}}}};
  trace.add("log", "from http://127.0.0.1:8123/x");
  // Offset 0 makes the log line added above part of this step's lines; the "script" origin becomes
  // the "# by script" line.
  record.record(config, 0, "script");
  EXPECT_EQ(record.steps(),
            "# by script\n"
            R"({"do":"config","set":{"oneSignalV5TagsJsonUrl":"http://{server}/__pushwren/manifest.json"}})"
            "\n");
  EXPECT_EQ(record.traceText(), R"(["log","from http://{server}/x"])"
                                "\n");
}

TEST_F(SessionRecordTest, ADownloadFromThePlaygroundIsServedBeforeTheStepThatStartedIt) {
  // The query string is dropped, so the lookup sees only the path and serves the v1 body.
  downloadStep("http://127.0.0.1:8123/__pushwren/manifest.json?v=2");
  // The same answer again needs no step; a changed one does; others' servers are not ours.
  downloadStep("http://localhost:8123/__pushwren/manifest.json");
  files["/__pushwren/manifest.json"].body = R"({"v":2})";
  downloadStep("http://127.0.0.1:8123/__pushwren/manifest.json");
  downloadStep("http://127.0.0.1:9999/__pushwren/manifest.json");
  downloadStep("http://127.0.0.1:8123/not-a-file");

  // Builds the expected serve step: the file's body as a JSON string, its content type as a
  // header.
  const auto serve = [](const char* body) {
    return std::string(R"({"do":"serve","path":"/__pushwren/manifest.json","body":)") + body +
           R"(,"headers":{"Content-Type":"application/json"}})"
           "\n";
  };
  const std::string step = R"({"do":"bridge","runner":"tab-1","url":"pushwren://onesignal/subscriptions"})"
                           "\n";
  // The five downloads give, in order: serve v1 then the step; localhost, not ours, just the step;
  // the changed body, serve v2 then the step; port 9999 just the step; the path with no file just
  // the step.
  EXPECT_EQ(record.steps(), serve(R"("{\"v\":1}")") + step + step + serve(R"("{\"v\":2}")") + step + step + step);
}

TEST_F(SessionRecordTest, TheFilesHoldEachStepAndItsLinesAsSoonAsItIsRecorded) {
  const testing::TempFolder folder;
  const auto& dir = folder.path();
  trace.add("CVRegisterModule", "CVPushwren");
  record.record({{"do", "launch"}}, 0);
  // writeTo returns nullopt on success and writes at once what was recorded before it.
  ASSERT_EQ(record.writeTo(dir / "s.jsonl", dir / "s.trace"), std::nullopt);
  EXPECT_EQ(readFileText(dir / "s.jsonl").value_or(""), "{\"do\":\"launch\"}\n");

  // After writeTo, recording one step updates both files without another call.
  downloadStep("http://127.0.0.1:8123/__pushwren/manifest.json");
  EXPECT_EQ(readFileText(dir / "s.jsonl").value_or(""), record.steps());
  EXPECT_EQ(readFileText(dir / "s.trace").value_or(""), record.traceText());

  // Lines that come later (a download's outcome) are written when flushed.
  trace.add("ui.spinner", false);
  record.flushTrace();
  EXPECT_EQ(readFileText(dir / "s.trace").value_or(""), record.traceText());

  // An unwritable location gives an error that names the steps file.
  EXPECT_EQ(record.writeTo("/nonexistent-dir/s.jsonl", "/nonexistent-dir/s.trace"),
            std::optional<std::string>("/nonexistent-dir/s.jsonl: cannot be written"));
}

TEST_F(SessionRecordTest, WhatIsRecordedDuringAHoldIsWrittenWhenItEnds) {
  const testing::TempFolder folder;
  const auto& dir = folder.path();
  ASSERT_EQ(record.writeTo(dir / "s.jsonl", dir / "s.trace"), std::nullopt);
  {
    // While held is alive, recording leaves both files as writeTo left them, empty, and
    // stepsWritten at 0.
    const auto held = record.holdWrites();
    downloadStep("http://127.0.0.1:8123/__pushwren/manifest.json");
    // The "?" fallback tells a missing file apart from an empty one.
    EXPECT_EQ(readFileText(dir / "s.jsonl").value_or("?"), "");
    EXPECT_EQ(readFileText(dir / "s.trace").value_or("?"), "");
    EXPECT_EQ(record.stepsWritten(), 0U);
  }
  // Leaving the block ends the hold, and everything recorded during it is written.
  EXPECT_EQ(readFileText(dir / "s.jsonl").value_or(""), record.steps());
  EXPECT_EQ(readFileText(dir / "s.trace").value_or(""), record.traceText());
  EXPECT_EQ(record.stepsWritten(), record.steps().size());
  EXPECT_EQ(record.traceWritten(), record.traceText().size());

  // Written once: what comes after the hold follows it in the files.
  record.record({{"do", "launch"}}, trace.size());
  EXPECT_EQ(readFileText(dir / "s.jsonl").value_or(""), record.steps());
}

}  // namespace
}  // namespace pushwren::sim::playground
