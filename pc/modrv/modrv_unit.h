// The MO device driver stand-in's unit record: what a unit is (attachment, drive letters,
// medium), what backs it (an image file or a block device), its running state (lock count,
// low-level format, requests seen) and the faults a test has set on it. Faults are plain
// data here, checked at the one place every request passes through.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "pc/modrv/sysfs_disk.h"

enum ModrvKind : uint8_t {
  kModrvScsi = 1,
  kModrvIde = 2,
  kModrvSlot = 4,
};

struct ModrvBlockRange {
  uint32_t first;
  uint32_t last;  // inclusive
};

// A DOS error for one request code of one direction.
struct ModrvRequestError {
  bool send;
  uint8_t code;
  uint16_t dosError;
};

// What the driver answers to the reply-length request for `code`.
struct ModrvReplyLength {
  uint8_t code;
  uint16_t length;
};

struct ModrvFaults {
  std::vector<ModrvBlockRange> readErrors;   // reads touching these blocks fail (DOS error 30)
  std::vector<ModrvBlockRange> writeErrors;  // writes touching these blocks fail (DOS error 29)
  bool notReady = false;  // medium info reports type 0xFF; medium requests fail (DOS error 21)
  std::vector<ModrvRequestError> requestErrors;
  std::vector<ModrvReplyLength> replyLengths;
  uint8_t formatEndState = 1;  // the state a low-level format ends with (1 finished)
  // Block reads and writes raise this device error through int 24h (0x02 not ready, 0x0B
  // read fault) while criticalTimes is not used up; criticalTimes 0 means every time.
  bool critical = false;
  uint8_t criticalCode = 0;
  uint32_t criticalTimes = 0;
  // The failRequest-th request the unit receives (counting every receive and send, from 1)
  // fails with failError; with failOnward, every later request as well.
  uint32_t failRequest = 0;
  bool failOnward = false;
  uint16_t failError = 31;
  // A power cut at the powerCut-th block write (counting from 1; 0: none). Until then the
  // unit behaves as a drive with a volatile write cache: writes are held until a flush
  // request, and reads see them. At the cut the worst order for a layout applies: that last
  // write lands, the ones held before it are lost, and the process stops (SIGKILL).
  uint32_t powerCut = 0;
};

// A write the modelled cache holds: where it goes and its bytes.
struct ModrvHeldWrite {
  uint32_t sector;
  std::vector<uint8_t> bytes;
};

// One request as the unit saw it, kept for tests that check what a caller sent.
struct ModrvLogEntry {
  bool send;
  uint8_t code;
  uint16_t length;   // the transfer length DOS passed
  uint32_t sector;   // block transfers: first sector and sector count
  uint16_t count;
  uint16_t result;   // 0, the DOS error, or 0x100 + device code for a critical error
};

struct ModrvUnit {
  // Set-up, from the unit spec.
  std::string path;
  ModrvKind kind = kModrvScsi;
  int hostAdapter = -1;  // -1: not given, a default is chosen at start
  int scsiId = -1;
  int idePosition = -1;
  int slot = -1;
  char firstLetter = 0;  // 0: not given
  char lastLetter = 0;
  uint32_t blockLength = 0;  // 0: not given; 512, 1024, 2048 or 4096
  uint32_t blockCount = 0;   // 0: not given
  uint16_t mediumType = 1;
  bool writeProtected = false;
  std::string name;
  uint32_t formatMillis = 3000;
  uint8_t versionMajor = 1;
  uint8_t versionMinor = 50;
  char ident[6] = {};  // the reply's first five bytes when set, else "MOD" and the kind digits
  uint8_t unitFlag = 0x01;
  // The unit served when none is given (MO.IMG): the one whose image may be made without
  // blocks= when it is missing.
  bool defaultUnit = false;
  // A run that only reads (a report): the image is opened read-only, never created or
  // extended.
  bool readOnlyRun = false;
  // In a run that only reads, why this unit could not be opened: it is then not served (its
  // letters answer nothing), and the run reports the others and this refusal.
  std::string refusal;
  // fixed=1: a drive that tells it is neither removable nor an optical memory device is
  // served anyway (a fixed disk named by mistake is refused without it).
  bool fixedAllowed = false;
  ModrvFaults faults;

