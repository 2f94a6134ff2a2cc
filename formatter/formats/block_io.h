// One block of the current unit's length read or written through the driver requests, as
// the disk formats move their records: a failed read is 0xF002, a failed write 0xF003,
// whatever the driver's own status was.
#pragma once
#include <cstdint>

uint16_t ReadOneBlock(uint16_t drive, uint32_t block, uint8_t* buffer);
uint16_t WriteOneBlock(uint16_t drive, uint32_t block, uint8_t* buffer);
