/*
 * Decodes a complete Ogg Vorbis stream held in memory into one block of stereo floats. vorbisfile
 * pulls its input through the mem_ callbacks, which move a cursor over the caller's bytes, and
 * decode_ogg turns each chunk of 16-bit output into frames until the stream ends. The first
 * decoder error, or a chunk that would pass max_frames, discards everything decoded so far and
 * returns an error.
 */
#include "engine/audio/ogg.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace qn {
namespace {

// Borrows the bytes, so they must outlive the decoder. pos never exceeds size, which keeps the
// subtraction in mem_read from wrapping.
struct MemReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

// Follows fread: it returns a count of items, not bytes, and copies whole items only. With 10
// bytes left, size 4 and n 5, it copies 8 bytes and returns 2.
std::size_t mem_read(void* dst, std::size_t size, std::size_t n, void* src) {
  auto* r = static_cast<MemReader*>(src);
  if (size == 0) return 0;
  const std::size_t left = r->size - r->pos;
  const std::size_t items = n < left / size ? n : left / size;
  if (items == 0) return 0;
  std::memcpy(dst, r->data + r->pos, items * size);
  r->pos += items * size;
  return items;
}

// Returns 0 or -1 as fseek does. A refused target leaves pos where it was; the exact end is
// allowed, and reads there return 0.
int mem_seek(void* src, ogg_int64_t off, int whence) {
  auto* r = static_cast<MemReader*>(src);
  ogg_int64_t base = 0;
  if (whence == SEEK_SET) base = 0;
  else if (whence == SEEK_CUR) base = static_cast<ogg_int64_t>(r->pos);
  else if (whence == SEEK_END) base = static_cast<ogg_int64_t>(r->size);
  else return -1;
  const ogg_int64_t to = base + off;
  if (to < 0 || to > static_cast<ogg_int64_t>(r->size)) return -1;
  r->pos = static_cast<std::size_t>(to);
  return 0;
}

long mem_tell(void* src) { return static_cast<long>(static_cast<MemReader*>(src)->pos); }

std::string vorbis_error_text(long code) {
  switch (code) {
    case OV_EREAD: return "read error in the Ogg stream";
    case OV_EFAULT: return "internal Vorbis decoder fault";
    case OV_EIMPL: return "Vorbis feature not implemented";
    case OV_EINVAL: return "invalid Vorbis stream";
    case OV_ENOTVORBIS: return "not an Ogg Vorbis stream";
    case OV_EBADHEADER: return "bad Vorbis header";
    case OV_EVERSION: return "unsupported Vorbis version";
    case OV_EBADLINK: return "broken link in the Ogg stream";
    case OV_ENOSEEK: return "Ogg stream is not seekable";
    case OV_HOLE: return "hole in the Ogg stream (broken or missing page)";
    default: return "Vorbis decoder error " + std::to_string(code);
  }
}

}  // namespace

Result<Sound> decode_ogg(std::span<const std::uint8_t> bytes, std::uint8_t group, std::uint64_t max_frames) {
  MemReader reader{bytes.data(), bytes.size(), 0};
  // There is no close callback because the reader owns nothing. The seek and tell callbacks make
  // the stream seekable, which ov_pcm_total needs to give a length.
  const ov_callbacks callbacks{mem_read, mem_seek, nullptr, mem_tell};
  OggVorbis_File vf;
  const int opened = ov_open_callbacks(&reader, &vf, nullptr, 0, callbacks);
  // A failed open has already released its own state; from here on every exit must call ov_clear.
  if (opened != 0) return make_error(vorbis_error_text(opened));

  const vorbis_info* info = ov_info(&vf, -1);
  if (info == nullptr || info->channels < 1) {
    ov_clear(&vf);
    return make_error("bad Vorbis header");
  }
  if (info->rate <= 0) {
    ov_clear(&vf);
    return make_error("sample rate 0");
  }
  const std::uint32_t rate = static_cast<std::uint32_t>(info->rate);

  auto out = std::make_shared<std::vector<float>>();
  // The stated length, when it is within the limit, saves the regrowing; the
  // decoded frames still decide the size.
  const ogg_int64_t stated = ov_pcm_total(&vf, -1);
  if (stated > 0 && static_cast<std::uint64_t>(stated) <= max_frames) out->reserve(2 * static_cast<std::size_t>(stated));
  std::vector<char> buf(4096 * 2 * 8);
  int section = 0;
  for (;;) {
    // The logical stream may change channel count at a chained link; read it per call.
    const long got = ov_read(&vf, buf.data(), static_cast<int>(buf.size()), 0, 2, 1, &section);
    if (got == 0) break;
    // Any negative result is fatal, even a hole that vorbisfile could read past.
    if (got < 0) {
      ov_clear(&vf);
      return make_error(vorbis_error_text(got));
    }
    const vorbis_info* cur = ov_info(&vf, section);
    const int ch = cur != nullptr && cur->channels > 0 ? cur->channels : 1;
    // got counts bytes: 4096 bytes of stereo are 2048 samples, or 1024 frames.
    const std::size_t samples = static_cast<std::size_t>(got) / 2;
    const std::size_t frames = samples / static_cast<std::size_t>(ch);
    // Checked before the resize, so the output never grows past the limit.
    if (out->size() / 2 + frames > max_frames) {
      ov_clear(&vf);
      return make_error(too_long_text(max_frames));
    }
    const std::size_t at = out->size();
    out->resize(at + 2 * frames);
    float* dst = out->data() + at;
    for (std::size_t f = 0; f < frames; ++f) {
      std::int16_t l, r;
      // Mono is copied to both sides; with more than two channels only the first two are kept.
      std::memcpy(&l, buf.data() + (f * ch) * 2, 2);
      if (ch >= 2) std::memcpy(&r, buf.data() + (f * ch + 1) * 2, 2);
      else r = l;
      dst[2 * f] = static_cast<float>(l) / 32768.0f;
      dst[2 * f + 1] = static_cast<float>(r) / 32768.0f;
    }
  }
  ov_clear(&vf);
  Sound s;
  s.samples = std::move(out);
  s.group = group;
  s.sample_rate = rate;
  return s;
}

}  // namespace qn
