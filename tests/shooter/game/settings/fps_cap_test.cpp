/*
 * Checks the parsing of frame rate cap texts and the text shown for a cap.
 */
#include <gtest/gtest.h>

#include <optional>

#include "shooter/game/settings/fps_cap.h"

namespace qn {
namespace {

TEST(FpsCap, ParsesCapTexts) {
  struct Case {
    const char* text;
    std::optional<FpsCap> want;
  };
  // An empty optional means the text was refused, which is not the same as off: "0" switches the
  // cap off, while "0.5" is refused and "1" is the lowest rate taken here. Case and outer blanks
  // don't matter, but trailing words do.
  const Case cases[] = {
      {"0", FpsCap::off()},        {"off", FpsCap::off()},       {" Unlimited ", FpsCap::off()},
      {"\tVSync \r", FpsCap::vsync()}, {"144", FpsCap::fixed(144)}, {"+59.94", FpsCap::fixed(59.94)},
      {"1", FpsCap::fixed(1)},     {"0.5", {}},                 {"-60", {}},
      {"nan", {}},                 {"", {}},                    {"fast", {}},
      {"60 fps", {}},
      // An endless rate has no frame period: no cap.
      {"inf", FpsCap::off()},      {" +Infinity", FpsCap::off()}, {"-inf", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(fps_cap_parse(c.text), c.want) << '"' << c.text << '"';
}

TEST(FpsCap, DisplayText) {
  EXPECT_EQ(fps_cap_text(FpsCap::off()), "OFF");
  EXPECT_EQ(fps_cap_text(FpsCap::vsync()), "VSYNC");
  EXPECT_EQ(fps_cap_text(FpsCap::fixed(60)), "60");
  EXPECT_EQ(fps_cap_text(FpsCap::fixed(59.94)), "59.94");
}

}  // namespace
}  // namespace qn
