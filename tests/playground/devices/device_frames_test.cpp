/*
 * Checks the frame format that the playground and its device processes speak. encodeFrame writes a
 * header line holding the kind's word, the ask number, the argument (a dash when empty) and the
 * body's length, then the body itself. FrameReader::feed takes bytes cut at any point and returns
 * the whole frames so far, or nothing, with error() saying why. The tests read encoded frames back
 * under many cuts, check each kind's word both ways, and check that bad headers are refused and
 * leave the reader refusing everything after.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/playground/devices/device_frames.h"

namespace pushwren::sim::playground {
namespace {

// Sizes are compared first, so that index i is in range for both lists.
bool sameFrames(const std::vector<Frame>& a, const std::vector<Frame>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].ask != b[i].ask || a[i].arg != b[i].arg || a[i].body != b[i].body) return false;
  }
  return true;
}

// Bodies hold what a page or a scenario holds: newlines, spaces, anything.
const std::vector<Frame> kFrames = {
    {FrameKind::ready, 0, "-", ""},
    {FrameKind::tabMessage, 0, "-", R"({"type":"bridge","id":1,"url":"pushwren://onesignal/info"})"},
    {FrameKind::steps, 7, "script", "{\"do\":\"launch\"}\n{\"do\":\"relaunch\"}\n"},
    {FrameKind::answer, 18446744073709551615u, "400", "line one\nsteps 1 - 3\nnot a header"},
    {FrameKind::page, 0, "-", std::string("\0\xff\n", 3)},
};

TEST(DeviceFrames, ArriveWholeHoweverTheBytesAreCut) {
  std::string stream;
  for (const auto& frame : kFrames) stream += encodeFrame(frame);
  // Pieces go 1, 2 … 8, then 25, 42, 59 and so on in steps of 17 (8 is not below 8), so small cuts
  // split every header field.
  for (std::size_t piece = 1; piece <= stream.size(); piece += piece < 8 ? 1 : 17) {
    FrameReader reader;
    std::vector<Frame> read;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      // substr clamps the last piece to the bytes that are left.
      auto frames = reader.feed(std::string_view(stream).substr(at, piece));
      ASSERT_TRUE(frames) << reader.error();
      read.insert(read.end(), frames->begin(), frames->end());
    }
    EXPECT_TRUE(sameFrames(read, kFrames)) << "pieces of " << piece << " bytes";
  }
}

TEST(DeviceFrames, AnEmptyArgumentIsWrittenAsADash) {
  // The header splits on spaces, so an empty argument would vanish; "ready 0  0" is refused below
  // for this reason.
  EXPECT_EQ(encodeFrame({FrameKind::open, 0, "", ""}), "open 0 - 0\n");
}

// Both ends read the same words: each kind goes out as its word and reads back as itself.
TEST(DeviceFrames, EachKindIsWrittenAsItsOwnWord) {
  const std::vector<std::pair<FrameKind, std::string_view>> kinds = {
      {FrameKind::open, "open"},       {FrameKind::tabMessage, "tabMessage"},
      {FrameKind::close, "close"},     {FrameKind::steps, "steps"},
      {FrameKind::session, "session"}, {FrameKind::ready, "ready"},
      {FrameKind::alive, "alive"},     {FrameKind::page, "page"},
      {FrameKind::record, "record"},   {FrameKind::answer, "answer"}};
  for (const auto& [kind, word] : kinds) {
    EXPECT_EQ(encodeFrame({kind, 0, "-", ""}), std::string(word) + " 0 - 0\n");
    FrameReader reader;
    // One encoded frame must read back as exactly one frame of the same kind.
    const auto read = reader.feed(encodeFrame({kind, 0, "-", ""}));
    ASSERT_TRUE(read) << word << ": " << reader.error();
    ASSERT_EQ(read->size(), 1u);
    EXPECT_EQ(read->front().kind, kind) << word;
  }
}

struct NotFrames {
  std::string bytes;
  const char* says;
};

class DeviceFramesRefuse : public ::testing::TestWithParam<NotFrames> {};

TEST_P(DeviceFramesRefuse, AndStaySpent) {
  FrameReader reader;
  EXPECT_FALSE(reader.feed(GetParam().bytes));
  EXPECT_NE(reader.error().find(GetParam().says), std::string::npos) << reader.error();
  // A valid frame fed after a refusal is refused too.
  EXPECT_FALSE(reader.feed("ready 0 - 0\n")) << "nothing is read after a bad frame";
}

// The sanitizer line shows that stray text on the frame descriptor is refused as a header. The 200
// bytes with no newline are refused before any end comes.
INSTANTIATE_TEST_SUITE_P(Table, DeviceFramesRefuse,
                         ::testing::Values(NotFrames{"ready 0 -\n", "not a frame header"},          // a field short
                                           NotFrames{"ready 0 - 0 extra\n", "not a frame header"},  // a field over
                                           NotFrames{"ready x - 0\n", "not a frame header"},        // ask not a number
                                           NotFrames{"ready 0 - -1\n", "not a frame header"},       // negative length
                                           NotFrames{"ready 0  0\n", "not a frame header"},         // empty argument
                                           NotFrames{"AddressSanitizer: heap-use-after-free\n", "not a frame header"},
                                           NotFrames{"said 0 - 0\n", "unknown kind \"said\""},
                                           NotFrames{"page 0 - 999999999999\n", "over the limit"},
                                           NotFrames{std::string(200, 'x'), "without an end"}));

}  // namespace
}  // namespace pushwren::sim::playground
