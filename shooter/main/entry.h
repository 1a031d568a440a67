#pragma once
// The program's entry: environment and command line, the data search, and
// the choice of the run road. main() only hands over to run_program.
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shooter/import_screen/import_screen.h"
#include "shooter/main/launch_options.h"

namespace qn {

// The older game's download page and its domain as the screens show it:
// build settings (QN_OLD_GAME_DOWNLOAD_URL, QN_OLD_GAME_DOWNLOAD_DOMAIN).
std::string_view download_page();
std::string_view download_domain();

// "data.bin がオープンできません (no data.bin or qn108.zip found; get ... from <page>)"
std::string no_data_error_text();

enum class Road : std::uint8_t {
  HeadlessGame,     // headless with data, or headless without data and without a screenshot
  HeadlessPicture,  // headless without data with a screenshot: the data-missing screen's picture
  DataMissingWindow,
  WindowedGame,
};
Road choose_road(const LaunchOptions& options);

// A given data path whose file starts with "PK" is the archive: the search
// would take the same file as one, so the given path does too.
void classify_given_data(DataSource& data);

// The listed search folders with the home folder added: left alone when a
// listed folder is the home folder (by canonical path); otherwise the home
// folder goes right after the working directory's entry, or first.
std::vector<std::filesystem::path> data_folders_with_home(const std::filesystem::path& home,
                                                          std::vector<std::filesystem::path> listed,
                                                          const std::filesystem::path& cwd);

// The data-missing screen over the art, installing into the home folder's
// data.bin and searching import_search_folders; the platform's URL opener
// and dialog state serve it.
std::unique_ptr<ImportApp> make_import_screen(const Art& art, const LaunchOptions& options);

// The folders the data search and the data-missing screen look in.
std::vector<std::filesystem::path> import_search_folders(const std::filesystem::path& home);

// Where the data search runs when neither QN_DATA nor --data named the data.
std::optional<DataSource> search_for_data(const std::filesystem::path& home);

// "ERROR: " and the text on stderr as one line.
void write_fatal(std::string_view text);

// The data source of a path given by QN_DATA, --data or a tool's --data:
// an archive when the file starts with "PK", else a loose data.bin.
DataSource given_data_source(const std::filesystem::path& path);

// Parses, then runs the road; returns the exit code (0, 1 fatal, 2 usage).
int run_entry(const LaunchEnvironment& env, std::span<const std::string_view> args);
// After parsing: the data search and the road. Returns the exit code.
int run_roads(LaunchOptions& options);

// The whole program: the log level first, then run_entry.
int run_program(int argc, char** argv);

}  // namespace qn
