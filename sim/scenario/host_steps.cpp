// Steps that shape the host and the SDK, and the host's entry points.
#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <string_view>
#include <vector>

#include <boost/json/serialize.hpp>

#include "sim/scenario/in_app_message_reader.h"
#include "sim/scenario/simulation.h"

namespace pushwren::sim {
namespace {

// A step's changes, gathered while its fields are checked and made only once all are good.
using Changes = std::vector<std::function<void()>>;

// Runs the gathered changes in order. Callers run it only after every field has passed, so a step
// that throws on any field leaves the host configuration or SDK as it was.
void apply(const Changes& changes) {
  for (const auto& change : changes) change();
}

// Null makes the property absent. A value that is neither null nor a string goes to wrongKind.
std::optional<std::string> configString(Simulation& sim, std::string_view name, const boost::json::value& value) {
  if (value.is_null()) return std::nullopt;
  if (!value.is_string()) wrongKind(name, "a string or null");
  std::string text(value.get_string());
  constexpr std::string_view placeholder = "{server}";
  for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at)) {
    const auto address = sim.serverAddress();
    text.replace(at, placeholder.size(), address);
    at += address.size();
  }
  return text;
}

// Each key of "set" is looked up first among the boolean setters, then among the optional-string
// setters. Any other key throws StepError naming it. The two tables are static and are built on
// the first call.
void config(Simulation& sim, const StepFields& step) {
  using Flag = void (CorvaneAppConfig::*)(bool);
  using Text = void (CorvaneAppConfig::*)(std::optional<std::string>);
  static const std::map<std::string_view, Flag> flags = {
      {"oneSignalV5Enabled", &CorvaneAppConfig::setOneSignalV5Enabled},
      {"oneSignalV5RequiresUserPrivacyConsent", &CorvaneAppConfig::setOneSignalV5RequiresUserPrivacyConsent},
      {"oneSignalV5AutoRegister", &CorvaneAppConfig::setOneSignalV5AutoRegister},
      {"oneSignalAutoRegister", &CorvaneAppConfig::setOneSignalAutoRegister},
      {"oneSignalV5IosSoftPrompt", &CorvaneAppConfig::setOneSignalV5IosSoftPrompt},
      {"oneSignalV5ClearNotificationsOnLaunch", &CorvaneAppConfig::setOneSignalV5ClearNotificationsOnLaunch},
      {"oneSignalV5ForegroundNotificationsEnabled", &CorvaneAppConfig::setOneSignalV5ForegroundNotificationsEnabled},
  };
  static const std::map<std::string_view, Text> texts = {
      {"oneSignalV5AppId", &CorvaneAppConfig::setOneSignalV5AppId},
      {"oneSignalV5TagsJsonUrl", &CorvaneAppConfig::setOneSignalV5TagsJsonUrl},
  };
  auto& config = sim.host().config();
  Changes changes;
  for (const auto& [key, value] : step.object("set")) {
    if (const auto flag = flags.find(key); flag != flags.end()) {
      if (!value.is_bool()) wrongKind(key, "a boolean");
      // The setter and the boolean are captured by value, so the change does not depend on the
      // step's JSON once it runs.
      changes.emplace_back([&config, set = flag->second, on = value.get_bool()] { (config.*set)(on); });
    } else if (const auto text = texts.find(key); text != texts.end()) {
      // configString runs now, while the fields are being checked, so a wrong kind fails before
      // any change is applied. The lambda holds the already expanded string.
      changes.emplace_back(
          [&config, set = text->second, string = configString(sim, key, value)] { (config.*set)(string); });
    } else {
      throw StepError("unknown host configuration property \"" + std::string(key) + "\"");
    }
  }
  apply(changes);
}

std::optional<std::string> optionalText(std::string_view name, const boost::json::value& value) {
  if (value.is_null()) return std::nullopt;
  if (!value.is_string()) wrongKind(name, "a string or null");
  return std::string(value.get_string());
}

// Only a string that permissionNamed recognises is accepted. Any other value, including a
// non-string, goes to wrongKind.
PushPermission permission(const boost::json::value& value) {
  const auto named = value.is_string() ? permissionNamed(value.get_string()) : std::nullopt;
  if (!named) wrongKind("permission", R"("granted", "prompt" or "denied")");
  return *named;
}

