// What the MO driver tests share: a temporary directory for their images, the driver set up
// and stopped around each test, and the IOCTL calls as a caller makes them.
#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "pc/dos/critical.h"
#include "pc/dos/dos_system.h"
#include "pc/dos/far_pointer.h"
#include "pc/bytes/le_bytes.h"
#include "pc/dos/ioctl.h"
#include "pc/modrv/modrv_host.h"
#include "pc/modrv/modrv_unit.h"

struct Reply {
  uint16_t error;
  uint16_t length;  // bytes transferred when error is 0
  std::array<uint8_t, 512> bytes;
};


// Receive request `code` with transfer length `length`; `parameter` goes to offset 1.
inline Reply Receive(uint8_t drive, uint8_t code, uint16_t length = 256, uint8_t parameter = 0) {
  Reply reply{};
  reply.bytes.fill(0xEE);
  reply.bytes[0] = code;
  reply.bytes[1] = parameter;
  reply.length = length;
  reply.error = DosIoctlReceive(drive, reply.bytes.data(), &reply.length);
  return reply;
}

inline uint16_t ReplyLength(uint8_t drive, uint8_t code) {
  Reply reply = Receive(drive, 0, 256, code);
  return reply.error == 0 ? ReadLe16(&reply.bytes[1]) : 0;
}

inline uint16_t Send(uint8_t drive, uint8_t code, uint16_t length = 10) {
  std::array<uint8_t, 16> packet{};
  packet[0] = code;
  return DosIoctlSend(drive, packet.data(), &length);
}

// A block transfer in 512-byte sectors with `buffer` handed over by its far address.
inline uint16_t Transfer(bool write, uint8_t drive, uint32_t sector, uint16_t count, uint8_t* buffer,
                         size_t bufferSize) {
  uint8_t packet[12] = {};
  packet[0] = write ? 5 : 10;
  uint32_t far = DosFarAddress(buffer, bufferSize);
  for (int i = 0; i < 4; ++i) packet[2 + i] = static_cast<uint8_t>(sector >> (8 * i));
  packet[6] = static_cast<uint8_t>(count);
  packet[7] = static_cast<uint8_t>(count >> 8);
  for (int i = 0; i < 4; ++i) packet[8 + i] = static_cast<uint8_t>(far >> (8 * i));
  uint16_t length = 12;
  uint16_t error = write ? DosIoctlSend(drive, packet, &length) : DosIoctlReceive(drive, packet, &length);
  DosFarRelease(far);
  return error;
}

inline uint16_t ReadSectors(uint8_t drive, uint32_t sector, uint16_t count, std::vector<uint8_t>* data) {
  data->assign(size_t{count} * 512, 0);
  return Transfer(false, drive, sector, count, data->data(), data->size());
}

inline uint16_t WriteSectors(uint8_t drive, uint32_t sector, std::vector<uint8_t> data) {
  return Transfer(true, drive, sector, static_cast<uint16_t>(data.size() / 512), data.data(), data.size());
}

inline uint8_t LockCall(uint8_t drive, uint8_t function, uint16_t* error = nullptr) {
  uint8_t parameters[2] = {function, 0xEE};
  uint16_t result = DosLockMedium(drive, parameters);
  if (error != nullptr) *error = result;
  return parameters[1];
}

// `size` bytes of a host file from `offset`, as the medium holds them; 0xEE marks bytes
// that could not be read.
inline std::vector<uint8_t> FileBytes(const std::string& path, off_t offset, size_t size) {
  std::vector<uint8_t> bytes(size, 0xEE);
  int fd = open(path.c_str(), O_RDONLY);
  EXPECT_GE(fd, 0) << path;
  EXPECT_EQ(pread(fd, bytes.data(), size, offset), static_cast<ssize_t>(size)) << path;
  close(fd);
  return bytes;
}

// The first sectors (512-byte units) of the block writes (send request 5) that the unit
// serving `drive` received, in order.
inline std::vector<uint32_t> BlockWriteSectors(uint8_t drive) {
  std::vector<uint32_t> sectors;
  for (const ModrvLogEntry& entry : ModrvUnitForDrive(drive)->log) {
    if (entry.send && entry.code == 5) sectors.push_back(entry.sector);
  }
  return sectors;
}

// Block writes the unit received, in order: first sector and sector count of each request.
struct SectorRun {
  uint32_t sector;
  uint32_t count;
  bool operator==(const SectorRun& other) const { return sector == other.sector && count == other.count; }
};
inline std::vector<SectorRun> BlockWriteRuns(uint8_t drive) {
  std::vector<SectorRun> runs;
  for (const ModrvLogEntry& entry : ModrvUnitForDrive(drive)->log) {
    if (entry.send && entry.code == 5) runs.push_back(SectorRun{entry.sector, entry.count});
  }
  return runs;
}
inline std::ostream& operator<<(std::ostream& out, const SectorRun& run) {
  return out << "{" << run.sector << " +" << run.count << "}";
}

inline std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(seed + i * 7 + i / 512);
  return data;
}

constexpr uint8_t kDriveD = 4;
constexpr uint8_t kDriveE = 5;
constexpr uint8_t kDriveF = 6;

class ModrvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/modrv-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    DosSetBootDrive(3);
    DosSetCriticalErrorVector(nullptr);
  }

  void TearDown() override {
    ModrvStop(false);
    DosSetBootDrive(3);
    DosSetCriticalErrorVector(nullptr);
    std::string command = "chmod -R u+w '" + dir_ + "' && rm -rf '" + dir_ + "'";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "cannot remove " << dir_;
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Starts the driver from the test's own directory, where the default unit's MO.IMG is made.
  bool StartInTestDirectory(std::string* error) {
    char previous[PATH_MAX];
    if (getcwd(previous, sizeof previous) == nullptr || chdir(dir_.c_str()) != 0) return false;
    bool started = ModrvStart(error);
    return chdir(previous) == 0 && started;
  }

  // Adds each spec ("NAME" in path=NAME stands for a file of the temporary directory) and
  // starts the driver; the test fails when the driver refuses.
  void Start(const std::vector<std::string>& specs) {
    std::string error;
    for (const std::string& spec : specs) ASSERT_TRUE(ModrvAddUnitSpec(WithDir(spec).c_str(), &error)) << error;
    ASSERT_TRUE(ModrvStart(&error)) << error;
  }

  // Same, but expects the driver to refuse, and returns its message.
  std::string StartRefused(const std::vector<std::string>& specs) {
    std::string error;
    for (const std::string& spec : specs) {
      if (!ModrvAddUnitSpec(WithDir(spec).c_str(), &error)) return error;
    }
    EXPECT_FALSE(ModrvStart(&error)) << "started with " << specs.size() << " units";
    return error;
  }

  std::string WithDir(const std::string& spec) const {
    if (spec.rfind("path=", 0) != 0 || spec.compare(5, 1, "/") == 0) return spec;
    return "path=" + dir_ + "/" + spec.substr(5);
  }

  static off_t FileSize(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
  }

  static bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
  }

  std::string dir_;
};
