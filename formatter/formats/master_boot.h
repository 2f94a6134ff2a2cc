// The master boot record image: the boot program that the AT hard-disk type format puts
// into block 0, copied whole into a zeroed block before the partition entries are written
// at 0x1BE.
#pragma once
#include <cstdint>

extern const uint8_t MasterBootImage[512];
