/*
 * Backs the embedded subscriptions table with the model's sections and their items. Each row gets
 * a fresh switch whose tag indexes a register of items. Toggling a switch looks its item up by
 * tag, updates it and adds or removes the item's tag through the push SDK. The view starts hidden;
 * the parent screen reveals it after calling loadModel.
 */
#include "pushwren/subscriptions/CVPushwrenSubscriptionsTableViewController.h"

#include "pushwren/contracts/onesignal/onesignal.h"
#include "pushwren/platform/main_queue.h"

namespace pushwren {
namespace {

constexpr const char* kSubscriptionCell = "SubscriptionCell";

template <class List>
typename List::value_type elementAt(const List& list, long index) {
  // Negative or out-of-range indices give an empty value instead of reading past the list; for
  // example, section 3 of a three-section model yields nullptr.
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
  return list[static_cast<std::size_t>(index)];
}

}  // namespace

void CVPushwrenSubscriptionsTableViewController::viewDidLoad() {
  UITableViewController::viewDidLoad();
  // Stays hidden until the parent screen has loaded the model and stopped its spinner.
  view()->setHidden(true);
  setSwitchTagToItem(std::make_shared<CVPushwrenSwitchRegister>());
}

void CVPushwrenSubscriptionsTableViewController::loadModel(std::shared_ptr<CVPushwrenSubscriptionsModel> model) {
  setModel(std::move(model));
  // The model is stored at once, but the reload goes to the main queue because the parent calls
  // loadModel from the download's queue.
  dispatchAsyncMain([self = selfPointer()] {
    if (const auto table = self ? self->tableView() : nullptr) table->reloadData();
  });
}

std::shared_ptr<CVPushwrenSubscriptionsTableViewController> CVPushwrenSubscriptionsTableViewController::selfPointer() {
  return std::static_pointer_cast<CVPushwrenSubscriptionsTableViewController>(weak_from_this().lock());
}

std::shared_ptr<const CVPushwrenSubscriptionItems> CVPushwrenSubscriptionsTableViewController::itemsOfSection(
    long section) const {
  const auto current = model();
  if (!current) return nullptr;
  const auto found = elementAt(*current->sections(), section);
  return found ? found->items() : nullptr;
}

long CVPushwrenSubscriptionsTableViewController::numberOfSectionsInTableView(UITableView&) {
  const auto current = model();
  return current ? static_cast<long>(current->sections()->size()) : 0;
}

long CVPushwrenSubscriptionsTableViewController::numberOfRowsInSection(UITableView&, long section) {
  const auto items = itemsOfSection(section);
  return items ? static_cast<long>(items->size()) : 0;
}

std::optional<std::string> CVPushwrenSubscriptionsTableViewController::titleForHeaderInSection(UITableView&,
                                                                                               long section) {
  const auto current = model();
  const auto found = current ? elementAt(*current->sections(), section) : nullptr;
  return found ? found->name() : std::nullopt;
}

std::shared_ptr<UITableViewCell> CVPushwrenSubscriptionsTableViewController::cellForRowAtIndexPath(
    UITableView& tableView, const NSIndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifier(kSubscriptionCell, indexPath);
  const auto items = itemsOfSection(indexPath.section);
  const auto item = items ? elementAt(*items, indexPath.row) : nullptr;
  if (!item) return cell;
  if (const auto& label = cell->textLabel()) label->setText(item->name());

  auto tagToItem = switchTagToItem();
  if (!tagToItem) {
    tagToItem = std::make_shared<CVPushwrenSwitchRegister>();
    setSwitchTagToItem(tagToItem);
  }
  // A reused cell's old switch is replaced too: its tag stays in the register for good.
  auto rowSwitch = std::make_shared<UISwitch>();
  // The tag is the register's size before push_back, so it equals the new entry's index; the third
  // switch made gets tag 2. The register only grows, so tags stay unique across reloads.
  rowSwitch->setTag(static_cast<long>(tagToItem->size()));
  tagToItem->push_back(item);
  rowSwitch->setOn(item->isSubscribed());
  rowSwitch->addTarget(targetAction(selfPointer(), &CVPushwrenSubscriptionsTableViewController::switchUpdatedState),
                       UIControlEventValueChanged);
  cell->setAccessoryView(std::move(rowSwitch));
  return cell;
}

void CVPushwrenSubscriptionsTableViewController::switchUpdatedState(UISwitch& sender) {
  const auto tagToItem = switchTagToItem();
  // A switch that is not one of ours has no entry; it changes nothing.
  const auto item = tagToItem ? elementAt(*tagToItem, sender.tag()) : nullptr;
  if (!item) return;
  const bool on = sender.isOn();
  item->setIsSubscribed(on);
  const auto identifier = item->identifier();
  // The item's own state has already changed; only the SDK update is skipped when there is no
  // identifier.
  if (!identifier) return;
  const auto sdk = OneSignal::shared();
  auto& user = sdk->User();
  if (on) {
    // Subscribing sets the key to the value "1"; unsubscribing removes the key entirely.
    user.addTagWithKey(*identifier, "1");
  } else {
    user.removeTag(*identifier);
  }
}

}  // namespace pushwren
