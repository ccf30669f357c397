/*
 * Encodes frames as a header line "KIND ASK ARG LENGTH" followed by LENGTH raw bytes of body, and
 * reads them back out of a stream that arrives in pieces of any size. FrameReader::feed keeps
 * unused bytes in its buffer, parses a header with readHeader once its newline has come, then
 * waits for the whole body before handing the frame out. Any broken header leaves an error behind,
 * and every later feed then returns nothing.
 */
#include "sim/playground/devices/device_frames.h"

#include <array>
#include <charconv>
#include <utility>

namespace pushwren::sim::playground {
namespace {

// Kinds and arguments are short words: a header longer than this is not one.
constexpr std::size_t kLongestHeader = 128;

// A word is non-empty and holds only printable ASCII with no space or control character, so it can
// never hold a header's separators.
bool isWord(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

template <class Number>
bool readNumber(std::string_view text, Number& number) {
  if (text.empty()) return false;
  // The whole field must be used: "12x" stops at the x and is refused, and so is "-1" for an
  // unsigned number.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  return ec == std::errc() && end == text.data() + text.size();
}

// frameKindWord and frameKindNamed both search this table in order, so a kind left out of it is
// written "?" and is never read back.
constexpr std::array<std::pair<FrameKind, std::string_view>, 10> kKindWords{{
    {FrameKind::open, "open"},
    {FrameKind::tabMessage, "tabMessage"},
    {FrameKind::close, "close"},
    {FrameKind::steps, "steps"},
    {FrameKind::session, "session"},
    {FrameKind::ready, "ready"},
    {FrameKind::alive, "alive"},
    {FrameKind::page, "page"},
    {FrameKind::record, "record"},
    {FrameKind::answer, "answer"},
}};

}  // namespace

std::string_view frameKindWord(FrameKind kind) {
  for (const auto& [each, word] : kKindWords) {
    if (each == kind) return word;
  }
  return "?";
}

std::optional<FrameKind> frameKindNamed(std::string_view word) {
  for (const auto& [kind, each] : kKindWords) {
    if (each == word) return kind;
  }
  return std::nullopt;
}

std::string encodeFrame(const Frame& frame) {
  std::string text(frameKindWord(frame.kind));
  text += ' ';
  text += std::to_string(frame.ask);
  text += ' ';
  // An empty argument is written "-" so the header always has four fields; a reader gets "-" back,
  // not an empty string.
  text += frame.arg.empty() ? "-" : frame.arg;
  text += ' ';
  text += std::to_string(frame.body.size());
  text += '\n';
  text += frame.body;
  return text;
}

// Splits on single spaces into four fields, and anything left after the fourth makes the header
// invalid: "steps 7 api 12" gives kind steps, ask 7, arg "api" and length 12.
bool FrameReader::readHeader(std::string_view line) {
  std::string_view fields[4];
  for (auto& field : fields) {
    const auto space = line.find(' ');
    field = line.substr(0, space);
    line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
  }
  Frame frame;
  std::size_t length = 0;
  if (!line.empty() || !isWord(fields[0]) || !isWord(fields[2]) || !readNumber(fields[1], frame.ask) ||
      !readNumber(fields[3], length)) {
    error_ = "not a frame header: \"" + std::string(fields[0]) + " ...\"";
    return false;
  }
  const auto kind = frameKindNamed(fields[0]);
  if (!kind) {
    error_ = "a frame of unknown kind \"" + std::string(fields[0]) + "\"";
    return false;
  }
  if (length > kLargestBody) {
    error_ = "a frame of " + std::to_string(length) + " bytes is over the limit";
    return false;
  }
  frame.kind = *kind;
  frame.arg = fields[2];
  bodyLength_ = length;
  partial_ = std::move(frame);
  return true;
}

std::optional<std::vector<Frame>> FrameReader::feed(std::string_view bytes) {
  if (!error_.empty()) return std::nullopt;
  buffer_.append(bytes);
  std::vector<Frame> frames;
  std::size_t used = 0;
  for (;;) {
    if (!partial_) {
      const auto end = buffer_.find('\n', used);
      if (end == std::string::npos) {
        // No newline yet: once more than kLongestHeader bytes wait without one, no header can end
        // here.
        if (buffer_.size() - used > kLongestHeader) {
          error_ = "a frame header runs on without an end";
          return std::nullopt;
        }
        break;
      }
      // readHeader sets its own error on failure, so the fallback message only covers the
      // over-long line.
      if (end - used > kLongestHeader || !readHeader(std::string_view(buffer_).substr(used, end - used))) {
        if (error_.empty()) error_ = "a frame header runs on without an end";
        return std::nullopt;
      }
      used = end + 1;
    }
    // The body is not all here yet: partial_ stays set, so the next feed goes straight to the body
    // and does not read the header again.
    if (buffer_.size() - used < bodyLength_) break;
    partial_->body.assign(buffer_, used, bodyLength_);
    used += bodyLength_;
    frames.push_back(std::move(*partial_));
    partial_.reset();
  }
  // Only the bytes of complete headers and frames are dropped; a partial header or body stays for
  // the next feed.
  buffer_.erase(0, used);
  return frames;
}

}  // namespace pushwren::sim::playground
