/*
 * Implements the simulated push SDK as one State guarded by one mutex. The direct setters change
 * it, as do the interface's changing calls, each traced first, and the user's answers. Events
 * reach listeners through notify, which gathers the still-alive weak listeners under the lock and
 * calls them after releasing it, so a listener may call back in. Calls that can reveal in-app
 * messages (setting messages, adding triggers, unpausing) run showTriggeredMessages once their own
 * lock is released. getTags keeps a sorted copy that every tag change discards.
 */
#include "sim/sdk/simulated_onesignal.h"

#include <algorithm>

namespace pushwren::sim {
namespace {

// Hands the notification's additional data back to listeners; display() only records a trace line.
class SimNotification final : public OSNotification {
 public:
  SimNotification(Trace& trace, std::optional<boost::json::object> data) : trace_(trace), data_(std::move(data)) {}
  std::optional<boost::json::object> additionalData() const override { return data_; }
  void display() override { trace_.add("notification.display"); }

 private:
  Trace& trace_;
  std::optional<boost::json::object> data_;
};

class SimClickEvent final : public OSNotificationClickEvent {
 public:
  explicit SimClickEvent(std::shared_ptr<OSNotification> notification) : notification_(std::move(notification)) {}
  std::shared_ptr<OSNotification> notification() const override { return notification_; }

 private:
  std::shared_ptr<OSNotification> notification_;
};

class SimWillDisplayEvent final : public OSNotificationWillDisplayEvent {
 public:
  SimWillDisplayEvent(Trace& trace, std::shared_ptr<OSNotification> notification)
      : trace_(trace), notification_(std::move(notification)) {}
  std::shared_ptr<OSNotification> notification() const override { return notification_; }
  void preventDefault() override { trace_.add("event.preventDefault"); }

 private:
  Trace& trace_;
  std::shared_ptr<OSNotification> notification_;
};

class SimInAppClickEvent final : public OSInAppMessageClickEvent {
 public:
  explicit SimInAppClickEvent(OSInAppMessageClickResult result) : result_(std::move(result)) {}
  OSInAppMessageClickResult result() const override { return result_; }

