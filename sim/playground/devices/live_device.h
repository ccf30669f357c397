#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/json/object.hpp>

#include "sim/playground/devices/live_steps.h"
#include "sim/playground/devices/session_record.h"
#include "sim/playground/site/playground_files.h"
#include "sim/playground/tab/panel_feed.h"
#include "sim/playground/tab/tab_host.h"
#include "sim/scenario/simulation.h"

namespace pushwren::sim::playground {

// One device of the playground, live inside its own process: the simulation, the tab that shows
// it with its runner, the device panel's feed, the steps the panel and scripts apply, and the
// session's record. Everything runs on the main queue.
class LiveDevice {
 public:
  LiveDevice(boost::asio::io_context& io, Simulation& sim, PlaygroundFiles files);
  // Work of the device's still in the queue (a tick already due, a request still settling) does
  // nothing once it is gone: the queue outlives it, and the simulation runs it to settle.
  ~LiveDevice();
  LiveDevice(const LiveDevice&) = delete;
  LiveDevice& operator=(const LiveDevice&) = delete;

  Simulation& simulation() { return sim_; }

  std::string openTab(const std::weak_ptr<PageChannel>& page);
  void tabSaid(const std::string& runnerId, std::string_view message);
  void closeTab(const std::string& runnerId);

  // Steps from the panel or a script, through the scenario runner's engine (live_steps.h).
  // `source` says who sent them ("panel", "script"), for the trace's presentation. Requests run one after
  // another in the order they came, so each answer holds its own steps' lines only.
  void applyStep(std::string_view body, std::string_view source, std::function<void(StepAnswer)> answer);

  // The session's record starts: the playground's own address, written "{server}", and the
  // files, in a folder already made, it is written into as it goes (`serve --record`). Returns
  // why they cannot be written.
  std::optional<std::string> startSession(std::string ownAddress, const std::optional<std::filesystem::path>& steps,
                                          const std::optional<std::filesystem::path>& trace);
  // A step applied at the start (the configuration, the launch), for the session's record.
  void recordStep(const boost::json::object& step, std::size_t firstLine) { session_.record(step, firstLine); }
  const SessionRecord& session() const { return session_; }
  SessionRecord& session() { return session_; }

  // Sends what changed on the device to the tab, now and then every 100 ms until stop(): the
  // trace also grows from downloads that finish on their own time.
  void startPublishing();
  void stop();

 private:
  void publish();
  void schedulePublish();
  void ranStep(std::string_view source, const boost::json::object& step, std::size_t firstLine);
  void runNextRequest();
  std::optional<ServedFile> servedFile(std::string_view path) const;

  boost::asio::io_context& io_;
  Simulation& sim_;
  PlaygroundFiles files_;
  std::string ownAddress_;
  TabHost tabs_;
  PanelFeed panel_;
  SessionRecord session_;
  boost::asio::steady_timer publishTimer_;
  std::shared_ptr<bool> stopped_ = std::make_shared<bool>(false);  // shared with the steps still settling
  std::shared_ptr<char> lifetime_ = std::make_shared<char>();      // what the queue runs checks it first
  struct StepRequest {
    std::string body;
    std::string source;
    std::function<void(StepAnswer)> answer;
  };
  std::deque<StepRequest> requests_;  // the first is running
};

}  // namespace pushwren::sim::playground
