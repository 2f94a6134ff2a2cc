// The numbers and texts of the formatter's messages and notices: every failure a flow
// reports is a message number, every completed action and the closing reboot reminder a
// notice number. A front end shows the text its own way (the screens in a box).
#pragma once
#include <cstdint>

enum : uint16_t {
  kMessageUnknownError = 0,
  kMessageCannotFormat = 1,
  kMessageLabelWriteFailed = 2,
  kMessageNoDriver = 4,
  kMessageNotReady = 6,
  kMessageReadError = 7,
  kMessageWriteError = 8,
  kMessageWriteProtected = 9,
  kMessageFormatUnitError = 11,
  kMessageNoSpace = 13,
  kMessageTooManyNsrPartitions = 14,
  kMessageNsrLevel = 15,
  kMessageNsrInfo = 16,
  kMessageOutOfSpecification = 17,
  kMessageDosVersion = 18,
  kMessageTooManyDrives = 19,
  kMessageBlockLength = 20,
  kMessageNoDrive = 21,
  kMessageInconsistentPartitions = 22,
  kMessageVolumeTooLarge = 24,
  kMessageNeedsLowLevelFormat = 26,
  kMessageNoPartitionRoom = 27,
  kMessageCannotChangePartition = 28,
  kMessageNoMemory = 30,
  kMessagePartitionTooLarge = 31,  // ours: the capacity window's figure past one FAT volume
  kMessageBlockLengthUnsure = 32,  // ours: a medium whose block length no one chose
};
constexpr uint16_t kMessageCount = 33;

enum : uint16_t {
  kNoticeReboot = 0,
  kNoticeAtHddDone = 1,
  kNoticeNsrDone = 2,
  kNoticeLowLevelDone = 3,
};
constexpr uint16_t kNoticeCount = 4;

// The texts, each a list of lines ended by two empty strings (one group of a window).
extern const char* const* const kMessages[kMessageCount];
extern const char* const* const kNotices[kNoticeCount];
