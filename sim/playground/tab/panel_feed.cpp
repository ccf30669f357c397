/*
 * Turns the host's trace and the simulated device's state into JSON messages for the panel's tabs.
 * changes produces what is new since its last call and moves the sent counters forward. snapshot
 * replays, for a tab that opens late, only what changes has already sent, so it depends on changes
 * having run. marks_ records where each step's trace lines begin along with the step's source. Old
 * marks are pruned so the deque stays bounded while the step of the oldest replayable line is
 * kept.
 */
#include "sim/playground/tab/panel_feed.h"

#include <algorithm>

#include <boost/json/array.hpp>
#include <boost/json/serialize.hpp>

#include "sim/trace.h"

namespace pushwren::sim::playground {
namespace {

// A tab that opens late gets the newest lines only: the panel shows no more than these.
constexpr std::size_t kSnapshotLines = 1000;

// A message as the `sdk` step defines it, so the panel can show and edit the set.
boost::json::object messageFields(const InAppMessage& message) {
  // Optional button fields appear only when set, and a button that asks for push permission
  // carries "prompt":"push".
  boost::json::array buttons;
  for (const auto& button : message.buttons) {
    boost::json::object fields{{"text", button.text}, {"closes", button.closes}};
    if (button.actionId) fields["actionId"] = *button.actionId;
    if (button.url) fields["url"] = *button.url;
    if (button.promptsForPush) fields["prompt"] = "push";
    buttons.push_back(std::move(fields));
  }
  return {{"id", message.id},
          {"trigger", boost::json::array{message.triggerKey, message.triggerValue}},
          {"title", message.title},
          {"body", message.body},
          {"buttons", std::move(buttons)}};
}

}  // namespace

void PanelFeed::markStep(const boost::json::object& source, std::size_t from) {
  // from is the trace index at which the step's lines begin. The source is serialized once, here.
  marks_.push_back({from, boost::json::serialize(source)});
}

std::vector<std::string> PanelFeed::changes() {
  std::vector<std::string> messages;
  const auto size = host_.trace().size();
  // A trace message is produced only when there are new lines or new marks.
  if (size > traceSent_ || marks_.size() > marksSent_) {
    messages.push_back(traceMessage(traceSent_, size, marksSent_, marks_.size()));
  }
  traceSent_ = size;
  marksSent_ = marks_.size();
  // Marks older than what a late tab is shown are let go, but the one the shown lines start under.
  const auto oldestShown = traceSent_ > kSnapshotLines ? traceSent_ - kSnapshotLines : 0;
  while (marks_.size() > 1 && marks_[1].from <= oldestShown) {
    marks_.pop_front();
    --marksSent_;
  }
  // Device state is compared as serialized text, so a message is produced only when something in
  // it changed.
  auto device = boost::json::serialize(boost::json::object{{"type", "device"}, {"state", deviceState(host_)}});
  if (device != deviceSent_) {
    deviceSent_ = device;
    messages.push_back(std::move(device));
  }
  return messages;
}

std::vector<std::string> PanelFeed::snapshot() const {
  // The same 1000-line window and the same rule for the first mark as in the pruning of changes.
  const auto from = traceSent_ > kSnapshotLines ? traceSent_ - kSnapshotLines : 0;
  // The step the first shown line came from is shown too.
  std::size_t firstMark = 0;
  while (firstMark + 1 < marksSent_ && marks_[firstMark + 1].from <= from) ++firstMark;
  std::vector<std::string> messages{traceMessage(from, traceSent_, firstMark, marksSent_)};
  if (!deviceSent_.empty()) messages.push_back(deviceSent_);
  return messages;
}

std::string PanelFeed::traceMessage(std::size_t from, std::size_t to, std::size_t firstMark,
                                    std::size_t endMark) const {
  // Lines beyond to are cut off, so lines added to the trace since the counters last moved are
  // left out.
  auto lines = host_.trace().textLines(from);
  lines.resize(std::min(lines.size(), to - from));
  // The trace's lines and the steps' sources are JSON text already; they go in as they are.
  std::string message = R"({"type":"trace","from":)" + std::to_string(from) + R"(,"lines":[)";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i != 0) message += ',';
    message += lines[i];
  }
  message += R"(],"steps":[)";
  for (auto mark = firstMark; mark < endMark; ++mark) {
    if (mark != firstMark) message += ',';
    // A mark that began before from is reported at from: a mark at 1200 in a message starting at
    // 1500 is sent as "from":1500.
    message +=
        R"({"from":)" + std::to_string(std::max(marks_[mark].from, from)) + R"(,"source":)" + marks_[mark].source + "}";
  }
  return message + "]}";
}

// Builds the device state the panel shows. Each known in-app message is flagged with whether it
// has been shown, messages on screen are listed separately, and the optional identifiers and
// config values go through orNull.
boost::json::object deviceState(ReferenceHost& host) {
  const auto sdk = host.sdk().state();
  const auto& config = host.config();
  boost::json::array known;
  for (const auto& message : sdk.inAppMessages) {
    auto fields = messageFields(message);
    fields["shown"] = sdk.shownMessageIds.contains(message.id);
    known.push_back(std::move(fields));
  }
  boost::json::array onScreen;
  for (const auto& message : sdk.displayedMessages) onScreen.push_back(messageFields(message));
  return {
      {"onesignalId", orNull(sdk.onesignalId)},
      {"externalId", orNull(sdk.externalId)},
      {"subscription",
       {{"id", orNull(sdk.subscription.id)},
        {"token", orNull(sdk.subscription.token)},
        {"optedIn", sdk.subscription.optedIn}}},
      {"consentRequired", sdk.consentRequired},
      {"consentGiven", sdk.consentGiven},
      {"tags", sdk.tags},
      {"triggers", sdk.triggers},
      {"paused", sdk.paused},
      {"locationRequested", sdk.locationRequested},
      {"initialized", sdk.initialized},
      {"permission", permissionName(sdk.permission)},
      {"permissionPromptOpen", sdk.permissionPromptOpen},
      {"inAppMessages", std::move(known)},
      {"messagesOnScreen", std::move(onScreen)},
      {"badge", host.application().applicationIconBadgeNumber()},
      {"config",
       {{"oneSignalV5Enabled", config.oneSignalV5Enabled()},
        {"oneSignalV5AppId", orNull(config.oneSignalV5AppId())},
        {"oneSignalV5ForegroundNotificationsEnabled", config.oneSignalV5ForegroundNotificationsEnabled()},
        {"oneSignalV5TagsJsonUrl", orNull(config.oneSignalV5TagsJsonUrl())}}},
  };
}

}  // namespace pushwren::sim::playground
