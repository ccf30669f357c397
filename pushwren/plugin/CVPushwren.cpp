/*
 * Registers the plugin with the host and wires the push SDK at launch. load runs its registration
 * once, whether the static initializer below or the host calls it. didFinishLaunchingWithOptions
 * reads the app config, sets consent, starts the SDK, installs this object as its listeners, may
 * opt the device in or set the soft-prompt trigger, reports the subscription to the app delegate's
 * registration, and watches tracking-status changes. Later subscription changes report again
 * through setRegistrationUserId, and tracking changes set the SDK's consent.
 */
#include "pushwren/plugin/CVPushwren.h"

#include "pushwren/contracts/host/app_config.h"
#include "pushwren/contracts/host/app_delegate.h"
#include "pushwren/contracts/host/register_module.h"
#include "pushwren/contracts/host/tracking_status.h"
#include "pushwren/contracts/onesignal/onesignal.h"
#include "pushwren/platform/bool_value.h"
#include "pushwren/platform/net/data_task_group.h"
#include "pushwren/subscriptions/register_screen_classes.h"

namespace pushwren {
namespace {

// Registers the class with the host when the plugin's code is loaded, before the app launches.
// Linked from a static archive, this runs only if the host's own code refers to the plugin: that
// is why a static host calls load() itself.
[[maybe_unused]] const bool registered = [] {
  CVPushwren::load();
  return true;
}();

}  // namespace

void CVPushwren::load() {
  // A function-local static is initialized once even under concurrent calls, so the registration
  // runs once however often load is called.
  static const bool loaded = [] {
    registerSubscriptionsScreenClasses();
    CVRegisterModule("CVPushwren", [] { return std::static_pointer_cast<CVEventEmitter>(CVPushwren::make()); });
    return true;
  }();
  (void)loaded;
}

// Made here so that the destructor can always cancel without a null check.
CVPushwren::CVPushwren() : screenDownloads_(std::make_shared<DataTaskGroup>()) {}

CVPushwren::~CVPushwren() { screenDownloads_->cancelAll(); }

std::shared_ptr<CVPushwren> CVPushwren::make() {
  // Deriving gives make_shared a constructor it can reach, since CVPushwren's own constructor is
  // protected.
  struct Made : CVPushwren {};
  return std::make_shared<Made>();
}

void CVPushwren::didFinishLaunchingWithOptions(UIApplication& application,
                                               const std::optional<boost::json::object>& launchOptions) {
  const auto config = CorvaneAppConfig::sharedAppConfig();
  // When the SDK is disabled nothing is set up: no listeners, no report and no tracking observer.
  if (!config->oneSignalV5Enabled()) return;

  const auto sdk = OneSignal::shared();
  // Consent must be required before the SDK starts, or it would start collecting at once.
  sdk->setConsentRequired(config->oneSignalV5RequiresUserPrivacyConsent());
  sdk->initialize(config->oneSignalV5AppId(), launchOptions);

  // shared_from_this works because make always returns the object in a shared_ptr.
  const auto self = shared_from_this();
  sdk->Notifications().addClickListener(self);
  sdk->Notifications().addForegroundLifecycleListener(self);
  sdk->User().pushSubscription().addObserver(self);
  sdk->InAppMessages().addClickListener(self);

  // Auto-registration is skipped when consent is required; opt-in then waits for
  // appTrackingStatusChanged.
  if (config->oneSignalV5AutoRegister() && !config->oneSignalV5RequiresUserPrivacyConsent()) {
    // A device already opted in gets the soft prompt's trigger; any other is opted in directly.
    if (config->oneSignalV5IosSoftPrompt() && sdk->User().pushSubscription().optedIn()) {
      sdk->InAppMessages().addTrigger("prompt_ios", boost::json::value("true"));
    } else {
      sdk->User().pushSubscription().optIn();
    }
  }

  if (config->oneSignalV5ClearNotificationsOnLaunch()) application.setApplicationIconBadgeNumber(0);

  auto& subscription = sdk->User().pushSubscription();
  // Reports the current subscription right away; later changes arrive through
  // onPushSubscriptionDidChangeWithState.
  setRegistrationUserId(subscription.id(), subscription.token(), subscription.optedIn());

  // Captured weakly so the notification center does not keep the plugin alive; once the plugin is
  // gone, the callback does nothing.
  const std::weak_ptr<CVPushwren> weakSelf = self;
  NSNotificationCenter::defaultCenter()->addObserver(std::string(kCVAppTrackingStatusChangedNotification),
                                                     [weakSelf](const NSNotification& notification) {
                                                       if (const auto plugin = weakSelf.lock())
                                                         plugin->appTrackingStatusChanged(notification);
                                                     });
}

void CVPushwren::setRegistrationUserId(const std::optional<std::string>& userId,
                                       const std::optional<std::string>& pushToken, bool optedIn) {
  const auto delegate = UIApplication::sharedApplication()->delegate();
  // When the app delegate is no CVRegistrationProvider, nothing is reported.
  auto* provider = dynamic_cast<CVRegistrationProvider*>(delegate.get());
  if (provider == nullptr) return;

  const auto registration = provider->registration();
  // A registration may implement either setter, both or neither; each one it implements is called.
  if (auto* setter = dynamic_cast<CVOneSignalUserIdSetter*>(registration.get())) {
    setter->setOneSignalUserId(userId, pushToken, optedIn);
  }
  if (auto* setter = dynamic_cast<CVOneSignalPrivacyConsentSetter*>(registration.get())) {
    setter->setOneSignalRequiresPrivacyConsent(
        CorvaneAppConfig::sharedAppConfig()->oneSignalV5RequiresUserPrivacyConsent());
  }
}

void CVPushwren::appTrackingStatusChanged(const NSNotification& notification) {
  const auto config = CorvaneAppConfig::sharedAppConfig();
  if (!config->oneSignalV5Enabled()) return;

  // An absent object counts as no consent, so the SDK is told that consent was not given.
  const bool consent = notification.object && boolValue(*notification.object);
  const auto sdk = OneSignal::shared();
  sdk->setConsentGiven(consent);
  if (consent && config->oneSignalV5AutoRegister()) sdk->User().pushSubscription().optIn();
}

void CVPushwren::onPushSubscriptionDidChangeWithState(const OSPushSubscriptionChangedState& state) {
  setRegistrationUserId(state.current.id, state.current.token, state.current.optedIn);
}

}  // namespace pushwren
