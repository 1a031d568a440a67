/*
 * Loads a music sequence from disk and then steps through it as a small interpreter. parse_seq
 * reads the commands, decodes the files their play commands name through decode_piece, and returns
 * a SeqData that is const from then on, so several playings can share it. next_piece works on one
 * SeqState: it carries on a running repetition, or executes commands from pc until one yields a
 * piece. Between calls, pc, the two counters, the variables and the seed hold the progress; eight
 * more variables live in flag bytes shared with other threads.
 */
#include "engine/audio/seq.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "engine/audio/bgm.h"
#include "engine/audio/ogg.h"
#include "engine/audio/wav.h"
#include "engine/core/log.h"
#include "engine/core/utf8.h"

namespace qn {
namespace {

constexpr std::uint32_t kSeqVersion = 100;
constexpr std::size_t kHeaderBytes = 12;
constexpr std::size_t kCommandBytes = 6;
// The largest sequence is 12 + 6 x 65535 + 65535 bytes; what follows the
// names block is never read, so a bigger file is refused rather than read.
constexpr std::uint64_t kMaxSeqFileBytes = 1ull << 20;

std::uint16_t rd16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t rd32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// A piece is a plain file name in the sequence's folder: no separators, no
// "." or "..", no root, so a bgm.seq cannot reach files elsewhere.
bool stays_in_folder(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
  // On Windows a name such as C:x has no separator and still leaves the folder; its root name is
  // caught here.
  return !std::filesystem::path(name).has_root_path();
}

// Decodes one piece within the frame budget left; none when it cannot be used.
SampleList decode_piece(const std::filesystem::path& folder, const std::string& name, std::uint64_t budget,
                        std::uint32_t& rate) {
  if (!stays_in_folder(name)) return nullptr;
  // back() needs a non-empty name, which the check above guarantees. Only the last letter picks
  // the decoder, in either case: g for Ogg, v for WAV.
  const char last = static_cast<char>(std::tolower(static_cast<unsigned char>(name.back())));
  if (last != 'g' && last != 'v') return nullptr;
  auto bytes = read_audio_file(folder / name, kMaxMusicFileBytes);
  if (!bytes) return nullptr;
  auto sound = last == 'g' ? decode_ogg(*bytes, 1, budget) : decode_wav(*bytes, 1, budget);
  if (!sound) return nullptr;
  // rate is 0 until the first usable piece sets it; later pieces must match, as the whole sequence
  // has one rate.
  if (rate != 0 && sound->sample_rate != rate) return nullptr;
  rate = sound->sample_rate;
  return sound->samples;
}

// Variables 0 to 15 are private to this playing, 16 to 23 are the shared flags, 24 to 31 read as
// 0, and higher numbers wrap onto the private ones, so 35 is variable 3. Relaxed order is enough
// because each flag byte stands alone.
std::int8_t read_var(const SeqState& s, std::uint8_t var) {
  if (var < 16) return s.vars[var];
  if (var < 24) return static_cast<std::int8_t>((*s.flags)[var - 16].load(std::memory_order_relaxed));
  if (var < 32) return 0;
  return s.vars[var % 16];
}

// Uses the same mapping as read_var; writes to 24 to 31 are dropped.
void write_var(SeqState& s, std::uint8_t var, std::int8_t v) {
  if (var < 16) s.vars[var] = v;
  else if (var < 24) (*s.flags)[var - 16].store(static_cast<std::uint8_t>(v), std::memory_order_relaxed);
  else if (var >= 32) s.vars[var % 16] = v;
}

// Name offsets are unsigned, so an arg of -1 looks up key 65535. The binary search relies on
// pieces being sorted by key.
SampleList piece_of(const SeqData& d, std::int16_t arg) {
  const std::uint16_t key = static_cast<std::uint16_t>(arg);
  const auto it = std::lower_bound(d.pieces.begin(), d.pieces.end(), key,
                                   [](const auto& entry, std::uint16_t k) { return entry.first < k; });
  return it != d.pieces.end() && it->first == key ? it->second : nullptr;
}

// The low byte of arg is the lower bound and the high byte the upper, both signed and inclusive.
// With arg 0x0501 and seed 1, the new seed is 2745024, its upper bits give 41, and 41 % 5 = 1
// makes the result 2. An empty or one-value range returns lo without advancing the seed.
std::int8_t random_between(SeqState& s, std::int16_t arg) {
  const std::int8_t lo = static_cast<std::int8_t>(static_cast<std::uint16_t>(arg) & 0xFF);
  const std::int8_t hi = static_cast<std::int8_t>(static_cast<std::uint16_t>(arg) >> 8);
  if (hi <= lo) return lo;
  s.seed = s.seed * 214013u + 2531011u;
  const std::uint32_t r = ((s.seed >> 16) & 0x7FFFu) % static_cast<std::uint32_t>(hi - lo + 1);
  return static_cast<std::int8_t>(static_cast<std::uint8_t>(lo + static_cast<int>(r)));
}

}  // namespace

SampleList next_piece(SeqState& s) {
  const SeqData& d = *s.data;
  const std::size_t count = d.commands.size();
  // pc stays on the play command while it repeats. A count of 3 returns the piece on the first
  // call and on two more; the next call brings the counter to 0 and moves on.
  if (s.repeat_counter != 0) {
    if (s.pc >= count) return nullptr;
    if (s.repeat_counter > 0) {
      --s.repeat_counter;
      if (s.repeat_counter != 0) return piece_of(d, d.commands[s.pc].arg);
      ++s.pc;  // the last repetition ended: on to the next command
    } else {
      return piece_of(d, d.commands[s.pc].arg);  // for ever
    }
  }
  if (s.pc >= count) return nullptr;
  for (int done = 1;; ++done) {
    const SeqCommand& c = d.commands[s.pc];
    const std::int8_t x = read_var(s, c.var);
    const std::int8_t v = c.value;
    std::uint32_t next = s.pc + 1u;
    bool play = false;
    switch (c.op) {
      case 0: play = true; break;
      case 1: play = x == v; break;
      case 2: play = x != v; break;
      case 3: play = x >= v; break;
      case 4: play = x <= v; break;
      case 16: return nullptr;  // end: pc stays here
      // One counter serves every loop command, and 0 means that no loop is running. A count of 3
      // jumps on the first two visits and falls through on the third; counts 1 and 2 both jump
      // once. A count of 0 becomes -1 and jumps for ever.
      case 17:
        if (s.loop_counter == 0) {
          s.loop_counter = c.count == 0 ? -1 : c.count;
          next = static_cast<std::uint16_t>(c.arg);
        } else if (s.loop_counter < 0) {
          next = static_cast<std::uint16_t>(c.arg);
        } else {
          const std::int16_t old = s.loop_counter--;
          if (old >= 3) next = static_cast<std::uint16_t>(c.arg);
          else s.loop_counter = 0;
        }
        break;
      case 32: write_var(s, c.var, v); break;
      case 33:
        // The sum wraps within a signed byte: 127 + 1 gives -128.
        write_var(s, c.var, static_cast<std::int8_t>(static_cast<std::uint8_t>(x + v)));
        break;
      case 34: write_var(s, c.var, random_between(s, c.arg)); break;
      case 48: next = static_cast<std::uint16_t>(c.arg); break;
      case 49: if (x == v) next = static_cast<std::uint16_t>(c.arg); break;
      case 50: if (x != v) next = static_cast<std::uint16_t>(c.arg); break;
      case 51: if (x >= v) next = static_cast<std::uint16_t>(c.arg); break;
      case 52: if (x <= v) next = static_cast<std::uint16_t>(c.arg); break;
      default: break;
    }
    if (play) {
      s.repeat_counter = c.count == 0 ? -1 : c.count;
      return piece_of(d, c.arg);
    }
    // At most 65535 commands, so the index past the last one still fits.
    s.pc = static_cast<std::uint16_t>(std::min<std::uint32_t>(next, 0xFFFFu));
    // At the command limit pc has already moved on, so another call would resume from there.
    if (s.pc >= count || done >= kSeqCommandsPerCall) return nullptr;
  }
}

// The result is a view into names, not a copy. An offset may point inside a name: in "a.ogg", 2
// gives "ogg". Without a zero byte the name runs to the end of the block.
std::span<const std::uint8_t> seq_piece_name(std::span<const std::uint8_t> names, std::uint16_t offset) {
  if (offset >= names.size()) return {};
  const auto rest = names.subspan(offset);
  const auto end = std::find(rest.begin(), rest.end(), std::uint8_t{0});
  return rest.first(static_cast<std::size_t>(end - rest.begin()));
}

Result<std::shared_ptr<const SeqData>> parse_seq(const std::filesystem::path& path) {
  auto read = read_audio_file(path, kMaxSeqFileBytes);
  if (!read) return make_error(read.error());
  const std::vector<std::uint8_t>& b = *read;
  if (b.size() < kHeaderBytes || rd32(b.data()) != kSeqVersion) return make_error("not a version 100 .seq");
  const std::size_t n = rd16(b.data() + 4);
  const std::size_t v = rd16(b.data() + 6);
  // With 2 commands and a 10-byte names block, the names start at byte 24 and the file needs at
  // least 34 bytes.
  const std::size_t names_at = kHeaderBytes + kCommandBytes * n;
  if (b.size() < names_at) return make_error("truncated commands");
  if (b.size() < names_at + v) return make_error("truncated names");

  auto data = std::make_shared<SeqData>();
  data->commands.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = b.data() + kHeaderBytes + kCommandBytes * i;
    data->commands.push_back(SeqCommand{p[0], p[1], p[2], static_cast<std::int8_t>(p[3]),
                                        static_cast<std::int16_t>(rd16(p + 4))});
  }

