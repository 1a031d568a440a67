#pragma once
// The stand-in background music: a bgm.seq and the three pieces it strings
// together, written beside the stand-in data.bin (never into it, so the data
// file's identity does not depend on the music). A stand-in: the older game
// ships no music, and a user's own bgm.seq, bgm.ogg or bgm.wav in the home
// folder replaces it.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"
#include "tools/standin/lib/writers.h"

namespace qn::standin {

struct MusicFile {
  std::string name;
  Bytes data;
};

// The pieces in the order the sequence plays them first: the intro once,
// then theme A twice and theme B once, for ever.
inline constexpr const char* kMusicPieces[] = {"bgm_intro.ogg", "bgm_theme_a.ogg", "bgm_theme_b.ogg"};

// Each piece's Ogg stream serial: this plus its index.
inline constexpr int kMusicSerial = 1000;

// Mono samples of one piece (one of kMusicPieces), at kSoundRate.
std::vector<float> synth_music_piece(std::string_view name);

// bgm.seq and the pieces (their committed encodings), the same bytes on every
// machine; an error when a piece has no committed file.
Result<std::vector<MusicFile>> standin_music();

}  // namespace qn::standin
