// The request transport to the MO device driver: DOS IOCTL receive and send of request
// packets, the reply-length negotiation, the driver's identification reply, and the DOS lock
// of a removable medium. The requests (requests.h), the search for a loaded driver among
// them, stand on this transport, and it never calls back into them.
//
// Routines return 16-bit status codes: 0 success, 0xF001 no memory for a reply buffer,
// 0xF401..0xF404 DOS errors 1, 5, 6 and 13, 0xFFFF any other DOS error. Drive numbers
// are those of the IOCTL calls: 0 the default drive, 1 = A:, up to 25.
#pragma once
#include <cstdint>

// The highest drive number the formatter asks the driver about.
constexpr uint8_t kLastDriveNumber = 25;

// int 21h AX=4404h with the packet in `buffer` and *length bytes to transfer. On success
// *length becomes the number of bytes the driver transferred.
uint16_t IoctlReceive(uint8_t drive, uint8_t* buffer, uint16_t* length);

// int 21h AX=4405h, the same for requests that give data or start an action.
uint16_t IoctlSend(uint8_t drive, uint8_t* buffer, uint16_t* length);

// What the requests met since the watch was reset: a medium change the driver reported (DOS
// error 34, invalid disk change, which the status codes above fold into 0xFFFF) and whether
// a block write went through. A flow's outcome tells from it whether the medium it failed
// on was changed under it, and whether the one taken out got any of its blocks.
struct TransferWatch {
  bool mediumChanged;
  bool wroteBlocks;
};
void ResetTransferWatch();
TransferWatch CurrentTransferWatch();

// Receive request 0: how many bytes the driver needs for the reply of `requestCode`.
uint16_t GetReplyLength(uint8_t drive, uint8_t requestCode, uint16_t* length);

// One receive request with a negotiated reply length. The packet is `code` followed by
// `parameterCount` bytes of `parameters`; `defaultLength` is the request's own reply
// length, never undercut. After the call `replyCount` bytes of the reply from
// `replyOffset` on are in `reply`, and `transferred` holds what DOS reported.
struct ReceiveRequest {
  uint8_t code;
  const uint8_t* parameters;
  uint16_t parameterCount;
  uint16_t defaultLength;
  uint8_t* reply;
  uint16_t replyOffset;
  uint16_t replyCount;
  uint16_t transferred;
};
uint16_t NegotiatedReceive(uint8_t drive, ReceiveRequest* request);

// Receive request 1. `ident` gets the 32-byte identification block (bytes 22 and 23 are
// the driver's major and minor version); *interfaceType the two digits after "MOD" as a
// number (1 SCSI, 2 IDE, 4 slot, 50..59 foreign), or 0xFFFF when the reply does not
// start with "MOD0" or "MOD5".
uint16_t GetDriverIdent(uint8_t drive, uint8_t* ident, uint16_t* interfaceType);

enum : uint8_t {
  kLockMedium = 0,
  kUnlockMedium = 1,
  kQueryLock = 2,
};

// Generic IOCTL 0x48 (lock or unlock a removable medium) with `function`; hands back the
// lock count DOS reports. The call's own status is of no use to the callers.
void LockMedium(uint8_t drive, uint8_t function, uint8_t* lockCount);
