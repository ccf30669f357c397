/*
 * Prints the screens a plugin presents, one "screen:" line per change, as the host is told of
 * them, and lets a program act on those screens the way a user would. ScreenPrinter handles
 * alerts, other presented screens and their top-level views, dismissals, table visibility, stopped
 * spinners and displayed table rows. The free helpers find a button by accessibility identifier
 * and tap it, find a table row's switch by its label, and flip a switch. Typically switchOfRow
 * finds a switch and flip then changes it.
 */
#pragma once

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <pushwren/platform/ui/activity_indicator_view.h>
#include <pushwren/platform/ui/alert_controller.h>
#include <pushwren/platform/ui/button.h>
#include <pushwren/platform/ui/label.h>
#include <pushwren/platform/ui/switch.h>
#include <pushwren/platform/ui/table_view.h>
#include <pushwren/platform/ui/ui_observer.h>
#include <pushwren/platform/ui/view_controller.h>

// How the host draws the screens the plugin presents: it is told of every change on the main
// thread and reads the plugin's views to draw them in its own toolkit. This one prints them.
class ScreenPrinter final : public pushwren::UIObserver {
 public:
  void viewControllerPresented(const pushwren::UIViewController&,
                               const std::shared_ptr<pushwren::UIViewController>& presented) override {
    // An alert is printed on one line with its title, message and each action title, then the
    // method returns, so its views are not listed as a plain screen's are; a missing title or
    // message prints as "".
    if (const auto alert = std::dynamic_pointer_cast<pushwren::UIAlertController>(presented)) {
      std::cout << "screen: alert \"" << alert->title().value_or("") << "\": \"" << alert->message().value_or("")
                << "\"";
      for (const auto& action : alert->actions()) std::cout << " [" << action->title() << "]";
      std::cout << "\n";
      return;
    }
    std::cout << "screen: " << presented->className() << " shows\n";
    // Only the direct subviews of the screen's root view are described; views nested inside them
    // are not walked.
    for (const auto& view : presented->view()->subviews()) describe(*view);
  }
  void viewControllerDismissed(const pushwren::UIViewController& dismissed) override {
    std::cout << "screen: " << dismissed.className() << " closed\n";
  }
  void viewHiddenChanged(const pushwren::UIView& view) override {
    // Visibility changes of views other than tables print nothing.
    if (dynamic_cast<const pushwren::UITableView*>(&view))
      std::cout << "screen: table " << (view.isHidden() ? "hidden" : "shown") << "\n";
  }
  void activityIndicatorStopped(const pushwren::UIActivityIndicatorView&) override {
    std::cout << "screen: spinner stopped\n";
  }
  void tableViewDisplayedRows(const pushwren::UITableView& table) override {
    for (const auto& section : table.displayedSections()) {
      std::cout << "screen: section \"" << section.title.value_or("") << "\"\n";
      for (const auto& cell : section.cells) {
        // A cell without a text label prints an empty name, and a row whose accessory is not a
        // UISwitch prints "off", just like a switch that is off: a cell labelled "News" with no
        // switch prints row "News" off.
        const auto& label = cell->textLabel();
        const auto rowSwitch = std::dynamic_pointer_cast<pushwren::UISwitch>(cell->accessoryView());
        std::cout << "screen:   row \"" << (label ? label->text().value_or("") : "") << "\" "
                  << (rowSwitch && rowSwitch->isOn() ? "on" : "off") << "\n";
      }
    }
  }

 private:
  // Tries label, then button, then spinner, and the first match decides; any other view prints as
  // "view". Each line then ends with the accessibility identifier and " hidden" when the view is
  // hidden.
  static void describe(const pushwren::UIView& view) {
    std::cout << "screen:   ";
    if (const auto* label = dynamic_cast<const pushwren::UILabel*>(&view)) {
      std::cout << "label \"" << label->text().value_or("") << "\"";
    } else if (const auto* button = dynamic_cast<const pushwren::UIButton*>(&view)) {
      std::cout << "button \"" << button->title() << "\"";
    } else if (const auto* spinner = dynamic_cast<const pushwren::UIActivityIndicatorView*>(&view)) {
      std::cout << "spinner " << (spinner->isAnimating() ? "animating" : "stopped");
    } else {
      std::cout << "view";
    }
    std::cout << " (" << view.accessibilityIdentifier() << ")" << (view.isHidden() ? " hidden" : "") << "\n";
  }
};

// Operating a screen as the user's touches would: a tap on the button with that identifier.
inline bool tapButton(const std::shared_ptr<pushwren::UIViewController>& screen, std::string_view identifier) {
  // When no button has that identifier, nothing is sent and false is returned.
  const auto button = screen->view()->findView<pushwren::UIButton>(
      [&](const pushwren::UIButton& candidate) { return candidate.accessibilityIdentifier() == identifier; });
  if (!button) return false;
  button->sendActionsForControlEvents(pushwren::UIControlEventTouchUpInside);
  return true;
}

// The switch of the table's row labelled `label`, or none.
inline std::shared_ptr<pushwren::UISwitch> switchOfRow(const std::shared_ptr<pushwren::UIViewController>& screen,
                                                       std::string_view label) {
  // The predicate accepts every table, so the first table findView reaches is the one searched.
  const auto table = screen->view()->findView<pushwren::UITableView>([](const pushwren::UITableView&) { return true; });
  if (!table) return nullptr;
  for (const auto& section : table->displayedSections()) {
    for (const auto& cell : section.cells) {
      // An absent label text never equals the label. The first matching row decides: if its
      // accessory is not a switch, null is returned even when a later row with the same label has
      // one.
      if (cell->textLabel() && cell->textLabel()->text() == label) {
        return std::dynamic_pointer_cast<pushwren::UISwitch>(cell->accessoryView());
      }
    }
  }
  return nullptr;
}

// A user's flip: the switch moves, then tells its target.
inline void flip(pushwren::UISwitch& toggle) {
  // The state changes before the event goes out, so a target that reads isOn sees the new value.
  toggle.setOn(!toggle.isOn());
  toggle.sendActionsForControlEvents(pushwren::UIControlEventValueChanged);
}
