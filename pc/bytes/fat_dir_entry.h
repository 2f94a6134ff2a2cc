// A FAT directory entry of 32 bytes, as the volume-label entry uses it: the record's named
// offsets, read and written through le_bytes.h.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t kFatEntryName = 0;          // 11: name and extension, or the volume label
constexpr size_t kFatEntryAttribute = 11;    // 1
constexpr size_t kFatEntryReserved = 12;     // 10: zero
constexpr size_t kFatEntryTime = 22;         // 2: hour x 2048 + minute x 32 + second / 2
constexpr size_t kFatEntryDate = 24;         // 2: (year - 1980) x 512 + month x 32 + day
constexpr size_t kFatEntryFirstCluster = 26; // 2
constexpr size_t kFatEntryFileSize = 28;     // 4
constexpr size_t kFatEntrySize = 32;

constexpr size_t kFatEntryNameSize = 11;
static_assert(kFatEntryName + kFatEntryNameSize == kFatEntryAttribute);
static_assert(kFatEntryAttribute + 1 == kFatEntryReserved);
static_assert(kFatEntryReserved + 10 == kFatEntryTime);
static_assert(kFatEntryTime + 2 == kFatEntryDate);
static_assert(kFatEntryDate + 2 == kFatEntryFirstCluster);
static_assert(kFatEntryFirstCluster + 2 == kFatEntryFileSize);
static_assert(kFatEntryFileSize + 4 == kFatEntrySize);

constexpr uint8_t kFatAttributeVolumeLabel = 0x08;
