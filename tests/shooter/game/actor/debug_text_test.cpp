/*
 * Pins, character for character, the debug text written for floats, sprites and whole actor
 * records. The float cases come first because the speed, scale and matrix values inside an actor's
 * text follow the same notation. The actor tests then compare a fresh pool record, the root and a
 * record with unusual values against literal strings, so renaming, reordering or reformatting a
 * printed field fails here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shooter/game/actor/actor.h"
#include "shooter/game/actor/pool.h"

namespace qn {
namespace {

std::string debug_text(const Actor& a) {
  StringOut out;
  write_actor_debug(out, a);
  return out.text();
}

TEST(FormatF32, ShortestDigitsAndNotation) {
  struct Case {
    float value;
    const char* text;
  };
  // Plain notation runs from 0.0001 up to just under 1e16 and keeps at least one decimal; nonzero
  // finite values outside that range take an exponent. Digits are the fewest that read back as the
  // same float: a third needs 0.33333334, while the smallest denormal needs only 1e-45. Negative
  // zero keeps its sign.
  const Case cases[] = {
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {1.0f, "1.0"},
      {0.5f, "0.5"},
      {-480.0f, "-480.0"},
      {0.0001f, "0.0001"},
      {1e-5f, "1e-5"},
      {1.0f / 100000.0f, "1e-5"},
      {-3.4e-7f, "-3.4e-7"},
      {1.5e16f, "1.5e16"},
      {1e16f, "1e16"},
      {9.999999e15f, "9999999000000000.0"},
      {0.1f, "0.1"},
      {1.0f / 3.0f, "0.33333334"},
      {16.0f, "16.0"},
      {123456.79f, "123456.79"},
      {-162.97466f, "-162.97466"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {std::numeric_limits<float>::max(), "3.4028235e38"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_debug_f32(c.value), c.text) << "value " << c.value;
  }
}

TEST(FormatF32, JustBelowTheLowerBoundUsesExponent) {
  // This is the nearest float under the bound, so a comparison that is off by a single step shows
  // up. Reading the text back must give exactly the same float.
  const float below = std::nextafter(0.0001f, 0.0f);
  const std::string text = format_debug_f32(below);
  EXPECT_NE(text.find('e'), std::string::npos) << text;
  EXPECT_EQ(std::stof(text), below);
}

// The 65535 in the link fields means no link; 0 cannot serve for that because it is the root's
// slot. The hit_id of 1 matches the slot number, and the colour is 0xFFFFFFFF in decimal.
constexpr const char* kFreshSlot1 =
    "Actor { flags: 0, hit_points: 1, low_hit_points: 0, team: 0, age: 0, hit_age: 0, debris: 0, "
    "angle: 0, start_angle: 0, speed: 0.0, acceleration: 0.0, bounded: false, sprite: Null, "
    "color: 4294967295, work: [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0], control: false, "
    "hit_id: 1, id: 0, layer: 0, matrix_angle: 0, scale: 1.0, parent: 65535, next_sibling: 65535, "
    "prev_sibling: 65535, first_child: 65535, last_child: 65535, draw_prev: 65535, draw_next: 65535, "
    "relative_tf: false, screen: Transform { m: [[1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [0.0, 0.0, 1.0]] }, "
    "relative: Transform { m: [[1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [0.0, 0.0, 1.0]] } }";

TEST(ActorDebugText, FreshRecordAndRoot) {
  ActorPool pool = new_actor_pool();
  EXPECT_EQ(debug_text(pool.at(1)), kFreshSlot1);
  const std::string root = debug_text(pool.at(0));
  // rfind with position 0 can match only at the very start, which makes this a prefix test. The
  // flags value 1048576 is 0x100000, set on the root but not on a fresh record.
  EXPECT_EQ(root.rfind("Actor { flags: 1048576, hit_points: 1, low_hit_points: 0,", 0), 0u) << root;
  EXPECT_NE(root.find("hit_id: 0, id: 0,"), std::string::npos);
}

TEST(ActorDebugText, SetUpActorWithEveryKindOfValue) {
  Actor a;
  a.flags = 0x470011;
  a.hit_points = -5;
  a.low_hit_points = -1;
  a.team = 0x61;
  a.age = 65535;
  a.hit_age = 3;
  a.debris = -20;
  a.angle = -300;
  // Beside the angle of -300, this shows that start_angle can hold 65535 and print it without
  // wrapping to -1.
  a.start_angle = 65535;
  a.speed = 1.0f / 100000.0f;
  a.acceleration = -0.02f;
  a.bounded = true;
  a.sprite = Sprite::pat(0, 2);
  a.color = 0xFF80FFFF;
  a.work[0] = 0xFFFFFFFF;
  // Work words print as raw unsigned 32-bit numbers whatever was stored: 1.5 has the bits
  // 0x3FC00000 and prints as 1069547520, and -1 prints as 4294967295.
  set_work_f32(a, 1, 1.5f);
  set_work_i32(a, 15, -1);
  a.control = true;
  a.hit_id = 9;
  a.id = 40;
  a.layer = 13;
  a.matrix_angle = -300;
  a.scale = 0.0001f;
  a.parent = 0;
  a.next_sibling = 12;
  a.first_child = 10;
  a.last_child = 11;
  a.draw_prev = 7;
  a.relative_tf = true;
  // A translation sits in the third row, so 100.5 and -0.0 open the last printed triple. The
  // element set at (0, 1) must appear second in the first triple, which would catch rows and
  // columns being swapped.
  a.screen = Transform::translation(100.5f, -0.0f);
  a.screen.at(0, 1) = 1.5e16f;
  a.relative = Transform::identity();
  a.relative.at(1, 0) = -0.0f;
  a.relative.at(2, 2) = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(debug_text(a),
            "Actor { flags: 4653073, hit_points: -5, low_hit_points: -1, team: 97, age: 65535, "
            "hit_age: 3, debris: -20, angle: -300, start_angle: 65535, speed: 1e-5, "
            "acceleration: -0.02, bounded: true, sprite: Pat(PatId { sheet: 0, id: 2 }), "
            "color: 4286644223, work: [4294967295, 1069547520, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
            "0, 4294967295], control: true, hit_id: 9, id: 40, layer: 13, matrix_angle: -300, "
            "scale: 0.0001, parent: 0, next_sibling: 12, prev_sibling: 65535, first_child: 10, "
            "last_child: 11, draw_prev: 7, draw_next: 65535, relative_tf: true, "
            "screen: Transform { m: [[1.0, 1.5e16, 0.0], [0.0, 1.0, 0.0], [100.5, -0.0, 1.0]] }, "
            "relative: Transform { m: [[1.0, 0.0, 0.0], [-0.0, 1.0, 0.0], [0.0, 0.0, NaN]] } }");
}

// Variants without a value print as a bare name, those with one number put it in parentheses, and
// a pattern nests a record with its sheet and id.
TEST(ActorDebugText, SpriteVariants) {
  struct Case {
    Sprite sprite;
    const char* text;
  };
  const Case cases[] = {
      {Sprite::null(), "Null"},
      {Sprite::pat(5, 1234), "Pat(PatId { sheet: 5, id: 1234 })"},
      {Sprite::anm(511), "Anm(511)"},
      {Sprite::shockwave(), "Shockwave"},
      {Sprite::laser(), "Laser"},
      {Sprite::text(255), "Text(255)"},
  };
  for (const Case& c : cases) {
    StringOut out;
    write_sprite_debug(out, c.sprite);
    EXPECT_EQ(out.text(), c.text);
  }
}

}  // namespace
}  // namespace qn
