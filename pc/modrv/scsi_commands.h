// The SCSI commands the driver sends a real drive (SPC and SBC command blocks, big-endian
// fields) and the decoding of what the drive answers: sense data in fixed or descriptor
// format, INQUIRY, READ CAPACITY and the mode parameter header. Pure functions, no I/O.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

enum : uint8_t {
  kScsiTestUnitReady = 0x00,
  kScsiRequestSense = 0x03,
  kScsiFormatUnit = 0x04,
  kScsiInquiry = 0x12,
  kScsiModeSense6 = 0x1A,
  kScsiPreventAllow = 0x1E,
  kScsiReadCapacity10 = 0x25,
  kScsiRead10 = 0x28,
  kScsiWrite10 = 0x2A,
  kScsiSynchronizeCache10 = 0x35,
  kScsiVerify10 = 0x2F,
  kScsiReadDefectData10 = 0x37,
  kScsiModeSense10 = 0x5A,
  kScsiRead16 = 0x88,
  kScsiWrite16 = 0x8A,
  kScsiVerify16 = 0x8F,
  kScsiServiceActionIn16 = 0x9E,
  kScsiReadCapacity16Action = 0x10,
};

// SCSI status bytes and sense keys the driver tells apart.
enum : uint8_t {
  kScsiStatusGood = 0x00,
  kScsiStatusCheckCondition = 0x02,
  kScsiStatusBusy = 0x08,
};

enum : uint8_t {
  kSenseNoSense = 0x0,
  kSenseRecoveredError = 0x1,
  kSenseNotReady = 0x2,
  kSenseMediumError = 0x3,
  kSenseHardwareError = 0x4,
  kSenseIllegalRequest = 0x5,
  kSenseUnitAttention = 0x6,
  kSenseDataProtect = 0x7,
  kSenseAbortedCommand = 0xB,
};

// Peripheral device types of INQUIRY byte 0 that matter here.
enum : uint8_t {
  kScsiTypeDisk = 0x00,
  kScsiTypeCdRom = 0x05,
  kScsiTypeOptical = 0x07,
  kScsiTypeSimplifiedDisk = 0x0E,
};

// A device whose blocks the driver can serve: direct access (0), optical memory (7), and the
// simplified direct-access device (0x0E) of some USB bridges, which the kernel's sd driver
// serves as a disk. A CD-ROM, a tape or a write-once drive is none.
bool ScsiServedType(uint8_t deviceType);
// "CD-ROM drive", "tape drive", ... for the refusal that names the type.
std::string ScsiTypeName(uint8_t deviceType);

struct ScsiCdb {
  uint8_t bytes[16];
  uint8_t length;  // 6, 10 or 16
};

ScsiCdb ScsiTestUnitReadyCdb();
ScsiCdb ScsiRequestSenseCdb(uint8_t allocation);
ScsiCdb ScsiInquiryCdb(uint16_t allocation);  // standard data (EVPD 0, page 0)
ScsiCdb ScsiReadCapacity10Cdb();
ScsiCdb ScsiReadCapacity16Cdb(uint32_t allocation);
// All pages (0x3F), current values, block descriptors allowed: only the header is read.
ScsiCdb ScsiModeSense6Cdb(uint8_t allocation);
ScsiCdb ScsiModeSense10Cdb(uint16_t allocation);
ScsiCdb ScsiPreventAllowCdb(bool prevent);
// READ(10)/WRITE(10), or the 16-byte forms when the address or count does not fit them.
ScsiCdb ScsiReadCdb(uint64_t lba, uint32_t blocks);
ScsiCdb ScsiWriteCdb(uint64_t lba, uint32_t blocks);
// SYNCHRONIZE CACHE(10) of the whole medium (LBA 0, 0 blocks), waiting until it is done.
ScsiCdb ScsiSynchronizeCacheCdb();

// VERIFY(10), or (16) when the address or count does not fit: BYTCHK 0, so the drive reads
// and checks the blocks itself and sends nothing back.
ScsiCdb ScsiVerifyCdb(uint64_t lba, uint32_t blocks);

