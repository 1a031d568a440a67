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

// Decodes the lowest slot still waiting, if any, and says whether one was.
// Called once a step after the first picture, it empties the list within the
// first half second, so a battle's first shots do not pay for their decode.
bool decode_next_pending_sound(std::vector<std::optional<Sound>>& sounds, PendingSounds& pending);

}  // namespace qn
