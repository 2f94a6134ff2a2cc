// int 25h for the boot drive: sectors of the --boot-image file, or of the built-in volume.
#include "pc/dos/absolute_disk.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/dos/block_driver.h"
#include "pc/dos/boot_volume.h"
#include "pc/dos/dos_system.h"

namespace {
int imageFd = -1;
uint32_t imageSectors = 0;  // whole sectors in the image; a partial last one is not read
uint32_t faultReads = 0;  // reads still to fail with faultCode
uint8_t faultCode = 0;

bool ReadImageSector(uint32_t sector, uint8_t* out) {
  if (sector >= imageSectors) return false;
  size_t done = 0;
  while (done < 512) {
    ssize_t n = pread(imageFd, out + done, 512 - done, static_cast<off_t>(uint64_t{sector} * 512 + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}
}  // namespace

bool DosSetBootImage(const char* path, std::string* error) {
  if (path == nullptr) {
    if (imageFd >= 0) close(imageFd);
    imageFd = -1;
    imageSectors = 0;
    return true;
  }
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = std::string(path) + ": cannot open the boot image: " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    *error = std::string(path) + ": the boot image is not a regular file";
    close(fd);
    return false;
  }
  if (info.st_size < 512) {
    *error = std::string(path) + ": the boot image is shorter than one 512-byte sector";
    close(fd);
    return false;
  }
  if (imageFd >= 0) close(imageFd);
  imageFd = fd;
  uint64_t sectors = static_cast<uint64_t>(info.st_size) / 512;
  imageSectors = sectors > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(sectors);
  return true;
}

uint8_t DosAbsoluteRead(uint8_t drive, uint32_t firstSector, uint16_t count, uint8_t* buffer) {
  // Only the boot drive has sectors to read here; any other drive has nothing behind it
  // and reads as not ready.
  if (drive + 1 != DosGetBootDrive()) return kDeviceNotReady;
  if (faultReads > 0) {
    --faultReads;
    return faultCode;
  }
  if (uint64_t{firstSector} + count > (imageFd >= 0 ? imageSectors : kBootVolumeSectors)) return kDeviceSectorNotFound;
  for (uint16_t i = 0; i < count; ++i) {
    uint8_t* out = buffer + size_t{i} * 512;
    bool read = imageFd >= 0 ? ReadImageSector(firstSector + i, out) : BootVolumeSector(firstSector + i, out);
    if (!read) return kDeviceReadFault;
  }
  return 0;
}

void DosSetBootDriveFault(uint32_t reads, uint8_t code) {
  faultReads = code == 0 ? 0 : reads;
  faultCode = code;
}
