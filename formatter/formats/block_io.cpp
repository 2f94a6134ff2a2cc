// Block transfers of the disk formats: single blocks, whole runs, and runs gathered from
// records built one after another.
#include "formatter/formats/block_io.h"

#include <cstring>

#include "formatter/core/current_unit.h"
#include "formatter/core/heap.h"
#include "formatter/core/status.h"
#include "formatter/device/requests.h"

namespace {
constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kMaxSectorsPerRequest = 0xFFFF;

// The read memo: a few runs of blocks read ahead, replaced oldest first.
constexpr uint32_t kMemoRunBytes = 16384;
constexpr int kMemoRuns = 8;
// Block n of a run lies at (n - first) x the memo's block length in `bytes`; `first` and `count`
// mean something only while `valid` is set.
struct MemoRun {
  bool valid;
  uint32_t first;
  uint32_t count;
  uint8_t bytes[kMemoRunBytes];
};
struct ReadMemo {
  bool active;
  uint16_t drive;
  // The length the runs were read with. FromMemo serves nothing when the current unit's length
  // differs, since the offsets into a run would be wrong.
  uint32_t blockLength;
  int next;  // the run replaced next
  MemoRun runs[kMemoRuns];
};
ReadMemo memo;

void ForgetMemo() {
  memo.active = false;
  for (MemoRun& run : memo.runs) run.valid = false;
}

// A block the memo holds, copied to `buffer`; false when it holds none for this read.
bool FromMemo(uint16_t drive, uint32_t block, uint8_t* buffer) {
  if (!memo.active || drive != memo.drive || CurrentUnit.blockLength != memo.blockLength) return false;
  for (const MemoRun& run : memo.runs) {
    // The lower bound is tested first: the subtraction is unsigned and would wrap for a block
    // below the run.
    if (run.valid && block >= run.first && block - run.first < run.count) {
      std::memcpy(buffer, run.bytes + size_t{block - run.first} * memo.blockLength, memo.blockLength);
      return true;
    }
  }
  return false;
}

// Reads `block` and the blocks after it (to the medium's end) as one run into the memo;
// false when the run cannot be read (the caller reads the block alone).
bool ReadAheadIntoMemo(uint16_t drive, uint32_t block) {
  uint32_t length = CurrentUnit.blockLength;
  // These tests also protect the arithmetic below: a zero length would divide by zero, and a block
  // at or past the end would make the remaining count wrap.
  if (length == 0 || length > kMemoRunBytes || block >= CurrentUnit.blockCount) return false;
  // With 2048-byte blocks a run is 8 blocks; a read starting 3 blocks before the medium's end is
  // cut to 3.
  uint32_t count = kMemoRunBytes / length;
  if (count > CurrentUnit.blockCount - block) count = CurrentUnit.blockCount - block;
  MemoRun& run = memo.runs[memo.next];
  // Marked invalid before the read, because a failed transfer may leave the old bytes partly
  // overwritten. `next` then stays where it is, so the next read-ahead uses the same run.
  run.valid = false;
  uint16_t transferred = 0;
  if (ReadBlocks(drive, block, static_cast<uint16_t>(count), run.bytes, length, &transferred) != 0) return false;
  run.valid = true;
  run.first = block;
  run.count = count;
  memo.next = (memo.next + 1) % kMemoRuns;
  return true;
}
}  // namespace

void BeginReadMemo(uint16_t drive) {
  // A repeated Begin for the same drive and block length keeps what was read. Begins are not
  // counted, so a single End closes them all.
  if (memo.active && memo.drive == drive && memo.blockLength == CurrentUnit.blockLength) return;
  ForgetMemo();
  memo.active = true;
  memo.drive = drive;
  memo.blockLength = CurrentUnit.blockLength;
  memo.next = 0;
}

void EndReadMemo() { ForgetMemo(); }

uint16_t ReadOneBlock(uint16_t drive, uint32_t block, uint8_t* buffer) {
  if (FromMemo(drive, block, buffer)) return kStatusOk;
  if (memo.active && drive == memo.drive && ReadAheadIntoMemo(drive, block) && FromMemo(drive, block, buffer)) {
    return kStatusOk;
  }
  uint16_t transferred = 0;
  return ReadBlocks(drive, block, 1, buffer, CurrentUnit.blockLength, &transferred) == 0 ? kStatusOk
                                                                                          : kStatusReadError;
}

uint16_t WriteOneBlock(uint16_t drive, uint32_t block, uint8_t* buffer) {
  // Dropped before the request, so even a failed write leaves no old bytes to be served. The memo
  // stays off until the next BeginReadMemo.
  ForgetMemo();
  uint16_t transferred = 0;
  return WriteBlocks(drive, block, 1, buffer, CurrentUnit.blockLength, &transferred) == 0 ? kStatusOk
                                                                                           : kStatusWriteError;
}

