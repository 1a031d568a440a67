#include "tools/standin/lib/music.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "tools/standin/lib/sounds.h"

namespace qn::standin {
namespace {

constexpr float kTwoPi = 6.28318530718f;
// 147 beats a minute: a whole number of samples (18000) per beat.
constexpr std::size_t kBeat = 18000;
// 9000 samples, the grid step on which render places notes and drums.
constexpr std::size_t kEighth = kBeat / 2;

// Equal temperament: note 69 is 440 Hz and 12 notes halve or double it, so 57 gives 220 Hz.
float midi_hz(int note) { return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f); }

// Relies on unsigned wrap-around and reads the state as signed, which gives values from -1 to 1. A
// fixed seed repeats the same noise.
struct Rng {
  std::uint32_t s;
  float next() {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(static_cast<std::int32_t>(s)) / 2147483648.0f;
  }
};

// A plucked pulse (lead) or a soft saw (bass) for one note.
void tone(std::vector<float>& out, std::size_t at, std::size_t length, int note, float gain, bool bass) {
  const float f = midi_hz(note);
  float phase = 0.0f, lp = 0.0f;
  for (std::size_t i = 0; i < length && at + i < out.size(); ++i) {
    const float t = static_cast<float>(i) / kSoundRate;
    const float u = static_cast<float>(i) / static_cast<float>(length);
    // The pulse is high for a quarter of the cycle, and 0.25 * 0.8 nearly cancels 0.75 * 0.27, so
    // the lead carries almost no constant offset.
    float s = bass ? 2.0f * phase - 1.0f : (phase < 0.25f ? 0.8f : -0.27f);
    lp += (bass ? 0.08f : 0.35f) * (s - lp);  // one-pole low-pass takes the edge off
    // A 4 ms rise avoids a click at the start. The decay runs on u, the fraction of the note
    // played, so longer notes fade more slowly.
    float env = std::min(1.0f, t / 0.004f) * std::exp(-(bass ? 2.0f : 3.5f) * u);
    env *= std::min(1.0f, (1.0f - u) * static_cast<float>(length) / 200.0f);  // no click at the end
    out[at + i] += lp * env * gain;
    // Phase counts cycles and is kept below 1, as the waveforms above expect.
    phase += f / kSoundRate;
    phase -= std::floor(phase);
  }
}

// A sine falling from 150 to 45 Hz over 0.15 seconds. The phase is summed step by step, so the
// changing pitch leaves no jumps in the wave.
void kick(std::vector<float>& out, std::size_t at) {
  float phase = 0.0f;
  const std::size_t n = kSoundRate * 15 / 100;
  for (std::size_t i = 0; i < n && at + i < out.size(); ++i) {
    const float u = static_cast<float>(i) / static_cast<float>(n);
    const float f = 150.0f * std::pow(45.0f / 150.0f, u);
    out[at + i] += std::sin(kTwoPi * phase) * std::exp(-4.0f * u) * (1.0f - u) * 0.55f;
    phase += f / kSoundRate;
  }
}

void noise_hit(std::vector<float>& out, std::size_t at, float seconds, float gain, std::uint32_t seed) {
  Rng rng{seed};
  float prev = 0.0f;
  const std::size_t n = static_cast<std::size_t>(seconds * kSoundRate);
  for (std::size_t i = 0; i < n && at + i < out.size(); ++i) {
    const float u = static_cast<float>(i) / static_cast<float>(n);
    const float w = rng.next();
    // The difference of two neighbouring values can reach 2, hence the half.
    out[at + i] += (w - prev) * 0.5f * std::exp(-5.0f * u) * (1.0f - u) * gain;  // high-passed noise
    prev = w;
  }
}

struct Part {
  std::vector<int> lead;  // one MIDI note per eighth, 0 a rest
  std::vector<int> bass;  // one root per bar, played in eighths
  bool drums = true;
};

std::vector<float> render(const Part& p) {
  // The longer of lead and bass sets the length: 32 lead notes and 4 bars both make 32 eighths, or
  // 288000 samples.
  const std::size_t eighths = std::max(p.lead.size(), p.bass.size() * 8);
  std::vector<float> out(eighths * kEighth, 0.0f);
  for (std::size_t k = 0; k < p.lead.size(); ++k) {
    // Each lead note lasts two eighths and so rings into the next; tone cuts the last one at the
    // end of the buffer.
    if (p.lead[k] > 0) tone(out, k * kEighth, kEighth * 2, p.lead[k], 0.22f, false);
  }
  // Semitones above the bar's root: the octave on the third and sixth eighths, the fifth on the
  // last.
  static const int kBassSteps[8] = {0, 0, 12, 0, 0, 12, 0, 7};
  for (std::size_t bar = 0; bar < p.bass.size(); ++bar) {
    for (int e = 0; e < 8; ++e) {
      tone(out, (bar * 8 + static_cast<std::size_t>(e)) * kEighth, kEighth, p.bass[bar] + kBassSteps[e], 0.3f, true);
    }
  }
  if (p.drums) {
    for (std::size_t k = 0; k < eighths; ++k) {
      const std::size_t at = k * kEighth;
      // Four eighths are two beats, so kicks fall on beats 1 and 3 of a bar, the longer noise on 2
      // and 4, and a short tick on every eighth.
      if (k % 4 == 0) kick(out, at);
      if (k % 4 == 2) noise_hit(out, at, 0.12f, 0.45f, static_cast<std::uint32_t>(k) + 7u);
      noise_hit(out, at, 0.03f, 0.12f, static_cast<std::uint32_t>(k) * 31u + 1u);
    }
  }
  // Leave headroom for the effects that play over the music.
  float peak = 0.0f;
  for (float s : out) peak = std::max(peak, std::fabs(s));
  // The loudest sample ends at 0.6, whether that means turning up or down; a silent buffer is left
  // alone to avoid dividing by zero.
  if (peak > 0.0f) {
    for (float& s : out) s *= 0.6f / peak;
  }
  return out;
}

Part part_of(std::string_view name) {
  if (name == "bgm_intro.ogg") {
    // Two bars on A minor: bass and drums, a rising arpeggio into the theme.
    return Part{{0, 0, 0, 0, 0, 0, 0, 0, 57, 60, 64, 69, 72, 76, 79, 81}, {45, 45}, true};
  }
  if (name == "bgm_theme_a.ogg") {
    return Part{{69, 72, 76, 72, 69, 72, 76, 79, 77, 76, 72, 69, 65, 69, 72, 0,
                 76, 74, 72, 74, 76, 79, 76, 72, 74, 71, 67, 71, 74, 0, 0, 0},
                {45, 41, 48, 43},
                true};
  }
  if (name == "bgm_theme_b.ogg") {
    return Part{{74, 77, 81, 77, 74, 77, 81, 84, 84, 83, 81, 76, 72, 76, 81, 0,
                 80, 83, 76, 80, 83, 86, 83, 80, 81, 76, 72, 76, 81, 0, 0, 0},
                {38, 45, 40, 45},
                true};
  }
  // An unknown name gives empty note lists, which synth_music_piece turns into an empty result.
  return Part{};
}

// The meaning of arg depends on op: a name offset for the play commands, a command index for the
// jump.
void put_command(Bytes& b, std::uint8_t op, std::uint8_t count, std::uint16_t arg) {
  b.insert(b.end(), {op, count, 0, 0});
  put16(b, arg);
}

}  // namespace

