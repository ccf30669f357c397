/*
 * Hands the plugin's two host hooks to shared helpers: bridge URLs are routed by routeBridgeURL,
 * and the bundle is the first resource bundle found in the search directories.
 */
#include "pushwren/bridge/router.h"
#include "pushwren/plugin/CVPushwren.h"
#include "pushwren/subscriptions/resource_bundle.h"

namespace pushwren {

bool CVPushwren::shouldLoadRequestWithURL(const std::shared_ptr<CVJavascriptRunner>& runner, std::string_view url,
                                          const boost::json::object& data) {
  return routeBridgeURL(*this, runner, url, data);
}

std::shared_ptr<NSBundle> CVPushwren::getBundle() const { return resourceBundleIn(resourceBundleDirectories()); }

}  // namespace pushwren
