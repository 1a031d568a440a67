/*
 * Runs the HUD along two paths: step advances the message in hud_state_a through its numbered
 * msg_state phases, and draw renders that message followed by the permanent readouts. A request
 * arrives in hud_state_b; step moves it into hud_state_a and restarts at phase 0. Phase handlers
 * change phase through go, and msg_steps tells them how long the current one has run. The replay
 * labels are built once in enter and reused by draw_hud.
 */
#include "shooter/game/hud/hud_task.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/time/utc_offset.h"
#include "shooter/game/hud/draw_util.h"
#include "shooter/game/task/game_state.h"

namespace qn {

using hud::kHudColor;
using hud::text_at;

namespace {

// The replay's file name as the small font can show it.
std::string replay_file_label(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // The unsigned copy makes bytes from 0x80 up compare as large values rather than negative
    // ones. "run~1" becomes "RUN?1", because '~' is 0x7E and lies past 0x5F.
    const auto b = static_cast<std::uint8_t>(c);
    if (b < 0x20 || b > 0x5F) c = '?';
  }
  return name;
}

// The file's last write time as a FILETIME; false when it cannot be read.
bool replay_file_time(const std::filesystem::path& path, std::uint64_t& filetime) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  const auto when = std::filesystem::last_write_time(path, ec);
  if (ec) return false;
  // The file clock's epoch is left to the implementation, so the time is converted to the system
  // clock before counting from 1970.
  const auto sys = std::chrono::file_clock::to_sys(when);
  const std::int64_t ticks =
      std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(sys.time_since_epoch())
          .count();
  // Moves the origin from 1970 back to 1601, in 100 ns ticks. A time before 1601 would turn
  // negative and wrap in the unsigned result, so it counts as unreadable.
  const std::int64_t ft = ticks + 116444736000000000ll;
  if (ft < 0) return false;
  filetime = static_cast<std::uint64_t>(ft);
  return true;
}

}  // namespace

// Setting changed_ stops step from counting the current step, so the new phase sees msg_steps at 0
// on its first run.
void HudTask::go(std::int32_t next) {
  msg_state = next;
  msg_steps = 0;
  changed_ = true;
}

// Succeeds even when the replay file cannot be read; replay_shown then stays 0 and draw_hud leaves
// the labels out.
bool HudTask::enter(GameState& state) {
  cursor_shown = 0;
  skip = 0;
  replay_shown = 0;
  state.hud_items.clear();
  state.fps_right_limit.reset();
  state.hud_state_a = 0;
  fan = {};
  std::uint64_t ft = 0;
  if (state.replay.mode == ReplayMode::Play && replay_file_time(state.replay.path, ft)) {
    replay_name = replay_file_label(state.replay.path);
    // Right-aligns the name at 640 with 8 units per character: 10 characters start at 560.
    replay_name_x = 640 - 8 * static_cast<std::int32_t>(replay_name.size());
    replay_date = replay_date_text(static_cast<std::uint32_t>(ft), static_cast<std::uint32_t>(ft >> 32),
                                   utc_offset());
    replay_shown = 1;
  }
  return true;
}

void HudTask::leave(GameState& state) {
  state.hud_items.clear();
  state.fps_right_limit.reset();
  state.hud_state_a = 0;
  cursor_shown = 0;
  skip = 0;
  replay_shown = 0;
}

bool HudTask::step(GameState& state) {
  // A new request replaces a message still in progress. The request is zeroed once taken, or the
  // message would restart on every step.
  if (state.hud_state_b != 0) {
    state.hud_state_a = state.hud_state_b;
    state.hud_state_b = 0;
    msg_state = 0;
    msg_steps = 0;
    cursor_shown = 0;
    text_a.clear();
    text_b.clear();
    text_c.clear();
    text_d.clear();
  }
  // Latches the key press, so a phase that looks for it some steps later still finds it. The stage
  // result clears it when its typing ends.
  if (state.battle_edges & (key::kShot | key::kSlow | key::kWeapon)) skip = 1;
  changed_ = false;
  switch (state.hud_state_a) {
    case kHudBanner: step_banner(state); break;
    case kHudNameEntry: step_name_entry(state); break;
    case kHudStageResult: step_result(state); break;
    default: return true;
  }
  if (!changed_) msg_steps += 1;
  return true;
}

