/*
 * Runs the subscriptions screen. When the view loads, it fetches the tags manifest with caching
 * off. The download's completion runs on the download's queue. It checks the response, builds the
 * model, marks the user's current tags and hands the model to the embedded table, then switches to
 * the main queue to stop the spinner and show the table. The storyboard supplies the table through
 * prepareForSegue and the spinner through connectOutlet. Each is used only if it is set by the
 * time the completion runs.
 */
#include "pushwren/subscriptions/CVPushwrenSubscriptionsController.h"

#include "pushwren/contracts/host/app_config.h"
#include "pushwren/contracts/onesignal/onesignal.h"
#include "pushwren/platform/log.h"
#include "pushwren/platform/main_queue.h"
#include "pushwren/platform/ui/alert_controller.h"
#include "pushwren/platform/ui/storyboard_segue.h"

namespace pushwren {
namespace {

constexpr const char* kUserMessage = "Error retrieving tag list";

}  // namespace

std::shared_ptr<CVPushwrenSubscriptionsController> CVPushwrenSubscriptionsController::selfPointer() {
  // Empty when no shared_ptr owns the screen or it is already ending; every block that captures it
  // checks for null.
  return std::static_pointer_cast<CVPushwrenSubscriptionsController>(weak_from_this().lock());
}

void CVPushwrenSubscriptionsController::viewDidLoad() {
  UIViewController::viewDidLoad();
  loadManifestFromUrl(CorvaneAppConfig::sharedAppConfig()->oneSignalV5TagsJsonUrl());
}

void CVPushwrenSubscriptionsController::loadManifestFromUrl(const std::optional<std::string>& url) {
  auto configuration = URLSessionConfiguration::defaultSessionConfiguration();
  // Both cache settings are off so each load fetches the manifest afresh rather than a stored
  // copy.
  configuration.requestCachePolicy = URLSessionConfiguration::CachePolicy::ReloadIgnoringLocalCacheData;
  configuration.urlCache = false;
  const auto session = URLSession::sessionWithConfiguration(configuration);
  // Held weakly: what keeps the screen alive is whoever shows it and its owner's group, never its
  // own download, so a screen nobody holds ends and takes its download with it.
  const auto task = session->dataTaskWithURL(
      url.value_or(""), [screen = weak_from_this(), url = logDescription(url)](
                            const std::string& body, const std::shared_ptr<const URLResponse>& response,
                            const std::optional<URLError>& error) {
        if (const auto self = std::static_pointer_cast<CVPushwrenSubscriptionsController>(screen.lock())) {
          self->manifestDidLoad(url, body, response, error);
        }
      });
  // The screen's own group cancels the task when the screen ends, unless the owner's group, which
  // pairs the task with the screen, still holds the screen.
  downloads_.add(task);
  // With no owner set, or one already gone, only the screen's own group holds the task.
  if (const auto owner = downloadOwner_.lock()) owner->add(task, selfPointer());
  task->resume();
}

void CVPushwrenSubscriptionsController::manifestDidLoad(const std::string& url, const std::string& body,
                                                        const std::shared_ptr<const URLResponse>& response,
                                                        const std::optional<URLError>& error) {
  if (error) {
    NSLog("An error occurred retrieving " + url + ": " + error->description);
    return failedWithUserMessage(kUserMessage);
  }
  if (!response || !response->isHTTP()) {
    NSLog("Response is not http");
    return failedWithUserMessage(kUserMessage);
  }
  // Only 200 counts as success; a 204 or 304, for example, is logged with its status and shown as
  // the same generic alert.
  if (*response->statusCode != 200) {
    NSLog("Got status " + std::to_string(*response->statusCode) + " when retrieving " + url);
    return failedWithUserMessage(kUserMessage);
  }
  const auto model = CVPushwrenSubscriptionsModel::modelWithJSONData(body);
  if (!model) {
    NSLog("Invalid JSON from " + url);
    return failedWithUserMessage(kUserMessage);
  }

  const auto sdk = OneSignal::shared();
  // When the SDK reports no tags, the model is shown without marking any item.
  if (const auto tags = sdk->User().getTags()) model->markSubscribedItems(*tags);
  if (const auto table = tableVC()) table->loadModel(model);

  // Scheduled after the table's reload, so the table shows the model before it becomes visible.
  dispatchAsyncMain([self = selfPointer()] {
    if (!self) return;
    if (const auto spinner = self->activityIndicator()) spinner->stopAnimating();
    if (const auto table = self->tableVC()) table->view()->setHidden(false);
  });
}

void CVPushwrenSubscriptionsController::failedWithUserMessage(const std::string& message) {
  // The message is copied into the block because the caller's string may be gone by the time the
  // main queue runs it.
  dispatchAsyncMain([self = selfPointer(), message] {
    if (!self) return;
    auto alert = UIAlertController::alertControllerWithTitle("Error", message, UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::actionWithTitle(
        "OK", UIAlertActionStyle::Default,
        [screen = std::weak_ptr<CVPushwrenSubscriptionsController>(self)](const UIAlertAction&) {
          // The alert has gone by now, so this closes the subscriptions screen itself.
          if (const auto strong = screen.lock()) strong->dismissViewControllerAnimated(true, nullptr);
        }));
    // From a screen already closed this shows nothing.
    self->presentViewController(alert, true, nullptr);
  });
}

void CVPushwrenSubscriptionsController::prepareForSegue(const UIStoryboardSegue& segue,
                                                        const std::shared_ptr<UIViewController>&) {
  // Other segues leave tableVC as it was; a destination of another class sets it to null through
  // dynamic_pointer_cast.
  if (segue.identifier() == "embedTable") {
    setTableVC(
        std::dynamic_pointer_cast<CVPushwrenSubscriptionsTableViewController>(segue.destinationViewController()));
  }
}

void CVPushwrenSubscriptionsController::closePressed(UIControl&) { dismissViewControllerAnimated(true, nullptr); }

bool CVPushwrenSubscriptionsController::connectOutlet(std::string_view name, const std::shared_ptr<UIView>& view) {
  // Returning false tells the caller that this screen has no outlet of that name.
  if (name != "activityIndicator") return false;
  setActivityIndicator(std::dynamic_pointer_cast<UIActivityIndicatorView>(view));
  return true;
}

UIControl::Action CVPushwrenSubscriptionsController::actionForSelector(std::string_view selector) {
  // Other selectors get no action; the returned action holds the screen obtained from selfPointer.
  if (selector != "closePressed:") return nullptr;
  return targetAction(selfPointer(), &CVPushwrenSubscriptionsController::closePressed);
}

}  // namespace pushwren
