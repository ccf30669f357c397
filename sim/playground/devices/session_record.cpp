/*
 * Records a device's session as replayable steps and a trace. record adds serve steps for the
 * step's downloads from the playground, then an optional source comment, then the step itself.
 * append keeps each line in steps_ and either writes it at once or, while a WritesHeld lasts,
 * queues it in heldSteps_ until writeHeld. withServer rewrites the playground's address to
 * "{server}" in every line. Trace lines are copied from the shared Trace, counting lines in
 * traceWritten_ and bytes in traceBytes_, so the byte counts mark prefixes of the files that hold
 * whole lines.
 */
#include "sim/playground/devices/session_record.h"

#include <utility>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace pushwren::sim::playground {
namespace {

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  // The search resumes after the inserted text, so a `to` that contains `from` is not replaced
  // again: replacing "a" with "aa" in "a" gives "aa".
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The URL of a download line, `["http.get", url]`, or nothing for any other line.
std::optional<std::string> downloadURL(const std::string& line) {
  // A cheap prefix check, so only lines that start exactly this way get parsed.
  if (!line.starts_with(R"(["http.get",)")) return std::nullopt;
  boost::system::error_code ec;
  const auto value = boost::json::parse(line, ec);
  if (ec || !value.is_array() || value.get_array().size() < 2 || !value.get_array()[1].is_string()) return std::nullopt;
  return std::string(value.get_array()[1].get_string());
}

}  // namespace

std::string sessionFileName(std::string_view device, unsigned life, std::string_view kind) {
  auto name = "device-" + std::string(device);
  if (life > 1) name += "-life-" + std::to_string(life);
  return name + "." + std::string(kind);
}

std::optional<std::string> SessionRecord::writeTo(const std::filesystem::path& steps,
                                                  const std::filesystem::path& trace) {
  stepsFile_.open(steps, std::ios::binary | std::ios::trunc);
  if (!stepsFile_) return steps.string() + ": cannot be written";
  traceFile_.open(trace, std::ios::binary | std::ios::trunc);
  if (!traceFile_) return trace.string() + ": cannot be written";
  // All of steps_ goes in at once, held lines included, so heldSteps_ is cleared to keep writeHeld
  // from writing them twice.
  stepsFile_ << steps_ << std::flush;
  stepsBytes_ = steps_.size();
  heldSteps_.clear();
  // The trace counters restart, so flushTrace copies the whole trace into the new file.
  traceWritten_ = 0;
  traceBytes_ = 0;
  flushTrace();
  return std::nullopt;
}

void SessionRecord::record(const boost::json::object& step, std::size_t firstLine, std::string_view source) {
  recordDownloads(firstLine);
  // Only a name made of plain characters: a comment line must stay one line.
  if (!source.empty() && source.find_first_not_of("abcdefghijklmnopqrstuvwxyz-") == std::string_view::npos) {
    append("# by " + std::string(source) + '\n');
  }
  append(step);
  flushTrace();
}

void SessionRecord::flushTrace() {
  // While held, trace lines wait too, so they are written together with the held steps.
  if (!traceFile_.is_open() || held_) return;
  const auto lines = trace_.textLines(traceWritten_);
  if (lines.empty()) return;
  for (const auto& line : lines) {
    const auto text = withServer(line);
    traceFile_ << text << '\n';
    traceBytes_ += text.size() + 1;
  }
  traceFile_.flush();
  // Counts lines, not bytes: the next flush asks the trace for lines from this index on.
  traceWritten_ += lines.size();
}

std::optional<std::uint64_t> SessionRecord::stepsWritten() const {
  // A failed stream gives nothing, since the file may then not hold the session.
  if (!stepsFile_.is_open() || !stepsFile_) return std::nullopt;
  return stepsBytes_;
}

std::optional<std::uint64_t> SessionRecord::traceWritten() {
  if (!traceFile_.is_open()) return std::nullopt;
  flushTrace();
  // Checked after the flush, so a failure in that flush is seen.
  if (!traceFile_) return std::nullopt;
  return traceBytes_;
}

std::string SessionRecord::traceText() const {
  std::string text;
  for (const auto& line : trace_.textLines()) text += withServer(line) + '\n';
  return text;
}

// The replay's server must answer what the playground answered, before the step asks for it.
void SessionRecord::recordDownloads(std::size_t firstLine) {
  if (ownAddress_.empty()) return;
  for (const auto& line : trace_.textLines(firstLine)) {
    const auto url = downloadURL(line);
    if (!url) continue;
    const auto own = withServer(*url);
    if (!own.starts_with("http://{server}/")) continue;
    auto path = own.substr(std::string_view("http://{server}").size());
    path = path.substr(0, path.find_first_of("?#"));
    const auto file = served_ ? served_(path) : std::nullopt;
    if (!file) continue;
    auto& last = servedSteps_[path];
    // Status, type and body together; the same answer for a path again adds no step.
    const auto key = std::to_string(file->status) + '\n' + file->contentType + '\n' + file->body;
    if (last == key) continue;
    last = key;
    boost::json::object serve{{"do", "serve"}, {"path", path}, {"body", file->body}};
    // Status and headers are written only when they differ from 200 and no type.
    if (file->status != 200) serve["status"] = file->status;
    if (!file->contentType.empty()) serve["headers"] = boost::json::object{{"Content-Type", file->contentType}};
    append(serve);
  }
}

void SessionRecord::append(const boost::json::object& step) { append(withServer(boost::json::serialize(step)) + '\n'); }

void SessionRecord::append(const std::string& line) {
  // steps_ gets every line, held or not, so steps() and a later writeTo see it.
  steps_ += line;
  if (held_) {
    heldSteps_ += line;
  } else {
    writeSteps(line);
  }
}

void SessionRecord::writeSteps(const std::string& text) {
  if (!stepsFile_.is_open() || text.empty()) return;
  stepsFile_ << text << std::flush;
  stepsBytes_ += text.size();
}

void SessionRecord::writeHeld() {
  held_ = false;
  writeSteps(std::exchange(heldSteps_, {}));
  flushTrace();
}

// The playground answers to both of its names.
std::string SessionRecord::withServer(std::string text) const {
  if (ownAddress_.empty()) return text;
  replaceAll(text, ownAddress_, "{server}");
  if (const auto colon = ownAddress_.rfind(':'); colon != std::string::npos) {
    replaceAll(text, "localhost" + ownAddress_.substr(colon), "{server}");
  }
  return text;
}

}  // namespace pushwren::sim::playground
