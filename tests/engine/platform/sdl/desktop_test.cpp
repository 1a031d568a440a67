// The open-file dialog (zenity), the URL opener (xdg-open) and the local
// time zone, with stand-in tools on PATH.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/platform/sdl/platform.h"
#include "tests/engine/platform/sdl/fake_tools.h"
#include "tests/engine/platform/sdl/sdl_env.h"

namespace qn {
namespace {

using namespace std::chrono_literals;

const char* kFilterName = "Quenvar 1.08 (qn108.zip, data.bin)";

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::use_headless_sdl();
    auto p = platform_start("Dialog test", 320, 200);
    ASSERT_TRUE(p.ok()) << p.error();
    platform_.emplace(std::move(p).value());
  }
  void TearDown() override { platform_.reset(); }

  // Polls as the loop does until the dialog has closed (at most 5 s).
  bool wait_closed() {
    // The dialog's end is noticed through polling, so waiting without poll_events could run into
    // the time limit.
    for (int i = 0; i < 500 && file_dialog_open(); ++i) {
      poll_events(*platform_);
      std::this_thread::sleep_for(10ms);
    }
    return !file_dialog_open();
  }
  void drop(const char* path) {
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    // SDL expects the path of a drop event to come from its own allocator, because the receiver
    // releases it with SDL_free.
    e.drop.file = SDL_strdup(path);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }

  test::FakeTools tools_;
  std::optional<Platform> platform_;
};

// The script sleeps for 0.2 s before it answers, which leaves time for a second request and a
// dropped file while the dialog is open. That fixes the order of delivery: the drop is polled
// first, and the answer comes after it.
TEST_F(DialogTest, AChosenFileFollowsTheDroppedOnesAndTheFiltersReachZenity) {
  // One line per argument, one "call" line per start.
  tools_.add("zenity", "echo call >> '" + tools_.file("calls").string() +
                           "'\nfor a in \"$@\"; do echo \"$a\" >> '" + tools_.file("args").string() +
                           "'; done\n/bin/sleep 0.2\necho '/home/player/Downloads/qn108.zip'\n");
  open_file_dialog(*platform_, kFilterName, "zip;bin");
  EXPECT_TRUE(file_dialog_open());
  open_file_dialog(*platform_, kFilterName, "zip;bin");  // dropped: one at a time
  drop("/tmp/dropped/data.bin");
  ASSERT_TRUE(wait_closed());
  auto files = take_chosen_files(*platform_);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0], "/tmp/dropped/data.bin");
  EXPECT_EQ(files[1], "/home/player/Downloads/qn108.zip");
  // Taking the files also empties the list, so nothing is delivered twice.
  EXPECT_TRUE(take_chosen_files(*platform_).empty());
  EXPECT_EQ(tools_.read("calls"), "call\n");
  // The script writes each argument on its own line, so a filter name with spaces and brackets is
  // seen to arrive whole. The list "zip;bin" has become "*.zip *.bin".
  EXPECT_EQ(tools_.read("args"),
            "--file-selection\n"
            "--file-filter=Quenvar 1.08 (qn108.zip, data.bin) | *.zip *.bin\n"
            "--file-filter=All files | *\n");

  // Closed, a new one can open.
  open_file_dialog(*platform_, kFilterName, "zip;bin");
  EXPECT_TRUE(file_dialog_open());
  ASSERT_TRUE(wait_closed());
  EXPECT_EQ(take_chosen_files(*platform_).size(), 1u);
  EXPECT_EQ(tools_.read("calls"), "call\ncall\n");
}

// Output counts only together with a clean exit, and a clean exit only with output. The long
// answer is 1100 lines of 64 bytes, 70400 in all, against the limit of 65536. All cases share one
// platform, so each failed dialog must also leave room for the next.
TEST_F(DialogTest, CancelOrFailureDeliversNothing) {
  struct Case {
    const char* name;
    std::string script;
  };
  const Case cases[] = {
      {"cancelled", "exit 1\n"},
      {"empty answer", "exit 0\n"},
      {"answer with a failing exit", "echo /tmp/x.zip\nexit 5\n"},
      {"killed", "kill -9 $$\n"},
      // Over 64 KiB is no path: the answer is not kept, let alone delivered.
      {"answer too long", "i=0\nwhile [ $i -lt 1100 ]; do printf '%063d\\n' 0; i=$((i+1)); done\nexit 0\n"},
  };
  for (const Case& c : cases) {
    tools_.add("zenity", c.script);
    open_file_dialog(*platform_, kFilterName, "zip;bin");
    ASSERT_TRUE(wait_closed()) << c.name;
    EXPECT_TRUE(take_chosen_files(*platform_).empty()) << c.name;
  }
}

