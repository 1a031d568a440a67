/*
 * Turns the keys of one stage into a byte stream and back, with ReplayState as the shared buffer
 * and cursor. Recording goes through start_record, replay_input for each step and finish_record,
 * which writes the file; keep_record then copies it under lasting names. Playing needs
 * set_play_mode, open_replay, read_replay_frame and start_record before the first replay_input,
 * since open_replay leaves read_pos at the ship's record and read_replay_frame moves it on to the
 * keys. Both directions start the stage from the stored seed and must agree on every offset, so
 * the writing and reading halves change together.
 */
#include "shooter/game/replay/replay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "shooter/data/file_bytes.h"
#include "shooter/game/actor/player.h"
#include "shooter/game/settings/file_replace.h"
#include "shooter/game/task/game_state.h"

namespace qn {
namespace {

namespace fs = std::filesystem;

// Low byte first whatever the host's order, matching get16 and get32: 0x1234 is stored as 34 12.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_f32(std::vector<std::uint8_t>& out, float v) {
  std::uint32_t u = 0;
  std::memcpy(&u, &v, 4);
  put32(out, u);
}
std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
float get_f32(const std::uint8_t* p) {
  const std::uint32_t u = get32(p);
  float v = 0;
  std::memcpy(&v, &u, 4);
  return v;
}
// The negated test also sends NaN to 0. Converting a float outside the 16-bit range would be
// undefined, so both ends are cut off before the cast.
std::uint16_t clamp_u16(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 65535.0f) return 65535;
  return static_cast<std::uint16_t>(v);
}
// The timer is recorded with the pending bonus added; real values stay far
// inside this, and the battle's steps of up to 20 cannot overflow past it.
constexpr std::int32_t kRecordTimerBound = 1 << 30;

// Takes a wide value so that a caller can add before clamping: lives of 32767 plus 1 arrive as
// 32768 and come out as 32767.
std::int16_t clamp_i16(std::int64_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767));
}

// The subtraction is unsigned and relies on read_pos never passing the end of data. On false,
// neither the cursor nor `out` has changed.
bool read_u16(ReplayState& r, std::uint16_t& out) {
  if (r.data.size() - r.read_pos < 2) return false;
  out = get16(r.data.data() + r.read_pos);
  r.read_pos += 2;
  return true;
}
// Takes the pair whole or not at all: with two or three bytes left it fails and the cursor stays.
bool read_pair(ReplayState& r, std::uint16_t& keys, std::uint16_t& run) {
  if (r.data.size() - r.read_pos < 4) return false;
  keys = get16(r.data.data() + r.read_pos);
  run = get16(r.data.data() + r.read_pos + 2);
  r.read_pos += 4;
  return true;
}

// An empty buffer is the sign that no record is held: finish_record then writes nothing, and
// read_replay_frame and replay_input stop playing.
void release(ReplayState& r) {
  r.data.clear();
  r.data.shrink_to_fit();
  r.read_pos = 0;
}

// Writes 5 * 4 + 2 * 2 = 24 bytes, which is kPlayerRecordSize, in the order read_replay_frame
// picks them up.
void append_player(const GameState& state, std::uint16_t player, std::vector<std::uint8_t>& out) {
  const PlayerRecord r = player_record(state, player);
  put_f32(out, r.x);
  put_f32(out, r.y);
  put32(out, static_cast<std::uint32_t>(r.weapon_mode));
  put_f32(out, r.aim_x);
  put_f32(out, r.aim_y);
  put16(out, r.aim_angle);
  put16(out, r.aim_width);
}

// The smallest boss block: its `used` word and the 124 header bytes.
constexpr std::size_t kBossBlockMin = 4 + 124;

// The header's size for a record's magic, 0 for none.
std::size_t header_size(std::uint32_t magic) {
  // The old format ends after five 32-bit words (20 bytes), the classic one adds six 16-bit words
  // (32), and HD adds the arena's width and height (36).
  if (magic == kRecordOld) return 20;
  if (magic == kRecordClassic) return 32;
  if (magic == kRecordHd) return 36;
  return 0;
}

// What open_replay checks before the boss block, over the first bytes and
// the file's length; empty when the header is sound.
std::string header_fault(const std::uint8_t* b, std::size_t have, std::uint64_t file_size) {
  // The order matters: four bytes must be there before the magic is read, and the whole header
  // before any later field is.
  if (have < 4) return "too short for a record";
  const std::size_t header = header_size(get32(b));
  if (header == 0) return "not a replay record";
  if (have < header) return "header cut short";
  // The seed is a 15-bit value; anything else was not written by a record.
  if (get32(b + 4) > 0x7FFFu) return "seed out of range";
  // A classic file, for example, needs at least 32 + 128 = 160 bytes.
  if (file_size < header + kBossBlockMin) return "boss block cut short";
  return {};
}

