// The request codes of the MO device driver as the formatter sends them, and the facts of
// their packets that both the transport and the requests rely on. The driver stand-in
// (pc/modrv/requests.h) spells the same codes alike but keeps a copy of its own, so that it
// checks what the formatter sends rather than agreeing with it by construction.
#pragma once
#include <cstdint>

// Receive requests (IOCTL input, int 21h AX=4404h).
enum : uint8_t {
  kReceiveReplyLength = 0,
  kReceiveDriverIdent = 1,
  kReceiveProbe = 3,
  kReceiveUnitInfo = 4,
  kReceiveMediumInfo = 7,
  kReceiveFormatState = 9,
  kReceiveReadBlocks = 10,
  kReceiveUnitIdent = 17,
  // The driver stand-in's own request: what libblkid finds on the medium. A DOS driver
  // fails it as an unknown function, and the formats then keep to their own checks.
  kReceiveSignatures = 32,
  kReceiveVerifyBlocks = 18,
  kReceiveDefectCounts = 19,
  kReceiveLastError = 20,
};

// Send requests (IOCTL output, int 21h AX=4405h).
enum : uint8_t {
  kSendMediumChanged = 0,
  kSendStartFormat = 2,
  kSendWriteBlocks = 5,
  // The flush of the stand-in's driver: the unit's cached writes go onto the medium before
  // it answers. A driver without it answers invalid function (DOS error 1).
  kSendFlush = 32,
};

// Replies carry their data from this offset on.
constexpr uint16_t kReplyData = 6;

// The transfer length of a request whose reply length is not negotiated first (the
// negotiation itself, and the format state poll).
constexpr uint16_t kUnnegotiatedLength = 256;