  const std::span<const std::uint8_t> names(b.data() + names_at, v);
  const std::filesystem::path folder = path.parent_path();
  // Two offsets can spell the same name, so results are kept by offset for playback and by name
  // for decoding. Failures are remembered too, so a bad file is not read twice.
  std::map<std::uint16_t, SampleList> pieces;
  std::map<std::string, SampleList> by_name;  // one decode per file, one share of the budget
  std::uint64_t budget = kMaxMusicFrames;
  bool any = false;
  for (const SeqCommand& c : data->commands) {
    if (c.op > 4) continue;
    const std::uint16_t key = static_cast<std::uint16_t>(c.arg);
    if (pieces.count(key) != 0) continue;
    const std::string name = utf8_lossy(seq_piece_name(names, key));
    SampleList samples;
    if (auto known = by_name.find(name); known != by_name.end()) {
      samples = known->second;
    } else {
      samples = decode_piece(folder, name, budget, data->rate);
      by_name.emplace(name, samples);
      // decode_piece limits a piece to the remaining budget, so this cannot wrap below zero.
      if (samples) budget -= samples->size() / 2;
    }
    if (samples) any = true;
    else log_warn(path.string() + ": cannot play the piece " + name);
    pieces.emplace(key, std::move(samples));
  }
  if (!any) return make_error("no playable piece");
  // The map iterates in key order, which gives piece_of its sorted list.
  data->pieces.assign(pieces.begin(), pieces.end());
  return std::shared_ptr<const SeqData>(std::move(data));
}

}  // namespace qn