uint16_t SyncMedium(uint16_t drive) {
  uint16_t status = FlushWrites(drive);
  return status == kStatusOk || status == kStatusInvalidFunction ? kStatusOk : kStatusWriteError;
}

uint16_t WriteZeroBlock(uint16_t drive, uint32_t block) {
  uint8_t* buffer = HeapAllocate(CurrentUnit.blockLength);
  if (buffer == nullptr) return kStatusNoMemory;
  std::memset(buffer, 0, CurrentUnit.blockLength);
  uint16_t status = WriteOneBlock(drive, block, buffer);
  HeapRelease(buffer);
  return status;
}

uint32_t BlocksPerRequest(uint32_t blockLength) {
  uint32_t sectorsPerBlock = blockLength / kSectorBytes;
  // 2048-byte blocks are 4 sectors each, so 65535 / 4 gives 16383 blocks. A block shorter than a
  // sector would divide by zero and gets 1.
  return sectorsPerBlock == 0 ? 1 : kMaxSectorsPerRequest / sectorsPerBlock;
}

namespace {
using Transfer = uint16_t (*)(uint16_t, uint32_t, uint16_t, uint8_t*, uint32_t, uint16_t*);

// `count` blocks from `first` moved by `transfer` in requests of the most blocks one carries.
bool TransferRun(Transfer transfer, uint16_t drive, uint32_t first, uint32_t count, uint8_t* buffer) {
  const uint32_t length = CurrentUnit.blockLength;
  const uint32_t most = BlocksPerRequest(length);
  while (count > 0) {
    // `most` is at most 65535, so the cast loses nothing. 40000 blocks of 2048 bytes go as 16383,
    // 16383 and 7234.
    uint16_t blocks = static_cast<uint16_t>(count < most ? count : most);
    uint16_t transferred = 0;
    if (transfer(drive, first, blocks, buffer, length, &transferred) != 0) return false;
    first += blocks;
    count -= blocks;
    buffer += size_t{blocks} * length;
  }
  return true;
}
}  // namespace

uint16_t WriteBlockRun(uint16_t drive, uint32_t first, uint32_t count, uint8_t* buffer) {
  ForgetMemo();
  return TransferRun(WriteBlocks, drive, first, count, buffer) ? kStatusOk : kStatusWriteError;
}

// Goes past the read memo: it neither takes blocks from it nor adds any.
uint16_t ReadBlockRun(uint16_t drive, uint32_t first, uint32_t count, uint8_t* buffer) {
  return TransferRun(ReadBlocks, drive, first, count, buffer) ? kStatusOk : kStatusReadError;
}

uint16_t OpenBlockGather(BlockGather* gather, uint16_t drive, uint32_t capacity) {
  *gather = BlockGather{drive, nullptr, capacity, 0, 0};
  // Sized with the current block length, which GatherBlocks and the flush read again, so the unit
  // must not change while the gather is open.
  gather->buffer = HeapAllocate(size_t{capacity} * CurrentUnit.blockLength);
  return gather->buffer == nullptr ? kStatusNoMemory : kStatusOk;
}

uint16_t GatherBlocks(BlockGather* gather, uint32_t block, uint32_t count, uint8_t** place) {
  *place = nullptr;
  if (count > gather->capacity) return kStatusUnknown;  // a caller's fault: no run holds them
  const bool follows = gather->count > 0 && block == gather->first + gather->count;
  // With capacity 8 and blocks 100 to 105 gathered, 2 blocks from 106 still fit; 3 from 106 make
  // 9, so the six are written and a new run starts at 106.
  if (!follows || gather->count + count > gather->capacity) {
    uint16_t status = FlushBlockGather(gather);
    if (status != kStatusOk) return status;
    gather->first = block;
  }
  const uint32_t length = CurrentUnit.blockLength;
  *place = gather->buffer + size_t{gather->count} * length;
  // The buffer is reused after each flush, so without this a record would show bytes of an earlier
  // one wherever the caller leaves gaps.
  std::memset(*place, 0, size_t{count} * length);
  gather->count += count;
  return kStatusOk;
}

uint16_t FlushBlockGather(BlockGather* gather) {
  uint32_t count = gather->count;
  // Emptied before the write, so a run that fails is dropped and a later flush does not send it
  // again.
  gather->count = 0;
  return count == 0 ? kStatusOk : WriteBlockRun(gather->drive, gather->first, count, gather->buffer);
}

void CloseBlockGather(BlockGather* gather) {
  HeapRelease(gather->buffer);
  *gather = BlockGather{};
}

bool BlockIsZero(const uint8_t* block, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) {
    if (block[i] != 0) return false;
  }
  return true;
}
