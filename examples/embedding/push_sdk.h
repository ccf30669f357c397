/*
 * Implements the push SDK contract that the plugin calls, with one object acting as OneSignal and
 * its five sub-interfaces. Most calls do nothing or return fixed values, which describe a
 * subscribed device with an id, a token and the tag "news" set to "1". Tag writes print a line to
 * standard output. A notification click listener given to addClickListener is held weakly. tap()
 * wraps its data in a Click and delivers it to that listener only while the listener still exists.
 */
#pragma once

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <pushwren/contracts/onesignal/onesignal.h>

// The push SDK the app links. A real app adapts its SDK to these classes; this one is a device
// already subscribed, with one data tag, that can be tapped.
class DemoPushSdk final : public pushwren::OneSignal,
                          pushwren::OSUser,
                          pushwren::OSPushSubscription,
                          pushwren::OSNotifications,
                          pushwren::OSInAppMessages,
                          pushwren::OSLocation {
 public:
  // The user taps a notification that carries `additionalData`.
  void tap(boost::json::object additionalData) {
    // With no listener registered, or after it is destroyed, the lock fails and the tap is
    // dropped.
    if (const auto listener = clickListener_.lock()) listener->onClickNotification(Click(std::move(additionalData)));
  }

  void setConsentRequired(bool) override {}
  void initialize(const std::optional<std::string>&, const std::optional<boost::json::object>&) override {}
  void setConsentGiven(bool) override {}
  void login(const std::string&) override {}
  void logout() override {}
  // The five sub-interfaces are inherited privately, so outside code reaches them only through
  // these accessors, which all return this same object.
  OSUser& User() override { return *this; }
  OSNotifications& Notifications() override { return *this; }
  OSInAppMessages& InAppMessages() override { return *this; }
  OSLocation& Location() override { return *this; }

  OSPushSubscription& pushSubscription() override { return *this; }
  std::optional<std::string> onesignalId() const override { return "user-1"; }
  std::optional<std::string> externalId() const override { return std::nullopt; }
  // Builds a new one-tag object on each call; addTagWithKey and removeTag below never change what
  // it returns.
  std::shared_ptr<const boost::json::object> getTags() const override {
    return std::make_shared<const boost::json::object>(boost::json::object{{"news", "1"}});
  }
  void addTags(const boost::json::object&) override {}
  void removeTags(const boost::json::array&) override {}
  // The subscriptions screen's switches write through to the SDK at once.
  void addTagWithKey(const std::string& key, const std::string& value) override {
    std::cout << "sdk: add tag " << key << " = " << value << "\n";
  }
  void removeTag(const std::string& key) override { std::cout << "sdk: remove tag " << key << "\n"; }

  std::optional<std::string> id() const override { return "subscription-1"; }
  std::optional<std::string> token() const override { return "token-1"; }
  bool optedIn() const override { return true; }
  void optIn() override {}
  void addObserver(std::weak_ptr<pushwren::OSPushSubscriptionObserver>) override {}

  // Only the latest listener is kept, and a later call replaces it. Because it is held weakly, the
  // SDK never keeps the listener alive.
  void addClickListener(std::weak_ptr<pushwren::OSNotificationClickListener> listener) override {
    clickListener_ = std::move(listener);
  }
  void addForegroundLifecycleListener(std::weak_ptr<pushwren::OSNotificationLifecycleListener>) override {}

  // The in-app message overload ignores its listener, so tap() reaches only notification click
  // listeners.
  void addClickListener(std::weak_ptr<pushwren::OSInAppMessageClickListener>) override {}
  void addTrigger(const std::string&, const boost::json::value&) override {}
  void addTriggers(const boost::json::object&) override {}
  void removeTrigger(const std::string&) override {}
  void paused(bool) override {}

  void requestPermission() override {}

 private:
  class Notification final : public pushwren::OSNotification {
   public:
    explicit Notification(boost::json::object data) : data_(std::move(data)) {}
    // Returns a copy of the stored data on each call.
    std::optional<boost::json::object> additionalData() const override { return data_; }
    void display() override {}

   private:
    boost::json::object data_;
  };
  class Click final : public pushwren::OSNotificationClickEvent {
   public:
    // The notification is shared, so a listener can keep it after the Click event is gone.
    explicit Click(boost::json::object data) : notification_(std::make_shared<Notification>(std::move(data))) {}
    std::shared_ptr<pushwren::OSNotification> notification() const override { return notification_; }

   private:
    std::shared_ptr<Notification> notification_;
  };

  std::weak_ptr<pushwren::OSNotificationClickListener> clickListener_;
};
