// Finding and clearing the signatures of layouts other than the one just written.
#include "formatter/formats/stale_signatures.h"

#include <cstring>

#include "formatter/core/current_unit.h"
#include "formatter/core/heap.h"
#include "formatter/core/status.h"
#include "formatter/formats/block_io.h"
#include "formatter/formats/nsr_descriptors.h"
#include "formatter/formats/nsr_layout.h"
#include "pc/bytes/le_bytes.h"

namespace {
constexpr char kGptSignature[] = "EFI PART";
constexpr uint32_t kGptSectorBytes = 512;

struct Scan {
  uint16_t drive;
  uint32_t keptEnd;
  uint32_t length;
  uint8_t* buffer;
};

bool HoldsStructureDescriptor(const uint8_t* block) {
  for (const char* identifier : kVolumeStructureIdentifiers) {
    if (std::memcmp(block + VolumeStructureRecord::kIdentifier, identifier, VolumeStructureRecord::kIdentifierLength) ==
        0) {
      return true;
    }
  }
  return false;
}

// An anchor, told from data that merely begins with 02 00 by its tag checksum.
bool HoldsAnchor(const uint8_t* block) {
  return ReadLe16(block + DescriptorTagRecord::kIdentifier) == kTagAnchor &&
         block[DescriptorTagRecord::kChecksum] == TagChecksum(block);
}

// A GPT header at the start of the block, or, for a table made in 512-byte sectors on a
// medium of longer blocks, in the block's last 512 bytes (the backup header's sector).
bool HoldsGptHeader(const uint8_t* block, uint32_t length, bool backup) {
  if (std::memcmp(block, kGptSignature, 8) == 0) return true;
  return backup && length > kGptSectorBytes && std::memcmp(block + length - kGptSectorBytes, kGptSignature, 8) == 0;
}

enum Signature { kStructure, kAnchor, kGptPrimary, kGptBackupOrAnchor };

bool Holds(Signature kind, const Scan& scan) {
  switch (kind) {
    case kStructure: return HoldsStructureDescriptor(scan.buffer);
    case kAnchor: return HoldsAnchor(scan.buffer);
    case kGptPrimary: return HoldsGptHeader(scan.buffer, scan.length, false);
    case kGptBackupOrAnchor: return HoldsGptHeader(scan.buffer, scan.length, true) || HoldsAnchor(scan.buffer);
  }
  return false;
}

// Whether `block` is one the clearing may touch and holds the signature. Result 0 or 0xF002.
uint16_t Find(const Scan& scan, uint32_t block, Signature kind, bool* held) {
  *held = false;
  if (block < scan.keptEnd || block >= CurrentUnit.blockCount) return kStatusOk;
  if (ReadOneBlock(scan.drive, block, scan.buffer) != kStatusOk) return kStatusReadError;
  *held = Holds(kind, scan);
  return kStatusOk;
}

// `count` zero blocks from `block`, as far as the medium reaches, in one run.
uint16_t Clear(const Scan& scan, uint32_t block, uint32_t count) {
  const uint32_t end = CurrentUnit.blockCount;
  if (block >= end) return kStatusOk;
  if (count > end - block) count = end - block;
  std::memset(scan.buffer, 0, size_t{count} * scan.length);
  return WriteBlockRun(scan.drive, block, count, scan.buffer);
}

uint16_t ClearIfHeld(const Scan& scan, uint32_t block, Signature kind) {
  bool held = false;
  uint16_t status = Find(scan, block, kind, &held);
  return status != kStatusOk || !held ? status : Clear(scan, block, 1);
}

// The places of the recognition area that hold a descriptor; neighbouring ones are cleared
// together, a run of places in one request.
uint16_t ClearRecognitionPlaces(const Scan& scan) {
  const uint32_t first = kNsrRecognitionByte / scan.length;
  const uint32_t perPlace = kNsrDescriptorBytes / scan.length != 0 ? kNsrDescriptorBytes / scan.length : 1;
  bool held[kNsrRecognitionPlaces] = {};
  for (uint32_t place = 0; place < kNsrRecognitionPlaces; ++place) {
    uint16_t status = Find(scan, first + place * perPlace, kStructure, &held[place]);
    if (status != kStatusOk) return status;
  }
  for (uint32_t place = 0; place < kNsrRecognitionPlaces;) {
    uint32_t end = place;
    while (end < kNsrRecognitionPlaces && held[end]) ++end;
    if (end > place) {
      uint16_t status = Clear(scan, first + place * perPlace, (end - place) * perPlace);
      if (status != kStatusOk) return status;
    }
    place = end + 1;
  }
  return kStatusOk;
}
}  // namespace

uint16_t ClearStaleSignatures(uint16_t drive, uint32_t keptEnd) {
  const uint32_t length = CurrentUnit.blockLength;
  const uint32_t count = CurrentUnit.blockCount;
  // Room for the whole recognition area, which may be cleared in one run.
  const size_t bytes = length > kNsrDescriptorBytes ? size_t{kNsrRecognitionPlaces} * length
                                                    : size_t{kNsrRecognitionPlaces} * kNsrDescriptorBytes;
  uint8_t* buffer = HeapAllocate(bytes);
  if (buffer == nullptr) return kStatusNoMemory;
  const Scan scan{drive, keptEnd, length, buffer};
  uint16_t status = ClearRecognitionPlaces(scan);
  if (status == kStatusOk) status = ClearIfHeld(scan, 1, kGptPrimary);
  if (status == kStatusOk) status = ClearIfHeld(scan, kNsrAnchorBlock, kAnchor);
  if (status == kStatusOk && count > kNsrSecondAnchorDistance) {
    status = ClearIfHeld(scan, count - kNsrSecondAnchorDistance, kAnchor);
  }
  if (status == kStatusOk && count > 0) status = ClearIfHeld(scan, count - 1, kGptBackupOrAnchor);
  HeapRelease(buffer);
  return status;
}
