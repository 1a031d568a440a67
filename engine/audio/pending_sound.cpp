#include "engine/audio/pending_sound.h"

#include <string>
#include <utility>

#include "engine/audio/ogg.h"
#include "engine/core/log.h"

namespace qn {

void decode_pending_sound(std::vector<std::optional<Sound>>& sounds, PendingSounds& pending, std::size_t slot) {
  if (slot >= pending.size() || slot >= sounds.size() || pending[slot].empty()) return;
  const std::vector<std::uint8_t> bytes = std::exchange(pending[slot], {});
  auto sound = decode_ogg(bytes, 0);
  if (!sound) {
    log_warn("sound effect " + std::to_string(slot) + ": " + sound.error());
    return;
  }
  sounds[slot] = std::move(sound).value();
}

}  // namespace qn