// READ DEFECT DATA(10) for one list, the primary (the maker's) or the grown (what the drive
// has remapped since), in the short block format; `allocation` 4 asks for the header alone,
// whose list length gives the count.
ScsiCdb ScsiReadDefectDataCdb(bool grown, uint16_t allocation);
constexpr uint16_t kScsiDefectHeaderLength = 4;

// The header of the defect data: whether the list asked for was given (PLISTV or GLISTV) and
// how many descriptors it holds, by the format the drive answered in (4 bytes a short block
// descriptor; 8 the long block, bytes-from-index and physical sector ones). False when the
// list was not given or its format has no known descriptor length.
bool ScsiDecodeDefectCount(const uint8_t header[kScsiDefectHeaderLength], bool grown, uint32_t* count);

// FORMAT UNIT that returns at once: the IMMED bit lives in the parameter list header, so
// the command carries that 4-byte short header and no defect list (FMTDATA 1, defect list
// length 0). CMPLST is 0, so the drive keeps the grown defects it has already mapped out
// and adds none: a medium with known bad sectors does not get them back into use.
constexpr size_t kScsiFormatHeaderLength = 4;
ScsiCdb ScsiFormatUnitCdb();
void ScsiFormatUnitHeader(uint8_t header[kScsiFormatHeaderLength]);

// Sense data, fixed (0x70/0x71) or descriptor (0x72/0x73) format.
struct ScsiSense {
  bool valid;  // a response code the driver knows
  uint8_t key;
  uint8_t asc;
  uint8_t ascq;
  bool sksv;           // the sense-key-specific bytes are valid
  uint16_t progress;   // with sksv for a not-ready sense: done so far, of 65536
};

ScsiSense ScsiDecodeSense(const uint8_t* sense, size_t length);

// "05/20/00", the way drive makers and sg3_utils write key, ASC and ASCQ.
std::string ScsiSenseCode(const ScsiSense& sense);
// The sense bytes as hex, for the one line a failure leaves on stderr.
std::string ScsiSenseBytes(const uint8_t* sense, size_t length);

bool ScsiNoMedium(const ScsiSense& sense);        // 02/3A/xx
bool ScsiBecomingReady(const ScsiSense& sense);   // 02/04/01: spinning up
bool ScsiMediumChanged(const ScsiSense& sense);   // 06/28/xx
bool ScsiFormatInProgress(const ScsiSense& sense);  // 02/04/04 (or NO SENSE with it)
bool ScsiFormatCorrupted(const ScsiSense& sense);   // 03/31/xx: the medium needs a format

// What a poll of a running FORMAT UNIT makes of the drive's answer to TEST UNIT READY (or
// REQUEST SENSE): still formatting, finished (GOOD) or failed (any other sense).
enum ScsiFormatPoll : uint8_t {
  kScsiFormatRunning = 0,
  kScsiFormatDone = 1,
  kScsiFormatFailed = 2,
};

struct ScsiFormatAnswer {
  ScsiFormatPoll state;
  int percent;  // 0..99 while running when the drive tells its progress, else -1
};

ScsiFormatAnswer ScsiDecodeFormatPoll(uint8_t status, const ScsiSense& sense);

// Standard INQUIRY data.
struct ScsiIdentity {
  uint8_t deviceType;  // byte 0, bits 0-4
  bool removable;      // byte 1, bit 7 (RMB)
  uint8_t version;     // byte 2
  // Vendor (8), product (16) and revision (4) as the drive gives them, printable ASCII with
  // anything else blank and the trailing blanks dropped: "KORVANE MO-640          1.00".
  std::string text;
};

bool ScsiDecodeInquiry(const uint8_t* data, size_t length, ScsiIdentity* identity);

struct ScsiCapacity {
  uint64_t blocks;  // the last LBA + 1
  uint32_t blockLength;
};

// READ CAPACITY(10): false when the last LBA is 0xFFFFFFFF (the (16) form must be asked).
bool ScsiDecodeCapacity10(const uint8_t data[8], ScsiCapacity* capacity);
void ScsiDecodeCapacity16(const uint8_t data[12], ScsiCapacity* capacity);

// The WP bit of the device-specific parameter in a mode parameter header.
bool ScsiWriteProtected6(const uint8_t header[4]);
bool ScsiWriteProtected10(const uint8_t header[8]);
