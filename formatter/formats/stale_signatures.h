// What other tools would still find on a medium after a new layout, cleared as sfdisk's
// wipe clears it: a layout that leaves an old GPT or UDF volume behind has the system (and
// gdisk, and mount) believe the old one.
#pragma once
#include <cstdint>

// Clears each block that holds one of these signatures: a volume structure descriptor in the
// recognition area from byte 32768 (the whole 2048-byte place), a GPT header at block 1 or
// its backup in the last block, a volume descriptor anchor at block 256, at the last block
// but 256 or at the last block. Blocks below `keptEnd` (the partitions a re-edit keeps) are
// never touched. Result 0, 0xF001, 0xF002 (a block could not be read) or 0xF003.
uint16_t ClearStaleSignatures(uint16_t drive, uint32_t keptEnd);
