// The music sequencer: bgm.seq files with pieces written by the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/audio/bgm.h"
#include "engine/audio/seq.h"
#include "engine/core/log.h"
#include "tools/standin/lib/sounds.h"
#include "tools/standin/lib/writers.h"

namespace qn {
namespace {

namespace fs = std::filesystem;
using standin::Bytes;
using standin::put16;
using standin::put32;

// An 8-bit mono WAV of `frames` frames of one byte value, so that a piece is
// known by its first sample.
Bytes wav(std::uint8_t value, std::uint32_t rate = 22050, std::size_t frames = 8) {
  Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  put32(b, 16);
  put16(b, 1);
  put16(b, 1);
  put32(b, rate);
  put32(b, rate);
  put16(b, 1);
  put16(b, 8);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put32(b, static_cast<std::uint32_t>(frames));
  b.insert(b.end(), frames, value);
  return b;
}

// The pieces A, B and C and the first sample each decodes to.
const std::map<char, std::uint8_t> kPieceBytes = {{'A', 160}, {'B', 192}, {'C', 64}};

char piece_letter(const SampleList& s) {
  if (!s) return '-';
  if (s->empty()) return '?';
  for (const auto& [letter, byte] : kPieceBytes) {
    if ((*s)[0] == (byte - 128) * 0.0078125f) return letter;
  }
  return '?';
}

// Builds a .seq file: commands, then the names block.
struct SeqFile {
  std::uint32_t version = 100;
  std::vector<SeqCommand> commands;
  std::string names;
  // Offset of a name in the names block, added once.
  std::int16_t name(const std::string& n) {
    const std::size_t at = names.find(n + '\0');
    if (at != std::string::npos && (at == 0 || names[at - 1] == '\0')) return static_cast<std::int16_t>(at);
    names += n;
    names += '\0';
    return static_cast<std::int16_t>(names.size() - n.size() - 1);
  }
  SeqFile& cmd(std::uint8_t op, std::uint8_t count = 0, std::uint8_t var = 0, std::int8_t value = 0,
               std::int16_t arg = 0) {
    commands.push_back(SeqCommand{op, count, var, value, arg});
    return *this;
  }
  // Play commands by piece letter: 'A' is "a.wav".
  SeqFile& play(char piece, std::uint8_t count, std::uint8_t op = 0, std::uint8_t var = 0, std::int8_t value = 0) {
    const std::string n(1, static_cast<char>(piece - 'A' + 'a'));
    return cmd(op, count, var, value, name(n + ".wav"));
  }
  Bytes bytes() const {
    Bytes b;
    put32(b, version);
    put16(b, static_cast<std::uint16_t>(commands.size()));
    put16(b, static_cast<std::uint16_t>(names.size()));
    put32(b, 0);
    for (const SeqCommand& c : commands) {
      b.insert(b.end(), {c.op, c.count, c.var, static_cast<std::uint8_t>(c.value)});
      put16(b, static_cast<std::uint16_t>(c.arg));
    }
    b.insert(b.end(), names.begin(), names.end());
    return b;
  }
};

class Seq : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "qn-seq-XXXXXX").string();
    ASSERT_NE(::mkdtemp(t.data()), nullptr);
    root = t;
    dir = root / "music";
    fs::create_directories(dir);
    for (const auto& [letter, byte] : kPieceBytes) {
      put(dir / (std::string(1, static_cast<char>(letter - 'A' + 'a')) + ".wav"), wav(byte));
    }
  }
  void TearDown() override { fs::remove_all(root); }
  static void put(const fs::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
  }
  // Writes the sequence as bgm.seq and parses it, keeping the log lines.
  Result<std::shared_ptr<const SeqData>> parse(const SeqFile& f) {
    put(dir / "bgm.seq", f.bytes());
    testing::internal::CaptureStderr();
    auto r = parse_seq(dir / "bgm.seq");
    log_text = testing::internal::GetCapturedStderr();
    return r;
  }
  std::string warning(const std::string& message) const { return format_log_line(LogLevel::Warn, message); }
  std::string seq_path() const { return (dir / "bgm.seq").string(); }

  fs::path root, dir;
  std::string log_text;
};