TEST_F(DialogTest, WithoutZenityTheDialogIsUnavailableAndDroppingStillWorks) {
  open_file_dialog(*platform_, kFilterName, "zip;bin");  // nothing on PATH
  // A tool that cannot start must not leave the dialog marked as open, or later requests would be
  // dropped.
  EXPECT_FALSE(file_dialog_open());
  drop("/tmp/qn108.zip");
  poll_events(*platform_);
  auto files = take_chosen_files(*platform_);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0], "/tmp/qn108.zip");
}

TEST_F(DialogTest, DroppingThePlatformEndsAnOpenDialog) {
  // exec replaces the shell with sleep, so ending the started process ends the sleep too and
  // leaves no child behind.
  tools_.add("zenity", "exec /bin/sleep 30\n");
  open_file_dialog(*platform_, kFilterName, "zip;bin");
  ASSERT_TRUE(file_dialog_open());
  auto t0 = std::chrono::steady_clock::now();
  platform_.reset();
  EXPECT_FALSE(file_dialog_open());
  // Far below the tool's 30 seconds, so the platform cannot have waited for it to finish by
  // itself.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
}

// The script writes to a temporary name and then renames it, so the wait below never sees a
// half-written file. It records the argument count before the URL.
TEST(OpenUrl, HandsTheUrlToXdgOpenAsOneArgument) {
  test::FakeTools tools;
  tools.add("xdg-open", "printf '%s|%s' \"$#\" \"$1\" > '" + tools.file("url.tmp").string() + "'\n/bin/mv '" +
                            tools.file("url.tmp").string() + "' '" + tools.file("url").string() + "'\n");
  // The ampersand, the $(...), the space and the quotes would all be changed or split by a shell;
  // the result "1|" plus the same text shows that none took part.
  const std::string url = "https://example.org/where?a=1&b=$(reboot) 'x'";
  Status s = open_url(url);
  ASSERT_TRUE(s.ok()) << s.error();
  for (int i = 0; i < 500 && !std::filesystem::exists(tools.file("url")); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(tools.read("url"), "1|" + url);
}

TEST(OpenUrl, FailsWhenNoOpenerStartsOrTheTextIsNoUrl) {
  test::FakeTools tools;  // empty PATH folder
  Status missing = open_url("https://example.org/");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("xdg-open"), std::string::npos) << missing.error();
  // With a working opener in place, the two refusals below can only come from the text. "--help"
  // would otherwise reach the tool as an option.
  tools.add("xdg-open", "exit 0\n");
  EXPECT_FALSE(open_url("").ok());
  EXPECT_FALSE(open_url("--help").ok());
  EXPECT_TRUE(open_url("https://example.org/").ok());
}

// Restores TZ after each test, since it belongs to the whole process and would leak into later
// tests.
class TimeZone : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    had_ = tz != nullptr;
    // Copied, because the pointer from getenv may not survive the setenv calls in the test.
    if (tz) old_ = tz;
  }
  void TearDown() override {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    // Makes the C library read the restored value again.
    tzset();
  }
  // Tells an unset variable from one set to an empty string.
  bool had_ = false;
  std::string old_;
};

TEST_F(TimeZone, OffsetFollowsTz) {
  struct Case {
    const char* tz;
    std::int32_t want;
  };
  // POSIX zone strings count hours west of UTC, so the signs flip: "JST-9" is 9*3600 = 32400
  // seconds ahead, and "3:30" is 12600 seconds behind.
  const Case cases[] = {{"JST-9", 32400}, {"UTC0", 0}, {"<-0330>3:30", -12600}, {"Asia/Tokyo", 32400},
                        {"America/Sao_Paulo", -10800}};
  for (const Case& c : cases) {
    // Only names with a slash need the zone database; the POSIX strings carry their own offset and
    // are tested everywhere.
    if (std::string(c.tz).find('/') != std::string::npos &&
        !std::filesystem::exists(std::filesystem::path("/usr/share/zoneinfo") / c.tz))
      continue;  // no zone database for the named zones
    setenv("TZ", c.tz, 1);
    EXPECT_EQ(local_utc_offset(), c.want) << c.tz;
  }
}

}  // namespace
}  // namespace qn
