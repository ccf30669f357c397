/*
 * Gives a table controller a table as its root view, with the controller itself as the table's
 * data source.
 */
#include "pushwren/platform/ui/table_view_controller.h"

namespace pushwren {

std::shared_ptr<UITableView> UITableViewController::tableView() {
  return std::dynamic_pointer_cast<UITableView>(view());
}

void UITableViewController::loadView() {
  auto table = std::make_shared<UITableView>();
  // The aliasing shared_ptr shares the controller's ownership while pointing at its data-source
  // base. If the controller is not owned by a shared_ptr, the lock fails and the table gets no
  // data source.
  if (auto self = weak_from_this().lock()) {
    table->setDataSource(std::shared_ptr<UITableViewDataSource>(self, static_cast<UITableViewDataSource*>(this)));
  }
  setView(std::move(table));
}

}  // namespace pushwren
