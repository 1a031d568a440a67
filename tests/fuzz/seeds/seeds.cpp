// qn-fuzz-seeds DIR: writes a starting corpus for every fuzz target into
// DIR/<target>/ from files our own code makes: the stand-in data and its
// members, the stand-in plan and a boss block, a settings file, the built-in
// art pack, a WAV of our own, and a recorded stage (written by qn-sim
// beforehand into DIR/../rec, see tests/fuzz/run).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shooter/art/art.h"
#include "shooter/data/pack.h"
#include "shooter/game/enm/boss.h"
#include "shooter/game/enm/plan.h"
#include "shooter/game/score_table/score_table.h"
#include "shooter/game/settings/settings.h"
#include "tools/standin/standin_plan.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(f)), {});
}

// Replaces a seed of the same name but leaves other files in the folder alone, so seeds that are
// no longer produced stay until the folder is cleared.
void put(const fs::path& dir, const std::string& target, const std::string& name, const Bytes& b) {
  fs::create_directories(dir / target);
  std::ofstream f(dir / target / name, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Builds a PCM WAV with a 44-byte header. For 1 channel, 16 bits and 64 frames, data is 64 * 1 * 2
// = 128 bytes, the RIFF size is 36 + 128 = 164 (the file without its first 8 bytes), and the whole
// file is 172. The sample width comes from bits, so 8-bit files are made here too.
Bytes wav16(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, std::uint32_t frames) {
  Bytes b;
  auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i))); };
  auto u16 = [&](std::uint16_t v) { b.push_back(static_cast<std::uint8_t>(v)); b.push_back(static_cast<std::uint8_t>(v >> 8)); };
  const std::uint32_t data = frames * channels * (bits / 8);
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  u32(36 + data);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  u32(16);
  u16(1);
  u16(channels);
  u32(rate);
  u32(rate * channels * (bits / 8));
  u16(static_cast<std::uint16_t>(channels * (bits / 8)));
  u16(bits);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  u32(data);
  for (std::uint32_t i = 0; i < data; ++i) b.push_back(static_cast<std::uint8_t>(i * 37));
  return b;
}

// A text as the property targets draw it: its length, then its bytes.
Bytes drawn(const std::string& s) {
  // The length is a single byte, so a text must stay under 256 bytes. Draw::text also takes it
  // modulo max + 1, so a text longer than the target's max would be cut and shift what follows.
  Bytes b = {static_cast<std::uint8_t>(s.size())};
  b.insert(b.end(), s.begin(), s.end());
  return b;
}

// A bgm.seq: header, six-byte commands (op, count, var, value, arg), names.
struct Seq {
  Bytes commands;
  std::string names;
  // Appends one command and returns the sequence for chaining. A value of -1 is stored as 0xFF,
  // and arg goes low byte first, so 0x0301 becomes 01 03.
  Seq& op(std::uint8_t op, std::uint8_t count, std::uint8_t var, std::int8_t value, std::int16_t arg) {
    commands.insert(commands.end(), {op, count, var, static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(arg),
                                     static_cast<std::uint8_t>(static_cast<std::uint16_t>(arg) >> 8)});
    return *this;
  }
  // Returns the byte offset of the name in the name block, which commands carry as their arg. The
  // terminating zero counts: after "a.wav" at 0, "b.wav" lands at 6.
  std::int16_t name(const std::string& n) {
    const auto at = static_cast<std::int16_t>(names.size());
    names += n + '\0';
    return at;
  }
  // The header is 12 bytes and holds the command count and the size of the name block, both low
  // byte first. Nine commands with 12 bytes of names give 12 + 54 + 12 = 78 bytes.
  Bytes bytes() const {
    Bytes b = {100, 0, 0, 0};
    const auto n = static_cast<std::uint16_t>(commands.size() / 6), v = static_cast<std::uint16_t>(names.size());
    b.insert(b.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(v),
                       static_cast<std::uint8_t>(v >> 8), 0, 0, 0, 0});
    b.insert(b.end(), commands.begin(), commands.end());
    b.insert(b.end(), names.begin(), names.end());
    return b;
  }
};