// The pieces that `calls` calls of next_piece give on a fresh state.
std::string run(const std::shared_ptr<const SeqData>& data, int calls, std::shared_ptr<MusicFlags> flags = nullptr) {
  SeqState s;
  s.data = data;
  s.flags = flags ? flags : std::make_shared<MusicFlags>();
  std::string out;
  for (int i = 0; i < calls; ++i) out += piece_letter(next_piece(s));
  return out;
}

TEST_F(Seq, PlaysInTheOrderOfItsCommands) {
  struct Case {
    const char* what;
    SeqFile file;
    std::string pieces;
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, SeqFile f, const char* pieces) { cases.push_back({what, std::move(f), pieces}); };
  add("A twice, then B for ever", SeqFile().play('A', 2).play('B', 0), "AABBBBBB");
  add("a loop of count 3 plays its block three times",
      SeqFile().play('A', 1).cmd(17, 3, 0, 0, 0).play('B', 1), "AAAB--");
  add("a loop of count 1 plays its block twice", SeqFile().play('A', 1).cmd(17, 1, 0, 0, 0).play('B', 1), "AAB--");
  add("a loop of count 0 for ever", SeqFile().play('A', 1).cmd(17, 0, 0, 0, 0).play('B', 1), "AAAAAAA");
  add("the first random value of 1..3 is 3",
      SeqFile().cmd(34, 0, 0, 0, 0x0301).play('A', 1, 1, 0, 1).play('B', 1, 1, 0, 2).play('C', 1, 1, 0, 3), "C-");
  add("random with hi <= lo gives lo", SeqFile().cmd(34, 0, 5, 0, 0x0102).play('B', 1, 1, 5, 2), "B-");
  add("end stays on its command", SeqFile().play('A', 1).cmd(16).play('B', 0), "A---");
  add("add wraps at 8 bits, compared signed",
      SeqFile().cmd(32, 0, 0, 127).cmd(33, 0, 0, 1).play('A', 1, 4, 0, -128), "A-");
  add("play if not equal and at least", SeqFile().play('A', 1, 2, 0, 0).play('B', 1, 3, 0, 0), "B-");
  add("variables 24 to 31 read 0 and keep nothing", SeqFile().cmd(32, 0, 24, 5).play('C', 1, 1, 24, 0), "C-");
  add("variable 35 is variable 3", SeqFile().cmd(32, 0, 35, 7).play('A', 1, 1, 3, 7), "A-");
  add("jumps: unconditional and by condition",
      SeqFile().cmd(48, 0, 0, 0, 2).play('A', 0).cmd(49, 0, 0, 0, 5).play('B', 0).play('A', 0).play('C', 1), "C-");
  add("a jump past the end ends the sequence", SeqFile().cmd(48, 0, 0, 0, 9).play('A', 0), "--");
  add("an endless jump loop yields nothing", SeqFile().cmd(48, 0, 0, 0, 0).play('A', 0), "---");
  add("unknown commands are passed over", SeqFile().cmd(99).cmd(5).play('B', 1), "B-");
  {
    // 1100 commands before the first piece: the first call stops after 1024
    // of them, the second goes on from there.
    SeqFile f;
    for (int i = 0; i < 1100; ++i) f.cmd(32, 0, 1, 1);
    f.play('A', 1);
    add("at most 1024 commands a call", f, "-A-");
  }
  for (const Case& c : cases) {
    auto data = parse(c.file);
    ASSERT_TRUE(data.ok()) << c.what << ": " << data.error();
    EXPECT_EQ(run(*data, static_cast<int>(c.pieces.size())), c.pieces) << c.what;
  }
}