// The message goes first so that the readouts lie over it. draw_hud then empties hud_items, so a
// rectangle added by the message would not survive.
void HudTask::draw(GameState& state) {
  const HudLayout l = hud_layout(state);
  state.canvas.clip = 2;
  switch (state.hud_state_a) {
    case kHudBanner: draw_banner(state, l); break;
    case kHudNameEntry: draw_name_entry(state, l); break;
    case kHudStageResult: draw_result(state, l); break;
    default: break;
  }
  draw_hud(state, l);
  state.canvas.clip = 1;
}

void HudTask::draw_hud(GameState& state, const HudLayout& l) {
  Canvas& c = state.canvas;
  const Fonts& f = state.fonts;
  const Game& g = state.game;
  state.hud_items.clear();
  char buf[64];

  c.offset = {l.left, 0.0f};
  std::snprintf(buf, sizeof buf, "1P:%012u", static_cast<unsigned>(state.score));
  const std::string score = buf;
  text_at(state, f.text(), 0, 0, score, kHudColor, "score");
  // A negative life count hides the extend counter as well.
  if (g.lives >= 0) {
    std::snprintf(buf, sizeof buf, "LEFT:%d", static_cast<int>(g.lives));
    text_at(state, f.text(), 0, 20, buf, kHudColor, "lives");
    if (g.extend_count >= 0) {
      std::snprintf(buf, sizeof buf, ".%02d", static_cast<int>(g.extend_count));
      text_at(state, f.small_text(), 96, 28, buf, kHudColor, "extend");
    }
  }

  // The timer moves below the score when both would not fit on one line.
  const float below = measure_text(f.text(), score).width + 8.0f > l.w - 192.0f ? 44.0f : 0.0f;
  // With this offset x = 640 falls on the view's right edge. The widest timer starts at 448, which
  // is 192 short of that edge and gives the 192 in the test above.
  c.offset = {l.right, below};
  const std::int32_t t = g.timer;
  // From 100 seconds on, a third digit is needed and the text starts 48 further left, keeping its
  // end in place: 5999 shows 99 and 59, 6000 shows 100 and 00.
  if (t < 6000) {
    std::snprintf(buf, sizeof buf, "%02d", static_cast<int>(t / 60));
    text_at(state, f.large_digit(), 496, 0, buf, kHudColor, "timer");
  } else {
    std::snprintf(buf, sizeof buf, "%03d", static_cast<int>(t / 60));
    text_at(state, f.large_digit(), 448, 0, buf, kHudColor, "timer");
  }
  std::snprintf(buf, sizeof buf, "%02d", static_cast<int>(t % 60));
  text_at(state, f.digit(), 592, 1, buf, kHudColor, "timer frames");

  state.fps_right_limit.reset();
  if (replay_shown) {
    // The replay lines move up to clear the input guide's band, and by another 32 while the stage
    // result is in progress.
    const float lift = l.guide + (state.hud_state_a == kHudStageResult ? 32.0f : 0.0f);
    // The limit is the left edge of the date line. It is set only while that line is at its normal
    // height, and the reset above drops the value of the previous draw.
    if (lift == 0.0f) state.fps_right_limit = l.right + 512.0f;
    c.offset = {l.right, -lift};
    text_at(state, f.small_text(), static_cast<float>(replay_name_x), 456, replay_name, kHudColor, "replay name");
    text_at(state, f.small_text(), 512, 468, replay_date, kHudColor, "replay date");
    if (state.play_mode == 1) {
      static constexpr std::string_view kHelp = "SHOT BUTTON -> NEXT REPLAY\nSLOW BUTTON -> GO TO TITLE";
      const float help_w = measure_text(f.small_text(), kHelp).width;
      const float info_w = std::max(measure_text(f.small_text(), replay_name).width,
                                    measure_text(f.small_text(), replay_date).width);
      c.offset = {l.left, -lift};
      // The help moves up 24 when it and the wider replay line, with a gap of 8, do not fit side
      // by side.
      text_at(state, f.small_text(), 0, l.w < help_w + 8.0f + info_w ? 436.0f : 460.0f, kHelp, kHudColor,
              "replay help");
    }
  }
  hud::reset_view(c);
}

}  // namespace qn
