#pragma once
// The data-missing screen of roads B and C: the import into the home folder,
// the search folders with the home folder, the download page of the build
// settings and the platform's URL opener and file dialog.
#include <memory>
#include <optional>

#include "shooter/import_screen/import_screen.h"
#include "shooter/main/launch_options.h"

namespace qn {

struct Art;

std::unique_ptr<ImportApp> new_data_missing_screen(const LaunchOptions& options, const Art& art);

// What the screen accepted, as the game's data source; none after a quit.
std::optional<DataSource> accepted_data(const ImportApp& screen);

// The warning line that a windowed run without data starts with.
void announce_data_missing();

}  // namespace qn
