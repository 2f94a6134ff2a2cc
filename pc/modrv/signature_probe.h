// What other Linux tools find on a unit's medium, asked of util-linux's libblkid, the library
// blkid, wipefs, mount and udev all trust: every signature with the bytes of its magic (as
// wipefs lists them) and the entries of a partition table (as sfdisk lists them). The
// formatter asks through a request of this stand-in's own (requests.h), since the library
// needs the host file or device that only the stand-in holds.
#pragma once
#include <cstdint>

#include "pc/modrv/modrv_unit.h"

// Fills `table` (kSignatureTableBytes of pc/bytes/signature_table.h) for the unit's medium:
// probed at the unit's block length as sector length and, for longer blocks, at 512 as well
// (what the tools see of an image file, whose sectors they take as 512 bytes). A medium that
// cannot be probed leaves kTableProbed clear.
void ModrvProbeSignatures(const ModrvUnit& unit, uint8_t* table);

// Whether libblkid finds anything on what `fd` holds (`bytes` long) at 512 or at `length`.
bool ModrvFindsSignature(int fd, uint64_t bytes, uint32_t length);
