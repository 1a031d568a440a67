/*
 * Synthesizes the effects from small lists of voices and encodes mono samples as Ogg Vorbis in
 * memory. design maps a member name to its voices, render mixes one voice at a time into a shared
 * buffer, and synth_effect runs both and tames the peak. encode_ogg stands apart from the
 * synthesis and takes samples from any source. Noise seeds come from the name and the stream
 * serial from the caller, so no clock or random device enters the result.
 */
#include "tools/standin/lib/sounds.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <string>

#include "engine/core/check.h"

namespace qn::standin {
namespace {

constexpr float kTwoPi = 6.28318530718f;

enum class Wave { Sine, Square, Saw, Noise };

// One voice of an effect: a tone or noise with an exponential pitch sweep,
// an attack/decay envelope, optional tremolo (alarms) and a one-pole low-pass.
struct Voice {
  // design fills these fields by position, so a field added or moved here shifts the values in its
  // tables.
  Wave wave = Wave::Sine;
  float seconds = 0.2f;
  // The sweep uses the ratio f1 / f0, so both must be above zero.
  float f0 = 440.0f, f1 = 440.0f;  // start and end pitch (noise: low-pass cutoff sweep)
  float attack = 0.005f;           // seconds
  // Relative to the voice's length, so a short and a long voice share one shape: 4 leaves exp(-4),
  // about 2 percent, at the end.
  float decay = 4.0f;              // envelope exp(-decay * t / seconds)
  float gain = 0.6f;
  float tremolo_hz = 0.0f;         // 0 none; square gate
  float vibrato_hz = 0.0f, vibrato_depth = 0.0f;
  float delay = 0.0f;              // start offset in seconds
};

// A linear congruential generator that relies on unsigned wrap-around. Reading the state as signed
// and dividing by 2^31 gives values from -1 to 1.
struct Noise {
  std::uint32_t s = 0x1234567u;
  float next() {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(static_cast<std::int32_t>(s)) / 2147483648.0f;
  }
};

// Adds the voice to what out already holds and lengthens it with silence when the voice ends
// later, so voices of different lengths and delays can be layered.
void render(std::vector<float>& out, const Voice& v, std::uint32_t seed) {
  const std::size_t start = static_cast<std::size_t>(v.delay * kSoundRate);
  const std::size_t n = static_cast<std::size_t>(v.seconds * kSoundRate);
  if (out.size() < start + n) out.resize(start + n, 0.0f);
  Noise noise{seed};
  float phase = 0.0f, lp = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / kSoundRate;
    const float u = t / v.seconds;
    // Equal times give equal pitch ratios: a sweep from 500 to 1000 Hz passes about 707 Hz
    // halfway, not 750.
    float f = v.f0 * std::pow(v.f1 / v.f0, u);
    if (v.vibrato_hz > 0.0f) f *= 1.0f + v.vibrato_depth * std::sin(kTwoPi * v.vibrato_hz * t);
    float s = 0.0f;
    switch (v.wave) {
      case Wave::Sine: s = std::sin(kTwoPi * phase); break;
      case Wave::Square: s = phase < 0.5f ? 0.7f : -0.7f; break;
      case Wave::Saw: s = 2.0f * phase - 1.0f; break;
      case Wave::Noise: {
        // f is the cutoff: a one-pole low-pass over white noise.
        const float a = 1.0f - std::exp(-kTwoPi * f / kSoundRate);
        lp += a * (noise.next() - lp);
        // A low cutoff removes most of the noise's energy, so the gain rises as a falls: a = 0.25
        // gives 1, and below about 0.028 the cap of 3 holds. The floor on a keeps the division
        // finite.
        s = lp * std::min(3.0f, 1.0f / std::sqrt(std::max(a, 1e-4f)) * 0.5f);
        break;
      }
    }
    // Phase is summed step by step rather than computed as f * t, so a moving pitch causes no
    // jumps. It is wrapped into 0..1 because the square and saw shapes depend on that range.
    phase += f / kSoundRate;
    phase -= std::floor(phase);
    float env = std::exp(-v.decay * u);
    // The linear rise starts from silence; an attack of 0 skips it and so avoids the division.
    if (t < v.attack) env *= t / v.attack;
    // The fade covers the last 4 ms, about 176 samples.
    const float tail = std::min(1.0f, (v.seconds - t) / 0.004f);  // no click at the end
    env *= tail;
    if (v.tremolo_hz > 0.0f && std::fmod(t * v.tremolo_hz, 1.0f) >= 0.5f) env *= 0.15f;
    out[start + i] += s * env * v.gain;
  }
}

// The numbers follow Voice's field order, and trailing fields left out keep their defaults. An
// unknown name gives no voices, so synth_effect returns no samples for it.
std::vector<Voice> design(std::string_view m) {
  using W = Wave;
  // A noise burst whose cutoff falls to 8 percent, over a shorter low thump. For bomb_1 the cutoff
  // goes from 4000 to 320 Hz in 0.45 s, while the sine lasts 0.27 s.
  auto boom = [](float seconds, float cutoff, float gain) {
    return std::vector<Voice>{{W::Noise, seconds, cutoff, cutoff * 0.08f, 0.002f, 5.0f, gain},
                              {W::Sine, seconds * 0.6f, 110.0f, 35.0f, 0.002f, 4.0f, gain * 0.7f}};
  };
  if (m == "bomb_1.ogg") return boom(0.45f, 4000.0f, 0.8f);
  if (m == "bomb_2.ogg") return boom(0.7f, 3000.0f, 0.85f);
  if (m == "bomb_3.ogg") return boom(1.0f, 2400.0f, 0.9f);
  if (m == "bomb_4.ogg") return boom(1.4f, 1800.0f, 0.95f);
  // Rising sweeps with slow attacks make this one swell, where the booms strike at once.
  if (m == "bomb_pre.ogg")
    return {{W::Saw, 0.8f, 120.0f, 900.0f, 0.3f, 0.5f, 0.35f, 0, 9.0f, 0.03f},
            {W::Noise, 0.8f, 300.0f, 5000.0f, 0.5f, 0.2f, 0.3f}};
  if (m == "bomb_all.ogg") {
    auto v = boom(2.2f, 2000.0f, 1.0f);
    // The second burst starts 0.25 s in and ends at 1.85 s, inside the boom's 2.2 s, so it does
    // not lengthen the effect.
    v.push_back({W::Noise, 1.6f, 6000.0f, 400.0f, 0.01f, 3.0f, 0.6f, 0, 0, 0, 0.25f});
    return v;
  }
  if (m == "bomb_me.ogg") {
    auto v = boom(1.2f, 5000.0f, 0.9f);
    v.push_back({W::Square, 0.5f, 880.0f, 55.0f, 0.001f, 2.0f, 0.25f});
    return v;
  }
  if (m == "damage.ogg")
    return {{W::Noise, 0.08f, 6000.0f, 1500.0f, 0.001f, 6.0f, 0.6f},
            {W::Square, 0.06f, 300.0f, 150.0f, 0.001f, 5.0f, 0.25f}};
  if (m == "nodamage.ogg")
    return {{W::Sine, 0.18f, 2400.0f, 2300.0f, 0.001f, 7.0f, 0.45f},
            {W::Sine, 0.18f, 3700.0f, 3600.0f, 0.001f, 9.0f, 0.25f}};
  // The 5 Hz gate is loud for 0.1 s, then quiet for 0.1 s. Delaying the second voice by 0.1 s puts
  // its loud halves into the first one's quiet ones, so the two pitches alternate.
  if (m == "warning.ogg")
    return {{W::Square, 1.6f, 660.0f, 660.0f, 0.005f, 0.3f, 0.4f, 5.0f},
            {W::Square, 1.6f, 440.0f, 440.0f, 0.005f, 0.3f, 0.3f, 5.0f, 0, 0, 0.1f}};
  if (m == "switch.ogg") return {{W::Square, 0.05f, 1200.0f, 1200.0f, 0.001f, 3.0f, 0.35f}};
  if (m == "wep0.ogg")
    return {{W::Square, 0.12f, 500.0f, 1000.0f, 0.002f, 2.0f, 0.35f}};
  if (m == "wep1.ogg")
    return {{W::Square, 0.12f, 1000.0f, 500.0f, 0.002f, 2.0f, 0.35f}};
  if (m == "fire_me.ogg")
    return {{W::Square, 0.06f, 1800.0f, 900.0f, 0.001f, 5.0f, 0.25f},
            {W::Noise, 0.04f, 8000.0f, 3000.0f, 0.001f, 6.0f, 0.2f}};
  if (m == "fire_bl.ogg") return {{W::Saw, 0.1f, 1400.0f, 500.0f, 0.001f, 4.0f, 0.3f}};
  if (m == "fire_cn.ogg")
    return {{W::Sine, 0.25f, 160.0f, 60.0f, 0.001f, 5.0f, 0.7f},
            {W::Noise, 0.15f, 2500.0f, 500.0f, 0.001f, 6.0f, 0.4f}};
  if (m == "fire_ls1.ogg")  // charge
    return {{W::Saw, 0.7f, 200.0f, 1600.0f, 0.05f, 0.3f, 0.3f, 0, 14.0f, 0.02f}};
  if (m == "fire_ls2.ogg")  // the beam
    return {{W::Saw, 1.2f, 95.0f, 90.0f, 0.01f, 0.4f, 0.4f, 0, 30.0f, 0.05f},
            {W::Noise, 1.2f, 3000.0f, 2000.0f, 0.01f, 0.4f, 0.3f}};
  if (m == "fire_ls3.ogg")  // fading out
    return {{W::Saw, 0.4f, 400.0f, 80.0f, 0.002f, 3.0f, 0.35f}};
  if (m == "fire_ms.ogg")
    return {{W::Noise, 0.35f, 800.0f, 5000.0f, 0.01f, 2.5f, 0.55f},
            {W::Sine, 0.2f, 300.0f, 600.0f, 0.005f, 3.0f, 0.2f}};
  if (m == "barrier.ogg")
    return {{W::Sine, 0.9f, 520.0f, 540.0f, 0.05f, 1.0f, 0.35f, 0, 7.0f, 0.04f},
            {W::Sine, 0.9f, 1040.0f, 1090.0f, 0.05f, 1.5f, 0.2f, 0, 11.0f, 0.05f}};
  if (m == "boost1.ogg") return {{W::Noise, 0.5f, 400.0f, 6000.0f, 0.02f, 1.5f, 0.5f}};
  if (m == "boost2.ogg")
    return {{W::Noise, 0.8f, 300.0f, 8000.0f, 0.05f, 1.0f, 0.5f},
            {W::Saw, 0.8f, 150.0f, 600.0f, 0.05f, 1.5f, 0.2f}};
  if (m == "trans1.ogg") return {{W::Square, 0.6f, 200.0f, 1200.0f, 0.01f, 1.0f, 0.3f, 0, 6.0f, 0.1f}};
  if (m == "trans2.ogg") return {{W::Square, 0.6f, 1200.0f, 200.0f, 0.01f, 1.0f, 0.3f, 0, 6.0f, 0.1f}};
  return {};
}

}  // namespace

