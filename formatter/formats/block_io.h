// Blocks of the current unit's length read or written through the driver requests, as the
// disk formats move their records: a failed read is 0xF002, a failed write 0xF003, whatever
// the driver's own status was. A drive pays a seek and an erase pass for every write
// request, whatever its length, so the formats hand it whole runs of neighbouring blocks.
#pragma once
#include <cstdint>

uint16_t ReadOneBlock(uint16_t drive, uint32_t block, uint8_t* buffer);
uint16_t WriteOneBlock(uint16_t drive, uint32_t block, uint8_t* buffer);

// Returns once the writes sent so far are on the medium, not just in a cache on the way:
// the point before which a power cut may lose them in any order. The formats sync where the
// order of their writes matters: after the old layout is made invisible, before each boot
// sector or table that makes a new one visible, and before they say they are done. A driver
// that does not know the request (invalid function) keeps no cache. Result 0 or 0xF003.
uint16_t SyncMedium(uint16_t drive);

// One zero block at `block`: an old boot sector or table made no more, before the writes that
// replace it. Result 0, 0xF001 or 0xF003.
uint16_t WriteZeroBlock(uint16_t drive, uint32_t block);

// Before a format writes, its steps look at the same few places of the medium again and again
// (detection, the erase question, the stale signatures, the readers of the old layout), one
// block at a time. Between Begin and End, and only until the first write request, a block
// read once is served again from memory, and a block not yet read is read with the blocks
// after it (16 KB, the NSR recognition area's length) in one request: a drive pays ~30 ms
// a request, not a byte. A run that fails is read again block by block, so that a fault on
// a neighbour never fails a block that reads. The first write (or End) forgets it all; so
// does a Begin for another drive.
void BeginReadMemo(uint16_t drive);
void EndReadMemo();

// True when the `length` bytes of a block read all hold 0: nothing is written there.
bool BlockIsZero(const uint8_t* block, uint32_t length);

// The most blocks of `blockLength` bytes one request carries: the driver counts 512-byte
// sectors, 65535 at most.
uint32_t BlocksPerRequest(uint32_t blockLength);

// Writes the `count` blocks at `buffer` from block `first` in as few requests as the sector
// count allows, stopping at the first that fails. Result 0 or 0xF003.
uint16_t WriteBlockRun(uint16_t drive, uint32_t first, uint32_t count, uint8_t* buffer);

// Reads the `count` blocks from block `first` into `buffer` the same way: a drive pays its
// seek for every read request too. Result 0 or 0xF002.
uint16_t ReadBlockRun(uint16_t drive, uint32_t first, uint32_t count, uint8_t* buffer);

// Blocks built one by one and written together while they follow one another: the records
// of a sequence are made straight into their places in one buffer, and each run of
// neighbouring blocks goes to the driver as one request.
struct BlockGather {
  uint16_t drive;
  uint8_t* buffer;
  uint32_t capacity;  // blocks the buffer holds
  uint32_t first;     // the block the gathered run starts at
  uint32_t count;     // blocks gathered so far
};

// Takes a buffer of `capacity` blocks. Result 0 or 0xF001.
uint16_t OpenBlockGather(BlockGather* gather, uint16_t drive, uint32_t capacity);

// The places of `count` blocks from `block` (at most the capacity), zeroed, for the caller
// to fill before the next call. The run gathered so far is written first when these blocks
// do not follow it or do not fit after it. Result 0, or 0xF003 (0xFFFF for more blocks than
// the capacity) with *place null.
uint16_t GatherBlocks(BlockGather* gather, uint32_t block, uint32_t count, uint8_t** place);

// Writes what is gathered. Result 0 or 0xF003.
uint16_t FlushBlockGather(BlockGather* gather);

// Gives the buffer back; what was gathered and not flushed is dropped.
void CloseBlockGather(BlockGather* gather);

