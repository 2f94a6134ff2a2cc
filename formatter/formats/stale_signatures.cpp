// Finding and clearing the signatures of layouts other than the one just written.
#include "formatter/formats/stale_signatures.h"

#include <cstring>

#include "formatter/core/current_unit.h"
#include "formatter/core/heap.h"
#include "formatter/core/status.h"
#include "formatter/device/requests.h"
#include "formatter/formats/block_io.h"
#include "formatter/formats/medium_signatures.h"
#include "formatter/formats/nsr_descriptors.h"
#include "formatter/formats/nsr_layout.h"
#include "pc/bytes/le_bytes.h"

namespace {
constexpr char kGptSignature[] = "EFI PART";
constexpr uint32_t kGptSectorBytes = 512;
// Room for every magic libblkid lists (two blocks each at most), the recognition area's
// places and the four single blocks.
constexpr size_t kWipePlaces = 2 * kFoundSignaturePlaces + kNsrRecognitionPlaces + 8;
// The most blocks one run reads and writes: the recognition area at 512-byte blocks.
constexpr uint32_t kRunBlocks = 32;

// Bytes [from, to) of `block` become zeros.
struct Wipe {
  uint32_t block;
  uint32_t from;
  uint32_t to;
};

struct WipeList {
  Wipe wipes[kWipePlaces];
  size_t count;
};

struct Scan {
  uint16_t drive;
  uint32_t keptEnd;
  uint32_t length;
  uint8_t* buffer;
};

// Kept in block order, so that neighbouring blocks form runs.
void AddWipe(WipeList* list, const Scan& scan, uint32_t block, uint32_t from, uint32_t to) {
  if (block < scan.keptEnd || block >= CurrentUnit.blockCount || list->count == kWipePlaces) return;
  size_t at = list->count++;
  while (at > 0 && list->wipes[at - 1].block > block) {
    list->wipes[at] = list->wipes[at - 1];
    --at;
  }
  list->wipes[at] = Wipe{block, from, to};
}

void AddWholeBlocks(WipeList* list, const Scan& scan, uint32_t block, uint32_t count) {
  for (uint32_t b = block; b < block + count; ++b) AddWipe(list, scan, b, 0, scan.length);
}

// The magic of each signature libblkid found, block by block. Block 0 is left out: every
// layout writes it whole as its first step (the master boot record, the new boot sector, or
// the NSR volume's zero block), so clearing it here would cost a request for nothing.
void AddFoundMagics(WipeList* list, const Scan& scan, const MediumSignatures& found) {
  for (uint16_t i = 0; i < found.count; ++i) {
    const FoundSignature& s = found.signatures[i];
    if (s.length == 0) continue;
    uint64_t end = s.offset + s.length;
    for (uint64_t at = s.offset; at < end;) {
      uint64_t block = at / scan.length;
      uint64_t blockEnd = (block + 1) * scan.length;
      uint64_t stop = end < blockEnd ? end : blockEnd;
      if (block != 0 && block <= UINT32_MAX) {
        AddWipe(list, scan, static_cast<uint32_t>(block), static_cast<uint32_t>(at - block * scan.length),
                static_cast<uint32_t>(stop - block * scan.length));
      }
      at = stop;
    }
  }
}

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

// Whether `block` is one the clearing may touch and holds the signature; a block that
// cannot be read counts as held, so that it is written with zeros.
bool Find(const Scan& scan, uint32_t block, Signature kind) {
  if (block < scan.keptEnd || block >= CurrentUnit.blockCount) return false;
  if (ReadOneBlock(scan.drive, block, scan.buffer) != kStatusOk) return true;
  return Holds(kind, scan);
}

void AddIfHeld(WipeList* list, const Scan& scan, uint32_t block, Signature kind) {
  if (Find(scan, block, kind)) AddWholeBlocks(list, scan, block, 1);
}

// The marks libblkid does not know: the places of the recognition area that hold a
// descriptor, the anchors, and a GPT of 512-byte sectors on longer blocks.
void AddOwnMarks(WipeList* list, const Scan& scan) {
  const uint32_t count = CurrentUnit.blockCount;
  const uint32_t first = kNsrRecognitionByte / scan.length;
  const uint32_t perPlace = kNsrDescriptorBytes / scan.length != 0 ? kNsrDescriptorBytes / scan.length : 1;
  for (uint32_t place = 0; place < kNsrRecognitionPlaces; ++place) {
    if (Find(scan, first + place * perPlace, kStructure)) AddWholeBlocks(list, scan, first + place * perPlace, perPlace);
  }
  AddIfHeld(list, scan, 1, kGptPrimary);
  AddIfHeld(list, scan, kNsrAnchorBlock, kAnchor);
  if (count > kNsrSecondAnchorDistance) AddIfHeld(list, scan, count - kNsrSecondAnchorDistance, kAnchor);
  if (count > 0) AddIfHeld(list, scan, count - 1, kGptBackupOrAnchor);
}

// Whether a wipe of the run from `first` leaves some of the block's bytes as they are: then
// the run is read before it is written.
bool Partial(const Wipe& wipe, uint32_t length) { return wipe.from != 0 || wipe.to != length; }

// The wipes from list[at] whose blocks follow one another, at most kRunBlocks: one read
// (when a wipe keeps part of a block) and one write. A run that cannot be read is written
// as zeros. Result 0 or 0xF003; *next is the first wipe after the run.
uint16_t ClearRun(const Scan& scan, const WipeList& list, size_t at, size_t* next) {
  const uint32_t first = list.wipes[at].block;
  uint32_t blocks = 1;
  bool read = false;
  size_t end = at;
  for (; end < list.count; ++end) {
    uint32_t block = list.wipes[end].block;
    if (block >= first + kRunBlocks || block > first + blocks) break;
    if (block == first + blocks) ++blocks;
    read = read || Partial(list.wipes[end], scan.length);
  }
  *next = end;
  uint8_t* buffer = scan.buffer;
  uint16_t transferred = 0;
  if (!read || ReadBlocks(scan.drive, first, static_cast<uint16_t>(blocks), buffer, scan.length, &transferred) != 0) {
    std::memset(buffer, 0, size_t{blocks} * scan.length);
  }
  for (size_t i = at; i < end; ++i) {
    const Wipe& wipe = list.wipes[i];
    std::memset(buffer + size_t{wipe.block - first} * scan.length + wipe.from, 0, wipe.to - wipe.from);
  }
  return WriteBlockRun(scan.drive, first, blocks, buffer);
}
}  // namespace

uint16_t ClearStaleSignatures(uint16_t drive, uint32_t keptEnd) {
  MediumSignatures found;
  uint16_t status = ReadMediumSignatures(drive, &found);
  if (status != kStatusOk) return status;
  const uint32_t length = CurrentUnit.blockLength;
  uint8_t* buffer = HeapAllocate(size_t{kRunBlocks} * length);
  if (buffer == nullptr) return kStatusNoMemory;
  const Scan scan{drive, keptEnd, length, buffer};
  WipeList list{};
  AddFoundMagics(&list, scan, found);
  AddOwnMarks(&list, scan);
  for (size_t at = 0; at < list.count && status == kStatusOk;) status = ClearRun(scan, list, at, &at);
  HeapRelease(buffer);
  return status;
}
