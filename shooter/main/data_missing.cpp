/*
 * Connects the data-missing screen to the launch options and the platform, and turns its result
 * into the game's data source. The screen installs into data.bin in the home folder, and
 * accepted_data is meant to be read once it has stopped.
 */
#include "shooter/main/data_missing.h"

#include <string>

#include "engine/core/log.h"
#include "engine/platform/sdl/platform.h"
#include "shooter/art/art.h"
#include "shooter/main/entry.h"

namespace qn {

std::unique_ptr<ImportApp> new_data_missing_screen(const LaunchOptions& options, const Art& art) {
  // --caps naming a mobile platform clears all three flags.
  const bool touch = options.caps && !(*options.caps)[0] && !(*options.caps)[1] && !(*options.caps)[2];
  // Wrapped in lambdas so that the screen itself does not depend on the platform layer.
  ImportServices services{[](std::string_view url) { return open_url(url); }, [] { return file_dialog_open(); }};
  return new_import_screen(art, options.home_dir / "data.bin", import_search_folders(options.home_dir), touch,
                           DownloadPage{std::string(download_page()), std::string(download_domain())},
                           std::move(services));
}

std::optional<DataSource> accepted_data(const ImportApp& screen) {
  // Empty data means that the screen ended by a quit, or is still running.
  if (!screen.data) return std::nullopt;
  return DataSource{screen.data->is_zip ? DataKind::Zip : DataKind::Loose, screen.data->path};
}

void announce_data_missing() {
  log_warn("the game data is missing. Get qn108.zip from " + std::string(download_page()) +
           ", then drop it on the window or choose it there");
}

}  // namespace qn
