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

void put(const fs::path& dir, const std::string& target, const std::string& name, const Bytes& b) {
  fs::create_directories(dir / target);
  std::ofstream f(dir / target / name, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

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
  for (const char* ogg : {"bgm_intro.ogg", "bgm_theme_a.ogg"}) put(out, "ogg", ogg, read(standin / ogg));
  put(out, "wav", "mono16.wav", wav16(1, 22050, 16, 64));
  put(out, "wav", "stereo8.wav", wav16(2, 44100, 8, 64));

  if (auto pack = qn::read_data_bin_directory(data); pack.ok()) {
    int n = 0;
    for (const std::string& name : pack.value().names()) {
      const auto member = qn::pack_lookup(pack.value(), name);
      if (!member) continue;
      const Bytes b(member->begin(), member->end());
      const std::string file = std::to_string(n++);
      if (name.size() > 4 && name.substr(name.size() - 4) == ".pat") put(out, "pat", file, b);
      if (name.size() > 4 && name.substr(name.size() - 4) == ".ogg" && b.size() < (1u << 20)) put(out, "ogg", file, b);
    }
  }

  const Bytes plan = qn::standin_plan_dat();
  // Seed 1 and a gain of 1,000,000 a stage, then the plan.
  Bytes steered(8 + plan.size(), 0);
  steered[0] = 1;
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
    Bytes b = {static_cast<std::uint8_t>(hd ? 7 : 6), 0x50, 0xC3, 0, 0};
    const Bytes file = read(*t.path);
    b.insert(b.end(), file.begin(), file.end());
    put(out, "score_file", hd ? "hd" : "classic", b);
    fs::remove(*t.path);
  }
  put(out, "profile_scores", "ini", text("\x01[Option]\nse=9\nbgm=7\n[Score]\nscore1=80000\nname1=---\n"));
  put(out, "numbers_cli", "script", text(std::string("--script\0") + "0-10:shot,20:left\0--seed\0" + "42\0--frames\0" + "600"));
  put(out, "numbers_cli", "float", text("1.25e3"));

  const auto blob = qn::builtin_art_blob();
  put(out, "art_pack", "builtin", Bytes(blob.begin(), blob.end()));
  int k = 0;
  for (const auto& e : fs::directory_iterator(source / "art" / "sprites")) {
    if (e.path().extension() == ".svg" && k++ < 40) put(out, "svg", e.path().filename().string(), read(e.path()));
  }
  for (const auto& e : fs::directory_iterator(source / "tools" / "render" / "examples")) {
    put(out, "canvas_text", e.path().filename().string(), read(e.path()));
  }
  return 0;
}
