// SG_IO: the kernel's pass-through of one SCSI command and its status and sense.
#include "pc/modrv/sg_io.h"

#include <cerrno>
#include <cstring>
#include <scsi/sg.h>
#include <sys/ioctl.h>

namespace {
// The table is kept by address, not copied, so whatever ScsiSetTransport was given must stay alive
// until another one is set.
const ScsiTransport* transport = nullptr;

// driver_status: the sense buffer is valid (DRIVER_SENSE); the rest is failure.
constexpr unsigned kDriverSense = 0x08;
constexpr unsigned kDriverStatusMask = 0x0F;

// The header holds the addresses of the command, the data and the sense buffer, so all three must
// outlive the ioctl that uses it.
sg_io_hdr_t Header(const ScsiCdb& cdb, ScsiDirection direction, void* data, uint32_t length, uint8_t* sense,
                   uint32_t timeoutMillis) {
  sg_io_hdr_t header{};
  header.interface_id = 'S';
  header.dxfer_direction = direction == kScsiFromDrive ? SG_DXFER_FROM_DEV
                           : direction == kScsiToDrive ? SG_DXFER_TO_DEV
                                                       : SG_DXFER_NONE;
  header.cmd_len = cdb.length;
  header.cmdp = const_cast<unsigned char*>(cdb.bytes);
  header.dxferp = direction == kScsiNoData ? nullptr : data;
  header.dxfer_len = direction == kScsiNoData ? 0 : length;
  header.sbp = sense;
  header.mx_sb_len = sense != nullptr ? kScsiSenseRoom : 0;
  header.timeout = timeoutMillis;
  return header;
}
}  // namespace

ScsiResult ScsiRun(int fd, const ScsiCdb& cdb, ScsiDirection direction, void* data, uint32_t length,
                   uint32_t timeoutMillis) {
  if (transport != nullptr) return transport->run(fd, cdb, direction, data, length, timeoutMillis);
  ScsiResult result{};
  sg_io_hdr_t header = Header(cdb, direction, data, length, result.sense, timeoutMillis);
  int done;
  do {
    done = ioctl(fd, SG_IO, &header);
  } while (done != 0 && errno == EINTR);
  if (done != 0) {
    // The other fields stay zero here, and a zero status byte means good in SCSI, so error has to
    // be tested before status, as ScsiGood does.
    result.error = errno;
    return result;
  }
  result.status = header.status;
  result.senseLength = header.sb_len_wr;
  result.residual = header.resid;
  unsigned driverStatus = header.driver_status & kDriverStatusMask;
  // Valid sense is an answer from the drive, not a transport failure: a driver_status of 0x28
  // masks to 0x08 and passes, while 0x06 counts as failed.
  result.transportFailed = header.host_status != 0 || (driverStatus != 0 && driverStatus != kDriverSense);
  result.decoded = ScsiDecodeSense(result.sense, result.senseLength);
  return result;
}

bool ScsiTakesSgIo(int fd) {
  if (transport != nullptr) return transport->takesCommands(fd);
  int version = 0;
  // Version 3 of the sg interface brought SG_IO; the block layer answers 30527 as well.
  return ioctl(fd, SG_GET_VERSION_NUM, &version) == 0 && version >= 30000;
}

void ScsiRunBare(int fd, const ScsiCdb& cdb) {
  if (transport != nullptr) {
    transport->run(fd, cdb, kScsiNoData, nullptr, 0, 10000);
    return;
  }
  // With no sense buffer and no result the caller learns nothing of the outcome, and an
  // interrupted ioctl is not repeated as it is in ScsiRun.
  sg_io_hdr_t header = Header(cdb, kScsiNoData, nullptr, 0, nullptr, 10000);
  ioctl(fd, SG_IO, &header);
}

void ScsiSetTransport(const ScsiTransport* given) { transport = given; }