// Whether open_replay would take the file as far as its header tells:
// reads the header alone, never the whole file.
bool is_record_file(const fs::path& path) {
  // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; the S_ISREG test below
  // then turns such a file down.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  // 36 bytes hold the largest header, the HD one.
  std::array<std::uint8_t, 36> head{};
  std::size_t have = 0;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= kRecordMaxBytes;
  // A read may return fewer bytes than asked for, so it is repeated until the array is full, the
  // file ends or an error comes. A short result is left for header_fault to judge by `have`.
  while (ok && have < head.size()) {
    const ssize_t n = ::read(fd, head.data() + have, head.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return ok && header_fault(head.data(), have, static_cast<std::uint64_t>(st.st_size)).empty();
}

// Folds ASCII letters by hand, so the result does not depend on the locale: "A.REC" counts too.
bool ends_with_rec(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".rec";
}

// Copies are written whole through a temporary file, like every file the
// game writes; failures are ignored.
void copy_over(const fs::path& from, const fs::path& to) {
  // A source that cannot be read leaves an earlier copy at `to` untouched.
  const FileRead f = read_file_bounded(from, kRecordMaxBytes);
  if (f.status != FileRead::Status::Ok) return;
  const std::string_view bytes(reinterpret_cast<const char*>(f.bytes.data()), f.bytes.size());
  (void)replace_file(to, bytes);
}

}  // namespace

bool milestone_log_consistent(const Boss& boss) {
  // The count bounds the index below, so it is checked before the first entry is looked at.
  if (boss.milestone_count < 0 || boss.milestone_count > static_cast<int>(kBossMilestonesMax)) return false;
  int last = 0;
  for (int k = 0; k < boss.milestone_count; ++k) {
    const MilestoneEntry& e = boss.milestone_log[static_cast<std::size_t>(k)];
    // Equal neighbours are allowed: weights 3, 3, 10 pass with a total of 10, while 3, 2 fail. An
    // empty log passes only with a total of 0.
    if (e.code > 18 || e.weight < last) return false;
    last = e.weight;
  }
  return boss.milestone_weight == last;
}

void make_record_dir(GameState& state) {
  state.pending_replay.clear();
  state.last_replay.clear();
  std::error_code ec;
  fs::create_directories(state.home / "rec", ec);
}

void set_play_mode(GameState& state, std::uint32_t play_mode, const std::optional<std::string>& path) {
  // Must come before the mode and path change: finish_record uses the old ones to decide whether
  // and where the buffer is written.
  finish_record(state.replay);
  state.play_mode = play_mode;
  if (play_mode == 0) {
    state.replay.path = state.home / "rec" / "temp.rec";
    state.replay.mode = ReplayMode::Record;
  } else {
    state.replay.path = state.home / path.value_or("");
    state.replay.mode = ReplayMode::Play;
  }
  state.replay.ship.reset();
  state.replay.started = false;
}

// Every check that can refuse the record comes before the first write to `state`, so after a false
// the game is as it was. Keep new checks above the set_arena calls.
bool open_replay(GameState& state) {
  ReplayState& r = state.replay;
  if (r.mode != ReplayMode::Play) return true;
  const auto refuse = [&](const std::string& why) {
    log_warn("cannot play " + r.path.string() + ": " + why);
    return false;
  };
  FileRead f = read_file_bounded(r.path, kRecordMaxBytes);
  if (f.status != FileRead::Status::Ok) return refuse(file_read_failure(f));
  const std::vector<std::uint8_t>& b = f.bytes;
  const std::string fault = header_fault(b.data(), b.size(), b.size());
  if (!fault.empty()) return refuse(fault);
  const std::uint32_t magic = get32(b.data());
  const std::size_t header = header_size(magic);

  // Read wide: the battle's own arithmetic on these runs in 32 bits.
  const std::uint32_t seed = get32(b.data() + 4);
  // Signed and widened, so that taking 1 off below cannot overflow. A recorded 3 gives state.stage
  // 2; a recorded 0 is raised to 1 and gives 0.
  const std::int64_t stage = static_cast<std::int32_t>(get32(b.data() + 8));
  const std::uint32_t score = get32(b.data() + 12);
  const std::int32_t timer = static_cast<std::int32_t>(get32(b.data() + 16));
  // The old format has no rule words, so its records play with these fixed rules.
  GameRules rules{0, 180, 0, 0};
  std::int64_t lives = 0;
  std::int16_t extend_count = 0;
  if (magic != kRecordOld) {
    lives = static_cast<std::int16_t>(get16(b.data() + 20));
    extend_count = static_cast<std::int16_t>(get16(b.data() + 22));
    rules = GameRules{static_cast<std::int16_t>(get16(b.data() + 24)), static_cast<std::int16_t>(get16(b.data() + 26)),
                      static_cast<std::int16_t>(get16(b.data() + 28)), static_cast<std::int16_t>(get16(b.data() + 30))};
  }

  // The boss block goes into a copy first: a refused record leaves the
  // game's boss as it was.
  Boss boss = state.boss;
  // Starts behind the header; read_boss_state moves it past the block, where the ship's record
  // begins.
  std::size_t pos = header;
  if (!read_boss_state(boss, b, pos)) return refuse("broken boss block");
  // The pattern choice draws over this log; a log whose weights do not add
  // up is refused here rather than steering the draw.
  if (!milestone_log_consistent(boss)) return refuse("broken boss block");

  if (magic == kRecordHd) {
    // Only the width is taken from the record, held to 270 to 1920: a stored 100 plays as 270. The
    // height is fixed at 480.
    const float w = std::clamp(static_cast<float>(get16(b.data() + 32)), 270.0f, 1920.0f);
    set_arena(state, Arena{w, 480.0f, 1});
  } else {
    set_arena(state, kClassicArena);
  }
  r.stage_seed = seed;
  Game& g = state.game;
  // Comes before the lives and extend count, which test g.rules as this call leaves it rather than
  // the header's raw words.
  setup_game_rules(g, rules_to_key(rules));
  g.timer = std::clamp<std::int32_t>(timer, -kRecordTimerBound, kRecordTimerBound);
  // The recorded timer already contains the bonus: a timer of 1000 with 200 pending was stored as
  // 1200, and keeping a bonus here would count it twice.
  g.bonus = 0;
  g.frames = 0;
  // Undo what the battle does before the stage intro: one ship taken at the
  // start and the stage number raised at the intro.
  g.lives = g.rules.stock > 0 ? clamp_i16(lives + 1) : static_cast<std::int16_t>(-1);
  g.extend_count = g.rules.extend == 2 ? extend_count : static_cast<std::int16_t>(-1);
  state.score = score;
  // Stages count up from 1; the stage meets the score formula and the
  // 16-bit final stage, so a crafted value is held to that range.
  state.stage = static_cast<std::int32_t>(std::clamp<std::int64_t>(stage, 1, 65535) - 1);
  state.boss = std::move(boss);

  // `b` refers to f.bytes, so the move has to follow the last read of the header.
  r.data = std::move(f.bytes);
  r.read_pos = pos;
  r.ship.reset();
  r.started = false;
  return true;
}

bool read_replay_frame(GameState& state, std::uint16_t player) {
  ReplayState& r = state.replay;
  if (r.mode != ReplayMode::Play) return true;
  // Nothing is logged here, so a further call after the release below does not repeat the warning.
  if (r.data.empty()) return false;
  if (r.data.size() - r.read_pos < kPlayerRecordSize) {
    // The battle goes back to the title; say why, as open_replay does.
    log_warn("cannot play " + r.path.string() + ": no player record");
    release(r);
    return false;
  }
  const std::uint8_t* p = r.data.data() + r.read_pos;
  PlayerRecord rec;
  rec.x = get_f32(p);
  rec.y = get_f32(p + 4);
  rec.weapon_mode = static_cast<std::int32_t>(get32(p + 8));
  rec.aim_x = get_f32(p + 12);
  rec.aim_y = get_f32(p + 16);
  rec.aim_angle = get16(p + 20);
  rec.aim_width = get16(p + 22);
  r.read_pos += kPlayerRecordSize;
  // Kept beside the immediate restore, because the ship is seated again from it at the intro.
  r.ship = rec;
  restore_player(state, player, rec);
  return true;
}

std::uint32_t start_record(GameState& state, bool player_present, std::uint16_t player) {
  ReplayState& r = state.replay;
  if (r.mode == ReplayMode::Record) {
    // Writes out an earlier recording that is still in the buffer, which would otherwise be lost
    // when `out` replaces it.
    finish_record(r);
    // open_replay refuses seeds above 0x7FFF, so the drawn value has to stay within 15 bits for
    // the record to be playable.
    r.stage_seed = lcg_rand(state.seed);
    const Game& g = state.game;
    std::vector<std::uint8_t> out;
    const bool hd = state.arena.hd != 0;
    put32(out, hd ? kRecordHd : kRecordClassic);
    put32(out, r.stage_seed);
    put32(out, static_cast<std::uint32_t>(state.stage));
    put32(out, state.score);
    // Added in 64 bits, since timer plus bonus may leave the 32-bit range, then clamped to fit the
    // field.
    put32(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(
                   std::clamp<std::int64_t>(static_cast<std::int64_t>(g.timer) + g.bonus, INT32_MIN, INT32_MAX))));
    put16(out, static_cast<std::uint16_t>(g.lives));
    put16(out, static_cast<std::uint16_t>(g.extend_count));
    put16(out, static_cast<std::uint16_t>(g.rules.mode));
    put16(out, static_cast<std::uint16_t>(g.rules.time_limit));
    put16(out, static_cast<std::uint16_t>(g.rules.stock));
    put16(out, static_cast<std::uint16_t>(g.rules.extend));
    if (hd) {
      put16(out, clamp_u16(state.arena.width));
      put16(out, clamp_u16(state.arena.height));
    }
    write_boss_state(state.boss, out);
    if (player_present) append_player(state, player, out);
    r.data = std::move(out);
    r.read_pos = 0;
  }
  // A new stage's key runs start afresh whatever the mode.
  r.steps = 0;
  r.run_length = 0;
  r.run_keys = 0;
  if (r.mode == ReplayMode::Off) return 0;
  // Recording and playing both restart the generator from the stored seed, so the stage draws the
  // same numbers in both.
  state.seed = r.stage_seed;
  r.started = true;
  return r.stage_seed;
}