TEST_F(Seq, MusicFlagsAreVariables16To23) {
  SeqFile f;
  f.play('A', 1, 4, 19, -1).cmd(32, 0, 17, 9).play('B', 1);  // flag 3 <= -1 signed; flag 1 = 9
  auto data = parse(f);
  ASSERT_TRUE(data.ok()) << data.error();
  auto flags = std::make_shared<MusicFlags>();
  (*flags)[3] = 200;
  EXPECT_EQ(run(*data, 3, flags), "AB-");
  EXPECT_EQ((*flags)[1].load(), 9);
}

TEST_F(Seq, ParseErrors) {
  SeqFile v99;
  v99.version = 99;
  v99.play('A', 0);
  const Bytes good = SeqFile().play('A', 0).bytes();  // 12 + 6 + 6 bytes
  struct Case {
    const char* what;
    Bytes bytes;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"version 99", v99.bytes(), "not a version 100 .seq"},
      {"11 bytes", Bytes(good.begin(), good.begin() + 11), "not a version 100 .seq"},
      {"cut in the commands", Bytes(good.begin(), good.begin() + 17), "truncated commands"},
      {"cut in the names", Bytes(good.begin(), good.begin() + 23), "truncated names"},
  };
  for (const Case& c : cases) {
    put(dir / "bgm.seq", c.bytes);
    auto r = parse_seq(dir / "bgm.seq");
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what;
  }
  auto missing = parse_seq(dir / "none.seq");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory");

  // Bytes after the names block are not read.
  Bytes tail = good;
  tail.insert(tail.end(), 100, 0xEE);
  put(dir / "bgm.seq", tail);
  EXPECT_TRUE(parse_seq(dir / "bgm.seq").ok());
}

TEST_F(Seq, WithoutAPlayablePiece) {
  SeqFile f;
  f.cmd(0, 0, 0, 0, f.name("gone.wav")).cmd(0, 0, 0, 0, f.name("notes.txt"));
  auto r = parse(f);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "no playable piece");
  EXPECT_EQ(log_text, warning(seq_path() + ": cannot play the piece gone.wav") +
                          warning(seq_path() + ": cannot play the piece notes.txt"));
}

// A piece's name is a file in the sequence's folder: a name that would reach
// outside it is refused even when the file is there, and the sequence goes
// on with its other pieces.
TEST_F(Seq, ANameEscapingTheFolderIsRefused) {
  put(root / "outside.wav", wav(192));
  fs::create_directories(dir / "sub");
  put(dir / "sub" / "in.wav", wav(192));
  const std::vector<std::string> names = {"../outside.wav", "sub/in.wav", "sub\\in.wav",
                                          (root / "outside.wav").string(), "..", "."};
  SeqFile f;
  for (const std::string& n : names) f.cmd(0, 1, 0, 0, f.name(n));
  f.play('A', 1);
  auto data = parse(f);
  ASSERT_TRUE(data.ok()) << data.error();
  std::string expected;
  for (const std::string& n : names) expected += warning(seq_path() + ": cannot play the piece " + n);
  EXPECT_EQ(log_text, expected);
  EXPECT_EQ(run(*data, 1), "-");  // reaching a refused piece ends the sequence
  int usable = 0;
  for (const auto& [key, samples] : (*data)->pieces) {
    if (!samples) continue;
    EXPECT_EQ(piece_letter(samples), 'A');
    ++usable;
  }
  EXPECT_EQ(usable, 1);
}

