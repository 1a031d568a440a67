/*
 * Turns waiting Ogg bytes into playable sounds, either for one requested slot or for the first
 * slot that still has bytes.
 */
#include "engine/audio/pending_sound.h"

#include <string>
#include <utility>

#include "engine/audio/ogg.h"
#include "engine/core/log.h"

namespace qn {

void decode_pending_sound(std::vector<std::optional<Sound>>& sounds, PendingSounds& pending, std::size_t slot) {
  if (slot >= pending.size() || slot >= sounds.size() || pending[slot].empty()) return;
  // Taking the bytes out before decoding means a failed slot is not tried again, and the memory is
  // freed on return.
  const std::vector<std::uint8_t> bytes = std::exchange(pending[slot], {});
  auto sound = decode_ogg(bytes, 0);
  if (!sound) {
    log_warn("sound effect " + std::to_string(slot) + ": " + sound.error());
    return;
  }
  sounds[slot] = std::move(sound).value();
}

bool decode_next_pending_sound(std::vector<std::optional<Sound>>& sounds, PendingSounds& pending) {
  for (std::size_t slot = 0; slot < pending.size(); ++slot) {
    if (pending[slot].empty()) continue;
    decode_pending_sound(sounds, pending, slot);
    // True even when the decode failed: it reports that a slot was waiting.
    return true;
  }
  return false;
}

}  // namespace qn
