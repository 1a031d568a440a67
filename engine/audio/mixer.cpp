#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace qn {
namespace {

// Piece changes allowed within one output frame: a sequence of tiny pieces at
// a huge rate would otherwise skip through pieces for ever inside the lock.
constexpr int kMaxPieceChangesPerFrame = 64;

struct PanFactors {
  float left;
  float right;
};

PanFactors pan_factors(float pan) {
  const float a = std::pow(10.0f, std::min(std::fabs(pan), 1.0f) * -5000.0f / 2000.0f);
  return pan < 0.0f ? PanFactors{1.0f, a} : PanFactors{a, 1.0f};
}

std::uint64_t whole_frames(double position) {
  return position < 0.0 ? 0 : static_cast<std::uint64_t>(position);
}

// Mixes one voice into the block; stops it where its data or fade ends.
void mix_voice(Voice& v, float group_volume, float* out, std::size_t frames_out) {
  const double step = static_cast<double>(v.rate) / static_cast<double>(kOutputRate);
  const PanFactors pan = pan_factors(v.pan);
  if (!v.samples) return;
  const float tick = 1.0f / static_cast<float>(kOutputRate);
  for (std::size_t i = 0; i < frames_out; ++i) {
    int piece_changes = 0;
    for (;;) {  // once per output frame, again after a piece change
      if (v.fade_state != kNoFade) {
        v.fade_elapsed += tick;
        if (v.fade_elapsed >= v.fade_duration) {
          v.volume = v.fade_start + v.fade_delta;
          const std::uint8_t was = v.fade_state;
          v.fade_state = kNoFade;
          if (was == kFadingThenStop) {
            v.samples = nullptr;
            return;
          }
        } else {
          v.volume = v.fade_start + v.fade_elapsed * v.fade_delta / v.fade_duration;
        }
      }
      const std::size_t frames = v.samples->size() / 2;
      std::uint64_t idx = whole_frames(v.position);
      if (idx + 1 >= frames) {
        if (v.seq) {
          SampleList next = next_piece(*v.seq);
          if (!next && v.looping == 1) {
            v.seq->pc = 0;
            v.seq->loop_counter = 0;
            v.seq->repeat_counter = 0;
            next = next_piece(*v.seq);
          }
          if (!next || next->size() < 4) {
            v.samples = nullptr;
            return;
          }
          v.position = std::max(v.position - static_cast<double>(frames), 0.0);
          v.samples = std::move(next);
          if (++piece_changes >= kMaxPieceChangesPerFrame) v.position = 0.0;
          continue;  // this frame again, from its fade tick
        }
        if (frames == 0 || v.looping == 0) {
          v.samples = nullptr;
          return;
        }
        v.position -= static_cast<double>(frames);
        idx = whole_frames(v.position);
        if (idx >= frames || (frames >= 2 && idx + 1 >= frames)) {
          // Still past the end after one wrap (a tiny loop at a high rate):
          // reduce into the data, landing where a single wrap would.
          v.position = std::fmod(v.position, static_cast<double>(frames));
          if (v.position >= static_cast<double>(frames - 1)) v.position -= static_cast<double>(frames);
          idx = whole_frames(v.position);
        }
      }
      const float* s = v.samples->data();
      const std::uint64_t j = std::min<std::uint64_t>(idx + 1, frames - 1);
      const float frac = static_cast<float>(v.position - static_cast<double>(idx));
      const float left = s[2 * idx] + (s[2 * j] - s[2 * idx]) * frac;
      const float right = s[2 * idx + 1] + (s[2 * j + 1] - s[2 * idx + 1]) * frac;
      const float g = gain_of(v.volume * group_volume);
      out[2 * i] += left * g * pan.left;
      out[2 * i + 1] += right * g * pan.right;
      v.position += step;
      break;
    }
  }
}

}  // namespace

float gain_of(float value) {
  if (value <= 0.0f) return 0.0f;
  return std::pow(10.0f, (std::min(value, 1.0f) * 5000.0f - 5000.0f) / 2000.0f);
}

void mix_block(Mixer& m, std::span<float> out) {
  std::fill(out.begin(), out.end(), 0.0f);
  if (m.paused == 0) {
    const std::size_t frames = out.size() / 2;
    for (Voice& v : m.voices) {
      if ((m.muted >> (v.group % 32)) & 1u) continue;  // frozen: no advance, no fade
      const float group_volume = m.group_volume[std::min<std::uint64_t>(v.group, kMixerGroups - 1)];
      mix_voice(v, group_volume, out.data(), frames);
    }
  }
  for (float& x : out) x = std::clamp(x, -1.0f, 1.0f);
}

}  // namespace qn
