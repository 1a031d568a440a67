/*
 * Takes the program from its arguments to one of its ways of running and returns the exit code.
 * run_program sets up logging and reads the environment, run_entry answers the version and usage
 * cases itself, and run_roads settles the data source before choose_road looks at it. That order
 * matters, because the choice depends on whether options.data is filled. The folder helpers put
 * the home folder into the search list for both the start-up search and the import screen.
 */
#include "shooter/main/entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>

#include "engine/core/log.h"
#include "engine/gfx/renderer/bring_up.h"
#include "qn_download_page.h"
#include "engine/platform/sdl/platform.h"
#include "shooter/art/art.h"
#include "shooter/data_import/search.h"
#include "shooter/main/headless.h"
#include "shooter/main/windowed.h"

namespace qn {
namespace fs = std::filesystem;

namespace {

// Writes by length, so the view needs no terminating zero, and flushes so that the text is out at
// once.
void write_whole(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// Resolves links and relative parts so that two spellings of one folder compare equal. A path that
// cannot be resolved, such as a missing folder, is compared as given.
fs::path canonical_or_same(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::canonical(p, ec);
  return ec ? p : c;
}

}  // namespace

std::string_view download_page() { return build::kDownloadPage; }
std::string_view download_domain() { return build::kDownloadDomain; }

std::string no_data_error_text() {
  std::string text = "data.bin がオープンできません (no data.bin or qn108.zip found; get qn108.zip from ";
  text += download_page();
  text += ")";
  return text;
}

// A headless run without data takes the picture road only if a screenshot is asked for; otherwise
// it goes to the game road even with no data.
Road choose_road(const LaunchOptions& o) {
  if (o.headless) {
    if (!o.data && o.screenshot) return Road::HeadlessPicture;
    return Road::HeadlessGame;
  }
  return o.data ? Road::WindowedGame : Road::DataMissingWindow;
}

void classify_given_data(DataSource& data) {
  // Non-blocking, and only a regular file is looked at: a FIFO named as the
  // data must not stall the start. Anything unreadable stays Loose and the
  // loader reports it.
  const int fd = ::open(data.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  struct stat st {};
  char head[2] = {0, 0};
  // The type is checked before the read, so nothing is read from a pipe or device. A file shorter
  // than two bytes fails the length test and keeps its kind; "PK" is how a ZIP archive begins.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::read(fd, head, 2) == 2 && head[0] == 'P' && head[1] == 'K') {
    data.kind = DataKind::Zip;
  }
  ::close(fd);
}

DataSource given_data_source(const fs::path& path) {
  DataSource d{DataKind::Loose, path};
  classify_given_data(d);
  return d;
}

// Returns the list with home in it once: unchanged if home is already there, otherwise right after
// the first entry that is the current folder, or in front if there is none. For {/a, /work, /b}
// with cwd /work and home /h the result is {/a, /work, /h, /b}.
std::vector<fs::path> data_folders_with_home(const fs::path& home, std::vector<fs::path> listed, const fs::path& cwd) {
  const fs::path home_c = canonical_or_same(home);
  const fs::path cwd_c = canonical_or_same(cwd);
  auto at = listed.begin();
  bool after_cwd = false;
  for (auto it = listed.begin(); it != listed.end(); ++it) {
    const fs::path c = canonical_or_same(*it);
    // Tested throughout the loop, even after the current folder was met, since home may be listed
    // further down.
    if (c == home_c) return listed;
    if (!after_cwd && c == cwd_c) {
      at = it + 1;
      after_cwd = true;
    }
  }
  listed.insert(at, home);
  return listed;
}

std::vector<fs::path> import_search_folders(const fs::path& home) {
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  // If the current folder cannot be read, "." takes its place in the comparison.
  return data_folders_with_home(home, data_search_dirs(), ec ? fs::path(".") : cwd);
}

std::unique_ptr<ImportApp> make_import_screen(const Art& art, const LaunchOptions& options) {
  // Only --caps android, mobile or ios clear all three flags.
  const bool touch = options.caps && !(*options.caps)[0] && !(*options.caps)[1] && !(*options.caps)[2];
  return new_import_screen(art, options.home_dir / "data.bin", import_search_folders(options.home_dir), touch,
                           DownloadPage{std::string(download_page()), std::string(download_domain())},
                           ImportServices{[](std::string_view url) { return open_url(url); }, [] { return file_dialog_open(); }});
}

std::optional<DataSource> search_for_data(const fs::path& home) {
  const auto found = find_data_file(import_search_folders(home));
  if (!found) return std::nullopt;
  return DataSource{found->is_zip ? DataKind::Zip : DataKind::Loose, found->path};
}

void write_fatal(std::string_view text) {
  std::string line = "ERROR: ";
  line += text;
  line += '\n';
  write_whole(stderr, line);
}

// A path given by the user is classified but not replaced by a search, even when it cannot be
// opened. The search result is written back into options, where the chosen road finds it.
int run_roads(LaunchOptions& options) {
  if (options.data) {
    classify_given_data(*options.data);
  } else {
    options.data = search_for_data(options.home_dir);
  }
  switch (choose_road(options)) {
    case Road::HeadlessGame:
      return run_headless_game(options);
    case Road::HeadlessPicture:
      return run_headless_picture(options);
    case Road::DataMissingWindow:
    case Road::WindowedGame:
      return run_windowed_roads(options);
  }
  // Reached only if choose_road gave a value outside the four cases.
  return 1;
}

// Version text goes to stdout with exit code 0, usage text to stderr with 2.
int run_entry(const LaunchEnvironment& env, std::span<const std::string_view> args) {
  LaunchParse parse = parse_launch_options(env, args);
  switch (parse.outcome) {
    case LaunchParse::Outcome::Version:
      write_whole(stdout, version_line());
      return 0;
    case LaunchParse::Outcome::UsageError:
      write_whole(stderr, usage_text());
      return 2;
    case LaunchParse::Outcome::Run:
      break;
  }
  return run_roads(parse.options);
}

int run_program(int argc, char** argv) {
  init_log_level();
  // Before any GL context: the software rasteriser reads it once.
  choose_rasterizer_threads();
  const LaunchEnvironment env = read_launch_environment();
  std::vector<std::string_view> args;
  // Skips the program name. The views point into argv, which lives until the program ends.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return run_entry(env, args);
}

}  // namespace qn
