// The unit spec of --unit: "key=value,..." keys for a unit's set-up and its fault settings,
// and the usage text that documents them.
#pragma once
#include <string>
#include <string_view>

#include "pc/modrv/modrv_unit.h"

// Parses a whole spec into `unit` (which starts as a default record). False with a
// one-line reason naming the fault.
bool ModrvParseUnitSpec(const char* spec, ModrvUnit* unit, std::string* error);

// One "key" or "key=value" item. `running` refuses the keys that fix what backs the unit
// (path, kind, letters, block, blocks), which cannot change while it is served.
bool ModrvApplyUnitKey(ModrvUnit* unit, std::string_view item, bool running, std::string* error);
