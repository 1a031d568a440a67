/*
 * Checks how the saved key texts are turned into the sixteen-entry key table and back, and how
 * single entries are labelled. The first eight entries come from the keyboard text and the last
 * eight from the gamepad text, and a word that cannot be used leaves its entry unchanged.
 */
#include "shooter/game/input/key_config.h"

#include <gtest/gtest.h>

namespace qn {
namespace {

TEST(KeyConfig, ParsesKeyboardAndGamepadTexts) {
  struct Case {
    const char* keyboard;
    const char* gamepad;
    KeyConfig want;
  };
  // In "8 -1 +3 x 007" the words 8, -1 and x are refused but still use up their places, so +3 sets
  // the third entry to 12 + 3 = 15 and 007 the fifth to 19. Gamepad words may go up to 9, and
  // words after the eighth are ignored.
  const Case cases[] = {
      {"1 0", "", {13, 12, 14, 15, 16, 17, 18, 19, 0, 1, 2, 3, 4, 5, 6, 7}},
      {"8 -1 +3 x 007", "", {12, 13, 15, 15, 19, 17, 18, 19, 0, 1, 2, 3, 4, 5, 6, 7}},
      {"0,1,2", "", kDefaultKeyConfig},
      {"", "9 10 300", {12, 13, 14, 15, 16, 17, 18, 19, 9, 1, 2, 3, 4, 5, 6, 7}},
      {"7 7 7 7 7 7 7 7 0", "1 1 1 1 1 1 1 1 9", {19, 19, 19, 19, 19, 19, 19, 19, 1, 1, 1, 1, 1, 1, 1, 1}},
      // Runs of any Unicode white space separate words.
      {" \t2\xE3\x80\x80\xC2\xA0 3\n", "-1 +4", {14, 15, 14, 15, 16, 17, 18, 19, 0, 4, 2, 3, 4, 5, 6, 7}},
      {"99999999999 2147483648", "+ 256", kDefaultKeyConfig},
  };
  for (const Case& c : cases) {
    KeyConfig k = kDefaultKeyConfig;
    parse_key_config(k, c.keyboard, c.gamepad);
    EXPECT_EQ(k, c.want) << '"' << c.keyboard << "\" / \"" << c.gamepad << '"';
  }
}

TEST(KeyConfig, JoinsTexts) {
  EXPECT_EQ(join_key_config(kDefaultKeyConfig), (std::pair<std::string, std::string>{"0 1 2 3 4 5 6 7", "0 1 2 3 4 5 6 7"}));
  // Keys outside the eight old ones come out as Z.
  const KeyConfig odd{23, 19, 12, 0, 13, 13, 13, 13, 9, 9, 0, 0, 1, 1, 2, 2};
  EXPECT_EQ(join_key_config(odd), (std::pair<std::string, std::string>{"0 7 0 0 1 1 1 1", "9 9 0 0 1 1 2 2"}));
  KeyConfig back = kDefaultKeyConfig;
  const auto [kb, pad] = join_key_config(odd);
  parse_key_config(back, kb, pad);
  // The round trip loses information: 23 and 0 were both written as 0, so they return as 12, the
  // key for Z.
  EXPECT_EQ(back, (KeyConfig{12, 19, 12, 12, 13, 13, 13, 13, 9, 9, 0, 0, 1, 1, 2, 2}));
}

TEST(KeyConfig, Labels) {
  struct Case {
    std::uint8_t v;
    const char* want;
  };
  // From 0x80 on, labels are numbers counted from 1, so 0x89 gives 10, and 0xFF stops at 12.
  // Labels are two characters wide.
  const Case cases[] = {{0, "Z "}, {7, "F "}, {3, "D "}, {8, "  "}, {0x7f, "  "},
                        {0x80, "1 "}, {0x89, "10"}, {0xFF, "12"}};
  for (const Case& c : cases) EXPECT_EQ(key_config_label(c.v), c.want) << int(c.v);
}

}  // namespace
}  // namespace qn