  // What backs the unit, filled at start.
  int fd = -1;
  bool isDevice = false;
  bool created = false;  // the image was created by this start
  bool extended = false;  // this start made the image longer, from formerBytes
  uint64_t formerBytes = 0;
  bool readOnly = false; // the file or device cannot be written (write-protected medium)
  // What the start says of the block length when the image's own bytes chose it, or
  // contradict the one given ("served as 512-byte blocks, as its boot sector says").
  std::string lengthNote;
  // No block= was given and the image's bytes did not tell its length: a format over what
  // it holds would write at a length no one chose, so the formatter refuses it (it learns
  // this from the signature table's header).
  bool lengthUnsure = false;

  // What sysfs says of a device's node (filled for every device at open).
  SysfsDisk sysfs;
  // Other processes that have the device open, which the exclusive open does not keep
  // out; said at start ("also open in process 812 (sh)"), empty when none.
  std::string openersNote;
  // The medium's size before it was found too large to serve (oversized): the medium info
  // carries 32 bits and the requests 2^32 sectors of 512 bytes.
  uint64_t trueBlockCount = 0;
  bool oversized = false;

  // A drive that answers SCSI commands (SG_IO): medium state, size, lock and format come
  // from the drive itself, and the fields above follow what it reports.
  bool scsi = false;
  std::string scsiAddress;     // host:channel:target:lun from sysfs, "" when unknown
  uint8_t scsiType = 0;        // INQUIRY peripheral device type
  bool scsiRemovable = false;  // INQUIRY RMB
  uint8_t scsiVersion = 0;
  std::string scsiText;        // INQUIRY vendor, product and revision
  uint32_t givenBlockCount = 0;  // blocks= as given (0: the drive's whole capacity)
  bool mediumPresent = false;
  bool needsFormat = false;    // the drive says the medium's format is corrupted (03/31)
  bool driveWriteProtected = false;  // MODE SENSE WP
  // Set when a block request met a medium change: block requests fail until the medium
  // is asked for again, so nothing meant for the old medium lands on the new one.
  bool changePending = false;
  uint32_t driveChanges = 0;    // medium changes the drive reported (06/28)
  bool removalPrevented = false;  // PREVENT MEDIUM REMOVAL is in force
  int formatPercent = -1;       // the drive's last format progress, -1 when not told
  std::string notes;            // what the drive reported that the end of the run tells

  // The last request that failed, for a caller that asks why (receive request 20): its DOS
  // error (0x100 + the device code for a critical error) and, when a drive's command was the
  // cause, that command's opcode and the sense data it answered with.
  uint16_t lastError = 0;
  uint8_t lastOpcode = 0;
  uint8_t lastSense[32] = {};
  uint8_t lastSenseLength = 0;
  bool verifyRefused = false;  // the drive answered VERIFY with ILLEGAL REQUEST

  // Running state.
  uint8_t lockCount = 0;
  uint32_t mediumChanges = 0;  // medium-changed notices received
  bool formatting = false;
  int64_t formatStartNanos = 0;  // monotonic
  uint8_t formatState = 1;        // state a poll answers when no format runs
  uint32_t requestCount = 0;
  uint32_t flushes = 0;  // flush requests carried out
  uint32_t blockWrites = 0;  // block writes received, for the power cut
  std::vector<ModrvHeldWrite> heldWrites;  // the modelled cache, oldest first
  // The signature probe's last answer for an image or block device, kept until a write or a
  // low-level format reaches the unit (nothing else writes it while it is served and locked):
  // libblkid reads the medium in dozens of small pieces per probe, and one format asks before
  // its question, its refusal and its clean-up. Empty: none kept. A drive is asked anew each
  // time, since its medium can change in it.
  std::vector<uint8_t> probeTable;
  std::deque<ModrvLogEntry> log;  // the most recent requests, oldest first
};

// The medium cannot be written: wp=, an image or device that cannot be opened for
// writing, or a drive whose MODE SENSE says so.
inline bool ModrvWriteProtected(const ModrvUnit& unit) {
  return unit.writeProtected || unit.readOnly || unit.driveWriteProtected;
}

// Units of the running driver, in the order they were given.
size_t ModrvUnitCount();
ModrvUnit* ModrvUnitAt(size_t index);

// The unit that owns DOS drive `drive` (1 = A:), or null.
ModrvUnit* ModrvUnitForDrive(uint8_t drive);

// Sets one key of a unit spec ("read-error=100-107", "not-ready", ...) on a unit, also on a
// running one; the same keys and texts as --unit. False with a one-line reason.
bool ModrvSetUnitKey(ModrvUnit* unit, const char* keyValue, std::string* error);
