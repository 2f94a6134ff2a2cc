// The status codes of the whole formatter: 16-bit, 0 is success everywhere. The high byte
// groups them: 0xF0 general, 0xF1 unit selection, 0xF2 partitions, 0xF3 NSR, 0xF4 driver
// requests, 0xF5 DOS absolute disk access. Routines below the screens return these and
// show nothing; the flow that receives one chooses the message.
#pragma once
#include <cstdint>

constexpr uint16_t kStatusOk = 0;

constexpr uint16_t kStatusNoMemory = 0xF001;
constexpr uint16_t kStatusReadError = 0xF002;
constexpr uint16_t kStatusWriteError = 0xF003;
constexpr uint16_t kStatusNoBlockCount = 0xF005;  // the medium's block count was not reported
constexpr uint16_t kStatusVolumeTooLarge = 0xF006;  // a FAT volume of 1024 MB or more
constexpr uint16_t kStatusVolumeTooSmall = 0xF007;  // no room for the FATs, the root and one cluster
// Ours: the medium holds something and its block length was not read from it (no block=).
constexpr uint16_t kStatusBlockLengthUnsure = 0xF008;

// Not a failure: the unit is accepted, but its medium needs a low-level format.
constexpr uint16_t kStatusNeedsLowLevelFormat = 0xF100;

// Partitions.
constexpr uint16_t kStatusNoFreeSpace = 0xF200;            // not enough free space for the partition asked for
constexpr uint16_t kStatusPartitionTableInvalid = 0xF201;  // a partition table this program cannot treat
constexpr uint16_t kStatusNoPartitionRoom = 0xF203;        // no room for another partition
constexpr uint16_t kStatusPartitionTooLarge = 0xF204;      // ours: a size no partition's FAT volume can have

// NSR volume information that cannot be used.
constexpr uint16_t kStatusNsrUnknownDescriptor = 0xF301;  // a descriptor this program does not write
constexpr uint16_t kStatusNsrNoTerminator = 0xF302;       // no terminating descriptor in the sequence
constexpr uint16_t kStatusNsrTooMany = 0xF303;            // more partitions or free extents than the lists hold
constexpr uint16_t kStatusNsrIllegalLayout = 0xF304;      // sequence, extents or partitions out of place
constexpr uint16_t kStatusNsrMediumTooSmall = 0xF305;     // fewer blocks than the volume structure needs
constexpr uint16_t kStatusNsrMediumTooLarge = 0xF306;     // a partition space too long for its extent

// Driver requests refused by DOS.
constexpr uint16_t kStatusInvalidFunction = 0xF401;  // DOS error 1
constexpr uint16_t kStatusAccessDenied = 0xF402;     // DOS error 5
constexpr uint16_t kStatusInvalidHandle = 0xF403;    // DOS error 6
constexpr uint16_t kStatusInvalidData = 0xF404;      // DOS error 13

// Absolute read errors: 0xF500 plus the device error code (1..8, 11, 12, 15).
constexpr uint16_t kStatusAbsoluteReadBase = 0xF500;
constexpr uint16_t kStatusUnknownUnit = 0xF501;
constexpr uint16_t kStatusDriveNotReady = 0xF502;
constexpr uint16_t kStatusUnknownCommand = 0xF503;
constexpr uint16_t kStatusDataError = 0xF504;
constexpr uint16_t kStatusBadRequestLength = 0xF505;
constexpr uint16_t kStatusSeekError = 0xF506;
constexpr uint16_t kStatusUnknownMedium = 0xF507;
constexpr uint16_t kStatusSectorNotFound = 0xF508;
constexpr uint16_t kStatusReadFault = 0xF50B;
constexpr uint16_t kStatusGeneralFailure = 0xF50C;
constexpr uint16_t kStatusInvalidDiskChange = 0xF50F;

constexpr uint16_t kStatusUnknown = 0xFFFF;  // any other failure
