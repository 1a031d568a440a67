// qn-artcook: cooks the art sources (SVG sprites and shapes, font glyphs) into
// the built-in art pack blob.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/artcook/cook.h"
#include "vector_art/lib/art_pack.h"

namespace fs = std::filesystem;
using namespace qn;
using namespace qn::cook;

namespace {

// Bad arguments exit with 2, failures while cooking with 1, so a build script can tell them apart.
int usage() {
  std::fprintf(stderr, "usage: qn-artcook --art DIR --out FILE [--font-dir DIR]\n");
  return 2;
}

// Each line gives a key and a font file; a relative file is looked up under font_dir, while an
// absolute path replaces it, as the / operator of fs::path does.
Status load_faces(const std::string& tsv, const std::string& font_dir, FontSet& fonts) {
  std::ifstream f(tsv);
  if (!f) return make_error("cannot read " + tsv);
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    std::string key, file;
    if (!(ls >> key >> file)) return make_error(tsv + ": bad line: " + line);
    if (auto st = fonts.add(key, (fs::path(font_dir) / file).string()); !st) return st;
  }
  return {};
}

// Writes beside the target and renames at the end, so path keeps its old contents until the new
// bytes are completely written. The inner scope closes the stream before the rename.
Status write_file(const std::string& path, std::span<const uint8_t> bytes) {
  const std::string tmp = path + ".tmp";
  std::remove(tmp.c_str());
  {
    std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Flushing first brings buffered write errors, such as a full disk, into the stream state that
    // is tested next.
    o.flush();
    if (!o) return make_error("cannot write " + tmp);
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) return make_error("cannot rename " + tmp + ": " + ec.message());
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  std::string art, out, font_dir = "/usr/share/fonts/truetype";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Each option takes a value, so a last argument without one is an error whatever its name.
    if (i + 1 >= argc) return usage();
    if (a == "--art") art = argv[++i];
    else if (a == "--out") out = argv[++i];
    else if (a == "--font-dir") font_dir = argv[++i];
    else return usage();
  }
  if (art.empty() || out.empty()) return usage();

  FontSet fonts;
  if (auto st = load_faces((fs::path(art) / "fonts" / "faces.tsv").string(), font_dir, fonts); !st) {
    std::fprintf(stderr, "ERROR: %s\n", st.error().c_str());
    return 1;
  }
  std::vector<std::string> files;
  const fs::path root = fs::path(art) / "sprites";
  for (auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file() && e.path().extension() == ".svg") files.push_back(e.path().string());
  // Directory iteration has no fixed order; sorting keeps the order of the sprites in the pack the
  // same from run to run.
  std::sort(files.begin(), files.end());

  std::vector<Sprite> sprites;
  for (const std::string& f : files) {
    // The name is the path below sprites/ without its extension: sprites/ui/button.svg becomes
    // ui/button.
    std::string name = fs::relative(f, root).replace_extension("").generic_string();
    auto s = read_svg(f, name, fonts);
    if (!s) {
      std::fprintf(stderr, "ERROR: %s\n", s.error().c_str());
      return 1;
    }
    sprites.push_back(std::move(*s));
  }
  if (auto st = cook_font_sprites((fs::path(art) / "fonts" / "glyphs.tsv").string(), fonts, sprites); !st) {
    std::fprintf(stderr, "ERROR: %s\n", st.error().c_str());
    return 1;
  }
  auto blob = build_pack(sprites);
  if (!blob) {
    std::fprintf(stderr, "ERROR: %s\n", blob.error().c_str());
    return 1;
  }
  // The pack is parsed back before anything is written, so one that does not validate leaves the
  // output file as it was.
  ParsedArtPack parsed = parse_art_pack(*blob);
  if (!parsed) {
    std::fprintf(stderr, "ERROR: cooked pack does not validate: %s\n", parsed.error().display().c_str());
    return 1;
  }
  if (auto st = write_file(out, *blob); !st) {
    std::fprintf(stderr, "ERROR: %s\n", st.error().c_str());
    return 1;
  }
  const ArtPack& p = parsed.value();
  std::printf("qn-artcook: %u sprites, %u layer slots, rows: curves %u bands %u layers %u ramps %u bitmaps %u, %zu bytes\n",
              p.sprite_count, p.layer_slots, p.curves.rows, p.bands.rows, p.layer_image.rows, p.ramps.rows,
              p.bitmaps.rows, blob->size());
  return 0;
}
