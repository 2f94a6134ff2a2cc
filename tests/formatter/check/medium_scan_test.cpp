// The scan of a medium against the driver stand-in on real sparse images: the exact ranges the
// read faults give (one block, a run across a request boundary, the first and the last
// block), runs as long as a request carries and the narrowing by halves, the verify an image
// does not offer, the medium lost, the unit silent, a stop, and time from the DOS clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formatter/check/medium_scan.h"
#include "formatter/core/heap.h"
#include "support/modrv_fixture.h"

namespace {
constexpr uint32_t kBlocks = 40000;          // of 2048 bytes: three requests of at most 16383
constexpr uint32_t kPerRequest = 65535 / 4;  // blocks of 2048 bytes a request carries

struct Range {
  uint32_t first;
  uint32_t last;
  bool operator==(const Range& other) const { return first == other.first && last == other.last; }
};
std::ostream& operator<<(std::ostream& out, const Range& range) { return out << range.first << "-" << range.last; }

struct Seen {
  std::vector<Range> ranges;  // as the range hook told them
  std::vector<uint32_t> checkedAfterRun;
  void (*afterFirstRun)() = nullptr;
  bool stop = false;
};

void OnRun(const CheckScan& scan, void* context) {
  auto* seen = static_cast<Seen*>(context);
  seen->checkedAfterRun.push_back(scan.checked);
  if (seen->checkedAfterRun.size() == 1 && seen->afterFirstRun != nullptr) seen->afterFirstRun();
}
void OnRange(const CheckScan&, const CheckRange& range, void* context) {
  static_cast<Seen*>(context)->ranges.push_back(Range{range.first, range.last});
}
bool OnStop(void* context) {
  auto* seen = static_cast<Seen*>(context);
  return seen->stop && !seen->checkedAfterRun.empty();
}

class MediumScan : public ModrvTest {
 protected:
  void TearDown() override {
    DosSetClockSource(nullptr);
    ModrvTest::TearDown();
  }
  // Scans drive D: served from a sparse image of kBlocks blocks with the unit keys `keys`.
  CheckScan Scan(const std::string& keys, bool verify = false) {
    Start({"path=m.img,blocks=" + std::to_string(kBlocks) + ",block=2048" + keys});
    size_t heap = HeapBlocksInUse();
    CheckScan scan{};
    CheckHooks hooks{OnRun, OnRange, OnStop, &seen_};
    ScanMedium(kDriveD, kBlocks, 2048, verify, hooks, &scan);
    EXPECT_EQ(HeapBlocksInUse(), heap) << "the run buffer is given back";
    return scan;
  }
  // The block requests the unit received: receive 10 (read) or 18 (verify), in blocks.
  static std::vector<Range> Requests(uint8_t code) {
    std::vector<Range> runs;
    for (const ModrvLogEntry& entry : ModrvUnitForDrive(kDriveD)->log) {
      if (!entry.send && entry.code == code) runs.push_back(Range{entry.sector / 4, (entry.sector + entry.count) / 4 - 1});
    }
    return runs;
  }
  Seen seen_;
};

struct FaultCase {
  const char* what;
  std::string keys;
  std::vector<Range> expected;
};

TEST_F(MediumScan, ReadFaultsGiveTheirExactRanges) {
  const FaultCase cases[] = {
      {"none", "", {}},
      {"one block", ",read-error=100", {{100, 100}}},
      {"a run across the first request boundary", ",read-error=16380-16390", {{16380, 16390}}},
      {"the first block", ",read-error=0", {{0, 0}}},
      {"the last block", ",read-error=39999", {{39999, 39999}}},
      {"the last block of a request and the first of the next, apart", ",read-error=16382,read-error=16384",
       {{16382, 16382}, {16384, 16384}}},
      {"neighbouring faults make one range", ",read-error=500-501,read-error=502-510", {{500, 510}}},
      {"a whole request", ",read-error=16383-32765", {{16383, 32765}}},
  };
  for (const FaultCase& c : cases) {
    seen_ = Seen{};
    CheckScan scan = Scan(c.keys);
    EXPECT_EQ(scan.end, kCheckDone) << c.what;
    EXPECT_EQ(scan.checked, kBlocks) << c.what;
    std::vector<Range> kept;
    uint32_t unreadable = 0;
    for (uint32_t r = 0; r < scan.rangeCount; ++r) {
      kept.push_back(Range{scan.ranges[r].first, scan.ranges[r].last});
      unreadable += scan.ranges[r].last - scan.ranges[r].first + 1;
      EXPECT_EQ(scan.ranges[r].why.dosError, 30) << c.what << ": a read fault, as the unit told";
    }
    EXPECT_EQ(kept, c.expected) << c.what;
    EXPECT_EQ(seen_.ranges, c.expected) << c.what << ": each told once, when complete";
    EXPECT_EQ(scan.unreadable, unreadable) << c.what;
    EXPECT_EQ(scan.rangeTotal, c.expected.size()) << c.what;
    ModrvStop(false);
  }
}

TEST_F(MediumScan, ReadsRunsAsLongAsARequestCarriesAndNarrowsByHalves) {
  CheckScan scan = Scan("");
  EXPECT_EQ(Requests(10), (std::vector<Range>{{0, kPerRequest - 1}, {kPerRequest, 2 * kPerRequest - 1},
                                              {2 * kPerRequest, kBlocks - 1}}));
  EXPECT_EQ(scan.requests, 3u);
  EXPECT_EQ(seen_.checkedAfterRun, (std::vector<uint32_t>{kPerRequest, 2 * kPerRequest, kBlocks}));
  ModrvStop(false);

  // One bad block in the first run: each level reads two halves, about 2 x 14 more requests,
  // and every block but the bad one is read once more at most... never a block at a time.
  seen_ = Seen{};
  scan = Scan(",read-error=5000");
  EXPECT_LE(scan.requests, 3u + 2 * 14);
  std::vector<Range> reads = Requests(10);
  size_t single = 0;
  for (const Range& run : reads) single += run.first == run.last;
  EXPECT_LE(single, 2u) << "only the last halving reads single blocks";
  EXPECT_EQ(reads.back(), (Range{2 * kPerRequest, kBlocks - 1})) << "the scan goes on after the narrowing";
}

// The driver verifies an image's runs by reading them itself: the same runs, narrowed alike,
// and no data sent back.
TEST_F(MediumScan, AnImagesRunsAreVerifiedByTheDriver) {
  CheckScan scan = Scan(",read-error=7,read-error=39999", true);
  EXPECT_TRUE(scan.verified);
  EXPECT_TRUE(Requests(10).empty()) << "nothing read into the check's buffer";
  std::vector<Range> verifies = Requests(18);
  ASSERT_FALSE(verifies.empty());
  EXPECT_EQ(verifies.front(), (Range{0, kPerRequest - 1}));
  ASSERT_EQ(scan.rangeCount, 2u);
  EXPECT_EQ((Range{scan.ranges[0].first, scan.ranges[0].last}), (Range{7, 7}));
  EXPECT_EQ((Range{scan.ranges[1].first, scan.ranges[1].last}), (Range{39999, 39999}));
  EXPECT_EQ(scan.checked, kBlocks);
}

void MediumGoesOut() { ModrvUnitForDrive(kDriveD)->faults.notReady = true; }

struct EndCase {
  const char* what;
  std::string keys;
  void (*afterFirstRun)();
  bool stop;
  CheckEnd end;
  uint32_t checked;
  uint32_t unreadable;
};

// A medium that goes, a unit that stops answering, and a stop: the figures up to there.
TEST_F(MediumScan, EndsEarlyWithTheFiguresSoFar) {
  const EndCase cases[] = {
      {"not ready after the first run", ",read-error=20", MediumGoesOut, false, kCheckNotReady, kPerRequest, 1},
      // Each read is two requests (its reply length, then the read): the 3rd starts the second.
      {"every request failing from the second read on", ",fail-request=3+:21", nullptr, false, kCheckNoAnswer, kPerRequest, 0},
      {"stopped after the first run", ",read-error=20", nullptr, true, kCheckInterrupted, kPerRequest, 1},
  };
  for (const EndCase& c : cases) {
    seen_ = Seen{};
    seen_.afterFirstRun = c.afterFirstRun;
    seen_.stop = c.stop;
    CheckScan scan = Scan(c.keys);
    EXPECT_EQ(scan.end, c.end) << c.what;
    EXPECT_EQ(scan.checked, c.checked) << c.what;
    EXPECT_EQ(scan.unreadable, c.unreadable) << c.what << ": the bad block of the first run stays counted";
    EXPECT_EQ(scan.rangeTotal, c.unreadable) << c.what;
    ModrvStop(false);
  }
}

uint32_t clockCalls = 0;
// Each reading of the clock is a quarter of a second later, from 23:59:59.00 on.
DosTime SteppingClock() {
  uint32_t hundredths = (23 * 3600 + 59 * 60 + 59) * 100 + 25 * clockCalls++;
  hundredths %= 24 * 3600 * 100;
  return DosTime{static_cast<uint8_t>(hundredths / 360000), static_cast<uint8_t>(hundredths / 6000 % 60),
                 static_cast<uint8_t>(hundredths / 100 % 60), static_cast<uint8_t>(hundredths % 100)};
}

TEST_F(MediumScan, TimeComesFromTheDosClockAcrossMidnight) {
  clockCalls = 0;
  DosSetClockSource(SteppingClock);
  CheckScan scan = Scan("");
  // One reading at the start, one after each of the three runs and one at the end.
  EXPECT_EQ(scan.elapsedHundredths, 4u * 25);
  EXPECT_EQ(HundredthsBetween(8639900, 50), 150u);
}
}  // namespace