// Works like config: every key is checked and its change gathered first, and nothing reaches the
// SDK until the loop has finished. The exception is inAppMessages, which is held apart and set
// after the other changes.
void sdk(Simulation& sim, const StepFields& step) {
  auto& sdk = sim.host().sdk();
  Changes changes;
  std::optional<std::vector<InAppMessage>> messages;
  for (const auto& [key, value] : step.object("set")) {
    if (key == "onesignalId") {
      changes.emplace_back([&sdk, id = optionalText(key, value)] { sdk.setOnesignalId(id); });
    } else if (key == "externalId") {
      changes.emplace_back([&sdk, id = optionalText(key, value)] { sdk.setExternalId(id); });
    } else if (key == "pushSubscription") {
      if (!value.is_object() && !value.is_null()) wrongKind(key, "an object or null");
      // Null resets the subscription to a default-constructed state. An object is read through
      // subscriptionState.
      auto state = value.is_null() ? OSPushSubscriptionState{} : subscriptionState(StepFields(value.get_object()));
      changes.emplace_back([&sdk, state] { sdk.setSubscription(state); });
    } else if (key == "tags") {
      if (!value.is_object() && !value.is_null()) wrongKind(key, "an object or null");
      // The tags are copied into the change. Null sets an empty object.
      auto tags = value.is_object() ? value.get_object() : boost::json::object{};
      changes.emplace_back([&sdk, tags] { sdk.setTags(tags); });
    } else if (key == "permission") {
      changes.emplace_back([&sdk, set = permission(value)] { sdk.setPermission(set); });
    } else if (key == "inAppMessages") {
      // The messages are read and checked now, with the other fields, but set only after apply.
      messages = readInAppMessages(value);
    } else {
      throw StepError("unknown SDK state \"" + std::string(key) + "\"");
    }
  }
  apply(changes);
  // Last, so that a message shows against the rest of the state as this step leaves it.
  if (messages) sdk.setInAppMessages(std::move(*messages));
}

// "registration" must be present and take one of three forms. false gives a delegate that does not
// answer registration. null gives one that answers without a registration object. A list names the
// setters the object has. Anything else, true included, goes to wrongKind.
void appDelegate(Simulation& sim, const StepFields& step) {
  const auto* registration = step.find("registration");
  if (registration == nullptr) wrongKind("registration", "false, null or a list of setters");
  AppDelegateShape shape;
  if (registration->is_bool() && !registration->get_bool()) {
    shape.answersRegistration = false;
  } else if (registration->is_null()) {
    shape.hasRegistrationObject = false;
  } else if (registration->is_array()) {
    // Both setters are cleared before the list is read, so an empty list gives an object with
    // neither. A repeated name is harmless.
    shape.setsUserId = shape.setsPrivacyConsent = false;
    for (const auto& setter : registration->get_array()) {
      if (setter == "setOneSignalUserId") {
        shape.setsUserId = true;
      } else if (setter == "setOneSignalRequiresPrivacyConsent") {
        shape.setsPrivacyConsent = true;
      } else {
        throw StepError("unknown registration setter " + boost::json::serialize(setter));
      }
    }
  } else {
    wrongKind("registration", "false, null or a list of setters");
  }
  sim.host().shapeAppDelegate(shape);
}

void runner(Simulation& sim, const StepFields& step) {
  const auto id = step.string("id");
  // An absent runCorvaneInfo counts as true.
  const bool withInfo = step.optionalBoolean("runCorvaneInfo").value_or(true);
  sim.host().makeRunner(id, withInfo);
}

void launch(Simulation& sim, const StepFields& step) {
  const auto options = step.optionalObject("options");
  // Launch runs at most once per process. A second launch needs the relaunch step, which restarts
  // the process first.
  if (sim.host().hasLaunched()) {
    throw StepError("the app has already launched in this process; relaunch starts a new one");
  }
  sim.host().launch(options);
}

void trackingStatus(Simulation& sim, const StepFields& step) {
  const auto* object = step.find("object");
  // A missing "object" posts nullopt, while a JSON null is passed on as a value, so the two cases
  // stay distinct.
  sim.host().postTrackingStatus(object ? std::optional<boost::json::value>(*object) : std::nullopt);
}

// A notification that reached the device while its app was not in the foreground: the system
// lists it, and the app hears nothing of it until it is tapped.
void notificationListed(Simulation& sim, const StepFields& step) {
  // Only the fields present are copied, so the trace entry omits an absent title, body or
  // additional data.
  boost::json::object shown;
  for (const auto* key : {"title", "body"}) {
    if (const auto text = step.optionalString(key)) shown[key] = *text;
  }
  if (const auto data = step.optionalObject("additionalData")) shown["additionalData"] = *data;
  sim.trace().add("system.notificationListed", std::move(shown));
}

