// The requests the formatter sends to the MO device driver: medium-changed notice, low-level
// format start and state, block reads and writes, unit and medium information, the unit's
// identification, the driver probe and the search for a loaded driver. Callers count in blocks of the medium's block
// length; the driver counts 512-byte sectors. Every routine returns the transport's status
// (driver_io.h) and shows nothing.
#pragma once
#include <cstdint>

#include "formatter/device/unit_info.h"

// Send request 0: the medium was rewritten, the driver must forget what it knew of it.
uint16_t NotifyMediumChanged(uint16_t drive);

// Send request 2: the unit starts its low-level format; the request returns at once.
uint16_t StartFormatUnit(uint16_t drive);

// Send request 32: what the unit still holds of the writes sent (a host's page cache, a
// drive's write cache) goes onto the medium before the request returns.
uint16_t FlushWrites(uint16_t drive);

// How many requests that change the medium were sent since the program started: every
// block write handed to the driver (a failed one may have written part of its blocks) and
// every low-level format the unit accepted. A flow that sees no change in it wrote nothing.
uint32_t MediumWritesSent();

// Send request 5 / receive request 10: `blockCount` blocks of `blockLength` bytes from
// `firstBlock`, to or from `buffer` (at least blockCount x blockLength bytes).
// *transferred is the byte count DOS reports for the request.
uint16_t WriteBlocks(uint16_t drive, uint32_t firstBlock, uint16_t blockCount, uint8_t* buffer,
                     uint32_t blockLength, uint16_t* transferred);
uint16_t ReadBlocks(uint16_t drive, uint32_t firstBlock, uint16_t blockCount, uint8_t* buffer,
                    uint32_t blockLength, uint16_t* transferred);

// Receive request 4: the UnitInfoRecord::kSize bytes of unit information (unit_info.h), as
// they come, or the fields the formatter reads from them. On failure the record holds zeros.
uint16_t GetUnitInfo(uint16_t drive, uint8_t* info);
uint16_t GetUnitInfo(uint16_t drive, UnitInfo* info);

// Bytes 1, 2 and 19 of the unit information. The out-values are written on failure too,
// and mean nothing then.
uint16_t GetUnitAddress(uint16_t drive, uint8_t* hostAdapter, uint8_t* target, uint8_t* slot);

// Receive request 7: medium type code (bit 15 write protected; 1 and 4 usable; 0x81 and
// 0x84 need a low-level format; 0xFF not ready), block count and block length in bytes.
uint16_t GetMediumInfo(uint16_t drive, uint16_t* mediumType, uint32_t* blockCount,
                       uint32_t* blockLength);

// Receive request 9: 0 formatting, 1 finished, anything else failed.
uint16_t GetFormatStatus(uint16_t drive, uint8_t* state);

// Receive request 17: the 55-byte identification block; from byte 3 on, the unit's name
// as NUL-terminated text.
uint16_t GetUnitIdent(uint16_t drive, uint8_t* ident);

// Receive request 3: 22 bytes of whatever the driver says about itself; only success
// matters to the callers.
uint16_t ProbeDriver(uint16_t drive, uint8_t* reply);

// 0 when some drive number 0..25 answers the driver probe, 0xFFFF when none does.
uint16_t FindDriver();

// Receive request 32, the driver stand-in's own: the table of pc/bytes/signature_table.h
// (kSignatureTableBytes) of what libblkid finds on the medium.
uint16_t GetSignatureTable(uint16_t drive, uint8_t* table);
// Receive request 18: the unit checks `blockCount` blocks from `firstBlock` itself (a drive's
// VERIFY; the driver reads an image's into a buffer of its own) and sends no data. A unit
// that cannot verify fails it (request 20 then tells DOS error 22), and the caller reads the
// blocks instead.
uint16_t VerifyBlocks(uint16_t drive, uint32_t firstBlock, uint16_t blockCount, uint32_t blockLength);

// Receive request 19: the counts of the drive's defect lists. `drive` false for a unit that
// keeps none (an image); each count only where the drive gave it.
struct DefectCounts {
  bool drive;
  bool primaryGiven;
  uint32_t primary;  // the maker's list
  bool grownGiven;
  uint32_t grown;    // the blocks the drive has remapped since
};
uint16_t GetDefectCounts(uint16_t drive, DefectCounts* counts);

// Receive request 20: why the unit's last request failed: the DOS error (21 not ready, 34 the
// medium changed, 22 a request the unit does not take, 30 read fault, ...; 0 when none
// failed) and, when a drive's command was the cause, its opcode and sense data.
constexpr uint16_t kLastErrorSenseRoom = 32;
struct LastError {
  uint16_t dosError;
  uint8_t opcode;
  uint8_t senseLength;
  uint8_t sense[kLastErrorSenseRoom];
};
uint16_t GetLastError(uint16_t drive, LastError* error);
