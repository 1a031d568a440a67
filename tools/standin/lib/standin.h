#pragma once
// The stand-in data set: data.bin and the archive that holds it.
#include <vector>

#include "engine/core/result.h"
#include "tools/standin/lib/music.h"
#include "tools/standin/lib/writers.h"

namespace qn::standin {

struct StandinFiles {
  Bytes data_bin;
  Bytes archive;  // qn108.zip
};

// The members of data.bin in file order: the six sheet tables, plan.dat when
// given (empty: left out), then the 25 sound effects.
Result<std::vector<Member>> standin_members(const Bytes& plan_dat);
Result<StandinFiles> build_standin(const Bytes& plan_dat);

// The 25 effects and the music pieces synthesized and encoded afresh, the
// files tools/standin/sounds/ holds. Only a re-make uses them: the encoder's
// bytes depend on the machine, the committed ones do not.
std::vector<MusicFile> encode_sound_sources();

}  // namespace qn::standin
