#pragma once
// Sound effects that wait as their Ogg bytes until first played. Only effects
// already known to decode are kept this way (those of the genuine data file),
// so the start-up does not decode sounds the first frames never play.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/audio/sound.h"

namespace qn {

// One list of Ogg bytes per sound slot; empty where nothing waits.
using PendingSounds = std::vector<std::vector<std::uint8_t>>;

// Decodes the bytes waiting for `slot` into sounds[slot] (main thread). A
// failure is logged once and leaves the slot empty; nothing waits afterwards.
void decode_pending_sound(std::vector<std::optional<Sound>>& sounds, PendingSounds& pending, std::size_t slot);

}  // namespace qn
