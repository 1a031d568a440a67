/*
 * Checks how a profile is parsed from an ini file, looked up, changed and written back, working on
 * real files. Each test gets an empty folder; parse() writes the given bytes to qn.ini and reads
 * them through parse_ini, so later sets rewrite that same file and read() shows the result.
 * Lookups and sets go to the section chosen with ini_set_section, which therefore comes before
 * them. The later tests cover when a set must not write at all and how ProfileChanges gathers
 * several sets into one write.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "shooter/game/profile/profile.h"

namespace qn {
namespace {

namespace fs = std::filesystem;

// The folder is named after the running test and emptied in SetUp, so files left by an earlier run
// cannot change a result.
struct IniFile : testing::Test {
  fs::path dir;
  void SetUp() override {
    dir = fs::path(testing::TempDir()) /
          ("qn_ini_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  fs::path file() const { return dir / "qn.ini"; }
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before anything reads it.
  void write(const std::string& bytes) const { std::ofstream(file(), std::ios::binary) << bytes; }
  std::string read() const {
    std::ifstream in(file(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  Profile parse(const std::string& bytes) const {
    write(bytes);
    return parse_ini(file());
  }
};

TEST_F(IniFile, IntegersReadWithAutomaticBase) {
  struct Case {
    const char* value;
    std::int32_t expected;
  };
  // A leading 0 means octal: -010 is -8, 017 is 15, and 08 stops at the 8 and leaves 0. Numbers
  // out of range stop at the nearest limit instead of wrapping, so 4294967296 gives INT32_MAX and
  // not 0.
  const Case cases[] = {
      {"0x1F", 31},          {"0X1f", 31},         {"-010", -8},          {"08", 0},
      {"0x", 0},             {"0xZ", 0},           {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN},
      {"4294967296", INT32_MAX}, {"-2147483648", INT32_MIN}, {"12abc", 12}, {"abc", 0},
      {"+", 0},              {"-", 0},             {"+7", 7},             {"0", 0},
      {"017", 15},           {"-0x10", -16},       {"3 4", 3},
  };
  for (const Case& c : cases) {
    Profile p = parse(std::string("[Option]\nV=") + c.value + "\n");
    ini_set_section(p, "Option");
    // The default of 99 is not an expected value in the table, so text without digits is seen to
    // read as 0 and not as the default.
    EXPECT_EQ(ini_get_int(p, "V", 99), c.expected) << c.value;
  }
  // Present but empty, or absent: the default.
  Profile p = parse("[Option]\nEmpty=\n");
  ini_set_section(p, "Option");
  EXPECT_EQ(ini_get_int(p, "Empty", 99), 99);
  EXPECT_EQ(ini_get_int(p, "Missing", -5), -5);
  EXPECT_EQ(ini_get_str(p, "Empty", "x"), "");
  EXPECT_EQ(ini_get_str(p, "Missing", "x"), "x");
}

TEST_F(IniFile, BooleansLookAtTheFirstByte) {
  struct Case {
    const char* value;
    bool fallback;
    bool expected;
  };
  // Only a leading 0 makes a value false, so both "false" and "no" read as true. An empty value
  // has no first byte and gives the fallback.
  const Case cases[] = {
      {"false", false, true}, {"0", true, false}, {"0yes", true, false}, {"1", false, true},
      {"no", false, true},    {"", true, true},   {"", false, false},
  };
  for (const Case& c : cases) {
    Profile p = parse(std::string("[Option]\nB=") + c.value + "\n");
    ini_set_section(p, "Option");
    EXPECT_EQ(ini_get_bool(p, "B", c.fallback), c.expected) << '"' << c.value << '"';
  }
}

TEST_F(IniFile, SectionsAndKeysFoldAsciiCaseAndDuplicatesStay) {
  Profile p = parse(
      "; comment\n"
      "lead=before any header\n"
      "[Option]\r\n"
      "BGMVolume = 5\r\n"
      "   ; not=an entry\n"
      "no equals sign\n"
      "[ option ]\n"
      "SEVolume=3\n"
      "BGMVolume=7\n"
      "[\n"
      "[Score\n"
      "[Other]\n"
      "k=a=b\n");
  // The four are the nameless section for the lines before any header, Option, option and Other. A
  // bracket that is never closed opens no section, so "[" and "[Score" add none.
  ASSERT_EQ(p.sections.size(), 4u);
  EXPECT_EQ(p.sections[0].name, "");
  EXPECT_EQ(p.sections[1].name, "Option");
  EXPECT_EQ(p.sections[2].name, "option");
  EXPECT_EQ(p.current_section, "");
  EXPECT_EQ(ini_get_int(p, "BGMVolume", 0), 0);  // no section chosen yet

  ini_set_section(p, "OPTION");
  EXPECT_EQ(ini_get_int(p, "bgmvolume", 0), 5);  // the first section wins
  EXPECT_EQ(ini_get_int(p, "SEVOLUME", 0), 3);   // found in the second one
  ini_set_section(p, "Other");
  // The key ends at the first equals sign; later ones belong to the value.
  EXPECT_EQ(ini_get_str(p, "k", ""), "a=b");
  // Only ASCII letters fold.
  ini_set_section(p, "Optio");
  EXPECT_EQ(ini_get_int(p, "BGMVolume", -1), -1);

  ini_set_section(p, "option");
  // The set changes the first match in place and keeps its stored spelling, BGMVolume. The
  // duplicate with 7 stays as it is.
  ini_set_int(p, "bgmvolume", -12);
  // Rewriting drops comments and lines that are not entries, removes the blanks around the equals
  // sign and ends lines with a bare newline. The nameless section gets the header [].
  EXPECT_EQ(read(),
            "[]\nlead=before any header\n"
            "[Option]\nBGMVolume=-12\n"
            "[option]\nSEVolume=3\nBGMVolume=7\n"
            "[Other]\nk=a=b\n");
}

TEST_F(IniFile, ByteOrderMarkIsSkipped) {
  Profile p = parse("\xEF\xBB\xBF[Option]\nBGMVolume=4\n");
  ASSERT_EQ(p.sections.size(), 1u);
  // Were the mark kept, the first line would not begin with a bracket and this section would not
  // be found.
  ini_set_section(p, "Option");
  EXPECT_EQ(ini_get_int(p, "BGMVolume", 0), 4);
  ini_set_int(p, "SEVolume", 2);
  // No second [Option] section, and no mark written back.
  EXPECT_EQ(read(), "[Option]\nBGMVolume=4\nSEVolume=2\n");
}

TEST_F(IniFile, OtherBytesThanUtf8AreWrittenBackAsTheyWere) {
  // Shift_JIS names and values, as the older game wrote them; the trail
  // byte 0x5C is a backslash in ASCII and 0x81 0x40 is the wide blank.
  const std::string sjis_value = "\x83\x7B\x83\x58\x95\x5C";
  // The text already has the form the writer produces, so the whole file can be compared byte for
  // byte. A hex escape takes in every hex digit after it; the x after \x40 ends it, while a letter
  // from a to f would not.
  const std::string before = "[Score]\n1name=" + sjis_value + "\n\x96\xBC\x91\x4F=\x81\x40x\x81\x40\n[Option]\nGameMode=1\n";
  Profile p = parse(before);
  ini_set_section(p, "Score");
  EXPECT_EQ(ini_get_str(p, "1name", ""), sjis_value);
  EXPECT_EQ(ini_get_str(p, "\x96\xBC\x91\x4F", ""), "\x81\x40x\x81\x40");
  ini_set_section(p, "Option");
  ini_set_int(p, "GameMode", 3);
  std::string expected = before;
  // 10 is the length of "GameMode=1"; nothing else in the file may differ.
  expected.replace(expected.find("GameMode=1"), 10, "GameMode=3");
  EXPECT_EQ(read(), expected);

  // In a UTF-8 file the Unicode blanks around a value are trimmed.
  Profile u = parse("[A]\nk=\xE3\x80\x80v\xC2\xA0\n");
  ini_set_section(u, "A");
  EXPECT_EQ(ini_get_str(u, "k", ""), "v");
}

TEST_F(IniFile, OneTrimmingRuleWhateverElseTheFileHolds) {
  // Not UTF-8 only because of a comment: the value is trimmed as in a UTF-8
  // file, so rewrites never change it.
  Profile p = parse("; caf\xE9\n[A]\nnote=v\xC2\xA0\n\xE3\x80\x80k2 = \x81\x40w\n");
  ini_set_section(p, "A");
  EXPECT_EQ(ini_get_str(p, "note", "?"), "v");
  EXPECT_EQ(ini_get_str(p, "k2", "?"), "\x81\x40w");
  // The second round starts from the file the first one wrote, where the comment is gone. A
  // trimming rule that depended on the rest of the file could give another value there.
  for (int rewrite = 0; rewrite < 2; ++rewrite) {
    ini_set_int(p, "n", rewrite);
    const std::string written = read();
    EXPECT_EQ(written, "[A]\nnote=v\nk2=\x81\x40w\nn=" + std::to_string(rewrite) + "\n");
    p = parse_ini(file());
    ini_set_section(p, "A");
    EXPECT_EQ(ini_get_str(p, "note", "?"), "v");
  }
}

TEST_F(IniFile, FilesNotReadWholeAreNeverWrittenOver) {
  // The content is a valid profile followed by one 5 MiB comment line, so only its size can be the
  // reason for refusing it.
  const std::string big = "[Option]\nBGMVolume=4\n" + std::string(5u << 20, ';');
  const auto make_huge = [&](const fs::path& p) { std::ofstream(p, std::ios::binary) << big; };
  // Opening a FIFO for reading normally blocks until a writer appears, so a reader that did not
  // check the kind of file first would hang here.
  const auto make_fifo = [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); };
  // The link leads to a device that never ends, so the check has to look at what the link points
  // to.
  const auto make_zero = [](const fs::path& p) { fs::create_symlink("/dev/zero", p); };
  struct Case {
    std::function<void(const fs::path&)> make;
    const char* why;
  };
  const Case cases[] = {
      {make_huge, "file too large"}, {make_fifo, "not a regular file"}, {make_zero, "not a regular file"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    fs::remove(file());
    c.make(file());
    testing::internal::CaptureStderr();
    Profile p = parse_ini(file());
    ini_set_section(p, "Option");
    ini_set_int(p, "SEVolume", 3);
    { ProfileChanges grouped(p); ini_set_int(p, "BGMVolume", 1); }
    const std::string err = testing::internal::GetCapturedStderr();
    // The exact match allows one warning for the load and none for the single set or the grouped
    // one after it.
    EXPECT_EQ(err, "[warn] cannot read " + file().string() + ": " + c.why +
                       "; it is kept as it is and not written in this run\n");
    EXPECT_EQ(p.unread, c.why);
    // The game goes on with the values in memory.
    EXPECT_EQ(ini_get_int(p, "SEVolume", 0), 3);
    EXPECT_FALSE(fs::exists(dir / "qn.ini.tmp"));
  }
  // The last case left a link to /dev/zero here. Without this removal the next write would go to
  // the device and make no file.
  fs::remove(file());
  make_huge(file());
  Profile p = parse_ini(file());
  ini_set_section(p, "Option");
  testing::internal::CaptureStderr();
  ini_set_int(p, "BGMVolume", 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(read(), big);
}

TEST_F(IniFile, SetsWriteOnlyWhenTheyCan) {
  // Inert profile, or no section chosen: nothing written.
  Profile inert = parse_ini(std::nullopt);
  ini_set_section(inert, "Option");
  ini_set_int(inert, "X", 1);
  // An inert profile does not even keep the value in memory, so the fallback comes back.
  EXPECT_EQ(ini_get_int(inert, "X", 7), 7);
  Profile p = parse_ini(file());
  ini_set_int(p, "X", 1);
  EXPECT_FALSE(fs::exists(file()));
  // A missing file is created by the first set.
  ini_set_section(p, "Option");
  ini_set_bool(p, "RecAllStage", true);
  EXPECT_EQ(read(), "[Option]\nRecAllStage=1\n");

  // Held sets are written once, when the last hold ends.
  {
    ProfileChanges outer(p);
    {
      ProfileChanges inner(p);
      ini_set_int(p, "A", 1);
    }
    ini_set_int(p, "B", 2);
    // The inner hold has ended but the outer one still stands, so neither A nor B is in the file
    // yet.
    EXPECT_EQ(read(), "[Option]\nRecAllStage=1\n");
  }
  EXPECT_EQ(read(), "[Option]\nRecAllStage=1\nA=1\nB=2\n");
  // Nothing is left behind beside the file.
  EXPECT_FALSE(fs::exists(dir / "qn.ini.tmp"));

  // A file that cannot be written: the value stays in memory.
  Profile blocked;
  // The folder "missing" is never made, so the file cannot be opened for writing.
  blocked.path = dir / "missing" / "qn.ini";
  ini_set_section(blocked, "Option");
  testing::internal::CaptureStderr();
  ini_set_int(blocked, "X", 5);
  const std::string err = testing::internal::GetCapturedStderr();
  // Only the start of the message is compared, because the system's own reason follows it.
  EXPECT_NE(err.find("cannot write " + blocked.path->string() + ": "), std::string::npos) << err;
  EXPECT_EQ(ini_get_int(blocked, "X", 0), 5);
}

}  // namespace
}  // namespace qn