std::vector<float> synth_music_piece(std::string_view name) {
  const Part p = part_of(name);
  if (p.lead.empty() && p.bass.empty()) return {};
  return render(p);
}

Result<std::vector<MusicFile>> standin_music() {
  std::vector<MusicFile> files;
  std::string names;
  std::uint16_t offsets[3] = {};
  for (int i = 0; i < 3; ++i) {
    // Taken before the name is added, so it points at the name's first character; the first is 0,
    // the second the first name's length plus 1 for its terminator.
    offsets[i] = static_cast<std::uint16_t>(names.size());
    names += kMusicPieces[i];
    names += '\0';
    const std::span<const std::uint8_t> ogg = committed_sound(kMusicPieces[i]);
    // One missing encoding fails the whole call, so no partial set is returned.
    if (ogg.empty()) return make_error(std::string("no committed encoding of ") + kMusicPieces[i]);
    files.push_back(MusicFile{kMusicPieces[i], Bytes(ogg.begin(), ogg.end())});
  }
  // The intro once, theme A twice, theme B once, then back to theme A.
  Bytes seq;
  put32(seq, 100);
  // Matches the four put_command calls below and has to change with them; the next value is the
  // byte length of the name block appended last.
  put16(seq, 4);
  put16(seq, static_cast<std::uint16_t>(names.size()));
  put32(seq, 0);
  put_command(seq, 0, 1, offsets[0]);
  put_command(seq, 0, 2, offsets[1]);
  put_command(seq, 0, 1, offsets[2]);
  put_command(seq, 48, 0, 1);  // jump to command 1
  seq.insert(seq.end(), names.begin(), names.end());
  files.insert(files.begin(), MusicFile{"bgm.seq", std::move(seq)});
  return files;
}

}  // namespace qn::standin
