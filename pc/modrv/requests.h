// The MO device driver's request set as DOS hands it over: receive requests (IOCTL input,
// int 21h 4404h) and send requests (IOCTL output, 4405h), each packet with its request code
// at offset 0 and its parameters after it; replies carry their data from offset 6 on.
#pragma once
#include <cstdint>

#include "pc/dos/block_driver.h"

// The codes are spelled as the formatter spells them (formatter/device/request_codes.h), but
// kept here on their own on purpose: the stand-in checks the formatter's requests against
// what the driver answers, so it must not take its codes from the code it checks.
enum : uint8_t {
  kReceiveReplyLength = 0,
  kReceiveDriverIdent = 1,
  kReceiveProbe = 3,
  kReceiveUnitInfo = 4,
  kReceiveMediumInfo = 7,
  kReceiveFormatState = 9,
  kReceiveReadBlocks = 10,
  kReceiveUnitIdent = 17,
  // This stand-in's own: the signatures libblkid finds on the medium (signature_probe.h),
  // as the table of pc/bytes/signature_table.h. A DOS driver has no such request and fails
  // it as an unknown function.
  kReceiveSignatures = 32,
  // A medium check's own: a run verified by the drive without its data (SCSI VERIFY), the
  // drive's defect counts, and the last failure with the drive's sense.
  kReceiveVerifyBlocks = 18,
  kReceiveDefectCounts = 19,
  kReceiveLastError = 20,
};

enum : uint8_t {
  kSendMediumChanged = 0,
  kSendStartFormat = 2,
  kSendWriteBlocks = 5,
  // The stand-in's own request, beyond the set the driver was written with: what the unit's
  // writes left in a cache (the host's, or the drive's) goes onto the medium before it
  // answers.
  kSendFlush = 32,
};

// The entry points modrv registers with DOS for every drive letter of its units; the
// context of each registration is the unit's record.
const DosBlockDriver* ModrvDriver();
