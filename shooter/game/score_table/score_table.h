#pragma once
// Top-8 score tables, one per rule key and arena, kept in qn.sco (classic)
// and qn-hd.sco (HD). A file holds one record per rule key; saving one key's
// record keeps the others.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qn {

struct Profile;

inline constexpr std::uint64_t kDefaultRuleKey = 0xB40000;
inline constexpr std::size_t kScoreRows = 8;
inline constexpr std::uint32_t kScoreMagic = 103;
inline constexpr std::uint32_t kScoreRecordClassic = 136;
inline constexpr std::uint32_t kScoreRecordHd = 168;

// 16 bytes, as in the file.
struct ScoreEntry {
  std::uint32_t score = 0;
  std::uint32_t time = 0;  // the run's battle steps
  std::uint16_t stage = 0;
  std::uint16_t dead = 0;  // ships lost
  std::array<char, 4> name{};  // up to three bytes, zero-padded
  friend bool operator==(const ScoreEntry&, const ScoreEntry&) = default;
};

struct ArenaSize {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  friend bool operator==(const ArenaSize&, const ArenaSize&) = default;
};

// One rule key's rows as a file record holds them.
struct ScoreRecord {
  std::uint64_t rule_key = kDefaultRuleKey;
  std::array<ScoreEntry, kScoreRows> entries{};
  std::array<ArenaSize, kScoreRows> arena_sizes{};
};

struct ScoreTable {
  std::optional<std::filesystem::path> path;  // none: nothing is loaded or kept
  std::uint64_t rule_key = kDefaultRuleKey;
  std::array<ScoreEntry, kScoreRows> entries{};
  std::int32_t new_entry = -1;  // the row the last run made, -1 none
  std::uint16_t arena_width = 640;
  std::uint16_t arena_height = 480;
  bool hd = false;
  std::array<ArenaSize, kScoreRows> arena_sizes{};  // HD only; (0, 0) none stored
  // Records whose save failed, newer than the file's: loading takes them,
  // and the next save that succeeds writes them too.
  std::vector<ScoreRecord> unsaved;
  // Why the file, which exists, could not be read whole; such a file is
  // never written over in the run. Empty when it could.
  std::string unreadable;
};

// The table's rows under its rule key.
ScoreRecord score_record(const ScoreTable& table);

// No path, the default key, all rows zero, 640x480, classic.
ScoreTable empty_score_table();
// 80000 down to 10000, stage 1, "---"; sizes cleared; new_entry -1.
void default_scores(ScoreTable& table);

// Start-up, classic table: the path and the default key; when the file is
// missing it is created from the older profile's Score section. A table
// whose file cannot be made keeps its path, so a later save makes it.
void import_old_scores(ScoreTable& table, const std::filesystem::path& path, Profile& profile);
// Start-up, HD table: created with the default rows when missing.
void open_hd_scores(ScoreTable& table, const std::filesystem::path& path);

// Whether anything is at the path: a dangling link, or a path whose folder
// cannot be looked into, is not a missing file (and is never written over).
bool file_there(const std::filesystem::path& path);

// The record of the table's rule key; false when there is none or the file
// cannot be read. A broken file is copied to a fresh "<name>.broken" (then
// ".broken.2", ...) and rewritten with the defaults of this key.
bool load_scores(ScoreTable& table);
// Writes this key's record (and any unsaved ones) into the file, keeping the
// other records; a missing file is made. A failure is logged with the file
// and why, and the record is kept for the next save.
bool save_scores(ScoreTable& table);
// Replaces the file with one holding only this table's record.
bool write_score_file(const ScoreTable& table);
void reset_broken_scores(ScoreTable& table);

// Both tables take the rule key and load it (default rows when there is no
// record); their new-entry marks are cleared.
void key_score_tables(std::array<ScoreTable, 2>& tables, std::uint64_t rule_key);

// Enters a finished run (a score equal to older ones goes above them).
void insert_score(ScoreTable& table, std::uint32_t score, std::uint32_t time, std::uint16_t stage,
                  std::uint16_t dead, const std::array<char, 4>& name, float arena_width, float arena_height);

// The name as the score screen shows it: at most three bytes up to the first
// zero; "@" (colour codes), control and non-ASCII bytes become "?".
std::string score_name_text(const ScoreEntry& entry);

struct ScoreScreenText {
  std::string text;
  std::size_t visible_length = 0;  // bytes less the colour codes
};
ScoreScreenText score_screen_text(const ScoreTable& table, bool hide_names);

}  // namespace qn
