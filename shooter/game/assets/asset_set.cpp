/*
 * Builds the AssetSet from a data file that is either the plain pack or a zip holding it. Both
 * loaders read the file with a size limit, turn its bytes into a Pack, look for music and end in
 * build_checked, which parses the sheets and then takes the sounds. The first missing or malformed
 * member ends the load with an error, while missing music just leaves that field empty.
 */
#include "shooter/game/assets/asset_set.h"

#include <string>

#include "engine/audio/bgm.h"
#include "engine/audio/ogg.h"
#include "shooter/data/file_bytes.h"
#include "shooter/data_import/data_file.h"
#include "shooter/data_import/search.h"

namespace qn {
namespace fs = std::filesystem;
namespace {

const std::string kCannotOpen = "data.bin がオープンできません";

// `genuine`: the bytes are the accepted data.bin, whose effects are known to
// decode, so they wait undecoded; any other file has each one decoded here,
// where a broken sound still fails the load.
Result<AssetSet> build_checked(Pack pack, std::optional<Music> music, bool genuine) {
  AssetSet set;
  for (std::string_view sheet : kSheetNames) {
    const std::string member = std::string(sheet) + ".pat";
    const auto bytes = pack_lookup(pack, member);
    if (!bytes) return make_error(member + "がみつかりません.");
    auto entries = parse_pat(*bytes);
    if (!entries) return make_error(member + " is malformed");
    set.sheets.push_back(PatTable{std::string(sheet), std::move(*entries)});
  }
  // Both lists get their full length first, so a slot number indexes either one and slots without
  // a file stay empty.
  set.sounds.resize(kSoundSlots);
  set.pending_sounds.resize(kSoundSlots);
  for (const SoundFile& f : sound_files) {
    QN_CHECK_INDEX(f.slot, kSoundSlots);
    const auto bytes = pack_lookup(pack, f.member);
    if (!bytes) return make_error(std::string(f.member) + " が見つかりません");
    // An empty member is not left pending even in the genuine file; it goes to the decoder, whose
    // error would fail the load here.
    if (genuine && !bytes->empty()) {
      set.pending_sounds[f.slot].assign(bytes->begin(), bytes->end());
      continue;
    }
    auto sound = decode_ogg(*bytes, 0);
    if (!sound) return make_error(std::string(f.member) + ": " + sound.error());
    set.sounds[f.slot] = std::move(sound).value();
  }
  // The lookups above read from the local pack, so it is moved only after the last of them.
  set.sources.push_back(std::make_unique<Pack>(std::move(pack)));
  set.music = std::move(music);
  return set;
}

}  // namespace

Result<AssetSet> build_asset_set(Pack pack, std::optional<Music> music) {
  // Checked in a statement of its own, because the call below moves the pack and C++ does not fix
  // the order in which arguments are evaluated.
  const bool genuine = check_data_bin(pack.bytes());
  return build_checked(std::move(pack), std::move(music), genuine);
}

Result<AssetSet> load_from_data_bin(const fs::path& path, const fs::path& music_folder) {
  FileRead r = read_file_bounded(path, kMaxDataFileBytes);
  if (r.status != FileRead::Status::Ok)
    return make_error(kCannotOpen + " (cannot open " + path.string() + ": " + file_read_failure(r) + ")");
  auto pack = read_data_bin_directory(std::move(r.bytes));
  if (!pack) return make_error(kCannotOpen + " (" + pack.error() + ")");
  // The given music folder comes first; the data file's own folder is tried only if that yields
  // nothing.
  std::optional<Music> music = load_bgm(music_folder);
  // A bare file name lies in the working directory (the empty parent).
  if (!music && path.has_relative_path()) music = load_bgm(path.parent_path());
  return build_asset_set(std::move(pack).value(), std::move(music));
}

Result<AssetSet> load_from_zip(const fs::path& path, const fs::path& music_folder) {
  FileRead r = read_file_bounded(path, kMaxDataFileBytes);
  if (r.status != FileRead::Status::Ok) return make_error(path.string() + ": " + file_read_failure(r));
  auto decoded = decode_data_file(r.bytes);
  if (auto* e = std::get_if<ImportError>(&decoded)) return make_error(path.string() + ": " + import_error_text(*e));
  // The return above has ruled out the error alternative, so this get cannot throw.
  auto pack = read_data_bin_directory(std::get<std::vector<std::uint8_t>>(std::move(decoded)));
  if (!pack) return make_error(kCannotOpen + " (" + pack.error() + ")");
  // decode_data_file gave the genuine data.bin or failed.
  return build_checked(std::move(pack).value(), load_bgm(music_folder), true);
}

}  // namespace qn