// The system sets the app icon's badge as a notification asks (its ios_badgeType): the app's own
// setter is not called.
void badge(Simulation& sim, const StepFields& step) {
  const auto type = step.string("type");
  auto count = step.integer("count");
  auto& application = sim.host().application();
  // "Increase" adds to the current badge, and "SetTo" uses the count as given. For example, badge
  // 3 with Increase 2 gives 5. The result is clamped to 0 through INT_MAX, so Increase -10 from 3
  // gives 0.
  if (type == "Increase") {
    count += application.applicationIconBadgeNumber();
  } else if (type != "SetTo") {
    wrongKind("type", R"("SetTo" or "Increase")");
  }
  const auto number = static_cast<long>(std::clamp<std::int64_t>(count, 0, std::numeric_limits<int>::max()));
  // The qualified name turns off virtual dispatch, so UIApplication's own setter runs even if the
  // application object overrides it.
  application.UIApplication::setApplicationIconBadgeNumber(number);
  sim.trace().add("system.badge", number);
}

}  // namespace

// An absent id or token stays nullopt, and an absent optedIn counts as false.
OSPushSubscriptionState subscriptionState(const StepFields& fields) {
  OSPushSubscriptionState state;
  state.id = fields.optionalString("id");
  state.token = fields.optionalString("token");
  state.optedIn = fields.optionalBoolean("optedIn").value_or(false);
  return state;
}

// Each entry holds the step's name, its fields (a trailing true marks a field optional), the text
// shown for it, and the function that runs it.
void addHostSteps(StepTable& table) {
  table.push_back({"config",
                   {{"set", "map of host configuration property to value"}},
                   "sets host configuration properties; a string may hold {server}, the runner's own server",
                   config});
  table.push_back({"sdk",
                   {{"set", "map of onesignalId, externalId, pushSubscription, tags, permission, inAppMessages"}},
                   "sets the simulated SDK's state without sending any event; null makes a value absent",
                   sdk});
  table.push_back({"notificationListed",
                   {{"title", "string", true}, {"body", "string", true}, {"additionalData", "map", true}},
                   "a notification reached the device with its app not in the foreground: the system lists it",
                   notificationListed});
  table.push_back({"badge",
                   {{"type", R"("SetTo" or "Increase")"}, {"count", "integer"}},
                   "the system sets the app icon's badge as a notification asks",
                   badge});
  table.push_back({"appDelegate",
                   {{"registration", "false, null, or a list of setters"}},
                   "shapes the app delegate and the registration object it answers",
                   appDelegate});
  table.push_back({"runner",
                   {{"id", "string"}, {"runCorvaneInfo", "boolean", true}},
                   "makes (or reshapes) a runner; with runCorvaneInfo false it lacks the info operation",
                   runner});
  // The runner is named by id.
  table.push_back({"releaseRunner",
                   {{"id", "string"}},
                   "the host lets go of that runner: weak references to it read absent",
                   [](Simulation& sim, const StepFields& step) { sim.host().releaseRunner(step.string("id")); }});
  table.push_back({"launch",
                   {{"options", "map", true}},
                   "the app finishes launching (didFinishLaunchingWithOptions); once per process",
                   launch});
  // runnerDidLoad, runnerWillAppear and navigationFinished each pass only the runner's id on to
  // the host.
  table.push_back({"runnerDidLoad",
                   {{"runner", "string"}},
                   "the host's runnerDidLoad entry point",
                   [](Simulation& sim, const StepFields& step) { sim.host().runnerDidLoad(step.string("runner")); }});
  table.push_back(
      {"runnerWillAppear",
       {{"runner", "string"}},
       "the host's runnerWillAppear entry point",
       [](Simulation& sim, const StepFields& step) { sim.host().runnerWillAppear(step.string("runner")); }});
  table.push_back(
      {"navigationFinished",
       {{"runner", "string"}},
       "the web view finished a navigation (didFinishNavigation)",
       [](Simulation& sim, const StepFields& step) { sim.host().navigationFinished(step.string("runner")); }});
  table.push_back({"trackingStatus",
                   {{"object", "any JSON value", true}},
                   "the host posts its tracking-status notification, with that object",
                   trackingStatus});
}

}  // namespace pushwren::sim
