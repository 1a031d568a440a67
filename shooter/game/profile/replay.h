#pragma once
// The stage records moved to game/replay; this name stays for older includes.
#include "shooter/game/replay/replay.h"
