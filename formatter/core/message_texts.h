// Message boxes and notices: every failure the formatter reports goes through
// ShowMessage with a message number, every completed action and the closing reboot
// reminder through ShowNotice with a notice number. Both leave the screen as it was.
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
};
constexpr uint16_t kMessageCount = 32;

enum : uint16_t {
  kNoticeReboot = 0,
  kNoticeAtHddDone = 1,
  kNoticeNsrDone = 2,
  kNoticeLowLevelDone = 3,
};
constexpr uint16_t kNoticeCount = 4;

// The texts, each a LineList of one group.
extern const char* const* const kMessages[kMessageCount];
extern const char* const* const kNotices[kNoticeCount];

// The message's box, centred at row 10 in yellow on red, with the bell; waits for any key.
void ShowMessage(uint16_t number);

// The notice's box, centred at row 10 in black on grey; waits for any key.
void ShowNotice(uint16_t number);
