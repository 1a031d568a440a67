#pragma once
// The game's music while it may still be decoding on a thread of its own:
// nothing plays it before a battle or the options screen, long after the
// first frames, so the start-up need not wait for it. Every read waits for
// the load, so the game sees the same music whenever it looks.
#include <functional>
#include <future>
#include <optional>

#include "engine/audio/sound.h"

namespace qn {

class LateMusic {
 public:
  LateMusic() = default;  // no music
  LateMusic(std::nullopt_t) {}
  LateMusic(std::optional<Music> music);
  LateMusic(Music music) : LateMusic(std::optional<Music>(std::move(music))) {}
  // Runs load on a thread of its own (on this one when none can start).
  static LateMusic load(std::function<std::optional<Music>()> load);

  bool has_value() const { return get().has_value(); }
  explicit operator bool() const { return has_value(); }
  const Music& operator*() const { return *get(); }
  const Music* operator->() const { return &*get(); }

 private:
  const std::optional<Music>& get() const;
  std::shared_future<std::optional<Music>> future_;
};

}  // namespace qn