// Keys held as 1, 1, 1, 3 with first edges 1 become the words 1, (1, 3), (3, 1): the first edges,
// then a pair of keys and length for each run. Recording writes a pair when its run ends; playing
// reads one when the previous run is used up.
ReplayKeys replay_input(ReplayState& r, std::uint16_t keys, std::uint16_t edges) {
  ReplayKeys out{keys, edges};
  if (r.mode == ReplayMode::Record && r.started) {
    if (r.steps == 0) {
      // The first step's edges depend on keys held before the record began, which the runs cannot
      // tell, so they are stored as a word of their own.
      put16(r.data, edges);
      r.run_keys = keys;
      r.run_length = 1;
    } else if (keys == r.prev_keys) {
      // A run longer than 16 bits continues in a new pair of the same keys.
      if (r.run_length == 0xFFFF) {
        // Keys held for 65536 steps give the pairs (keys, 65535) and (keys, 1). Playback sees no
        // new edge at the seam, because the keys equal prev_keys.
        put16(r.data, r.run_keys);
        put16(r.data, 0xFFFF);
        r.run_length = 0;
      }
      r.run_length += 1;
      out.edges = 0;
    } else {
      put16(r.data, r.run_keys);
      put16(r.data, static_cast<std::uint16_t>(r.run_length));
      r.run_keys = keys;
      r.run_length = 1;
      // Edges are worked out from the keys just as playback does, replacing the caller's, so the
      // live battle and the replay see the same ones. Keys going from 1 to 5 give edges 4.
      out.edges = static_cast<std::uint16_t>(keys & ~r.prev_keys);
    }
    r.steps += 1;
  } else if (r.mode == ReplayMode::Play) {
    if (!r.started) {
      // Live keys are dropped while playing, even before the start and after the end of the
      // record.
      out = {0, 0};
    } else if (r.data.empty()) {
      r.started = false;
      out = {0, 0};
    } else {
      const std::uint16_t held_edges = static_cast<std::uint16_t>(r.run_keys & ~r.prev_keys);
      std::uint16_t k = 0, n = 0;
      if (r.steps == 0) {
        std::uint16_t edge_word = 0;
        if (!read_u16(r, edge_word)) {
          out = {r.run_keys, held_edges};
          r.started = false;
        } else if (!read_pair(r, k, n)) {
          out = {r.run_keys, edge_word};
          r.started = false;
        } else {
          r.run_keys = k;
          // This step uses up one of the run. A stored length of 0 counts as 1; without the test
          // the subtraction would wrap to a run of over four billion steps.
          r.run_length = n > 0 ? n - 1u : 0u;
          out = {k, edge_word};
        }
      } else if (r.run_length > 0) {
        out = {r.run_keys, held_edges};
        r.run_length -= 1;
      } else if (read_pair(r, k, n)) {
        r.run_keys = k;
        r.run_length = n > 0 ? n - 1u : 0u;
        out = {k, static_cast<std::uint16_t>(k & ~r.prev_keys)};
      } else {
        // The stream has ended: the last keys are held for this one step, and later calls return
        // none.
        out = {r.run_keys, held_edges};
        r.started = false;
      }
      r.steps += 1;
    }
  }
  // Takes the keys handed out, not the live ones, so that edges in playback come from the recorded
  // keys.
  r.prev_keys = out.keys;
  return out;
}