 private:
  OSInAppMessageClickResult result_;
};

// The id and token a device is given when the user first allows notifications.
constexpr const char* kGrantedSubscriptionId = "sub-1";
constexpr const char* kGrantedToken = "token-1";

}  // namespace

std::string_view permissionName(PushPermission permission) {
  switch (permission) {
    case PushPermission::Granted:
      return "granted";
    case PushPermission::Prompt:
      return "prompt";
    case PushPermission::Denied:
      return "denied";
  }
  // Reached only for a value outside the three enumerators, which then reads as granted.
  return "granted";
}

// Inverse of permissionName: "prompt" gives Prompt; a name matching none, such as "Prompt" with a
// capital, gives nullopt.
std::optional<PushPermission> permissionNamed(std::string_view name) {
  for (const auto permission : {PushPermission::Granted, PushPermission::Prompt, PushPermission::Denied}) {
    if (permissionName(permission) == name) return permission;
  }
  return std::nullopt;
}

template <class Listener, class Call>
void SimulatedOneSignal::notify(const std::vector<std::weak_ptr<Listener>>& listeners, Call call) {
  // Strong pointers are taken first, so a listener cannot expire mid-call, and the lock is not
  // held while listeners run: a listener calling into the SDK takes mutex_ again, which would
  // deadlock on a held std::mutex.
  std::vector<std::shared_ptr<Listener>> alive;
  {
    std::lock_guard lock(mutex_);
    for (const auto& weak : listeners) {
      if (auto listener = weak.lock()) alive.push_back(std::move(listener));
    }
  }
  for (const auto& listener : alive) call(*listener);
}

std::shared_ptr<SimulatedOneSignal> SimulatedOneSignal::relaunched() const {
  auto next = std::make_shared<SimulatedOneSignal>(trace_);
  std::lock_guard lock(mutex_);
  // Only the device-stored fields carry over; triggers, flags, displayedMessages and every
  // listener list start at their defaults. next is not shared yet, so only this SDK's mutex is
  // held.
  auto& kept = next->state_;
  kept.onesignalId = state_.onesignalId;
  kept.externalId = state_.externalId;
  kept.subscription = state_.subscription;
  kept.tags = state_.tags;
  kept.permission = state_.permission;
  kept.inAppMessages = state_.inAppMessages;
  kept.shownMessageIds = state_.shownMessageIds;
  return next;
}

SimulatedOneSignal::State SimulatedOneSignal::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void SimulatedOneSignal::setOnesignalId(std::optional<std::string> id) {
  std::lock_guard lock(mutex_);
  state_.onesignalId = std::move(id);
}

void SimulatedOneSignal::setExternalId(std::optional<std::string> id) {
  std::lock_guard lock(mutex_);
  state_.externalId = std::move(id);
}

void SimulatedOneSignal::setSubscription(OSPushSubscriptionState subscription) {
  std::lock_guard lock(mutex_);
  state_.subscription = std::move(subscription);
}

void SimulatedOneSignal::setTags(boost::json::object tags) {
  std::lock_guard lock(mutex_);
  state_.tags = std::move(tags);
  // Drops the sorted cache so the next getTags sorts the new tags.
  tagsInKeyOrder_.reset();
}

void SimulatedOneSignal::setPermission(PushPermission permission) {
  std::lock_guard lock(mutex_);
  state_.permission = permission;
  // Granted or Denied also closes an open prompt, so a later answerPermissionPrompt returns false.
  if (permission != PushPermission::Prompt) state_.permissionPromptOpen = false;
}

void SimulatedOneSignal::setInAppMessages(std::vector<InAppMessage> messages) {
  {
    std::lock_guard lock(mutex_);
    state_.inAppMessages = std::move(messages);
  }
  // Called after the lock is released, since showTriggeredMessages takes the same mutex.
  showTriggeredMessages();
}

void SimulatedOneSignal::fireNotificationClick(const NotificationContent& notification) {
  // The event lives on this stack frame only until every listener has returned.
  const SimClickEvent event(std::make_shared<SimNotification>(trace_, notification.additionalData));
  notify(clickListeners_, [&](OSNotificationClickListener& listener) { listener.onClickNotification(event); });
}

void SimulatedOneSignal::fireNotificationWillDisplay(const NotificationContent& notification) {
  SimWillDisplayEvent event(trace_, std::make_shared<SimNotification>(trace_, notification.additionalData));
  notify(lifecycleListeners_,
         [&](OSNotificationLifecycleListener& listener) { listener.onWillDisplayNotification(event); });
}

void SimulatedOneSignal::fireInAppMessageClick(OSInAppMessageClickResult result) {
  const SimInAppClickEvent event(std::move(result));
  notify(inAppClickListeners_, [&](OSInAppMessageClickListener& listener) { listener.onClickInAppMessage(event); });
}

void SimulatedOneSignal::fireSubscriptionChanged(OSPushSubscriptionState current) {
  OSPushSubscriptionChangedState change;
  {
    std::lock_guard lock(mutex_);
    // Swaps in the new state and keeps the old one as previous under one lock, so observers see a
    // consistent pair.
    change.previous = std::exchange(state_.subscription, current);
    change.current = std::move(current);
  }
  notify(subscriptionObservers_,
         [&](OSPushSubscriptionObserver& observer) { observer.onPushSubscriptionDidChangeWithState(change); });
}

bool SimulatedOneSignal::answerPermissionPrompt(bool allow) {
  OSPushSubscriptionState granted;
  {
    std::lock_guard lock(mutex_);
    // No open prompt: nothing changes and no event fires.
    if (!state_.permissionPromptOpen) return false;
    state_.permissionPromptOpen = false;
    // The permission is stored before any event, so an observer reading it sees the answer.
    state_.permission = allow ? PushPermission::Granted : PushPermission::Denied;
    // Denying closes the prompt and sets Denied but sends no event.
    if (!allow) return true;
    granted = state_.subscription;
  }
  // Example: a subscription with no id, token "t" and optedIn false becomes id "sub-1", token "t",
  // optedIn true; fireSubscriptionChanged then stores it and reports the old one as previous.
  if (!granted.id) granted.id = kGrantedSubscriptionId;
  if (!granted.token) granted.token = kGrantedToken;
  granted.optedIn = true;
  fireSubscriptionChanged(std::move(granted));
  return true;
}

bool SimulatedOneSignal::pressInAppMessageButton(const std::string& messageId, std::size_t button) {
  InAppMessageButton pressed;
  {
    std::lock_guard lock(mutex_);
    const auto& shown = state_.displayedMessages;
    const auto message = std::find_if(shown.begin(), shown.end(), [&](const auto& m) { return m.id == messageId; });
    if (message == shown.end() || button >= message->buttons.size()) return false;
    // Copied out by value because displayedMessages may change once the lock is released.
    pressed = message->buttons[button];
  }
  // Listeners hear the click while the message is still in displayedMessages; a closing button
  // removes it only afterwards.
  fireInAppMessageClick({pressed.url, pressed.actionId, pressed.closes});
  if (pressed.closes) {
    {
      std::lock_guard lock(mutex_);
      std::erase_if(state_.displayedMessages, [&](const auto& m) { return m.id == messageId; });
    }
    trace_.add("sdk.inAppMessage.dismiss", messageId);
  }
  // Runs after any dismissal, with the permission as it stands then.
  if (pressed.promptsForPush) askForPush();
  return true;
}

void SimulatedOneSignal::askForPush() {
  bool prompt = false;
  {
    std::lock_guard lock(mutex_);
    switch (state_.permission) {
      case PushPermission::Granted:
        // Already granted: opts in silently, with no prompt and no subscription event.
        state_.subscription.optedIn = true;
        break;
      case PushPermission::Prompt:
        // While the prompt is open, asking again opens nothing.
        prompt = !std::exchange(state_.permissionPromptOpen, true);
        break;
      case PushPermission::Denied:
        break;
    }
  }
  // Traced outside the lock, once per prompt opened.
  if (prompt) trace_.add("sdk.permissionPrompt");
}

void SimulatedOneSignal::showTriggeredMessages() {
  std::vector<std::string> shown;
  {
    std::lock_guard lock(mutex_);
    // While paused nothing is shown; paused(false) runs this again.
    if (state_.paused) return;
    for (const auto& message : state_.inAppMessages) {
      // A message once shown stays in shownMessageIds after it is dismissed, so it never
      // reappears, even after relaunched().
      if (state_.shownMessageIds.contains(message.id)) continue;
      const auto* value = state_.triggers.if_contains(message.triggerKey);
      // A message whose trigger key is absent from the triggers is skipped.
      if (value == nullptr || !sameJsonValue(*value, message.triggerValue)) continue;
      state_.shownMessageIds.insert(message.id);
      state_.displayedMessages.push_back(message);
      shown.push_back(message.id);
    }
  }
  // Trace lines follow list order and are written after the lock is released.
  for (const auto& id : shown) trace_.add("sdk.inAppMessage.show", id);
}

void SimulatedOneSignal::setConsentRequired(bool required) {
  trace_.add("OneSignal.setConsentRequired", required);
  std::lock_guard lock(mutex_);
  state_.consentRequired = required;
}

void SimulatedOneSignal::initialize(const std::optional<std::string>& appId,
                                    const std::optional<boost::json::object>& launchOptions) {
  trace_.add("OneSignal.initialize", orNull(appId), orNull(launchOptions));
  std::lock_guard lock(mutex_);
  state_.initialized = true;
}

void SimulatedOneSignal::setConsentGiven(bool given) {
  trace_.add("OneSignal.setConsentGiven", given);
  std::lock_guard lock(mutex_);
  state_.consentGiven = given;
}

void SimulatedOneSignal::login(const std::string& externalId) {
  trace_.add("OneSignal.login", externalId);
  std::lock_guard lock(mutex_);
  // login replaces any external id and logout clears it; neither touches onesignalId or the
  // subscription.
  state_.externalId = externalId;
}

void SimulatedOneSignal::logout() {
  trace_.add("OneSignal.logout");
  std::lock_guard lock(mutex_);
  state_.externalId.reset();
}

std::optional<std::string> SimulatedOneSignal::onesignalId() const {
  std::lock_guard lock(mutex_);
  return state_.onesignalId;
}

std::optional<std::string> SimulatedOneSignal::externalId() const {
  std::lock_guard lock(mutex_);
  return state_.externalId;
}

// The tags come sorted by key, as the real SDK's answer does.
std::shared_ptr<const boost::json::object> SimulatedOneSignal::getTags() const {
  std::lock_guard lock(mutex_);
  // Cache hit: every caller gets the same object until a tag change resets the pointer; callers
  // already holding it keep the old one.
  if (tagsInKeyOrder_) return tagsInKeyOrder_;
  std::vector<const boost::json::key_value_pair*> sorted;
  sorted.reserve(state_.tags.size());
  for (const auto& entry : state_.tags) sorted.push_back(&entry);
  // Sorts pointers into state_.tags, then copies the entries in that order, since
  // boost::json::object keeps insertion order; for example, {b:1, a:2} is answered as {a:2, b:1}.
  std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->key() < b->key(); });
  auto tags = std::make_shared<boost::json::object>();
  tags->reserve(sorted.size());
  for (const auto* entry : sorted) tags->emplace(entry->key(), entry->value());
  tagsInKeyOrder_ = std::move(tags);
  return tagsInKeyOrder_;
}