std::vector<float> synth_effect(std::string_view member) {
  std::vector<float> out;
  // Hashing the name gives each effect repeatable noise, and seed++ gives layered noise voices
  // different sequences, so they do not simply double each other.
  std::uint32_t seed = 1;
  for (char c : member) seed = seed * 31u + static_cast<unsigned char>(c);
  for (const Voice& v : design(member)) render(out, v, seed++);
  // Layered voices can add past full scale: bring the loudest peak to 0.9.
  float peak = 0.0f;
  for (float s : out) peak = std::max(peak, std::fabs(s));
  // Only scales down: a peak of 1.2 multiplies every sample by 0.75, which keeps the balance
  // between voices, while quieter effects stay as designed.
  if (peak > 0.9f)
    for (float& s : out) s *= 0.9f / peak;
  return out;
}

Bytes encode_ogg(const std::vector<float>& mono, std::uint32_t rate, int serial) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  QN_CHECK(vorbis_encode_init_vbr(&vi, 1, static_cast<long>(rate), 0.3f) == 0, "vorbis_encode_init_vbr");
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  // The tag is part of the encoded bytes, so changing it changes every file made afterwards.
  vorbis_comment_add_tag(&vc, "ENCODER", "qn-standin");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);

  Bytes out;
  ogg_page og;
  // The page points into the stream's own storage, so its bytes are copied out before the next
  // libogg call.
  auto put_page = [&] {
    out.insert(out.end(), og.header, og.header + og.header_len);
    out.insert(out.end(), og.body, og.body + og.body_len);
  };
  ogg_packet header, comments, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &code);
  // A decoder needs these three packets first and in this order. Flushing after them closes their
  // page, since Vorbis in Ogg requires audio to begin on a fresh one.
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &code);
  while (ogg_stream_flush(&os, &og) != 0) put_page();

  // Moves every block the encoder has ready through analysis and bitrate management into packets,
  // then pages. pageout gives up only pages that are full enough; the rest waits for later packets
  // or the final flush.
  auto drain = [&] {
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op) == 1) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og) != 0) put_page();
      }
    }
  };
  constexpr std::size_t kChunk = 1024;
  // Feeding small chunks and draining after each keeps the encoder's buffer small. The last chunk
  // may be short: 2500 samples go in as 1024, 1024 and 452.
  for (std::size_t at = 0; at < mono.size(); at += kChunk) {
    const std::size_t n = std::min(kChunk, mono.size() - at);
    float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
    for (std::size_t i = 0; i < n; ++i) buf[0][i] = mono[at + i];
    vorbis_analysis_wrote(&vd, static_cast<int>(n));
    drain();
  }
  // Writing zero samples tells the encoder that the input has ended. The drain after it collects
  // the remaining blocks, and the flush writes out the last, partly filled page.
  vorbis_analysis_wrote(&vd, 0);
  drain();
  while (ogg_stream_flush(&os, &og) != 0) put_page();

  // Cleared in reverse order of setup; vorbis_info goes last because the encoder state refers to
  // it.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

}  // namespace qn::standin
