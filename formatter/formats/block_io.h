// One block of the current unit's length read or written through the driver requests, as
// the disk formats move their records: a failed read is 0xF002, a failed write 0xF003,
// whatever the driver's own status was.
#pragma once
#include <cstdint>

uint16_t ReadOneBlock(uint16_t drive, uint32_t block, uint8_t* buffer);
uint16_t WriteOneBlock(uint16_t drive, uint32_t block, uint8_t* buffer);

// Where an NSR volume keeps the marks by which it is recognised: the volume recognition
// sequence from byte 32768 in places of 2048 bytes (eight of them), and the first anchor.
constexpr uint32_t kNsrRecognitionByte = 32768;
constexpr uint32_t kNsrDescriptorBytes = 2048;
constexpr uint32_t kNsrRecognitionPlaces = 8;
constexpr uint32_t kNsrFirstAnchorBlock = 256;
