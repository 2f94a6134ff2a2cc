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

// Reads `block` and, when it holds the signature, writes `count` zero blocks from it.
uint16_t ClearIfHeld(const Scan& scan, uint32_t block, uint32_t count, Signature kind) {
  if (block < scan.keptEnd || block >= CurrentUnit.blockCount) return kStatusOk;
  if (ReadOneBlock(scan.drive, block, scan.buffer) != kStatusOk) return kStatusReadError;
  if (!Holds(kind, scan)) return kStatusOk;
  std::memset(scan.buffer, 0, scan.length);
  for (uint32_t i = 0; i < count && block + i < CurrentUnit.blockCount; ++i) {
    uint16_t status = WriteOneBlock(scan.drive, block + i, scan.buffer);
    if (status != kStatusOk) return status;
  }
  return kStatusOk;
}
}  // namespace

uint16_t ClearStaleSignatures(uint16_t drive, uint32_t keptEnd) {
  const uint32_t length = CurrentUnit.blockLength;
  const uint32_t count = CurrentUnit.blockCount;
  uint8_t* buffer = HeapAllocate(length);
  if (buffer == nullptr) return kStatusNoMemory;
  const Scan scan{drive, keptEnd, length, buffer};
  const uint32_t first = kNsrRecognitionByte / length;
  const uint32_t perPlace = kNsrDescriptorBytes / length != 0 ? kNsrDescriptorBytes / length : 1;
  uint16_t status = kStatusOk;
  for (uint32_t place = 0; place < kNsrRecognitionPlaces && status == kStatusOk; ++place) {
    status = ClearIfHeld(scan, first + place * perPlace, perPlace, kStructure);
  }
  if (status == kStatusOk) status = ClearIfHeld(scan, 1, 1, kGptPrimary);
  if (status == kStatusOk) status = ClearIfHeld(scan, kNsrAnchorBlock, 1, kAnchor);
  if (status == kStatusOk && count > kNsrSecondAnchorDistance) {
    status = ClearIfHeld(scan, count - kNsrSecondAnchorDistance, 1, kAnchor);
  }
  if (status == kStatusOk && count > 0) status = ClearIfHeld(scan, count - 1, 1, kGptBackupOrAnchor);
  HeapRelease(buffer);
  return status;
}