void SimulatedOneSignal::addTags(const boost::json::object& tags) {
  trace_.add("OneSignal.User.addTags", tags);
  std::lock_guard lock(mutex_);
  // Existing keys are overwritten and new ones appended.
  for (const auto& [key, value] : tags) state_.tags[key] = value;
  tagsInKeyOrder_.reset();
}

void SimulatedOneSignal::removeTags(const boost::json::array& keys) {
  trace_.add("OneSignal.User.removeTags", keys);
  std::lock_guard lock(mutex_);
  for (const auto& key : keys) {
    // Keys that are not strings are skipped without error.
    if (key.is_string()) state_.tags.erase(key.get_string());
  }
  tagsInKeyOrder_.reset();
}

void SimulatedOneSignal::addTagWithKey(const std::string& key, const std::string& value) {
  trace_.add("OneSignal.User.addTagWithKey", key, value);
  std::lock_guard lock(mutex_);
  state_.tags[key] = value;
  tagsInKeyOrder_.reset();
}

void SimulatedOneSignal::removeTag(const std::string& key) {
  trace_.add("OneSignal.User.removeTag", key);
  std::lock_guard lock(mutex_);
  state_.tags.erase(key);
  tagsInKeyOrder_.reset();
}

std::optional<std::string> SimulatedOneSignal::id() const {
  std::lock_guard lock(mutex_);
  return state_.subscription.id;
}

