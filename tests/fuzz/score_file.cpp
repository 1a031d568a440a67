// Score files, by property: a file that loads is left as it was; only a
// broken one is replaced, and only once its bytes are kept beside; a save
// changes one record's bytes (and the count) and loads back as saved; saving
// one rule key's record never changes what another key loads.
#include "tests/fuzz/props.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <vector>

#include "engine/core/log.h"
#include "shooter/game/score_table/score_table.h"
#include "shooter/game/settings/file_replace.h"
#include "tests/fuzz/battle.h"

namespace qn::fuzz {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Crafted steps make files of up to 16 MiB: read them in one go.
Bytes read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary | std::ios::ate);
  if (!in) return {};
  Bytes b(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return b;
}

std::uint64_t get64(const Bytes& b, std::size_t at) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
  return v;
}

ScoreTable table_of(const fs::path& file, bool hd, std::uint64_t key) {
  ScoreTable t = empty_score_table();
  t.path = file;
  t.hd = hd;
  t.rule_key = key;
  return t;
}

bool same_rows(const ScoreTable& a, const ScoreTable& b) {
  return a.entries == b.entries && (!a.hd || a.arena_sizes == b.arena_sizes);
}

// A load changes the file only when it was broken: then the old bytes are in
// the copy and the file holds this key's default rows alone.
void check_load(const fs::path& file, const Bytes& before, const ScoreTable& t) {
  const Bytes now = read(file);
  if (now == before) return;
  fs::path copy = file;
  copy += ".broken";
  if (read(copy) != before) property_broken("score file: a load changed a file without keeping its bytes");
  if (now.size() != 12u + (t.hd ? kScoreRecordHd : kScoreRecordClassic))
    property_broken("score file: a reset file holds more than one record");
  ScoreTable back = table_of(file, t.hd, t.rule_key);
  ScoreTable defaults = back;
  default_scores(defaults);
  if (!load_scores(back) || !same_rows(back, defaults))
    property_broken("score file: a reset file does not load the default rows");
}

// A save writes one record: every other byte but the count stays, and what
// the file grows by beyond the record is zeros.
void check_save(const Bytes& before, const Bytes& after, std::size_t record) {
  if (after.size() < before.size()) property_broken("score file: a save shrank the file");
  std::size_t lo = after.size(), hi = 0;
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (i >= 4 && i < 8) continue;
    const std::uint8_t old = i < before.size() ? before[i] : 0;
    if (after[i] == old) continue;
    lo = std::min(lo, i);
    hi = i;
  }
  if (lo <= hi && hi - lo >= record) property_broken("score file: a save changed bytes outside one record");
}

}  // namespace

void score_file(const std::uint8_t* d, std::size_t n) {
  // Flushes to disk and warnings only slow the search down; the other
  // targets of a process get both back.
  struct Quiet {
    SyncCall sync = set_sync_call([](int) { return 0; });
    LogLevel level = log_level();
    Quiet() { set_log_level(LogLevel::Error); }
    ~Quiet() {
      set_sync_call(sync);
      set_log_level(level);
    }
  } quiet;
  // A control byte, a score to enter, then the file.
  if (n < 5) return;
  const bool hd = d[0] & 1;
  const bool enter = d[0] & 2;
  std::uint32_t score;
  std::memcpy(&score, d + 1, 4);
  const Bytes input(d + 5, d + n);
  const fs::path dir = scratch_dir() / "score_file";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "qn.sco";
  write_file(file, input);
  // The key of the first record when asked, so the walk finds it often.
  const std::uint64_t key = (d[0] & 4) && input.size() >= 20 ? get64(input, 12) : kDefaultRuleKey;

  ScoreTable t = table_of(file, hd, key);
  if (!load_scores(t)) default_scores(t);
  check_load(file, input, t);

  // Another key's rows, when its own walk leaves the file as it is.
  const Bytes before = read(file);
  ScoreTable other = table_of(file, hd, key ^ 1);
  const bool other_loads = load_scores(other) && read(file) == before;
  if (read(file) != before) write_file(file, std::span<const std::uint8_t>(before.data(), before.size()));

  if (enter) insert_score(t, score, score >> 3, 2, 1, {'F', 'Z', 'Z', 0}, 854.5f, 480.0f);
  const bool saved = save_scores(t);
  const Bytes after = read(file);
  if (!saved) {
    if (after != before) property_broken("score file: a failed save changed the file");
    return;
  }
  check_save(before, after, hd ? kScoreRecordHd : kScoreRecordClassic);
  ScoreTable back = table_of(file, hd, key);
  if (!load_scores(back) || !same_rows(back, t))
    property_broken("score file: a saved table does not load back as saved");
  if (read(file) != after) property_broken("score file: loading a saved file changed it");
  if (other_loads) {
    ScoreTable again = table_of(file, hd, key ^ 1);
    if (!load_scores(again) || !same_rows(again, other))
      property_broken("score file: a save changed another key's rows");
  }
}

}  // namespace qn::fuzz