void finish_record(ReplayState& r) {
  if (r.mode == ReplayMode::Record && !r.data.empty()) {
    if (r.started) {
      // The run in progress exists only in run_keys and run_length until now; without this pair
      // the last held keys would be missing from the file.
      put16(r.data, r.run_keys);
      put16(r.data, static_cast<std::uint16_t>(r.run_length));
    }
    std::error_code ec;
    if (r.path.has_parent_path()) fs::create_directories(r.path.parent_path(), ec);
    const std::string_view bytes(reinterpret_cast<const char*>(r.data.data()), r.data.size());
    const Status s = replace_file(r.path, bytes);
    if (!s.ok()) log_warn("cannot write " + r.path.string() + ": " + s.error());
  }
  // Reached after a failed write too, so a recording that could not be written is not tried again.
  release(r);
  r.started = false;
  r.run_length = 0;
}

// Works on the file, not on the buffer, so finish_record has to have written temp.rec before.
void keep_record(GameState& state, bool run_over) {
  const fs::path rec = state.home / "rec";
  const fs::path temp = rec / "temp.rec";
  // A boss met in one of its final forms for the first time (a plain name,
  // no count, weapon or suffix) keeps the stage as that boss's record.
  const BossName& name = state.boss.name;
  if (name.word != 0xFF && name.word >= 14 && name.word <= 25 && name.count < 0 && name.type < 0 &&
      name.variant < 0) {
    char boss_name[32];
    // Words 14 to 25 become boss00.rec to boss11.rec; 17, for example, gives boss03.rec.
    std::snprintf(boss_name, sizeof boss_name, "boss%02d.rec", name.word - 14);
    copy_over(temp, rec / boss_name);
  }
  if (run_over) {
    state.pending_replay = "rec/last.rec";
    copy_over(temp, rec / "last.rec");
  }
  if (state.option_bits & 0x1) {
    char name[32];
    // Stages above 99 share stage99.rec, each copy replacing the one before.
    std::snprintf(name, sizeof name, "stage%02d.rec", static_cast<int>(std::clamp(state.stage, 0, 99)));
    copy_over(temp, rec / name);
    // Overrides last.rec from above, so next_replay begins with the first stage and then goes on
    // through the files by name.
    state.pending_replay = "rec/stage01.rec";
  }
  std::error_code ec;
  fs::remove(temp, ec);
}

