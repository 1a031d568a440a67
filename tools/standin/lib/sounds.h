#pragma once
// The stand-in sound effects: synthesized here, encoded as Ogg Vorbis once and
// committed (tools/standin/sounds/), since an encoder's floating-point code
// gives other bytes on another machine or compiler.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "tools/standin/lib/writers.h"

namespace qn::standin {

inline constexpr std::uint32_t kSoundRate = 44100;

// The 25 effects in data.bin's member order.
inline constexpr const char* kSoundMembers[] = {
    "bomb_1.ogg",  "bomb_2.ogg",  "bomb_3.ogg",   "bomb_4.ogg",   "bomb_pre.ogg", "bomb_all.ogg", "bomb_me.ogg",
    "damage.ogg",  "nodamage.ogg", "warning.ogg", "switch.ogg",   "wep0.ogg",     "wep1.ogg",     "fire_me.ogg",
    "fire_bl.ogg", "fire_cn.ogg", "fire_ls1.ogg", "fire_ls2.ogg", "fire_ls3.ogg", "fire_ms.ogg",  "barrier.ogg",
    "boost1.ogg",  "boost2.ogg",  "trans1.ogg",   "trans2.ogg",
};
// Each effect's Ogg stream serial: this plus its index ("QV").
inline constexpr int kSoundSerial = 0x51560000;

// Mono samples in -1..1 for one of the 25 effect names; empty for others.
std::vector<float> synth_effect(std::string_view member);

// Mono Ogg Vorbis, VBR quality 0.3, with the given stream serial so that the
// same samples always give the same bytes.
Bytes encode_ogg(const std::vector<float>& mono, std::uint32_t rate, int serial);

// The committed encoding of an effect or music piece, embedded in the build;
// empty when tools/standin/sounds/ has no file of that name.
std::span<const std::uint8_t> committed_sound(std::string_view name);

}  // namespace qn::standin