// Sequences over the pieces the music target writes (a.wav, b.wav, slow.wav
// at another rate, bad.ogg that does not decode, the stand-in's names).
void music_seeds(const fs::path& out) {
  Seq loops;
  const std::int16_t a = loops.name("a.wav"), b = loops.name("b.wav");
  loops.op(0, 2, 0, 0, a).op(17, 3, 0, 0, 0).op(34, 0, 1, 0, 0x0301).op(49, 0, 1, 2, 6).op(32, 0, 2, 5, 0)
      .op(33, 0, 2, -1, 0).op(3, 1, 16, 2, b).op(52, 0, 19, 60, 0).op(16, 0, 0, 0, 0);
  put(out, "music", "loops", loops.bytes());
  Seq mixed;
  const std::int16_t slow = mixed.name("slow.wav"), bad = mixed.name("bad.ogg"), c = mixed.name("bgm_intro.ogg");
  // The nested name call touches only the name block, so it does not matter whether it runs before
  // or after the earlier commands are appended.
  mixed.op(1, 1, 20, 0, c).op(2, 1, 16, 0, slow).op(0, 1, 0, 0, mixed.name("a.wav")).op(4, 1, 17, 0, bad)
      .op(48, 0, 0, 0, 0);
  put(out, "music", "mixed", mixed.bytes());
}

