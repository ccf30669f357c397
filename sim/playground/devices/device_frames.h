#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pushwren::sim::playground {

// What the playground and a device process say to each other over the device's pipes: frames of
// a header line "KIND ASK ARG LENGTH\n" and LENGTH bytes of body. The body goes as it is, so a
// page's message or a scenario passes unescaped and unparsed.
enum class FrameKind {
  // To the device:
  open,        // open 0 - 0: a tab shows the device from now on
  tabMessage,  // tabMessage 0 - N: what the tab sent (a page message, page_messages.h)
  close,       // close 0 - 0: the tab has gone
  // steps ASK SOURCE N: scenario steps from SOURCE ("panel", "phone", "script", "api"); answered
  // with ASK once they and every request before them have run
  steps,
  // session ASK jsonl|trace 0: answered with the length in bytes its session file has now, as
  // decimal text; the session itself is read from the file, never sent as a frame
  session,
  // From the device:
  ready,   // ready 0 - 0: it has started and launched, or waits for its relaunch
  alive,   // alive 0 - 0: every kHeartbeat while its main queue runs, in the middle of a step too
  page,    // page 0 - N: a message for the tab
  record,  // record 0 - N: its push subscription's record, whenever it changes (push_service_answers.h)
  answer,  // answer ASK STATUS N
};

// The word a kind is written as, and the kind a word names (none for a word that names none).
std::string_view frameKindWord(FrameKind kind);
std::optional<FrameKind> frameKindNamed(std::string_view word);

// Where a device process finds its pipes: it reads frames on kDeviceFramesIn and writes them on
// kDeviceFramesOut; what it prints on its standard and error output is its log.
inline constexpr int kDeviceFramesIn = 0;
inline constexpr int kDeviceFramesOut = 3;

// How often a device says it is alive; the playground takes a device silent far longer than this
// as hung.
inline constexpr std::chrono::seconds kHeartbeat{1};

struct Frame {
  FrameKind kind = FrameKind::ready;
  std::uint64_t ask = 0;
  std::string arg = "-";
  std::string body;
};

std::string encodeFrame(const Frame& frame);

// Reads frames out of a byte stream that arrives in pieces of any size.
class FrameReader {
 public:
  // Frames larger than this are refused: a message from a tab or a request's steps is at most
  // 1 MiB; an answer carries the trace lines of one request's steps.
  static constexpr std::size_t kLargestBody = 256u << 20;

  // Adds bytes; returns the frames they complete, or nothing when the stream is not frames (the
  // reader is then spent: `error()` says why).
  std::optional<std::vector<Frame>> feed(std::string_view bytes);
  const std::string& error() const { return error_; }

 private:
  bool readHeader(std::string_view line);

  std::string buffer_;
  std::optional<Frame> partial_;
  std::size_t bodyLength_ = 0;
  std::string error_;
};

}  // namespace pushwren::sim::playground
