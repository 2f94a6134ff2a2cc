// One SCSI command to a drive through Linux SCSI generic (the SG_IO ioctl), on an sd block
// device or an sg character device alike.
#pragma once
#include <cstdint>

#include "pc/modrv/scsi_commands.h"

enum ScsiDirection : uint8_t {
  kScsiNoData = 0,
  kScsiFromDrive = 1,
  kScsiToDrive = 2,
};

constexpr uint8_t kScsiSenseRoom = 32;

struct ScsiResult {
  int error;            // errno of a failed ioctl: the command never reached the drive
  bool transportFailed;  // the adapter or its driver failed the command (no status to trust)
  uint8_t status;       // the SCSI status byte
  uint8_t sense[kScsiSenseRoom];
  uint8_t senseLength;  // bytes of sense the drive returned
  ScsiSense decoded;
  int residual;         // bytes not transferred
};

inline bool ScsiGood(const ScsiResult& result) {
  return result.error == 0 && !result.transportFailed && result.status == kScsiStatusGood;
}

// Runs `cdb` with `length` bytes of `data` in `direction`, waiting at most timeoutMillis.
ScsiResult ScsiRun(int fd, const ScsiCdb& cdb, ScsiDirection direction, void* data, uint32_t length,
                   uint32_t timeoutMillis);

// True when the device behind `fd` takes SG_IO at all (sd, sr, sg; not loop, nbd, virtio).
// A partition or a device-mapper volume may answer too, as root, passing the commands on to
// the whole drive: sysfs tells those apart first (sysfs_disk.h).
bool ScsiTakesSgIo(int fd);

// The same command as ScsiRun with nothing but the ioctl: for a signal handler.
void ScsiRunBare(int fd, const ScsiCdb& cdb);

// Where the commands go: the kernel's SG_IO unless a test puts a drive of its own there
// (null gives SG_IO back).
struct ScsiTransport {
  bool (*takesCommands)(int fd);
  ScsiResult (*run)(int fd, const ScsiCdb& cdb, ScsiDirection direction, void* data, uint32_t length,
                    uint32_t timeoutMillis);
};
void ScsiSetTransport(const ScsiTransport* transport);
