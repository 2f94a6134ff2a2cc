// The request transport to the MO device driver over DOS IOCTL.
#include "formatter/device/driver_io.h"

#include <cstring>

#include "formatter/core/heap.h"
#include "formatter/core/status.h"
#include "formatter/device/request_codes.h"
#include "pc/dos/dos_errors.h"
#include "pc/dos/ioctl.h"

namespace {
constexpr uint16_t kIdentBlockLength = 32;
constexpr uint16_t kDriverIdentLength = kReplyData + kIdentBlockLength;
// Every request's own reply length fits here.
constexpr uint16_t kLocalReplyLength = 256;

TransferWatch watch{};

uint16_t StatusFromDosError(uint16_t error) {
  switch (error) {
    case 0: return 0;
    case 1: return kStatusInvalidFunction;
    case 5: return kStatusAccessDenied;
    case 6: return kStatusInvalidHandle;
    case 13: return kStatusInvalidData;
    default: return kStatusUnknown;
  }
}

// The driver may ask for more than the request's own length, never less: a word of
// 0x8000 or more reads as negative and so keeps the default.
uint16_t TransferLength(uint16_t driverLength, uint16_t defaultLength) {
  if (static_cast<int16_t>(driverLength) > static_cast<int16_t>(defaultLength)) {
    return driverLength;
  }
  return defaultLength;
}
}  // namespace

uint16_t IoctlReceive(uint8_t drive, uint8_t* buffer, uint16_t* length) {
  uint16_t error = DosIoctlReceive(drive, buffer, length);
  if (error == kDosInvalidDiskChange) watch.mediumChanged = true;
  return StatusFromDosError(error);
}

uint16_t IoctlSend(uint8_t drive, uint8_t* buffer, uint16_t* length) {
  uint8_t code = buffer[0];
  uint16_t error = DosIoctlSend(drive, buffer, length);
  if (error == kDosInvalidDiskChange) watch.mediumChanged = true;
  if (error == 0 && code == kSendWriteBlocks) watch.wroteBlocks = true;
  return StatusFromDosError(error);
}

void ResetTransferWatch() { watch = TransferWatch{}; }

TransferWatch CurrentTransferWatch() { return watch; }

uint16_t GetReplyLength(uint8_t drive, uint8_t requestCode, uint16_t* length) {
  uint8_t packet[kUnnegotiatedLength] = {};
  packet[0] = kReceiveReplyLength;
  packet[1] = requestCode;
  uint16_t transfer = kUnnegotiatedLength;
  uint16_t status = IoctlReceive(drive, packet, &transfer);
  if (status != 0) return status;
  *length = static_cast<uint16_t>(packet[1] | (packet[2] << 8));
  return 0;
}

uint16_t NegotiatedReceive(uint8_t drive, ReceiveRequest* request) {
  uint16_t driverLength = 0;
  uint16_t status = GetReplyLength(drive, request->code, &driverLength);
  if (status != 0) return status;

  uint16_t length = TransferLength(driverLength, request->defaultLength);
  // A driver that asks for more than the default gets a buffer from the heap. Both
  // buffers start cleared, so that reply bytes the driver leaves out read as zeros and
  // never as what the memory held before.
  uint8_t local[kLocalReplyLength] = {};
  uint8_t* buffer = local;
  if (length != request->defaultLength || length > kLocalReplyLength) {
    buffer = HeapAllocate(length);
    if (buffer == nullptr) return kStatusNoMemory;
    std::memset(buffer, 0, length);
  }

  buffer[0] = request->code;
  if (request->parameterCount > 0) {
    std::memcpy(buffer + 1, request->parameters, request->parameterCount);
  }
  uint16_t transfer = length;
  status = IoctlReceive(drive, buffer, &transfer);
  if (status == 0) {
    request->transferred = transfer;
    if (request->replyCount > 0) {
      std::memcpy(request->reply, buffer + request->replyOffset, request->replyCount);
    }
  }
  if (buffer != local) HeapRelease(buffer);
  return status;
}

uint16_t GetDriverIdent(uint8_t drive, uint8_t* ident, uint16_t* interfaceType) {
  *interfaceType = kStatusUnknown;
  uint8_t reply[kDriverIdentLength];
  ReceiveRequest request{kReceiveDriverIdent, nullptr, 0, kDriverIdentLength,
                         reply, 0, kDriverIdentLength, 0};
  uint16_t status = NegotiatedReceive(drive, &request);
  if (status != 0) return status;

  // The second character must be a digit too: read as one without that check, a reply
  // cut short after "MOD5" would come out as 2 and pass for an IDE driver.
  if (reply[0] == 'M' && reply[1] == 'O' && reply[2] == 'D' &&
      (reply[3] == '0' || reply[3] == '5') && reply[4] >= '0' && reply[4] <= '9') {
    *interfaceType = static_cast<uint16_t>((reply[3] - '0') * 10 + (reply[4] - '0'));
  }
  std::memcpy(ident, reply + kReplyData, kIdentBlockLength);
  return 0;
}

void LockMedium(uint8_t drive, uint8_t function, uint8_t* lockCount) {
  uint8_t parameters[2] = {function, 0};
  DosLockMedium(drive, parameters);
  *lockCount = parameters[1];
}
