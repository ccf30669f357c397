/*
 * Test doubles for the host's registration lookup: an app delegate that hands out a given
 * registration object, and three registration objects that implement both OneSignal setters, only
 * the user-id setter, or only the privacy-consent setter. A test picks one to check how code
 * behaves when one or both setters are absent, and the setters are mocks so their calls can be
 * expected or forbidden.
 */
#pragma once

#include <gmock/gmock.h>

#include <memory>

#include "pushwren/contracts/host/app_delegate.h"

namespace pushwren::testing {

// Registration objects that answer both setters, one of them, or neither.
class RegistrationWithBoth : public CVRegistration,
                             public CVOneSignalUserIdSetter,
                             public CVOneSignalPrivacyConsentSetter {
 public:
  MOCK_METHOD(void, setOneSignalUserId, (const std::optional<std::string>&, const std::optional<std::string>&, bool),
              (override));
  MOCK_METHOD(void, setOneSignalRequiresPrivacyConsent, (bool), (override));
};

class RegistrationWithUserId : public CVRegistration, public CVOneSignalUserIdSetter {
 public:
  MOCK_METHOD(void, setOneSignalUserId, (const std::optional<std::string>&, const std::optional<std::string>&, bool),
              (override));
};

class RegistrationWithConsent : public CVRegistration, public CVOneSignalPrivacyConsentSetter {
 public:
  MOCK_METHOD(void, setOneSignalRequiresPrivacyConsent, (bool), (override));
};

// An app delegate that answers `registration` with the object it was given (possibly none).
class DelegateWithRegistration : public UIApplicationDelegate, public CVRegistrationProvider {
 public:
  // A null registration is kept as is, so registration() then returns null.
  explicit DelegateWithRegistration(std::shared_ptr<CVRegistration> registration)
      : registration_(std::move(registration)) {}
  std::shared_ptr<CVRegistration> registration() override { return registration_; }

 private:
  std::shared_ptr<CVRegistration> registration_;
};

}  // namespace pushwren::testing
