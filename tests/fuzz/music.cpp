// The music target: a bgm.seq in a folder of pieces, played as a battle
// plays it, with the flag bytes the battle writes and the looping voice's
// restart when a sequence ends.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/audio/seq.h"
#include "tests/fuzz/battle.h"
#include "tests/fuzz/props.h"
#include "tools/standin/lib/sounds.h"

namespace qn::fuzz {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> wav8(std::uint32_t rate, std::uint8_t value) {
  std::vector<std::uint8_t> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                 16, 0, 0, 0, 1, 0, 1, 0};
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(rate >> (8 * i)));
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(rate >> (8 * i)));
  b.insert(b.end(), {1, 0, 8, 0, 'd', 'a', 't', 'a', 32, 0, 0, 0});
  b.insert(b.end(), 32, value);
  return b;
}

// The pieces, written once: the stand-in's names as short Ogg files, two
// WAVs at the same rate, one at another rate and one that does not decode.
const fs::path& piece_dir() {
  static const fs::path dir = [] {
    const fs::path d = scratch_dir() / "music";
    fs::create_directories(d);
    int serial = 1;
    for (const char* name : {"bgm_intro.ogg", "bgm_theme_a.ogg", "bgm_theme_b.ogg"}) {
      write_file(d / name, standin::encode_ogg(std::vector<float>(512, 0.05f * serial), 44100, serial));
      ++serial;
    }
    write_file(d / "a.wav", wav8(44100, 160));
    write_file(d / "b.wav", wav8(44100, 192));
    write_file(d / "slow.wav", wav8(22050, 64));
    write_file(d / "bad.ogg", std::vector<std::uint8_t>(64, 'O'));
    return d;
  }();
  return dir;
}

}  // namespace

void music(const std::uint8_t* d, std::size_t n) {
  const fs::path path = piece_dir() / "bgm.seq";
  write_file(path, {d, n});
  auto seq = parse_seq(path);
  if (!seq.ok()) return;
  const std::shared_ptr<const SeqData> data = seq.value();
  SeqState state;
  state.data = data;
  state.flags = std::make_shared<MusicFlags>();
  // At the start of a battle: 1, 0, 0, 0, the BGM mode, 0, 0, 0.
  const std::uint8_t start[8] = {1, 0, 0, 0, static_cast<std::uint8_t>(n % 3), 0, 0, 0};
  for (int i = 0; i < 8; ++i) (*state.flags)[i] = start[i];
  std::uint8_t stage = 0;
  for (int call = 0; call < 256; ++call) {
    if (call % 32 == 0) {  // a stage intro: its number and two boss values
      (*state.flags)[0] = ++stage;
      (*state.flags)[1] = static_cast<std::uint8_t>(call % 5);
      (*state.flags)[2] = static_cast<std::uint8_t>(call % 7);
    }
    (*state.flags)[3] = static_cast<std::uint8_t>(std::max(0, 127 - call));  // the timer's seconds
    SampleList piece = next_piece(state);
    if (!piece) {
      // The looping voice starts the sequence again, keeping its variables.
      state.pc = 0;
      state.loop_counter = 0;
      state.repeat_counter = 0;
      piece = next_piece(state);
      if (!piece) break;
    }
    const bool known = std::any_of(data->pieces.begin(), data->pieces.end(),
                                   [&](const auto& p) { return p.second == piece; });
    if (!known || piece->empty()) property_broken("the sequence played a piece it does not hold");
  }
}

}  // namespace qn::fuzz