void keep_best_record(GameState& state) {
  // Copies last.rec, so keep_record must have run with run_over set before this.
  if (state.play_mode != 0 || state.score_tables[0].new_entry != 0) return;
  const fs::path rec = state.home / "rec";
  copy_over(rec / "last.rec", rec / "best.rec");
}

std::optional<std::string> next_replay(GameState& state) {
  std::error_code ec;
  // temp.rec ends in .rec as well and would otherwise be picked up as a candidate below.
  fs::remove(state.home / "rec" / "temp.rec", ec);
  if (!state.pending_replay.empty()) {
    // The pending name is used up here even if it is then turned down, so a bad one is tried once.
    const std::string pending = std::exchange(state.pending_replay, std::string());
    // Only a name inside the record folder is followed.
    if (pending.find("..") == std::string::npos && is_record_file(state.home / pending)) {
      state.last_replay = pending;
      return pending;
    }
  }
  std::vector<std::string> candidates;
  fs::directory_iterator it(state.home / "rec", ec);
  if (ec) return std::nullopt;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (name.empty() || name.size() > 63 || !ends_with_rec(name)) continue;
    if (!is_record_file(state.home / "rec" / name)) continue;
    // Carries the same "rec/" prefix as last_replay, which the search below compares against.
    candidates.push_back("rec/" + name);
  }
  if (candidates.empty()) return std::nullopt;
  std::sort(candidates.begin(), candidates.end());
  // Finds the first name after the last one played, which works even if that file is gone: after
  // rec/boss03.rec, with boss00, boss05 and last there, comes boss05. After rec/last.rec the
  // search reaches the end and wraps to boss00.
  auto next = std::upper_bound(candidates.begin(), candidates.end(), state.last_replay);
  const std::string chosen = (state.last_replay.empty() || next == candidates.end()) ? candidates.front() : *next;
  state.last_replay = chosen;
  return chosen;
}

}  // namespace qn
