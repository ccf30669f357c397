/*
 * Builds the small JSON objects that say where a group of trace lines came from: a bridge URL a
 * page loaded, a scenario step, or a tab event. Each call returns a fresh object. Only
 * bridgeCallSource checks anything, using the router's path parsing and the command table.
 */
#include "sim/playground/tab/step_sources.h"

#include "pushwren/bridge/command_table.h"
#include "pushwren/bridge/router.h"

namespace pushwren::sim::playground {

boost::json::object bridgeCallSource(std::string_view tab, std::string_view url, const boost::json::object& data,
                                     bool pluginEnabled) {
  boost::json::object source{{"kind", "bridge"}, {"tab", tab}, {"path", url}, {"data", data}, {"flag", nullptr}};
  // The path as the router reads it.
  const auto path = bridgeCommandPath(url);
  // A URL that is not a bridge URL keeps its raw text as "path".
  if (!path) {
    source["flag"] = "not a bridge URL";
    return source;
  }
  source["path"] = *path;
  // The switched-off check comes first, so a command that is both unknown and ignored is flagged
  // only as ignored.
  if (!pluginEnabled) {
    source["flag"] = "plugin switched off: ignored";
  } else if (!bridge::commandForPath(*path)) {
    source["flag"] = "unknown command";
  }
  return source;
}

boost::json::object stepSource(std::string_view source, const boost::json::value& step) {
  return {{"kind", "step"}, {"by", source}, {"step", step}};
}

boost::json::object tabSource(std::string_view kind, std::string_view tab, std::string_view url) {
  boost::json::object source{{"kind", kind}, {"tab", tab}};
  // The key is left out for an empty url, so open and close sources carry no "url".
  if (!url.empty()) source["url"] = url;
  return source;
}

}  // namespace pushwren::sim::playground
