// The unit's low-level format: started by send request 2, polled with receive request 9,
// it clears the medium by punching holes, takes format-seconds, and ends with a state.
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "support/modrv_fixture.h"

namespace {

using ModrvFormat = ModrvTest;
using Clock = std::chrono::steady_clock;

// Runs formats on image files and compares what they cost, how long they last and what they leave
// behind with the options given at the start. A test starts a unit, writes patterns, sends the
// format and polls through PollToTheEnd, which repeats FormatState while it reads 0. Time, CPU
// use, occupied space and medium type are then checked. The last test does not poll, to show that
// the format finishes by itself.
uint8_t FormatState(uint8_t drive) {
  Reply reply = Receive(drive, 9, 256);
  EXPECT_EQ(reply.error, 0);
  return reply.bytes[6];
}

// RUSAGE_SELF covers all threads of the process, so work done on a thread other than the polling
// one counts too.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Polls as a caller does, without a pause of its own, until the state is no longer 0.
uint8_t PollToTheEnd(uint8_t drive, double boundSeconds) {
  Clock::time_point start = Clock::now();
  uint8_t state = 0;
  while ((state = FormatState(drive)) == 0) {
    // On timeout the state returned is still 0, so the caller's comparison with an end state fails
    // and the test does not hang.
    if (std::chrono::duration<double>(Clock::now() - start).count() > boundSeconds) break;
  }
  return state;
}

// st_blocks counts allocated space in 512-byte units, so holes add nothing and a sparse file gives
// far less than its size.
int64_t OccupiedBytes(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? int64_t{info.st_blocks} * 512 : -1;
}

TEST_F(ModrvFormat, A640MBImageIsClearedWithoutWritingItAndPollingCostsLittle) {
  Start({"path=mo.img,blocks=310352,type=0x81,format-seconds=1"});
  ASSERT_EQ(WriteSectors(kDriveD, 0, Pattern(512 * 1024, 1)), 0);
  ASSERT_EQ(WriteSectors(kDriveD, 200000 * 4, Pattern(64 * 1024, 2)), 0);
  ASSERT_EQ(WriteSectors(kDriveD, 310351 * 4, Pattern(2048, 3)), 0);
  // The image must hold real data first, or finding holes after the format would prove nothing.
  ASSERT_GE(OccupiedBytes(Path("mo.img")), 512 * 1024 + 64 * 1024);

  double cpuBefore = CpuSeconds();
  Clock::time_point start = Clock::now();
  ASSERT_EQ(Send(kDriveD, 2), 0);
  uint8_t state = PollToTheEnd(kDriveD, 10);
  double wall = std::chrono::duration<double>(Clock::now() - start).count();
  double cpu = CpuSeconds() - cpuBefore;

  EXPECT_EQ(state, 1);
  EXPECT_GE(wall, 1.0) << "the format takes format-seconds";
  EXPECT_LT(wall, 3.0);
  // The polling loop has no pause, so this bound can hold only if the request itself waits without
  // using the CPU.
  EXPECT_LT(cpu, 0.1 * wall) << "polling for " << wall << " s cost " << cpu << " s of CPU";
  EXPECT_LE(OccupiedBytes(Path("mo.img")), 8 * 1024) << "the image is holes again";
  EXPECT_EQ(FileSize(Path("mo.img")), off_t{310352} * 2048) << "and keeps its size";
  std::vector<uint8_t> data;
  ASSERT_EQ(ReadSectors(kDriveD, 200000 * 4, 4, &data), 0);
  EXPECT_EQ(data, std::vector<uint8_t>(2048, 0));
  EXPECT_EQ(ReadLe16(&Receive(kDriveD, 7, 16).bytes[6]), 1) << "0x81 became 1";
}

TEST_F(ModrvFormat, TheStateRunsThenEndsAndTheMediumTypeFollows) {
  struct Case {
    const char* spec;
    uint16_t typeBefore;
    uint8_t endState;
    uint16_t typeAfter;
  };
  // Ending with state 1 clears bit 0x80 of the type: 0x81 becomes 1, 0x84 becomes 4, and 1 stays
  // 1. Ending with state 2 leaves 0x81 as it was.
  const Case cases[] = {
      {"path=a.img,blocks=64,type=0x81,format-seconds=0.2", 0x81, 1, 1},
      {"path=a.img,blocks=64,type=0x84,format-seconds=0.2", 0x84, 1, 4},
      {"path=a.img,blocks=64,type=1,format-seconds=0.2", 1, 1, 1},
      {"path=a.img,blocks=64,type=0x81,format-seconds=0.2,format-state=2", 0x81, 2, 0x81},
  };
  for (const Case& c : cases) {
    Start({c.spec});
    ASSERT_EQ(WriteSectors(kDriveD, 0, Pattern(2048, 7)), 0);
    EXPECT_EQ(ReadLe16(&Receive(kDriveD, 7, 16).bytes[6]), c.typeBefore) << c.spec;
    Clock::time_point start = Clock::now();
    ASSERT_EQ(Send(kDriveD, 2), 0) << c.spec;
    EXPECT_EQ(FormatState(kDriveD), 0) << c.spec << ": running";
    std::vector<uint8_t> data;
    EXPECT_EQ(ReadSectors(kDriveD, 0, 4, &data), 21) << c.spec << ": the unit is busy formatting";
    EXPECT_EQ(Send(kDriveD, 2), 21) << c.spec << ": one format at a time";
    EXPECT_EQ(PollToTheEnd(kDriveD, 5), c.endState) << c.spec;
    EXPECT_GE(std::chrono::duration<double>(Clock::now() - start).count(), 0.2) << c.spec;
    EXPECT_EQ(FormatState(kDriveD), c.endState) << c.spec << ": the end state stays";
    EXPECT_EQ(ReadLe16(&Receive(kDriveD, 7, 16).bytes[6]), c.typeAfter) << c.spec;
    ASSERT_EQ(ReadSectors(kDriveD, 0, 4, &data), 0) << c.spec;
    EXPECT_EQ(data, std::vector<uint8_t>(2048, 0)) << c.spec << ": cleared";
    // The cases share a.img, so it is let go and removed before the next one starts.
    ModrvStop(false);
    unlink(Path("a.img").c_str());
  }
}

TEST_F(ModrvFormat, AFormatEndsOnTimeWhateverTheUnitIsAsked) {
  Start({"path=a.img,blocks=64,type=0x84,format-seconds=0.1"});
  ASSERT_EQ(Send(kDriveD, 2), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  // The sleep outlasts the 0.1 s format by 50 ms, and the first request after it asks for the
  // type, not the state.
  EXPECT_EQ(ReadLe16(&Receive(kDriveD, 7, 16).bytes[6]), 4) << "no poll needed to finish";
  std::vector<uint8_t> data;
  EXPECT_EQ(ReadSectors(kDriveD, 0, 4, &data), 0);
}

}  // namespace
