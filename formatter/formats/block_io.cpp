// Single-block transfers of the disk formats.
#include "formatter/formats/block_io.h"

#include "formatter/core/current_unit.h"
#include "formatter/core/status.h"
#include "formatter/device/requests.h"

uint16_t ReadOneBlock(uint16_t drive, uint32_t block, uint8_t* buffer) {
  uint16_t transferred = 0;
  return ReadBlocks(drive, block, 1, buffer, CurrentUnit.blockLength, &transferred) == 0 ? kStatusOk
                                                                                          : kStatusReadError;
}

uint16_t WriteOneBlock(uint16_t drive, uint32_t block, uint8_t* buffer) {
  uint16_t transferred = 0;
  return WriteBlocks(drive, block, 1, buffer, CurrentUnit.blockLength, &transferred) == 0 ? kStatusOk
                                                                                           : kStatusWriteError;
}
