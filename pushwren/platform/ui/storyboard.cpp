/*
 * Loads a storyboard from a bundle and builds screens from its scenes. storyboardWithName finds
 * the file, reads it and parses it. instantiateViewControllerWithIdentifier makes a controller of
 * the scene's class and ties it to this storyboard and scene. loadSceneContents then fills that
 * controller's root view: cell prototypes when the root is a table, then subviews, outlets and
 * actions in file order, and last the embedded child controllers.
 */
#include "pushwren/platform/ui/storyboard.h"

#include "pushwren/platform/bundle.h"
#include "pushwren/platform/file_text.h"
#include "pushwren/platform/ui/activity_indicator_view.h"
#include "pushwren/platform/ui/button.h"
#include "pushwren/platform/ui/label.h"
#include "pushwren/platform/ui/storyboard_segue.h"
#include "pushwren/platform/ui/table_view.h"
#include "pushwren/platform/ui/view_controller_registry.h"

namespace pushwren {
namespace {

// The final branch is reached only for "UIView", since readStoryboardFile rejects every view class
// except the four named here.
std::shared_ptr<UIView> makeView(const StoryboardView& entry) {
  std::shared_ptr<UIView> view;
  if (entry.viewClass == "UILabel") {
    auto label = std::make_shared<UILabel>();
    label->setText(entry.text);
    view = label;
  } else if (entry.viewClass == "UIButton") {
    auto button = std::make_shared<UIButton>();
    button->setTitle(entry.title);
    view = button;
  } else if (entry.viewClass == "UIActivityIndicatorView") {
    auto indicator = std::make_shared<UIActivityIndicatorView>();
    if (entry.animating) indicator->startAnimating();
    view = indicator;
  } else {
    view = std::make_shared<UIView>();
  }
  // An entry without an identifier was read as "", so every view gets an identifier set.
  view->setAccessibilityIdentifier(entry.identifier);
  return view;
}

}  // namespace

std::shared_ptr<UIStoryboard> UIStoryboard::storyboardWithName(std::string_view name, std::shared_ptr<NSBundle> bundle,
                                                               std::string* whyNot) {
  // Writes the reason only when the caller passed a buffer, and always yields nullptr.
  const auto fail = [&](std::string why) -> std::shared_ptr<UIStoryboard> {
    if (whyNot) *whyNot = std::move(why);
    return nullptr;
  };
  // A null bundle means the app's main bundle.
  if (!bundle) bundle = NSBundle::mainBundle();
  if (!bundle) return fail("the app has no main bundle");
  const auto path = bundle->URLForResource(name, "storyboard");
  if (!path) return fail("no " + std::string(name) + ".storyboard in " + bundle->resourceURL().string());
  const auto text = readFileText(*path);
  if (!text) return fail(path->string() + " cannot be read");
  std::string why;
  auto file = readStoryboardFile(*text, why);
  if (!file) return fail(path->string() + ": " + why);
  return std::make_shared<UIStoryboard>(std::move(*file));
}

// The parser has already checked that initialScene names a scene, so a null result can only come
// from makeViewControllerOfClass.
std::shared_ptr<UIViewController> UIStoryboard::instantiateInitialViewController() {
  return instantiateViewControllerWithIdentifier(file_.initialScene);
}

std::shared_ptr<UIViewController> UIStoryboard::instantiateViewControllerWithIdentifier(
    std::string_view sceneIdentifier) {
  const auto scene = file_.scenes.find(sceneIdentifier);
  if (scene == file_.scenes.end()) return nullptr;
  auto controller = makeViewControllerOfClass(scene->second.controllerClass);
  // shared_from_this needs this storyboard to be owned by a shared_ptr, as it is when
  // storyboardWithName makes it. The controller then holds the storyboard.
  if (controller) controller->setStoryboardScene(shared_from_this(), std::string(sceneIdentifier));
  return controller;
}

void UIStoryboard::loadSceneContents(const std::shared_ptr<UIViewController>& controller,
                                     std::string_view sceneIdentifier) {
  const auto scene = file_.scenes.find(sceneIdentifier);
  if (!controller || scene == file_.scenes.end()) return;
  const auto root = controller->view();

  // Prototypes are registered only when the root view is a table view, for example the one
  // UITableViewController::loadView makes.
  if (const auto table = std::dynamic_pointer_cast<UITableView>(root)) {
    for (const auto& prototype : scene->second.cellPrototypes) {
      table->registerCellPrototype(prototype.reuseIdentifier, prototype.style);
    }
  }

  // Containers are collected here and embedded only after the loop, so every outlet and action is
  // connected first.
  std::vector<std::pair<std::shared_ptr<UIView>, StoryboardEmbed>> containers;
  for (const auto& entry : scene->second.views) {
    const auto view = makeView(entry);
    root->addSubview(view);
    if (entry.outlet) controller->connectOutlet(*entry.outlet, view);
    // Of the views makeView builds, only UIButton is a control, so actions listed on a label,
    // indicator or plain view are dropped.
    if (const auto control = std::dynamic_pointer_cast<UIControl>(view)) {
      for (const auto& action : entry.actions)
        control->addTarget(controller->actionForSelector(action.selector), action.event);
    }
    if (entry.embed) containers.emplace_back(view, *entry.embed);
  }

  // Embed segues run once every outlet is connected.
  for (const auto& [container, embed] : containers) {
    const auto destination = instantiateViewControllerWithIdentifier(embed.scene);
    // The parser checked that every embedded scene exists, so a null result here comes from the
    // controller's class.
    if (!destination) continue;
    // Runs before destination->view() below loads the destination's view, so the source can
    // configure the destination first. The sender is null.
    controller->prepareForSegue(UIStoryboardSegue(embed.segueIdentifier, controller, destination), nullptr);
    controller->addChildViewController(destination);
    container->addSubview(destination->view());
  }
}

}  // namespace pushwren