TEST_F(Seq, PiecesByOffsetAndRate) {
  put(dir / "fast.wav", wav(64, 44100));
  put(dir / "upper.WAV", wav(192));
  SeqFile f;
  const std::int16_t a = f.name("a.wav");
  f.cmd(0, 1, 0, 0, a).cmd(1, 1, 0, 0, a);          // one piece, one entry
  f.cmd(0, 1, 0, 0, f.name("fast.wav"));          // another rate: not used
  f.cmd(0, 1, 0, 0, 500);                         // past the names block: an empty name
  f.cmd(0, 1, 0, 0, f.name("upper.WAV"));         // the decoder by the last letter, any case
  auto data = parse(f);
  ASSERT_TRUE(data.ok()) << data.error();
  EXPECT_EQ(log_text, warning(seq_path() + ": cannot play the piece fast.wav") +
                          warning(seq_path() + ": cannot play the piece "));
  EXPECT_EQ((*data)->rate, 22050u);
  ASSERT_EQ((*data)->pieces.size(), 4u);
  EXPECT_EQ(piece_letter((*data)->pieces[0].second), 'A');
  // An unusable piece gives none (the mixer ends or restarts the sequence there).
  EXPECT_EQ(run(*data, 5), "AA--B");
}

TEST_F(Seq, OggPieces) {
  put(dir / "tone.ogg", standin::encode_ogg(standin::synth_effect("switch.ogg"), 44100, 2));
  SeqFile f;
  f.cmd(0, 0, 0, 0, f.name("tone.ogg"));
  auto data = parse(f);
  ASSERT_TRUE(data.ok()) << data.error();
  EXPECT_EQ((*data)->rate, 44100u);
  SeqState s;
  s.data = *data;
  s.flags = std::make_shared<MusicFlags>();
  const SampleList first = next_piece(s);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), 2 * standin::synth_effect("switch.ogg").size());
}

TEST_F(Seq, LoadBgmTriesTheSequenceThenOggThenWav) {
  put(dir / "bgm.wav", wav(64, 8000));
  put(dir / "bgm.ogg", standin::encode_ogg(standin::synth_effect("switch.ogg"), 44100, 2));
  SeqFile v99;
  v99.version = 99;
  v99.play('A', 0);
  put(dir / "bgm.seq", v99.bytes());
  testing::internal::CaptureStderr();
  auto m = load_bgm(dir);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), warning(seq_path() + ": not a version 100 .seq"));
  ASSERT_TRUE(m.has_value());
  ASSERT_TRUE(std::holds_alternative<Sound>(m->content));
  EXPECT_EQ(std::get<Sound>(m->content).sample_rate, 44100u);

  put(dir / "bgm.seq", SeqFile().play('B', 0).bytes());
  m = load_bgm(dir);
  ASSERT_TRUE(m.has_value());
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const SeqData>>(m->content));
  EXPECT_EQ(run(std::get<std::shared_ptr<const SeqData>>(m->content), 2), "BB");

  fs::remove(dir / "bgm.ogg");
  put(dir / "bgm.seq", v99.bytes());
  testing::internal::CaptureStderr();
  m = load_bgm(dir);
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(std::get<Sound>(m->content).sample_rate, 8000u);
}

// The process's peak resident size in KiB, after clearing it when asked.
long peak_rss_kib(bool reset) {
  if (reset) std::ofstream("/proc/self/clear_refs") << "5";
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

TEST_F(Seq, ALargeSequenceIsRefusedBeforeItIsRead) {
  // A sparse 500 MiB bgm.seq: within the bound of a music file, far past a
  // sequence's. Its size is refused without reading it; the WAV plays.
  put(dir / "bgm.wav", wav(64, 8000));
  { std::ofstream(dir / "bgm.seq", std::ios::binary) << "d"; }
  fs::resize_file(dir / "bgm.seq", 500ull << 20);
  const long before = peak_rss_kib(true);
  if (before < 0) GTEST_SKIP() << "no peak size in /proc/self/status";
  testing::internal::CaptureStderr();
  auto m = load_bgm(dir);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), warning(seq_path() + ": file too large"));
  EXPECT_LT(peak_rss_kib(false) - before, 64 * 1024);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(std::get<Sound>(m->content).sample_rate, 8000u);
  fs::remove(dir / "bgm.seq");
}

}  // namespace
}  // namespace qn
