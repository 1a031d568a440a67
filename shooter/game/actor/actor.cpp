/*
 * Writes sprites, transforms and whole actors as one line of nested text, appended piece by piece
 * to the caller's TextOut. The actor writer calls the other two for its nested values. The order
 * of the calls is the order of the text and differs from the memory order of Actor, so a new field
 * shows up only once it is added here, and moving a call changes the output.
 */
#include "shooter/game/actor/actor.h"

namespace qn {
namespace {

// Writes ", name: " (or "name: " for the first field).
void field(TextOut& out, const char* name, bool first = false) {
  if (!first) out.write(", ");
  out.write(name);
  out.write(": ");
}

}  // namespace

void write_sprite_debug(TextOut& out, const Sprite& s) {
  switch (s.tag) {
    case SpriteTag::Null:
      out.write("Null");
      return;
    case SpriteTag::Shockwave:
      out.write("Shockwave");
      return;
    case SpriteTag::Laser:
      out.write("Laser");
      return;
    case SpriteTag::Pat:
      out.write("Pat(PatId { sheet: ");
      write_u64(out, s.sheet);
      out.write(", id: ");
      write_u64(out, s.value);
      out.write(" })");
      return;
    case SpriteTag::Anm:
      out.write("Anm(");
      write_u64(out, s.value);
      out.write(")");
      return;
    case SpriteTag::Text:
      out.write("Text(");
      // Only the low 8 bits count, matching the slot type that Sprite::text takes; a value of
      // 0x0105 would be passed on as 5.
      write_u64(out, static_cast<std::uint8_t>(s.value));
      out.write(")");
      return;
  }
  // Reached only when the tag holds a number outside the enum; such a sprite is written like an
  // empty one.
  out.write("Null");
}

void write_transform_debug(TextOut& out, const Transform& t) {
  out.write("Transform { m: [");
  // Rows are the outer brackets and columns the inner ones, so the first group is at(0, 0), at(0,
  // 1), at(0, 2).
  for (int r = 0; r < 3; ++r) {
    out.write(r == 0 ? "[" : ", [");
    for (int c = 0; c < 3; ++c) {
      if (c != 0) out.write(", ");
      write_f32(out, t.at(r, c));
    }
    out.write("]");
  }
  out.write("] }");
}

void write_actor_debug(TextOut& out, const Actor& a) {
  out.write("Actor { ");
  // Only the first field passes true; the others rely on the default to get their separating
  // comma.
  field(out, "flags", true);
  write_u64(out, a.flags);
  field(out, "hit_points");
  write_i64(out, a.hit_points);
  field(out, "low_hit_points");
  write_i64(out, a.low_hit_points);
  field(out, "team");
  write_u64(out, a.team);
  field(out, "age");
  write_u64(out, a.age);
  field(out, "hit_age");
  write_u64(out, a.hit_age);
  field(out, "debris");
  write_i64(out, a.debris);
  field(out, "angle");
  write_i64(out, a.angle);
  field(out, "start_angle");
  // Unlike angle, this field is unsigned, and each goes to the writer of its own kind: the bits
  // 0xC000 are passed as -16384 for angle but as 49152 here.
  write_u64(out, a.start_angle);
  field(out, "speed");
  write_f32(out, a.speed);
  field(out, "acceleration");
  write_f32(out, a.acceleration);
  field(out, "bounded");
  write_bool(out, a.bounded);
  field(out, "sprite");
  write_sprite_debug(out, a.sprite);
  field(out, "color");
  write_u64(out, a.color);
  field(out, "work");
  out.write("[");
  for (std::size_t i = 0; i < a.work.size(); ++i) {
    if (i != 0) out.write(", ");
    // The words are written as raw unsigned integers whatever they hold. A 1.0 stored with
    // set_work_f32 is passed as 1065353216.
    write_u64(out, a.work[i]);
  }
  out.write("]");
  field(out, "control");
  write_bool(out, a.control);
  field(out, "hit_id");
  write_u64(out, a.hit_id);
  field(out, "id");
  write_i64(out, a.id);
  field(out, "layer");
  write_u64(out, a.layer);
  field(out, "matrix_angle");
  write_i64(out, a.matrix_angle);
  field(out, "scale");
  write_f32(out, a.scale);
  field(out, "parent");
  // An absent link gets no special text here or in the link fields below; kNoSlot is passed as the
  // number 65535.
  write_u64(out, a.parent);
  field(out, "next_sibling");
  write_u64(out, a.next_sibling);
  field(out, "prev_sibling");
  write_u64(out, a.prev_sibling);
  field(out, "first_child");
  write_u64(out, a.first_child);
  field(out, "last_child");
  write_u64(out, a.last_child);
  field(out, "draw_prev");
  write_u64(out, a.draw_prev);
  field(out, "draw_next");
  write_u64(out, a.draw_next);
  field(out, "relative_tf");
  write_bool(out, a.relative_tf);
  field(out, "screen");
  // Both transforms are written whichever is in use; relative_tf tells which one position_tf would
  // return.
  write_transform_debug(out, a.screen);
  field(out, "relative");
  write_transform_debug(out, a.relative);
  out.write(" }");
}

}  // namespace qn
