/*
 * Holds the process-wide push SDK: shared() reads it and install() replaces it through
 * ProcessWide, which names AbsentOneSignal as its second type. AbsentOneSignal answers every SDK
 * call with nothing: setters and listener registrations do nothing, identifiers and tokens are
 * absent, optedIn is false and tags are an empty map.
 */
#include "pushwren/contracts/onesignal/onesignal.h"

#include "pushwren/contracts/onesignal/single_object_sdk.h"
#include "pushwren/platform/shared_instance.h"

namespace pushwren {
namespace {

// The SDK before one is installed: every call completes, nothing is kept, nothing is reported.
class AbsentOneSignal final : public SingleObjectOneSignal {
 public:
  void setConsentRequired(bool) override {}
  void initialize(const std::optional<std::string>&, const std::optional<boost::json::object>&) override {}
  void setConsentGiven(bool) override {}
  void login(const std::string&) override {}
  void logout() override {}
  std::optional<std::string> onesignalId() const override { return std::nullopt; }
  std::optional<std::string> externalId() const override { return std::nullopt; }
  // One empty map, made on the first call and returned to every caller, so callers get a non-null
  // map with no keys; deleteTags therefore removes an empty key list.
  std::shared_ptr<const boost::json::object> getTags() const override {
    static const auto none = std::make_shared<const boost::json::object>();
    return none;
  }
  void addTags(const boost::json::object&) override {}
  void removeTags(const boost::json::array&) override {}
  void addTagWithKey(const std::string&, const std::string&) override {}
  void removeTag(const std::string&) override {}

  std::optional<std::string> id() const override { return std::nullopt; }
  std::optional<std::string> token() const override { return std::nullopt; }
  // optIn below changes nothing, so this stays false even after a page asks to register.
  bool optedIn() const override { return false; }
  void optIn() override {}
  void addObserver(std::weak_ptr<OSPushSubscriptionObserver>) override {}

  void addClickListener(std::weak_ptr<OSNotificationClickListener>) override {}
  void addForegroundLifecycleListener(std::weak_ptr<OSNotificationLifecycleListener>) override {}

  void addClickListener(std::weak_ptr<OSInAppMessageClickListener>) override {}
  void addTrigger(const std::string&, const boost::json::value&) override {}
  void addTriggers(const boost::json::object&) override {}
  void removeTrigger(const std::string&) override {}
  void paused(bool) override {}

  void requestPermission() override {}
};

using InstalledOneSignal = ProcessWide<OneSignal, AbsentOneSignal>;

}  // namespace

std::shared_ptr<OneSignal> OneSignal::shared() { return InstalledOneSignal::get(); }

// Later shared() calls return the new SDK; a caller that already holds the previous one keeps its
// own shared_ptr to it.
void OneSignal::install(std::shared_ptr<OneSignal> sdk) { InstalledOneSignal::set(std::move(sdk)); }

}  // namespace pushwren
