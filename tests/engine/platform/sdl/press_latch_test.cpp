// Presses kept from their events until a read shows them: exactly once,
// whatever the reads between, and never a held button counted twice.
#include "engine/platform/sdl/press_latch.h"

#include <gtest/gtest.h>

#include <string>

namespace qn {
namespace {

// A script over one button: "p" a press event, "0" or "1" a read with the
// button up or held, its result appended to the returned text.
std::string run(std::string_view script) {
  PressLatch latch;
  std::string shown;
  for (char c : script) {
    if (c == 'p') latch.press(3);
    if (c == '0' || c == '1') {
      const std::uint32_t out = latch.read(c == '1' ? 1u << 3 : 0u);
      EXPECT_EQ(out & ~(1u << 3), 0u) << "other buttons stay up";
      shown += (out >> 3) & 1u ? '1' : '0';
    }
  }
  return shown;
}

TEST(PressLatch, EveryPressComesDownInExactlyOneRead) {
  struct Case {
    const char* script;
    const char* shown;
    const char* why;
  };
  const Case cases[] = {
      {"p000", "100", "a tap between two reads is down in the next read only"},
      {"p1111000", "1111000", "a held press is held, not repeated"},
      {"pp0000", "1010", "two taps before one read: down, up, down"},
      {"ppp00000", "10101", "three taps before one read"},
      {"p11p10", "1101", "let go and pressed again between reads: up once, then down"},
      {"1p10", "110", "held before its event came: the event is that press"},
      {"10p0", "100", "held and let go before its event came: still one press"},
      {"p00p00", "1010", "taps read far apart"},
      {"0000", "0000", "nothing pressed"},
      {"1111", "1111", "held from before any event"},
      {"1p00p0", "1001", "after a press shown ahead, the next press counts"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.script), c.shown) << c.script << ": " << c.why;
}

TEST(PressLatch, ButtonsAreKeptApart) {
  PressLatch latch;
  latch.press(0);
  latch.press(31);
  latch.press(32);  // past the mask: ignored
  EXPECT_EQ(latch.read(1u << 5), (1u << 0) | (1u << 5) | (1u << 31));
  EXPECT_EQ(latch.read(1u << 5), 1u << 5);
}

}  // namespace
}  // namespace qn
