/*
 * Runs one request's steps on the live simulation and builds the POST /steps answer.
 * applyLiveSteps reads the whole body first, so a body that cannot be read answers 400 before any
 * step runs. Otherwise a shared LiveRun applies a step, tells `ran`, and waits for the simulation
 * to settle before taking that step's trace lines and going on. The settle callback's shared_ptr
 * keeps the run alive, and it answers once: after the last step, or at the first step whose
 * handler throws.
 */
#include "sim/playground/devices/live_steps.h"

#include <memory>
#include <vector>

#include <boost/json/serialize.hpp>

#include "sim/scenario/scenario_reader.h"

namespace pushwren::sim::playground {
namespace {

// Comma-separated, with no trailing comma: "a" and "b" give "a,b"; no lines give "".
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += (text.empty() ? "" : ",") + line;
  return text;
}

// The steps of one request, run one after the other as each settles.
class LiveRun : public std::enable_shared_from_this<LiveRun> {
 public:
  LiveRun(boost::asio::io_context& io, Simulation& sim, std::vector<ScenarioStep> steps,
          std::shared_ptr<const bool> stopping, StepRan ran, std::function<void(StepAnswer)> answer)
      : io_(io),
        sim_(sim),
        steps_(std::move(steps)),
        stopping_(std::move(stopping)),
        ran_(std::move(ran)),
        answer_(std::move(answer)) {}

  void next() {
    // With two steps done the body is {"trace":[all lines],"steps":[[first's],[second's]]}.
    if (done_ == steps_.size()) return answer_({200, "{" + traces() + "}"});
    const auto& step = steps_[done_];
    const auto from = sim_.trace().size();
    try {
      sim_.applyStep(step.kind->handler, StepFields(step.fields));
    } catch (const std::exception& e) {
      // The failing step's lines are not collected and `done_` stays at its index.
      return fail(e.what());
    }
    if (ran_) ran_(step.fields, from);
    // Settling comes before the lines are taken, so lines from downloads the step started count as
    // its own.
    sim_.settleThen(io_, *stopping_, [self = shared_from_this(), from] {
      self->lines_.push_back(self->sim_.trace().textLines(from));
      ++self->done_;
      self->next();
    });
  }

 private:
  void fail(const std::string& why) {
    // A single failing step answers with the error only, since there is no earlier step to report.
    if (steps_.size() == 1) {
      return answer_({400, boost::json::serialize(boost::json::object{{"error", why}})});
    }
    // `done_` counts from 0: a failing third step gives "step 3: <why>", "failedStep":3, and the
    // first two steps' lines.
    const auto number = std::to_string(done_ + 1);
    const auto error = boost::json::serialize(boost::json::value("step " + number + ": " + why));
    answer_({400, R"({"error":)" + error + R"(,"failedStep":)" + number + "," + traces() + "}"});
  }

  // The trace lines are JSON text already; they go into the answer as they are.
  std::string traces() const {
    std::vector<std::string> all;
    std::vector<std::string> each;
    for (const auto& lines : lines_) {
      all.insert(all.end(), lines.begin(), lines.end());
      each.push_back("[" + joined(lines) + "]");
    }
    // Each line appears twice: once in the flat "trace" and once inside its step's array.
    return R"("trace":[)" + joined(all) + R"(],"steps":[)" + joined(each) + "]";
  }

  boost::asio::io_context& io_;
  Simulation& sim_;
  std::vector<ScenarioStep> steps_;
  std::shared_ptr<const bool> stopping_;  // the settling reads it for as long as this run lives
  StepRan ran_;
  std::function<void(StepAnswer)> answer_;
  std::vector<std::vector<std::string>> lines_;
  std::size_t done_ = 0;
};

}  // namespace

void applyLiveSteps(boost::asio::io_context& io, Simulation& sim, std::string_view body,
                    std::shared_ptr<const bool> stopping, StepRan ran, std::function<void(StepAnswer)> answer) {
  std::vector<ScenarioStep> steps;
  try {
    steps = readSteps(body);
  } catch (const StepError& e) {
    return answer({400, boost::json::serialize(boost::json::object{{"error", e.what()}})});
  }
  // make_shared is required, since next() takes shared_from_this.
  std::make_shared<LiveRun>(io, sim, std::move(steps), std::move(stopping), std::move(ran), std::move(answer))->next();
}

// Serves the step table's description of every step under "steps".
std::string stepListAnswer() { return boost::json::serialize(boost::json::object{{"steps", stepsAsJson()}}); }

}  // namespace pushwren::sim::playground