void property_seeds(const fs::path& out) {
  Bytes ini = drawn("Option");
  for (const char* t : {"BGMVolume", "5"}) {
    const Bytes b = drawn(t);
    ini.insert(ini.end(), b.begin(), b.end());
  }
  // The profile follows the three drawn texts without a length, running to the end of the input.
  // It mixes CRLF and LF, has a key ahead of the first header and spells one section in two ways.
  const std::string profile = "k=before\r\n[Option]\nBGMVolume = 8\n; note\n[Score]\nName1=\x83\x7B\n[option]\nX=1\n";
  ini.insert(ini.end(), profile.begin(), profile.end());
  put(out, "ini_rewrite", "options", ini);

  // These 17 bytes feed the first draws of settings_store: four for the u32, four for the float,
  // eight for the double and one for the flag.
  Bytes store = {7, 5, 0, 0, 0, 0, 0xC0, 0x3F, 0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xD9, 0x3F, 1};
  // Read in pairs as key and value, so the number of texts must stay even. The last pair is one
  // the format cannot carry: its name starts with "[" and its value ends with "]".
  for (const char* t : {"display.width", "1280", "Input.Bind.Shot", "key:Z # x", "bare", "v\xE9", "a.[b]", "c]"}) {
    const Bytes b = drawn(t);
    store.insert(store.end(), b.begin(), b.end());
  }
  put(out, "settings_store", "store", store);

  // The hd byte, the two-byte width (0x0384 = 900) and the four two-byte rules, 11 bytes in the
  // order replay_record draws them.
  Bytes record = {1, 0x84, 0x03, 0, 0, 180, 0, 3, 0, 2, 0};
  for (int i = 0; i < 64; ++i) record.push_back(static_cast<std::uint8_t>(i * 29 + 3));
  // Index 31 is 11 bytes of header plus 20 for lives, extend count, timer, bonus, stage, score and
  // seed. It has to move if a draw before it changes size.
  record[31] = 1;  // with a player
  put(out, "replay_record", "record", record);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: qn-fuzz-seeds OUT_DIR STANDIN_DIR SOURCE_DIR\n", stderr);
    return 2;
  }
  const fs::path out = argv[1], standin = argv[2], source = argv[3];
  const Bytes data = read(standin / "data.bin");
  put(out, "data_dir", "data.bin", data);
  put(out, "archive", "qn108.zip", read(standin / "qn108.zip"));
  put(out, "import", "qn108.zip", read(standin / "qn108.zip"));
  put(out, "import", "data.bin", data);
  put(out, "music", "bgm.seq", read(standin / "bgm.seq"));
  music_seeds(out);
  property_seeds(out);
  for (const char* ogg : {"bgm_intro.ogg", "bgm_theme_a.ogg"}) put(out, "ogg", ogg, read(standin / ogg));
  put(out, "wav", "mono16.wav", wav16(1, 22050, 16, 64));
  put(out, "wav", "stereo8.wav", wav16(2, 44100, 8, 64));

  if (auto pack = qn::read_data_bin_directory(data); pack.ok()) {
    int n = 0;
    for (const std::string& name : pack.value().names()) {
      const auto member = qn::pack_lookup(pack.value(), name);
      if (!member) continue;
      const Bytes b(member->begin(), member->end());
      // Members are stored under a running number instead of their pack name. It also advances for
      // members that are not written, so the numbers have gaps.
      const std::string file = std::to_string(n++);
      if (name.size() > 4 && name.substr(name.size() - 4) == ".pat") put(out, "pat", file, b);
      // The length test keeps the subtraction from wrapping on short names. Ogg members of 1 MiB
      // or more are left out.
      if (name.size() > 4 && name.substr(name.size() - 4) == ".ogg" && b.size() < (1u << 20)) put(out, "ogg", file, b);
    }
  }

  const Bytes plan = qn::standin_plan_dat();
  // Seed 1 and a gain of 1,000,000 a stage, then the plan.
  Bytes steered(8 + plan.size(), 0);
  steered[0] = 1;
  // The gain is stored low byte first: 0x0F4240 is 1,000,000. The other bytes of the eight keep
  // the zeros they were built with.
  steered[4] = 0x40, steered[5] = 0x42, steered[6] = 0x0F;
  std::copy(plan.begin(), plan.end(), steered.begin() + 8);
  put(out, "plan_evolve", "standin", steered);
  put(out, "battle_plan", "standin", plan);
  {
    qn::Boss boss = qn::new_boss(*qn::decode_plan(plan));
    std::uint32_t seed = 7;
    qn::reset_boss(boss, seed);
    Bytes block;
    qn::write_boss_state(boss, block);
    put(out, "boss_block", "first", block);
  }
  // The iterator throws when this folder does not exist, so the recording has to be made first.
  for (const auto& e : fs::directory_iterator(out / ".." / "rec" / "rec")) {
    if (e.path().extension() == ".rec") put(out, "battle_replay", e.path().filename().string(), read(e.path()));
  }

  {
    qn::Settings s;
    qn::settings_set_u32(s, "display.width", 1280);
    qn::settings_set_bool(s, "display.fullscreen", false);
    qn::settings_set_str(s, "game.arena", "hd");
    qn::settings_set_f32(s, "audio.volume", 0.75f);
    put(out, "settings", "qn-vode.ini", text(qn::settings_text(s)));
  }
  for (const bool hd : {false, true}) {
    // A score file as the game writes it, behind the control byte (the key of
    // its first record) and a score to enter.
    qn::ScoreTable t = qn::empty_score_table();
    t.hd = hd;
    t.path = out / "seed.sco";
    qn::default_scores(t);
    if (!qn::write_score_file(t)) return 1;
    // Matches the five bytes score_file takes off the front: 6 asks for an entered score and the
    // first record's key, 7 adds hd, and the score 0xC350 is 50000.
    Bytes b = {static_cast<std::uint8_t>(hd ? 7 : 6), 0x50, 0xC3, 0, 0};
    const Bytes file = read(*t.path);
    b.insert(b.end(), file.begin(), file.end());
    put(out, "score_file", hd ? "hd" : "classic", b);
    // The table was written directly into the output folder only to read its bytes back, so it
    // must not stay among the target folders.
    fs::remove(*t.path);
  }
  put(out, "profile_scores", "ini", text("\x01[Option]\nse=9\nbgm=7\n[Score]\nscore1=80000\nname1=---\n"));
  put(out, "numbers_cli", "script", text(std::string("--script\0") + "0-10:shot,20:left\0--seed\0" + "42\0--frames\0" + "600"));
  put(out, "numbers_cli", "float", text("1.25e3"));

  const auto blob = qn::builtin_art_blob();
  put(out, "art_pack", "builtin", Bytes(blob.begin(), blob.end()));
  int k = 0;
  for (const auto& e : fs::directory_iterator(source / "art" / "sprites")) {
    // Only .svg files count towards the forty. Directory order is unspecified, so which forty are
    // taken can differ between machines.
    if (e.path().extension() == ".svg" && k++ < 40) put(out, "svg", e.path().filename().string(), read(e.path()));
  }
  for (const auto& e : fs::directory_iterator(source / "tools" / "render" / "examples")) {
    put(out, "canvas_text", e.path().filename().string(), read(e.path()));
  }
  return 0;
}