std::optional<std::string> SimulatedOneSignal::token() const {
  std::lock_guard lock(mutex_);
  return state_.subscription.token;
}

bool SimulatedOneSignal::optedIn() const {
  std::lock_guard lock(mutex_);
  return state_.subscription.optedIn;
}

void SimulatedOneSignal::optIn() {
  trace_.add("OneSignal.User.pushSubscription.optIn");
  // Traces itself, then does what askForPush decides from the permission; under Denied nothing
  // changes.
  askForPush();
}

void SimulatedOneSignal::addObserver(std::weak_ptr<OSPushSubscriptionObserver> observer) {
  trace_.add("OneSignal.User.pushSubscription.addObserver");
  std::lock_guard lock(mutex_);
  subscriptionObservers_.push_back(std::move(observer));
}

void SimulatedOneSignal::addClickListener(std::weak_ptr<OSNotificationClickListener> listener) {
  trace_.add("OneSignal.Notifications.addClickListener");
  std::lock_guard lock(mutex_);
  clickListeners_.push_back(std::move(listener));
}

void SimulatedOneSignal::addForegroundLifecycleListener(std::weak_ptr<OSNotificationLifecycleListener> listener) {
  trace_.add("OneSignal.Notifications.addForegroundLifecycleListener");
  std::lock_guard lock(mutex_);
  lifecycleListeners_.push_back(std::move(listener));
}

void SimulatedOneSignal::addClickListener(std::weak_ptr<OSInAppMessageClickListener> listener) {
  trace_.add("OneSignal.InAppMessages.addClickListener");
  std::lock_guard lock(mutex_);
  inAppClickListeners_.push_back(std::move(listener));
}

void SimulatedOneSignal::addTrigger(const std::string& key, const boost::json::value& value) {
  trace_.add("OneSignal.InAppMessages.addTrigger", key, value);
  {
    std::lock_guard lock(mutex_);
    state_.triggers[key] = value;
  }
  // A new or changed trigger can reveal messages, so the check runs after the lock is released.
  showTriggeredMessages();
}

void SimulatedOneSignal::addTriggers(const boost::json::object& triggers) {
  trace_.add("OneSignal.InAppMessages.addTriggers", triggers);
  {
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : triggers) state_.triggers[key] = value;
  }
  showTriggeredMessages();
}

void SimulatedOneSignal::removeTrigger(const std::string& key) {
  trace_.add("OneSignal.InAppMessages.removeTrigger", key);
  std::lock_guard lock(mutex_);
  // Messages already on screen stay; removing a trigger only stops later matches.
  state_.triggers.erase(key);
}

void SimulatedOneSignal::paused(bool pause) {
  trace_.add("OneSignal.InAppMessages.paused", pause);
  {
    std::lock_guard lock(mutex_);
    state_.paused = pause;
  }
  // Only unpausing checks for messages, which catches triggers added while paused.
  if (!pause) showTriggeredMessages();
}

void SimulatedOneSignal::requestPermission() {
  trace_.add("OneSignal.Location.requestPermission");
  std::lock_guard lock(mutex_);
  state_.locationRequested = true;
}

}  // namespace pushwren::sim
