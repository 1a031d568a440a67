/*
 * Decodes 8-bit or 16-bit PCM from a RIFF WAVE image in memory into stereo floats. decode_wav
 * walks the chunks in file order, remembers the format from "fmt " and converts the first "data"
 * chunk it meets, so the format has to come first. Other chunks are skipped by their stated size.
 */
#include "engine/audio/wav.h"

#include <cstring>
#include <string>
#include <vector>

namespace qn {
namespace {

std::uint16_t rd16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t rd32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

Result<Sound> decode_wav(std::span<const std::uint8_t> bytes, std::uint8_t group, std::uint64_t max_frames) {
  const std::size_t len = bytes.size();
  const std::uint8_t* b = bytes.data();
  // The length test comes first so that the comparisons stay inside the buffer.
  if (len <= 11 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
    return make_error("not a RIFF WAVE file");

  bool have_fmt = false;
  std::uint16_t format = 0, channels = 0, bits = 0;
  std::uint32_t rate = 0;
  std::size_t pos = 12;
  while (len - pos >= 8) {  // pos <= len holds: it only grows by whole chunks below len
    const std::uint8_t* head = b + pos;
    // Held in 64 bits so that adding a size near 4 GiB to the position below cannot overflow a
    // 32-bit size_t.
    const std::uint64_t size = rd32(head + 4);
    const std::size_t body = pos + 8;
    if (std::memcmp(head, "fmt ", 4) == 0 && size >= 16) {
      if (len - body < 16) return make_error("fmt chunk runs past the end of the file");
      format = rd16(b + body);
      channels = rd16(b + body + 2);
      rate = rd32(b + body + 4);
      bits = rd16(b + body + 14);
      have_fmt = true;
    } else if (std::memcmp(head, "data", 4) == 0) {
      if (!have_fmt) return make_error("data before fmt");
      if (format != 1) return make_error("unsupported WAVE format " + std::to_string(format));
      if (bits != 8 && bits != 16) return make_error("unsupported " + std::to_string(bits) + "-bit WAVE");
      if (rate == 0) return make_error("sample rate 0");
      const std::size_t avail = len - body;
      // A data size larger than what is left in the file is cut to the bytes present, so a
      // truncated file still plays.
      const std::size_t data_len = size < avail ? static_cast<std::size_t>(size) : avail;
      const std::size_t ch = channels > 0 ? channels : 1;
      const std::size_t samples = bits == 8 ? data_len : data_len / 2;
      // An incomplete last frame is dropped: 10 bytes of 16-bit stereo are 5 samples, hence 2
      // frames.
      const std::size_t frames = samples / ch;
      // Tested before anything is allocated for the output.
      if (frames > max_frames) return make_error(too_long_text(max_frames));
      auto out = std::make_shared<std::vector<float>>();
      out->reserve(frames * 2);
      const std::uint8_t* d = b + body;
      auto sample = [&](std::size_t i) -> float {
        // 8-bit samples are unsigned with silence at 128, so 0 becomes -1 and 255 becomes
        // 0.9921875.
        if (bits == 8) return static_cast<float>(static_cast<int>(d[i]) - 128) * 0.0078125f;
        return static_cast<float>(static_cast<std::int16_t>(rd16(d + 2 * i))) / 32768.0f;
      };
      for (std::size_t f = 0; f < frames; ++f) {
        const float l = sample(f * ch);
        const float r = ch >= 2 ? sample(f * ch + 1) : l;
        out->push_back(l);
        out->push_back(r);
      }
      Sound s;
      s.samples = std::move(out);
      s.group = group;
      s.sample_rate = rate;
      return s;
    }
    // Chunks are padded to an even length: a body at 44 with size 5 puts the next header at 50.
    const std::uint64_t next = static_cast<std::uint64_t>(body) + size + (size & 1);
    if (next >= len) break;
    pos = static_cast<std::size_t>(next);
  }
  return make_error("no data chunk");
}

}  // namespace qn
