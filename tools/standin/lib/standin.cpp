#include "tools/standin/lib/standin.h"

#include <string>

#include "tools/standin/lib/music.h"
#include "tools/standin/lib/sheets.h"
#include "tools/standin/lib/sounds.h"

namespace qn::standin {
namespace {

constexpr char kRemake[] = " (qn-standin --encode-sounds tools/standin/sounds makes them)";

constexpr char kReadme[] =
    "Quenvar+ stand-in data set.\r\n"
    "Sheet tables, boss plan and sound effects made by the project's own tools.\r\n";

}  // namespace

Result<std::vector<Member>> standin_members(const Bytes& plan_dat) {
  auto patterns = parse_sheet_patterns(builtin_sheet_patterns());
  if (!patterns) return make_error(patterns.error());
  auto members = sheet_members(*patterns);
  if (!members) return make_error(members.error());
  std::vector<Member> out = std::move(members).value();
  if (!plan_dat.empty()) out.push_back(Member{"plan.dat", plan_dat});
  // The first effect without a committed encoding fails the whole build, so a data file never
  // comes out with sounds left out.
  for (const char* name : kSoundMembers) {
    const std::span<const std::uint8_t> ogg = committed_sound(name);
    if (ogg.empty()) return make_error(std::string("no committed encoding of ") + name + kRemake);
    out.push_back(Member{name, Bytes(ogg.begin(), ogg.end())});
  }
  return out;
}

std::vector<MusicFile> encode_sound_sources() {
  std::vector<MusicFile> out;
  // Serials follow the position in the list: the third effect gets kSoundSerial + 2. Reordering
  // the names therefore changes the encoded bytes.
  int serial = kSoundSerial;
  for (const char* name : kSoundMembers) {
    out.push_back(MusicFile{name, encode_ogg(synth_effect(name), kSoundRate, serial++)});
  }
  serial = kMusicSerial;
  for (const char* name : kMusicPieces) {
    out.push_back(MusicFile{name, encode_ogg(synth_music_piece(name), kSoundRate, serial++)});
  }
  return out;
}

Result<StandinFiles> build_standin(const Bytes& plan_dat) {
  auto members = standin_members(plan_dat);
  if (!members) return make_error(members.error());
  StandinFiles f;
  // Filled before the archive, which compresses these same bytes.
  f.data_bin = write_data_bin(*members);
  // As the older archive: the data file deflated inside the game's folder.
  const Bytes readme(kReadme, kReadme + sizeof kReadme - 1);
  f.archive = write_zip({zip_stored("qn108/readme.txt", readme), zip_deflated("qn108/data.bin", f.data_bin)});
  return f;
}

}  // namespace qn::standin
