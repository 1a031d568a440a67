#include "tools/standin/lib/standin.h"

#include <string>

#include "tools/standin/lib/sheets.h"
#include "tools/standin/lib/sounds.h"

namespace qn::standin {
namespace {

constexpr const char* kSoundMembers[] = {
    "bomb_1.ogg",  "bomb_2.ogg",  "bomb_3.ogg",   "bomb_4.ogg",   "bomb_pre.ogg", "bomb_all.ogg", "bomb_me.ogg",
    "damage.ogg",  "nodamage.ogg", "warning.ogg", "switch.ogg",   "wep0.ogg",     "wep1.ogg",     "fire_me.ogg",
    "fire_bl.ogg", "fire_cn.ogg", "fire_ls1.ogg", "fire_ls2.ogg", "fire_ls3.ogg", "fire_ms.ogg",  "barrier.ogg",
    "boost1.ogg",  "boost2.ogg",  "trans1.ogg",   "trans2.ogg",
};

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
  int serial = 0x51560000;  // "QV": one fixed serial per member
  for (const char* name : kSoundMembers) {
    const std::vector<float> samples = synth_effect(name);
    if (samples.empty()) return make_error(std::string("no design for ") + name);
    out.push_back(Member{name, encode_ogg(samples, kSoundRate, serial++)});
  }
  return out;
}

Result<StandinFiles> build_standin(const Bytes& plan_dat) {
  auto members = standin_members(plan_dat);
  if (!members) return make_error(members.error());
  StandinFiles f;
  f.data_bin = write_data_bin(*members);
  // As the older archive: the data file deflated inside the game's folder.
  const Bytes readme(kReadme, kReadme + sizeof kReadme - 1);
  f.archive = write_zip({zip_stored("qn108/readme.txt", readme), zip_deflated("qn108/data.bin", f.data_bin)});
  return f;
}

}  // namespace qn::standin
