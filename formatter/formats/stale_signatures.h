// What other tools would still find on a medium after a new layout, cleared as wipefs clears
// it: a layout that leaves an old GPT, swap area or file system signature behind has the
// system (and gdisk, and mount) believe the old one.
#pragma once
#include <cstdint>

// Clears, before a new layout is written, every signature libblkid finds on the medium (the
// bytes of its magic, as `wipefs --all` does) and the marks it does not know: a volume
// structure descriptor in the recognition area from byte 32768 (the whole 2048-byte place),
// a volume descriptor anchor at block 256, at the last block but 256 or at the last block,
// and a GPT header made in 512-byte sectors at block 1 or in the last 512 bytes of the last
// block. Block 0 is left to the layout, which writes it first. Neighbouring blocks go in one
// request. Blocks below `keptEnd` (the partitions a
// re-edit keeps) are never touched. A block that cannot be read is not the scan's to judge:
// the new layout owns it, so it is written with zeros. Result 0, 0xF001 or 0xF003.
uint16_t ClearStaleSignatures(uint16_t drive, uint32_t keptEnd);
