// Golden hash logs: qn-sim's battles on the stand-in data must log exactly
// what the committed digests say. A change of the simulation shows here as
// the first step that differs and the first field of the state text that
// differs at the next checkpoint. tools/golden/regenerate writes the files;
// a commit that changes them says why.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>
#include "tests/support/test_dirs.h"

namespace {

namespace fs = std::filesystem;

using qn::test::build_dir;
// Known when the build is configured: the case list names the tests.
fs::path golden_dir() { return QN_GOLDEN_DIR; }

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives nullopt for a file that cannot be opened or that breaks off with a read error, which keeps
// it apart from a file that is validly empty.
std::optional<std::string> gunzip(const fs::path& p) {
  gzFile f = gzopen(p.c_str(), "rb");
  if (f == nullptr) return std::nullopt;
  std::string out;
  char buf[1 << 16];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  // gzread returns 0 at the end of the data and a negative number on an error, so the value that
  // ended the loop tells the two apart.
  const bool ok = n == 0;
  gzclose(f);
  if (!ok) return std::nullopt;
  return out;
}

// SHA-256 of a byte string, as lower-case hex.
std::string sha256_hex(const std::string& data) {
  static constexpr std::array<std::uint32_t, 64> k = {
      0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
      0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
      0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
      0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
      0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
      0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
      0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
      0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
  std::array<std::uint32_t, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::string m = data;
  const std::uint64_t bits = static_cast<std::uint64_t>(data.size()) * 8;
  // Padding adds one 0x80 byte, then zeros up to 56 bytes past a block boundary, which leaves room
  // for the 8-byte length. "abc" grows 3 + 1 + 52 + 8 = 64 bytes, one block; a 56-byte text no
  // longer fits and takes two.
  m.push_back(static_cast<char>(0x80));
  while (m.size() % 64 != 56) m.push_back('\0');
  // The length counts the bits of the original text, highest byte first, which is why it is taken
  // before the padding. For "abc" it is 24, so the last byte is 0x18.
  for (int i = 7; i >= 0; --i) m.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
  const auto rotr = [](std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };
  for (std::size_t off = 0; off < m.size(); off += 64) {
    std::array<std::uint32_t, 64> w{};
    for (int i = 0; i < 16; ++i) {
      // Read as unsigned, since a plain char of 0x80 or more may be negative and would smear its
      // sign bits over the higher bytes of the word.
      const auto* b = reinterpret_cast<const unsigned char*>(m.data() + off + 4 * i);
      w[i] = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
    }
    for (int i = 16; i < 64; ++i) {
      const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::array<std::uint32_t, 8> v = h;
    for (int i = 0; i < 64; ++i) {
      const std::uint32_t s1 = rotr(v[4], 6) ^ rotr(v[4], 11) ^ rotr(v[4], 25);
      const std::uint32_t ch = (v[4] & v[5]) ^ (~v[4] & v[6]);
      const std::uint32_t t1 = v[7] + s1 + ch + k[i] + w[i];
      const std::uint32_t s0 = rotr(v[0], 2) ^ rotr(v[0], 13) ^ rotr(v[0], 22);
      const std::uint32_t mj = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
      const std::uint32_t t2 = s0 + mj;
      // The whole new array is built from the old v before it is assigned, so the eight values
      // shift down one place without temporaries.
      v = {t1 + t2, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
    }
    for (int i = 0; i < 8; ++i) h[i] += v[i];
  }
  char out[65];
  // Each call writes eight digits and a terminator, which the next call overwrites. The last
  // terminator lands in out[64], hence 65 bytes.
  for (int i = 0; i < 8; ++i) std::snprintf(out + 8 * i, 9, "%08x", h[i]);
  return std::string(out, 64);
}

// A final newline adds no empty line: "a\nb\n" and "a\nb" both give two lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Must match the committed .digest file byte for byte, its last newline included. The hash covers
// the raw log, so it also catches a change that splitting into lines would hide, such as a lost
// final newline.
std::string digest_of(const std::string& log) {
  const std::vector<std::string> lines = lines_of(log);
  return "lines " + std::to_string(lines.size()) + "\nlast " + (lines.empty() ? "" : lines.back()) + "\nsha256 " +
         sha256_hex(log) + "\n";
}

// "frame<TAB>text" lines into frame -> text.
std::map<std::uint32_t, std::string> checkpoints(const std::string& text) {
  // The map keeps frames in ascending order, which the report relies on to find the earliest
  // checkpoint that differs. If a frame occurs twice, the later line wins.
  std::map<std::uint32_t, std::string> out;
  for (const std::string& line : lines_of(text)) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    out[static_cast<std::uint32_t>(std::stoul(line.substr(0, tab)))] = line.substr(tab + 1);
  }
  return out;
}

// Where two state texts first differ: the actor slot ("|N:") or the game
// part before the first actor, the nearest field name, and both texts around
// the place.
std::string first_field_difference(const std::string& before, const std::string& after) {
  std::size_t i = 0;
  while (i < before.size() && i < after.size() && before[i] == after[i]) ++i;
  if (i == before.size() && i == after.size()) return "the texts are equal";
  // The last bar at or before the difference opens the slot it lies in. With "|3:Actor" the text
  // between bar and colon gives slot 3; without a bar the difference lies before the first actor.
  const std::size_t bar = before.rfind('|', i);
  std::string where = "the Game record or the live count";
  if (bar != std::string::npos) where = "actor slot " + before.substr(bar + 1, before.find(':', bar) - bar - 1);
  // The seed is the text before the first space, so a difference inside it has no field name to
  // look for. "7 Game" against "9 Game" differs at 0, before the space at 1.
  if (i < before.find(' ')) return "the random seed: before " + before.substr(0, before.find(' ')) + ", after " +
                                   after.substr(0, after.find(' '));
  // The nearest "name: " before the difference names the field.
  std::string field = "?";
  // Walks back over each ": " until a usable name stands before it. For "speed: 2.5" against
  // "speed: 2.75" the texts part at the 5, and the first step back finds speed. The colon of
  // "3:Actor" has no space after it and is not taken for a field.
  for (std::size_t c = before.rfind(": ", i); c != std::string::npos && c > 0; c = before.rfind(": ", c - 1)) {
    std::size_t s = c;
    while (s > 0 && (std::isalnum(static_cast<unsigned char>(before[s - 1])) || before[s - 1] == '_')) --s;
    // An empty name or one that starts with a digit is passed over, and the search goes on further
    // back.
    if (s < c && !std::isdigit(static_cast<unsigned char>(before[s]))) {
      field = before.substr(s, c - s);
      break;
    }
    if (c == 0) break;
  }
  // Shows up to 40 characters of common text before the difference. The start never lies past the
  // end of either text, so both substr calls are valid even when one text is a prefix of the
  // other.
  const std::size_t from = i >= 40 ? i - 40 : 0;
  return where + ", field " + field + "\n  before: ..." + before.substr(from, 100) + "...\n  after:  ..." +
         after.substr(from, 100) + "...";
}

// The name is also the stem of the case's golden files. setup holds qn-sim's arguments for a run
// made beforehand, or "-" for none; run holds those of the run that is logged.
struct Case {
  std::string name, setup, run;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<Case> cases() {
  std::vector<Case> out;
  for (const std::string& line : lines_of(slurp(golden_dir() / "cases.tsv"))) {
    if (line.empty() || line[0] == '#') continue;
    // Only the first two tabs split the line; later ones stay in run. Without a first tab, a + 1
    // wraps to 0, the second search fails as well, and the line is skipped.
    const std::size_t a = line.find('\t'), b = line.find('\t', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    out.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
  }
  return out;
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  // The search goes on after the inserted text, so a replacement that contains the pattern is not
  // replaced again. The pattern must not be empty, or the loop would never end.
  for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
  return s;
}

// Paths come from the build and the test's own folders, never from outside.
int qn_sim(const std::string& args) {
  const fs::path sim = build_dir() / "tools" / "qn-sim";
  const fs::path data = build_dir() / "standin" / "data.bin";
  const std::string cmd = "'" + sim.string() + "' --data '" + data.string() + "' " + args + " >/dev/null 2>&1";
  // The shell's status is decoded to the exit code, with -1 for a run that did not exit normally.
  // The output is discarded, so callers print the arguments to show which run failed.
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class GoldenLog : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qn-golden-" + GetParam().name + "-" + std::to_string(::getpid()));
    // A process number can come round again, so leftovers of an earlier run are cleared before the
    // folder is used.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(GoldenLog, MatchesItsDigest) {
  const Case& c = GetParam();
  const std::string q = "'" + dir_.string() + "'";
  if (c.setup != "-") {
    // The setup run gets the same folder as the logged run, so files it leaves there are at hand
    // for the second. {dir} becomes a quoted path, and the shell joins whatever follows the
    // closing quote to it.
    ASSERT_EQ(qn_sim(replace_all(c.setup, "{dir}", q)), 0) << c.setup;
  }
  const fs::path log = dir_ / "hash.log", state = dir_ / "state.txt";
  ASSERT_EQ(qn_sim(replace_all(c.run, "{dir}", q) + " --hash-log '" + log.string() + "' --state-text '" +
                   state.string() + "' --state-every 1000"),
            0)
      << c.run;
  const std::string got = slurp(log);
  const std::string want = slurp(golden_dir() / (c.name + ".digest"));
  // A missing digest reads as empty and would otherwise look like a changed simulation.
  ASSERT_FALSE(want.empty()) << "no digest for " << c.name << ": run tools/golden/regenerate";
  // A match ends the test here, so the compressed golden files are opened only to explain a
  // failure.
  if (digest_of(got) == want) return;

  // Say where it went apart.
  std::ostringstream why;
  why << c.name << ": the hash log differs from the golden one\n";
  const std::optional<std::string> old_log = gunzip(golden_dir() / (c.name + ".log.gz"));
  const std::optional<std::string> old_state = gunzip(golden_dir() / (c.name + ".state.gz"));
  if (!old_log || !old_state) {
    ADD_FAILURE() << why.str() << "(the golden log or state file cannot be read)";
    return;
  }
  const std::vector<std::string> a = lines_of(*old_log), b = lines_of(got);
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  std::uint32_t step = 0;
  // Each log line starts with its step number, and stoul stops where the digits end. If the golden
  // log ended first, the step comes from the new one. If the lines are all equal, it stays 0 and
  // every checkpoint is looked at.
  if (n < a.size()) {
    step = static_cast<std::uint32_t>(std::stoul(a[n]));
  } else if (n < b.size()) {
    step = static_cast<std::uint32_t>(std::stoul(b[n]));
  }
  why << "first divergent line " << n + 1 << " (step " << step << "): golden \""
      << (n < a.size() ? a[n] : "<none>") << "\", now \"" << (n < b.size() ? b[n] : "<none>") << "\"\n";
  const auto before = checkpoints(*old_state), after = checkpoints(slurp(state));
  bool shown = false;
  for (const auto& [frame, text] : before) {
    // Checkpoints before the first differing step cannot explain it. If the logs part at step 1234
    // and there are checkpoints at 1000 and 2000, the first is skipped and 2000 is compared.
    if (frame < step) continue;
    const auto it = after.find(frame);
    // A checkpoint the new run did not reach, or whose text is equal, says nothing about the
    // change, so the search moves on to the next.
    if (it == after.end() || it->second == text) continue;
    why << "state text at the checkpoint of step " << frame << ": " << first_field_difference(text, it->second);
    shown = true;
    break;
  }
  if (!shown) why << "(no checkpoint at or after that step differs)";
  ADD_FAILURE() << why.str();
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenLog, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string n;
                           // GoogleTest allows only letters, digits and underscores here, and the
                           // results must be unique: "a-b" and "a_b" would clash. The golden files
                           // keep the unchanged name.
                           for (char ch : info.param.name) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return n;
                         });

// The report's own pieces: a known SHA-256 and a field found in a text.
TEST(GoldenReport, Sha256OfKnownTexts) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // The longer text exercises the chaining from block to block: 1000 bytes pad to 1024, which is
  // 16 blocks.
  EXPECT_EQ(sha256_hex(std::string(1000, 'a')).substr(0, 16), "41edece42d63e8d9");
}

TEST(GoldenReport, FirstFieldDifferenceNamesSlotAndField) {
  // Both actors have a flags field and slot 0 is equal in both texts, so the answer must come from
  // the nearest bar and field before the difference, not from the first ones.
  const std::string before = "7 Game { flags: 1 } 2|0:Actor { flags: 1, hit_points: 5 }|3:Actor { flags: 1, speed: 2.5 }";
  const std::string after = "7 Game { flags: 1 } 2|0:Actor { flags: 1, hit_points: 5 }|3:Actor { flags: 1, speed: 2.75 }";
  const std::string d = first_field_difference(before, after);
  EXPECT_NE(d.find("actor slot 3, field speed"), std::string::npos) << d;
  EXPECT_NE(first_field_difference("7 Game { timer: 1 } 0", "7 Game { timer: 2 } 0").find("the Game record or the live count, field timer"),
            std::string::npos);
  EXPECT_EQ(first_field_difference("7 Game { timer: 1 } 0", "9 Game { timer: 1 } 0"), "the random seed: before 7, after 9");
}

}  // namespace
