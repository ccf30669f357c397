/*
 * Turns the chain of view controllers presented over a runner into JSON for the playground panel.
 * presentedScreens walks that chain from the runner. Each controller that is not an alert becomes
 * a screen entry with its class name and a description of its view's subviews. An alert controller
 * is attached to the entry before it instead of getting one of its own. describe records the state
 * of tables, labels, buttons, switches and activity indicators. Any other view is recorded as a
 * plain UIView, and its subviews are described in turn.
 */
#include "sim/playground/tab/screen_snapshot.h"

#include "pushwren/platform/ui/activity_indicator_view.h"
#include "pushwren/platform/ui/alert_controller.h"
#include "pushwren/platform/ui/button.h"
#include "pushwren/platform/ui/label.h"
#include "pushwren/platform/ui/switch.h"
#include "pushwren/platform/ui/table_view.h"
#include "sim/trace.h"

namespace pushwren::sim::playground {
namespace {

// "label" is null when the cell has no text label, and "on" is null unless the accessory view is a
// UISwitch.
boost::json::object tableRow(const UITableViewCell& cell) {
  const auto& label = cell.textLabel();
  const auto rowSwitch = std::dynamic_pointer_cast<UISwitch>(cell.accessoryView());
  return {{"label", label ? orNull(label->text()) : nullptr},
          {"on", rowSwitch ? boost::json::value(rowSwitch->isOn()) : nullptr}};
}

// Only the sections the table displays are read. A null cell is skipped, so a rows array may hold
// fewer entries than the section has cells.
boost::json::array tableSections(const UITableView& table) {
  boost::json::array sections;
  for (const auto& section : table.displayedSections()) {
    boost::json::array rows;
    for (const auto& cell : section.cells) {
      if (cell) rows.push_back(tableRow(*cell));
    }
    sections.push_back(boost::json::object{{"title", orNull(section.title)}, {"rows", std::move(rows)}});
  }
  return sections;
}

boost::json::object describe(const UIView& view) {
  boost::json::object described{{"identifier", view.accessibilityIdentifier()}, {"hidden", view.isHidden()}};
  // Only the final branch recurses into subviews, so views inside a table, label, button, switch
  // or indicator never appear in the snapshot.
  if (const auto* table = dynamic_cast<const UITableView*>(&view)) {
    described["class"] = "UITableView";
    described["sections"] = tableSections(*table);
  } else if (const auto* label = dynamic_cast<const UILabel*>(&view)) {
    described["class"] = "UILabel";
    described["text"] = orNull(label->text());
  } else if (const auto* button = dynamic_cast<const UIButton*>(&view)) {
    described["class"] = "UIButton";
    described["title"] = button->title();
  } else if (const auto* toggle = dynamic_cast<const UISwitch*>(&view)) {
    described["class"] = "UISwitch";
    described["on"] = toggle->isOn();
  } else if (const auto* spinner = dynamic_cast<const UIActivityIndicatorView*>(&view)) {
    described["class"] = "UIActivityIndicatorView";
    described["animating"] = spinner->isAnimating();
  } else {
    described["class"] = "UIView";
    boost::json::array children;
    for (const auto& child : view.subviews()) children.push_back(describe(*child));
    described["views"] = std::move(children);
  }
  return described;
}

boost::json::object describeAlert(const UIAlertController& alert) {
  boost::json::array buttons;
  // Only the action titles are kept, in the alert's order.
  for (const auto& action : alert.actions()) buttons.emplace_back(action->title());
  return {{"title", orNull(alert.title())}, {"message", orNull(alert.message())}, {"buttons", std::move(buttons)}};
}

}  // namespace

boost::json::array presentedScreens(const UIViewController& runner) {
  boost::json::array screens;
  // Each presented controller leads to the one it presents in turn, until one presents nothing.
  for (auto shown = runner.presentedViewController(); shown; shown = shown->presentedViewController()) {
    if (const auto* alert = dynamic_cast<const UIAlertController*>(shown.get())) {
      // An alert presented straight over the runner has no entry before it and is dropped. A later
      // alert after the same screen replaces an earlier one.
      if (!screens.empty()) screens.back().as_object()["alert"] = describeAlert(*alert);
      continue;
    }
    boost::json::array views;
    // A controller whose view has not loaded is still listed, with an empty views array.
    if (shown->isViewLoaded()) {
      for (const auto& view : shown->view()->subviews()) views.push_back(describe(*view));
    }
    // "alert" starts as null so that every entry carries the key, whether or not an alert follows.
    screens.push_back(
        boost::json::object{{"className", shown->className()}, {"views", std::move(views)}, {"alert", nullptr}});
  }
  return screens;
}

}  // namespace pushwren::sim::playground
