/*
 * Exercises the settings store from text to file and back. Parsing fills a sorted map of
 * lower-case "section.name" keys, typed getters and setters convert the values, and settings_text
 * turns the map into sections again. The file tests add loading and saving on a real folder, where
 * the rule is that a file which could not be read whole is never overwritten. Most checks are
 * round trips: what is written must parse to the same map.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "shooter/game/settings/file_replace.h"
#include "shooter/game/settings/settings.h"

namespace qn {
namespace {
namespace fs = std::filesystem;

using Entries = std::map<std::string, std::string>;

Entries parsed(std::string_view text) {
  Settings s;
  settings_parse(s, text);
  return s.key_values;
}

// Binary mode keeps the bytes exact. A file that cannot be opened reads as an empty string, so
// comparing with known contents also shows that the file is there.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// Gives each test a fresh folder of its own and removes it afterwards, so tests can leave links,
// pipes and folders behind.
class SettingsFile : public testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "qn-settings-XXXXXX").string();
    // mkdtemp writes the final name over the XXXXXX in the string itself, hence data(). dir_ is
    // set only once the folder exists, so TearDown has nothing else to remove.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST(SettingsParse, Lines) {
  struct Case {
    const char* name;
    const char* text;
    Entries want;
  };
  // The first '=' splits a line, so later ones belong to the value, and a '#' after a value is no
  // comment. An unclosed bracket leaves the current section in force, while empty brackets end it,
  // which is why y has no prefix. The blanks stripped at the ends include the no-break, em and
  // ideographic spaces in UTF-8.
  const Case cases[] = {
      {"crlf and case", "[Display]\r\nWidth=800\r\n", {{"display.width", "800"}}},
      {"no section, = in value", "  k  =  a = b  \n", {{"k", "a = b"}}},
      {"last wins", "[a]\nx=1\nx=2\n", {{"a.x", "2"}}},
      {"comments", "# x=1\n; y=2\nz = v # not a comment\n", {{"z", "v # not a comment"}}},
      {"unclosed bracket keeps section", "[game]\n[oops\narena=hd\n", {{"game.arena", "hd"}}},
      {"bare word ignored", "[ui]\nword\nk=v", {{"ui.k", "v"}}},
      {"empty brackets", "[a]\nx=1\n[ ]\ny=2\n", {{"a.x", "1"}, {"y", "2"}}},
      {"section blanks stripped", "[  Input ]\nBind.Up = KEY\n", {{"input.bind.up", "KEY"}}},
      {"unicode blanks", "\xE3\x80\x80k\xC2\xA0=\tv\xE2\x80\x83\n", {{"k", "v"}}},
      {"empty value", "[a]\nx=\n", {{"a.x", ""}}},
      {"no newline at end", "x=1", {{"x", "1"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.text), c.want) << c.name;
}

TEST(SettingsGet, TypedGettersFallBack) {
  Settings s;
  settings_parse(s,
                 "u1=+42\nu2=-0\nu3=4294967296\nu4=0x10\nu5=\nu6=4294967295\n"
                 "b1=YES\nb2=Off\nb3=2\nb4=\nb5=1\n"
                 "f1=0.35\nf2=-Inf\nf3=1e39\nf4=12px\nf5=.5\n");
  struct U {
    const char* key;
    std::uint32_t want;
  };
  // The fallback 7 matches no stored number, so a 7 can only mean that the text was refused or the
  // key is missing.
  for (const U& c : {U{"u1", 42}, U{"u2", 7}, U{"u3", 7}, U{"u4", 7}, U{"u5", 7}, U{"u6", 4294967295u},
                     U{"missing", 7}}) {
    EXPECT_EQ(settings_get_u32(s, c.key, 7), c.want) << c.key;
  }
  struct B {
    const char* key;
    bool fallback, want;
  };
  // b3 is asked with both fallbacks: "2" is no boolean, so the answer has to follow the fallback
  // each time.
  for (const B& c : {B{"b1", false, true}, B{"b2", true, false}, B{"b3", true, true}, B{"b3", false, false},
                     B{"b4", true, true}, B{"b5", false, true}}) {
    EXPECT_EQ(settings_get_bool(s, c.key, c.fallback), c.want) << c.key;
  }
  EXPECT_EQ(settings_get_f32(s, "f1", 9.0f), 0.35f);
  EXPECT_EQ(settings_get_f32(s, "f2", 9.0f), -std::numeric_limits<float>::infinity());
  // Overflow counts as a value and not as a bad entry, so the fallback 9 is not used; the same
  // text still fits a double below.
  EXPECT_EQ(settings_get_f32(s, "f3", 9.0f), std::numeric_limits<float>::infinity());
  EXPECT_EQ(settings_get_f64(s, "f3", 9.0), 1e39);
  EXPECT_EQ(settings_get_f32(s, "f4", 9.0f), 9.0f);
  EXPECT_EQ(settings_get_f64(s, "f5", 9.0), 0.5);
  EXPECT_EQ(settings_get(s, "U1"), std::nullopt);  // getters do not fold
  EXPECT_EQ(settings_get(s, "u1"), "+42");
}

TEST(SettingsSet, FoldKeysAndWriteShortestNumbers) {
  Settings s;
  settings_set_str(s, "Display.Width", "Mixed Case");
  settings_set_bool(s, "ui.show", true);
  settings_set_u32(s, "a.zero", 0);
  settings_set_u32(s, "a.max", 4294967295u);
  settings_set_f32(s, "a.f1", 1.0f);
  settings_set_f32(s, "a.f2", 0.35f);
  settings_set_f32(s, "a.f3", -2.5f);
  settings_set_f64(s, "a.d", 90.0);
  settings_set_text(s, "a.t", std::string("handed over"));
  // Setters fold the key to lower case and leave the value's case alone. Numbers are stored in
  // their shortest form, 0.35 and not the longer digits of the nearest float.
  const Entries want = {{"a.d", "90"},        {"a.f1", "1"},      {"a.f2", "0.35"},
                        {"a.f3", "-2.5"},     {"a.max", "4294967295"}, {"a.t", "handed over"},
                        {"a.zero", "0"},      {"display.width", "Mixed Case"}, {"ui.show", "true"}};
  EXPECT_EQ(s.key_values, want);
  EXPECT_EQ(settings_get_f32(s, "a.f2", 0.0f), 0.35f);
}

TEST(SettingsSection, ListsNamesBehindThePrefix) {
  Settings s;
  // The neighbours [inputs] and [in] check that the match covers the whole section name up to its
  // dot. Names come back in key order, so bind.down precedes bind.up although it was written
  // later.
  settings_parse(s, "[input]\nbind.up=k:Up\nbind.down=k:Down\ndead_zone=0.3\n[inputs]\nx=1\n[in]\ny=2\n");
  const std::vector<std::pair<std::string, std::string>> want = {
      {"bind.down", "k:Down"}, {"bind.up", "k:Up"}, {"dead_zone", "0.3"}};
  EXPECT_EQ(settings_section(s, "input"), want);
  EXPECT_TRUE(settings_section(s, "nothing").empty());
}

TEST(SettingsText, SectionsInKeyOrderWithEmptyHeaderForLateBareKeys) {
  Settings s;
  settings_set_str(s, "display.width", "1280");
  settings_set_str(s, "game.arena", "hd");
  EXPECT_EQ(settings_text(s), "# Quenvar+ engine settings.\n\n[display]\nwidth = 1280\n\n[game]\narena = hd\n");

  Settings t;
  settings_set_str(t, "alone", "1");   // sorts before the sections: no header
  settings_set_str(t, "b.x", "2");
  settings_set_str(t, "zz", "3");      // sorts after b.x: under "[]"
  const std::string text = settings_text(t);
  // Without the empty header, zz would follow [b] and read back as b.zz.
  EXPECT_EQ(text, "# Quenvar+ engine settings.\nalone = 1\n\n[b]\nx = 2\n\n[]\nzz = 3\n");
  EXPECT_EQ(parsed(text), t.key_values);
}

TEST(SettingsText, NamesThatWouldNotReadBackAreLeftOut) {
  // Each of these would come back changed or vanish: outer blanks are stripped, a line starting
  // with '#' or ';' is a comment, "k=v" splits at its first '=', capitals are folded, and ".a"
  // would sit under the empty header and return as "a". The writer drops such an entry and keeps
  // the rest.
  const char* bad[] = {" a.b", "a .b", "a. b", "a.b ", "a.#b", "a.;b", "#a", "x\ny.z", "k=v", "a.b=c.d", "A.b", ".a"};
  for (const char* key : bad) {
    Settings s;
    // Writing to the map directly goes around the folding of the setters, which is how a key such
    // as "A.b" can get in.
    s.key_values[key] = "1";
    s.key_values["ok.key"] = "2";
    EXPECT_EQ(parsed(settings_text(s)), (Entries{{"ok.key", "2"}})) << key;
  }
  // These look odd but read back as they are.
  for (const char* key : {"a=b.c", "[a]", "a.[b]", "a."}) {
    Settings s;
    s.key_values[key] = "1";
    EXPECT_EQ(parsed(settings_text(s)), (Entries{{key, "1"}})) << key;
  }
  // Values that break the line or carry blanks at an end are left out too.
  for (const char* value : {"a\n[b]\nc = d", " padded", "padded\t"}) {
    // The first value would otherwise add a section and a key of its own to the file.
    Settings s;
    s.key_values["x.y"] = value;
    EXPECT_EQ(parsed(settings_text(s)), Entries{}) << value;
  }
}

TEST(SettingsText, GeneratedStoresReadBackAsWritten) {
  // Keys and values from an alphabet rich in the characters the format
  // gives a meaning to; whatever is written reads back unchanged, and
  // everything made of plain characters is written.
  const std::string alphabet = "ab.= []#;\t\nZ_9";
  // A fixed start value gives the same stores on each run, so a failing round can be repeated.
  // Unsigned arithmetic wraps by definition, which this generator relies on.
  std::uint32_t r = 12345;
  auto next = [&r] {
    r = r * 1103515245u + 12345u;
    return (r >> 16) & 0x7FFF;
  };
  auto word = [&](std::size_t max) {
    // The length is next() % max, so keys have 0 to 7 characters and values 0 to 5; empty ones are
    // part of the test.
    std::string w;
    for (std::size_t n = next() % max; n > 0; --n) w += alphabet[next() % alphabet.size()];
    return w;
  };
  // 'Z' is not plain because parsing folds keys to lower case. That leaves a, b, '.', '_' and 9.
  auto plain = [](const std::string& t) {
    return t.find_first_of("= []#;\t\nZ") == std::string::npos;
  };
  for (int round = 0; round < 500; ++round) {
    Settings s;
    for (int k = 0; k < 6; ++k) s.key_values[word(8)] = word(6);
    const std::string text = settings_text(s);
    const Entries back = parsed(text);
    // This loop shows that nothing is invented or altered, the next one that nothing plain is
    // lost. Either alone would pass for a writer that goes wrong the other way: an empty text
    // satisfies this one.
    for (const auto& [key, value] : back) {
      const auto it = s.key_values.find(key);
      ASSERT_NE(it, s.key_values.end()) << key << "\n" << text;
      EXPECT_EQ(it->second, value) << key;
    }
    for (const auto& [key, value] : s.key_values) {
      // An empty section cannot carry a dot: ".x" has no form in the file.
      if (plain(key) && plain(value) && key.rfind('.', 0) != 0) {
        EXPECT_EQ(back.count(key), 1u) << key;
      }
    }
    // Writing what was read gives the same text again.
    Settings again;
    again.key_values = back;
    EXPECT_EQ(settings_text(again), text);
  }
}

TEST_F(SettingsFile, RoundTripSkipsMalformedLines) {
  const fs::path file = dir_ / "qn-vode.ini";
  // The junk line has no '=' and is skipped. "[broken" opens no section, so mode still lands in
  // display.
  write_file(file,
             "; made by hand\n[Display]\nWidth = 1920\nthis line is junk\n[broken\nmode = Borderless\n"
             "[game]\narena=hd\n[input]\nbind.shot = key:Z # and X\n");
  Settings s = settings_load(file);
  EXPECT_EQ(s.path, file);
  const Entries want = {{"display.width", "1920"}, {"display.mode", "Borderless"},
                        {"game.arena", "hd"}, {"input.bind.shot", "key:Z # and X"}};
  ASSERT_EQ(s.key_values, want);

  settings_set_u32(s, "display.height", 1080);
  ASSERT_TRUE(settings_save(s).ok());
  EXPECT_FALSE(fs::exists(replace_temp_path(file)));
  const Settings again = settings_load(file);
  EXPECT_EQ(again.key_values, s.key_values);
  // The file is exactly the text of the store, so the hand-made comment and the junk lines are
  // gone after a save.
  EXPECT_EQ(read_file(file), settings_text(s));
}

TEST_F(SettingsFile, FilesNotReadWholeAreNeverWrittenOver) {
  const fs::path folder = dir_ / "folder.ini";
  fs::create_directory(folder);
  const fs::path fifo = dir_ / "fifo.ini";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path huge = dir_ / "huge.ini";
  // The file starts with a valid section, followed by 2 MiB of '#'. The store must still be empty:
  // a partly read file would lose its remainder at the next save.
  const std::string huge_bytes = "[game]\narena=hd\n" + std::string(2u << 20, '#');
  write_file(huge, huge_bytes);
  const fs::path zero = dir_ / "zero.ini";
  // The device reports no useful size and never ends, so a check of the size alone would not stop
  // the read. The link is followed and the target's type decides.
  fs::create_symlink("/dev/zero", zero);
  struct Case {
    fs::path path;
    const char* why;
  };
  const Case cases[] = {{folder, "not a regular file"},
                        {fifo, "not a regular file"},
                        {huge, "file too large"},
                        {zero, "not a regular file"},
                        {dir_ / "loop.ini", "Too many levels of symbolic links"}};
  // A link to itself makes the system fail with ELOOP, whose message is the expected reason. The
  // table above holds just the path, so creating the link afterwards is fine.
  fs::create_symlink("loop.ini", dir_ / "loop.ini");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    testing::internal::CaptureStderr();
    // Opening a FIFO for reading normally waits for a writer, and here there is none.
    Settings s = settings_load(c.path);  // a FIFO must not block here
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.path, c.path);
    EXPECT_TRUE(s.key_values.empty());
    // unread holds the reason and also marks the store: while it is set, settings_save returns ok
    // without touching the disk. An empty unread, as for the missing file below, lets saves
    // through.
    EXPECT_EQ(s.unread, c.why);
    EXPECT_EQ(err, "[warn] cannot read " + c.path.string() + ": " + c.why +
                       "; it is kept as it is and not written in this run\n");
    // Saves leave it alone, and say nothing more.
    settings_set_str(s, "game.arena", "classic");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(settings_save(s).ok());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // symlink_status looks at the name itself, so even a dangling link left at the temporary path
    // would be noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(replace_temp_path(c.path))));
  }
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
  EXPECT_EQ(read_file(huge), huge_bytes);
  EXPECT_EQ(fs::read_symlink(zero), "/dev/zero");
  EXPECT_EQ(fs::read_symlink(dir_ / "loop.ini"), "loop.ini");

  // A missing file is no fault: nothing is said and a later save creates it.
  testing::internal::CaptureStderr();
  Settings s = settings_load(dir_ / "qn-vode.ini");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(s.unread, "");
  settings_set_str(s, "game.arena", "classic");
  ASSERT_TRUE(settings_save(s).ok());
  EXPECT_EQ(settings_load(dir_ / "qn-vode.ini").key_values, s.key_values);
}

TEST_F(SettingsFile, BytesThatAreNotUtf8AreKeptLineByLine) {
  // A Latin-1 comment and value, a byte order mark before the first header.
  const fs::path file = dir_ / "qn-vode.ini";
  // The mark EF BB BF has to be skipped, or the first line would not begin with '[' and width
  // would lose its section. E9 on its own and C3 before 28 are not valid UTF-8, yet they must pass
  // through byte for byte.
  write_file(file, "\xEF\xBB\xBF[display]\n# caf\xE9\nwidth = 800\n[player]\nname = Jos\xE9 \xC3\x28\n");
  Settings s = settings_load(file);
  EXPECT_EQ(s.unread, "");
  const Entries want = {{"display.width", "800"}, {"player.name", "Jos\xE9 \xC3\x28"}};
  EXPECT_EQ(s.key_values, want);
  // Such a store reads back as it was written.
  settings_set_str(s, "game.arena", "hd\xFF");
  ASSERT_TRUE(settings_save(s).ok());
  EXPECT_EQ(settings_load(file).key_values, s.key_values);
}

TEST_F(SettingsFile, FailedSaveReportsTheSystemErrorAndKeepsTheStore) {
  // A regular file where the folder should be fails even for root.
  const fs::path not_a_folder = dir_ / "plain";
  write_file(not_a_folder, "x");
  // A store marked unread would save as ok without trying, so the error below also shows that
  // loading treats this path like a missing file.
  Settings s = settings_load(not_a_folder / "qn-vode.ini");
  settings_set_str(s, "game.arena", "hd");
  const Entries before = s.key_values;
  const Status st = settings_save(s);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "Not a directory");
  EXPECT_EQ(s.key_values, before);
  EXPECT_EQ(read_file(not_a_folder), "x");
}

TEST_F(SettingsFile, StoreWithoutPathWritesNothing) {
  Settings s;
  settings_set_str(s, "game.arena", "hd");
  const fs::path cwd = fs::current_path();
  // From an empty working folder, a stray write to a relative path would show up in dir_. The
  // working folder belongs to the whole process, so it is put back before the check.
  fs::current_path(dir_);
  EXPECT_TRUE(settings_save(s).ok());
  fs::current_path(cwd);
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(SettingsFile, SaveReplacesByRenameNeverInPlace) {
  const fs::path file = dir_ / "qn-vode.ini";
  write_file(file, "[game]\narena=classic\n");
  // A second name for the old file's contents: an in-place rewrite would
  // change it as well, a rename leaves it alone.
  const fs::path old_link = dir_ / "old";
  fs::create_hard_link(file, old_link);
  // A stale temporary planted as a link to a file outside: it must be
  // removed, not followed.
  const fs::path victim = dir_ / "victim";
  write_file(victim, "precious");
  // Opening this link for writing would overwrite victim, so the stale name has to be removed
  // before the new temporary is created.
  fs::create_symlink(victim, replace_temp_path(file));

  Settings s = settings_load(file);
  settings_set_str(s, "game.arena", "hd");
  ASSERT_TRUE(settings_save(s).ok());

  EXPECT_EQ(read_file(old_link), "[game]\narena=classic\n");
  EXPECT_EQ(read_file(victim), "precious");
  EXPECT_EQ(settings_get(settings_load(file), "game.arena"), "hd");
  EXPECT_FALSE(fs::exists(fs::symlink_status(replace_temp_path(file))));
}

TEST_F(SettingsFile, ReplaceFileLeavesTargetWhenTheRenameFails) {
  // The target is a non-empty folder: the temporary is written, the rename
  // fails, and neither the folder nor a temporary is left changed behind.
  const fs::path target = dir_ / "target";
  fs::create_directory(target);
  write_file(target / "inside", "x");
  // Called directly because a store loaded from a folder is marked unread, and its save would
  // never reach the rename.
  const Status st = replace_file(target, "data");
  EXPECT_FALSE(st.ok());
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_FALSE(fs::exists(replace_temp_path(target)));
}

}  // namespace
}  // namespace qn
