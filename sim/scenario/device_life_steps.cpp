// Steps over a device's life: the app's process starting anew, the permission prompt, and the
// buttons of in-app messages.
#include <algorithm>

#include "sim/scenario/simulation.h"

namespace pushwren::sim {
namespace {

// Both optional fields are read before restartProcess, so any failure reading them ends the step
// with the old process still running.
void relaunch(Simulation& sim, const StepFields& step) {
  const auto options = step.optionalObject("options");
  const auto notification = step.optionalObject("notification");
  sim.restartProcess();
  sim.host().launch(options);
  // The tap that opened the app; the plugin holds it until the new page has loaded.
  if (notification) sim.host().sdk().fireNotificationClick({std::nullopt, std::nullopt, notification});
}

void permission(Simulation& sim, const StepFields& step) {
  const bool allow = step.boolean("allow");
  // A false answer from the SDK means it had no open prompt to answer.
  if (!sim.host().sdk().answerPermissionPrompt(allow)) throw StepError("no permission prompt is open");
}

void inAppMessageButton(Simulation& sim, const StepFields& step) {
  const auto id = step.string("id");
  const auto button = step.integer("button");
  auto& sdk = sim.host().sdk();
  // The first shown message whose id matches is the one used.
  const auto shown = sdk.state().displayedMessages;
  const auto message = std::find_if(shown.begin(), shown.end(), [&](const auto& m) { return m.id == id; });
  if (message == shown.end()) throw StepError("no in-app message \"" + id + "\" is shown");
  // The index must fall inside the message's buttons. For example, a message with 2 buttons
  // accepts 0 or 1, and button 2 fails with "has 2 buttons; there is no button 2".
  if (button < 0 || static_cast<std::size_t>(button) >= message->buttons.size()) {
    throw StepError("in-app message \"" + id + "\" has " + std::to_string(message->buttons.size()) +
                    " buttons; there is no button " + std::to_string(button));
  }
  sdk.pressInAppMessageButton(id, static_cast<std::size_t>(button));
}

}  // namespace

// In each field entry, a trailing true marks the field as optional. This matches the
// optionalObject reads in relaunch.
void addDeviceLifeSteps(StepTable& table) {
  table.push_back(
      {"relaunch",
       {{"options", "map", true}, {"notification", "map: additional data of the tapped notification", true}},
       "the app's process ends and a new one starts and launches; with notification, its tap opened "
       "the app",
       relaunch});
  table.push_back({"permission", {{"allow", "boolean"}}, "the user answers the open permission prompt", permission});
  table.push_back({"inAppMessageButton",
                   {{"id", "string"}, {"button", "integer"}},
                   "the user presses that button (an index) of the shown in-app message",
                   inAppMessageButton});
}

}  // namespace pushwren::sim
