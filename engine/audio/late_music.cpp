/*
 * Puts music behind a shared future, filled at once or by a thread, so get() returns immediately
 * or waits.
 */
#include "engine/audio/late_music.h"

#include <system_error>
#include <utility>

namespace qn {

LateMusic::LateMusic(std::optional<Music> music) {
  std::promise<std::optional<Music>> ready;
  ready.set_value(std::move(music));
  future_ = ready.get_future().share();
}

LateMusic LateMusic::load(std::function<std::optional<Music>()> load) {
  LateMusic out;
  try {
    // async takes a copy of load, so the function is still callable in the fallback below.
    out.future_ = std::async(std::launch::async, load).share();
  } catch (const std::system_error&) {
    out = LateMusic(load());  // no thread: load it here
  }
  return out;
}

// A default-built object has no shared state to wait on, hence the valid() check.
const std::optional<Music>& LateMusic::get() const {
  static const std::optional<Music> none;
  return future_.valid() ? future_.get() : none;
}

}  // namespace qn
