// The NSR format flow on real images, driven through the partition editor with scripted
// keys: new volumes whose every partition holds a FAT volume that fsck.fat and mtools accept
// at its offset, re-editing an existing volume without touching what is kept, the messages
// of refused media (with the image unchanged) and of failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formatter/core/heap.h"
#include "formatter/core/status.h"
#include "formatter/formats/detect_format.h"
#include "formatter/formats/nsr_format.h"
#include "formatter/formats/nsr_volume.h"
#include "formatter/message_boxes.h"
#include "nsr_test_support.h"
#include "support/fat_check.h"

namespace {
const std::vector<std::string> kDone = {" NSR Format was successful! ", " Push any key.              "};
const std::vector<std::string> kMessage16 = {"Illegal NSR Partiiton Information.", "The disk needs low level format.",
                                             "Push any key and quit."};
const std::vector<std::string> kMessage22 = {"Inconsistent partition allocation.", "This disk needs low level format.",
                                             "Push any Key."};
const std::vector<std::string> kMessage14 = {"Too many NSR Partitions.", "Cannot treat this disk.", "Push any Key."};

// Creates rows 0 (5 MB, "FIRST") and 3 (3 MB, no label) and registers them; then the notice.
constexpr const char* kTwoPartitions =
    "Enter 5 Enter \"first\" Enter Down Down Down Enter 3 Enter Enter Esc Enter Enter";
// The same with row 3 labelled "THIRD" over a medium that holds data, so that Register is
// followed by the Execute question: each volume's label entry reads the clock while its
// progress window stands (the serials read it once per run, at the first volume).
constexpr const char* kTwoLabelledPartitionsOverData =
    "Enter 5 Enter \"first\" Enter Down Down Down Enter 3 Enter \"third\" Enter Esc Enter Enter Enter";

// The pages as they stood whenever the flow read the clock (the primary descriptor's time,
// each FAT volume's label entry): what the progress windows showed while the work went on.
std::vector<TextPage> pagesAtClock;
DosTime ClockKeepingPages() {
  pagesAtClock.push_back(BiosPage());
  return nsr_test::FixedTime();
}

class NsrFormatTest : public NsrTest {
 protected:
  uint16_t Existing() {
    uint16_t existing = 0xEEEE;
    EXPECT_EQ(DetectExistingFormat(kDriveD, &existing), kStatusOk);
    return existing;
  }

  // Bytes of `size` blocks from `start`.
  std::vector<uint8_t> Region(uint32_t start, uint32_t size) const {
    return FileBytes(path_, off_t{start} * blockLength_, size_t{size} * blockLength_);
  }

  // The FAT volume of a partition, checked by fsck.fat and mtools at its offset.
  void ExpectFatVolume(const ecma167::Partition& p, const std::string& label, uint16_t heads, uint16_t sectors) {
    FatToolReport tools = CheckFatTools(path_, uint64_t{p.start} * blockLength_, uint64_t{p.length} * blockLength_);
    bool blank = label == "           ";
    EXPECT_TRUE(FsckAccepts(tools)) << "partition " << p.number;
    EXPECT_EQ(tools.minfoStatus, 0) << tools.minfo;
    EXPECT_EQ(MinfoField(tools.minfo, "sector size"), std::to_string(blockLength_) + " bytes");
    EXPECT_EQ(MinfoField(tools.minfo, "hidden sectors"), std::to_string(p.start));
    EXPECT_EQ(MinfoField(tools.minfo, "heads"), std::to_string(heads));
    EXPECT_EQ(MinfoField(tools.minfo, "sectors per track"), std::to_string(sectors));
    EXPECT_EQ(MinfoField(tools.minfo, "small size"), std::to_string(p.length) + " sectors");
    // An unlabelled volume says so as DOS's FORMAT and mkfs.fat do.
    EXPECT_EQ(MinfoField(tools.minfo, "disk label"), "\"" + (blank ? std::string("NO NAME    ") : label) + "\"");
  }
};

struct UnitCase {
  const char* kind;
  uint32_t blockLength;
  uint16_t heads, sectors;
};

class NewNsrVolume : public NsrFormatTest, public ::testing::WithParamInterface<UnitCase> {};

TEST_P(NewNsrVolume, TwoPartitionsEachWithAFatVolume) {
  const UnitCase c = GetParam();
  const uint32_t n = 40 * 1024 * 1024 / c.blockLength;  // 40 MB
  Serve(n, c.blockLength, c.kind, 0xEE);
  ScriptKeys(kTwoLabelledPartitionsOverData);
  pagesAtClock.clear();
  DosSetClockSource(ClockKeepingPages);
  EXPECT_EQ(NsrFormat(kDriveD, 0), kFlowDone);
  EXPECT_EQ(KeysLeft(), 0u);
  EXPECT_TRUE(BoxShownAtAnyWait(kDone, kAttrWindow)) << "notice 2";
  EXPECT_TRUE(ShownAtAnyWait("All existing data on disk will be lost.")) << "the medium held data";
  // The progress window while the structure is written, then one naming each partition.
  std::vector<std::string> progress;
  for (const TextPage& page : pagesAtClock) {
    if (PageShows(page, "< Partition  0 >")) {
      progress.push_back("0");
    } else if (PageShows(page, "< Partition  3 >")) {
      progress.push_back("3");
    } else if (PageShows(page, "     Formatting Now     ")) {
      progress.push_back("structure");
    }
  }
  progress.erase(std::unique(progress.begin(), progress.end()), progress.end());
  EXPECT_EQ(progress, (std::vector<std::string>{"structure", "0", "3"}));

  ecma167::Volume v = ReadBack();
  ASSERT_TRUE(v.faults.empty()) << ecma167::Faults(v);
  ASSERT_EQ(v.partitions.size(), 2u);
  const uint32_t mb = 1024 * 1024 / c.blockLength;
  EXPECT_EQ(v.partitions[0].number, 0);
  EXPECT_EQ(v.partitions[0].start, 512u);
  EXPECT_EQ(v.partitions[0].length, 5 * mb);
  EXPECT_EQ(v.partitions[1].number, 3);
  EXPECT_EQ(v.partitions[1].start, 512 + 5 * mb);
  EXPECT_EQ(v.partitions[1].length, 3 * mb);
  EXPECT_EQ(v.partitions[1].sequenceNumber, 6u);
  EXPECT_EQ(v.terminatorBlock, 261u);
  ASSERT_EQ(v.unallocated.size(), 1u);
  EXPECT_EQ(v.unallocated[0].location, 512 + 8 * mb);
  EXPECT_EQ(v.unallocated[0].length, (n - 1024 - 8 * mb) * c.blockLength);
  ExpectFatVolume(v.partitions[0], "FIRST      ", c.heads, c.sectors);
  ExpectFatVolume(v.partitions[1], "THIRD      ", c.heads, c.sectors);
  EXPECT_EQ(Existing(), 2) << "detection marks the volume as NSR";
}

INSTANTIATE_TEST_SUITE_P(Units, NewNsrVolume,
                         ::testing::Values(UnitCase{"scsi", 512, 64, 32}, UnitCase{"ide", 2048, 16, 63},
                                           UnitCase{"slot", 1024, 64, 32}),
                         [](const auto& info) {
                           return std::string(info.param.kind) + std::to_string(info.param.blockLength);
                         });

// Re-editing: a partition added in row 1 between the two kept ones. The kept descriptors'
// bytes 20 to 355 and their FAT volumes, a file in one of them included, stay as they were;
// the new one gets its FAT volume.
TEST_F(NsrFormatTest, ReEditingKeepsWhatIsKept) {
  const uint32_t n = 81920;  // 40 MB of 512-byte blocks
  Serve(n, 512);
  ScriptKeys(kTwoPartitions);
  ASSERT_EQ(NsrFormat(kDriveD, 0), kFlowDone);
  ecma167::Volume first = ReadBack();
  ASSERT_EQ(first.partitions.size(), 2u);
  std::string at = "'" + path_ + "@@" + std::to_string(512 * 512) + "'";
  ASSERT_EQ(WhileStopped("echo kept data > '" + Path("KEEP.TXT") + "' && mcopy -i " + at + " '" + Path("KEEP.TXT") +
                         "' ::KEEP.TXT"), 0);
  std::vector<uint8_t> row0 = Region(first.partitions[0].start, first.partitions[0].length);
  std::vector<uint8_t> row3 = Region(first.partitions[1].start, first.partitions[1].length);
  std::vector<uint8_t> head = Region(0, 258);

  StartScreenTest();
  ASSERT_EQ(Existing(), 2);
  // The list shows the kept rows; row 1 gets 2 MB with the label "ADDED".
  ScriptKeys("Down Enter 2 Enter \"added\" Enter Esc Enter Enter");
  EXPECT_EQ(NsrFormat(kDriveD, 2), kFlowDone);
  EXPECT_EQ(KeysLeft(), 0u);
  // The kept rows as read back: labels from their FAT boot sectors.
  EXPECT_STREQ(partitions[0].label, "FIRST      ");
  EXPECT_STREQ(partitions[0].osName, "DOS");
  EXPECT_EQ(partitions[0].diskNumber, 0);
  EXPECT_STREQ(partitions[3].label, "           ");
  EXPECT_STREQ(partitions[3].osName, "DOS");
  EXPECT_EQ(partitions[3].isNew, 0);

  ecma167::Volume v = ReadBack();
  ASSERT_TRUE(v.faults.empty()) << ecma167::Faults(v);
  ASSERT_EQ(v.partitions.size(), 3u);
  EXPECT_EQ(v.partitions[0].number, 0);
  EXPECT_EQ(v.partitions[1].number, 1);
  EXPECT_EQ(v.partitions[2].number, 3);
  EXPECT_EQ(v.partitions[2].block, 261u);
  EXPECT_EQ(v.partitions[2].sequenceNumber, 6u);
  EXPECT_EQ(v.terminatorBlock, 262u);
  for (size_t i : {0u, 2u}) {
    const std::vector<uint8_t>& old = first.partitions[i == 0 ? 0 : 1].bytes;
    EXPECT_TRUE(std::equal(old.begin() + 20, old.begin() + 356, v.partitions[i].bytes.begin() + 20)) << i;
  }
  EXPECT_TRUE(Region(first.partitions[0].start, first.partitions[0].length) == row0) << "row 0's volume";
  EXPECT_TRUE(Region(first.partitions[1].start, first.partitions[1].length) == row3) << "row 3's volume";
  EXPECT_TRUE(Region(0, 258) == head) << "recognition sequence, anchor and primary descriptor";
  EXPECT_EQ(v.partitions[1].start, 512u + 8 * 2048);  // the best fit: the only free extent
  EXPECT_EQ(v.partitions[1].length, 2u * 2048);
  ExpectFatVolume(v.partitions[1], "ADDED      ", 64, 32);
  ModrvStop(false);
  CommandResult kept = RunCommand("mtype -i " + at + " ::KEEP.TXT");
  EXPECT_EQ(kept.output, "kept data\n");
}

// Deleting the only partition of an existing volume: one free extent over the whole
// partition space, the terminator at 259.
TEST_F(NsrFormatTest, DeletingTheOnlyPartition) {
  const uint32_t n = 20480;
  Serve(n, 512);
  ScriptKeys("Enter 2 Enter Enter Esc Enter Enter");
  ASSERT_EQ(NsrFormat(kDriveD, 0), kFlowDone);
  StartScreenTest();
  ScriptKeys("Del Enter Esc Enter Enter");
  EXPECT_EQ(NsrFormat(kDriveD, 2), kFlowDone);
  ecma167::Volume v = ReadBack();
  ASSERT_TRUE(v.faults.empty()) << ecma167::Faults(v);
  EXPECT_TRUE(v.partitions.empty());
  ASSERT_EQ(v.unallocated.size(), 1u);
  EXPECT_EQ(v.unallocated[0].location, 512u);
  EXPECT_EQ(v.unallocated[0].length, (n - 1024) * 512);
  EXPECT_EQ(v.terminatorBlock, 259u);
}

// Leaving the editor writes nothing.
TEST_F(NsrFormatTest, LeavingTheEditorWritesNothing) {
  Serve(20480, 512, "scsi", 0x33);
  std::vector<uint8_t> before = Image();
  ScriptKeys("Enter 2 Enter Enter Esc Down Enter");  // " Abort    "
  EXPECT_EQ(NsrFormat(kDriveD, 0), kFlowLeftAtFirstQuestion);
  EXPECT_TRUE(Image() == before);
}

// Media the flow refuses with a message, the image left as it was.
struct RefusedCase {
  const char* name;
  void (*spoil)(NsrTest* t);
  uint16_t status;
  const std::vector<std::string>* message;
};

class RefusedMedium : public NsrFormatTest, public ::testing::WithParamInterface<RefusedCase> {};

// The good volume: rows 0 (512, 2 MB) and 3 (4608, 2 MB), free from 8704, N = 20480.
const RefusedCase kRefused[] = {
    {"LogicalVolumeDescriptor", [](NsrTest* t) {
       t->PutBlock(259, t->Descriptor(6, 259));
     }, kStatusNsrUnknownDescriptor, &kMessage22},
    {"NoTerminator", [](NsrTest* t) {
       t->PutBlock(261, t->Descriptor(1, 261));
       for (uint32_t b = 262; b < 512; ++b) t->PutBlock(b, t->Descriptor(1, b));
     }, kStatusNsrIllegalLayout, &kMessage16},
    {"PrimaryAndUnallocatedSpaceDescriptorsSwapped", [](NsrTest* t) {
       t->PutBlock(257, t->Descriptor(7, 257, t->UnallocatedBody({{20480 - 1024 - 8192, 8704}})));
       t->PutBlock(258, t->Descriptor(1, 258));
     }, kStatusNsrIllegalLayout, &kMessage16},
    {"MainSequenceOfFiveBlocks", [](NsrTest* t) {
       std::vector<uint8_t> body(16, 0);
       WriteLe32(&body[0], 5 * 512);
       WriteLe32(&body[4], 257);
       WriteLe32(&body[8], 255 * 512);
       WriteLe32(&body[12], 20480 - 512);
       t->PutBlock(256, t->Descriptor(2, 256, body));
     }, kStatusNsrIllegalLayout, &kMessage16},
    {"OverlappingPartitions", [](NsrTest* t) {
       t->PutBlock(260, t->Descriptor(5, 260, nsr_test::PartitionBody(6, 3, 4000, 4096)));
     }, kStatusNsrIllegalLayout, &kMessage16},
    {"ExtentOverTheDescriptors", [](NsrTest* t) {
       t->PutBlock(258, t->Descriptor(7, 258, t->UnallocatedBody({{20480 - 1024 - 8192, 8704}, {200, 260}})));
     }, kStatusNsrIllegalLayout, &kMessage16},
    {"NoUnallocatedSpaceDescriptor", [](NsrTest* t) {
       t->PutBlock(258, t->Descriptor(1, 258));
     }, kStatusNsrIllegalLayout, &kMessage16},
    {"PartitionNumberTwelve", [](NsrTest* t) {
       t->PutBlock(260, t->Descriptor(5, 260, nsr_test::PartitionBody(15, 12, 4608, 4096)));
     }, kStatusNsrTooMany, &kMessage14},
};

TEST_P(RefusedMedium, ShowsItsMessageAndWritesNothing) {
  Serve(20480, 512);
  ScriptKeys("Enter 2 Enter Enter Down Down Down Enter 2 Enter Enter Esc Enter Enter");
  ASSERT_EQ(NsrFormat(kDriveD, 0), kFlowDone);
  // A good medium read first: its lists must not carry over into the refusal.
  StartScreenTest();
  ScriptKeys("Esc Enter");
  ASSERT_EQ(NsrFormat(kDriveD, 2), kFlowLeftAtFirstQuestion);

  GetParam().spoil(this);
  std::vector<uint8_t> before = Image();
  StartScreenTest();
  ScriptKeys("Enter");
  EXPECT_EQ(NsrFormat(kDriveD, 2), GetParam().status);
  EXPECT_EQ(KeysLeft(), 0u) << "one key closes the message, and the editor never opens";
  ASSERT_EQ(WaitCount(), 1u);
  EXPECT_TRUE(BoxIsShown(PageAtWait(0), *GetParam().message, kAttrMessage)) << ShowPage(PageAtWait(0));
  EXPECT_TRUE(Image() == before) << "the image is unchanged";
}

INSTANTIATE_TEST_SUITE_P(Media, RefusedMedium, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

// A medium below 1024 blocks has no room for the structure: message 17, nothing written.
// One of exactly 1024 blocks reaches the editor, with an empty partition space; leaving it
// writes nothing either.
TEST_F(NsrFormatTest, TooSmallAMediumIsRefused) {
  Serve(1023, 2048, "scsi", 0x77);
  std::vector<uint8_t> before = Image();
  ScriptKeys("Enter");
  EXPECT_EQ(NsrFormat(kDriveD, 0), kStatusNsrMediumTooSmall);
  EXPECT_EQ(KeysLeft(), 0u);
  ASSERT_EQ(WaitCount(), 1u);
  EXPECT_TRUE(BoxIsShown(PageAtWait(0), kMessage17, kAttrMessage));
  EXPECT_TRUE(Image() == before);
  ModrvStop(false);

  Serve(1024, 2048, "scsi", 0x77);
  before = Image();
  StartScreenTest();
  ScriptKeys("Esc Enter");  // leave the editor without a change: "Yes"
  EXPECT_EQ(NsrFormat(kDriveD, 0), kFlowLeftAtFirstQuestion);
  EXPECT_EQ(KeysLeft(), 0u);
  ASSERT_GE(WaitCount(), 1u);
  EXPECT_FALSE(BoxIsShown(PageAtWait(0), kMessage17, kAttrMessage));
  EXPECT_NE(ShowPage(PageAtWait(0)).find("PARTITION TABLE"), std::string::npos) << ShowPage(PageAtWait(0));
  EXPECT_TRUE(Image() == before);
}

// The unallocated space descriptor holds an extent's length in bytes in 32 bits: a medium
// whose partition space reaches 4 GiB is refused with message 17 before anything is
// written, and the largest below it is written with its free extent exact.
TEST_F(NsrFormatTest, PartitionSpaceOf4GiBIsRefused) {
  const uint32_t largest = 1024 + 0xFFFFFFFFu / 2048;  // 2098175 blocks
  Serve(largest + 1, 2048);
  ScriptKeys("Enter");
  EXPECT_EQ(NsrFormat(kDriveD, 0), kStatusNsrMediumTooLarge);
  ASSERT_EQ(WaitCount(), 1u);
  EXPECT_TRUE(BoxIsShown(PageAtWait(0), kMessage17, kAttrMessage))
      << ShowPage(PageAtWait(0));
  struct stat written {};
  ASSERT_EQ(stat(path_.c_str(), &written), 0);
  EXPECT_EQ(written.st_blocks, 0) << "the sparse image has had nothing written";
}

TEST_F(NsrFormatTest, LargestPartitionSpaceIsDescribedExactly) {
  const uint32_t largest = 1024 + 0xFFFFFFFFu / 2048;
  Serve(largest, 2048);
  ScriptKeys("Enter 2 Enter Enter Esc Enter Enter");
  ASSERT_EQ(NsrFormat(kDriveD, 0), kFlowDone);
  ecma167::Volume v = ReadBack();
  ASSERT_TRUE(v.faults.empty()) << ecma167::Faults(v);
  ASSERT_EQ(v.unallocated.size(), 1u);
  EXPECT_EQ(v.unallocated[0].location, 512u + 1024u);
  EXPECT_EQ(v.unallocated[0].length, uint64_t{largest - 1024 - 1024} * 2048);
}

// Failures while writing and reading: the message of each, after the progress window.
struct FailureCase {
  const char* name;
  const char* fault;     // a unit fault setting, or "" for the heap or the clock
  uint32_t heapRequest;  // the heap request that fails, 0 for none
  bool noDate;
  uint16_t existing;
  uint16_t status;
  std::vector<std::string> message;
};

class NsrFailure : public NsrFormatTest, public ::testing::WithParamInterface<FailureCase> {};

const std::vector<std::string> kUnknown = {"Unknown Error!!", "Push any Key."};

TEST_P(NsrFailure, ShowsItsMessage) {
  const FailureCase& c = GetParam();
  Serve(20480, 512);
  if (c.existing == 2) {
    ScriptKeys("Enter 2 Enter Enter Esc Enter Enter");
    ASSERT_EQ(NsrFormat(kDriveD, 0), kFlowDone);
    StartScreenTest();
  }
  if (*c.fault != '\0') SetFault(c.fault);
  if (c.noDate) DosSetDateSource([] { return DosDate{0, 0, 0}; });
  ScriptKeys(c.existing == 2 ? "Enter" : "Enter 2 Enter Enter Esc Enter Enter");
  if (c.heapRequest != 0) HeapSetFault(c.heapRequest, false);
  EXPECT_EQ(NsrFormat(kDriveD, c.existing), c.status);
  HeapSetFault(0, false);
  EXPECT_TRUE(BoxShownAtAnyWait(c.message, kAttrMessage)) << ShowPage(PageAtWait(WaitCount() - 1));
}

const FailureCase kFailures[] = {
    {"WriteErrorInTheSequence", "write-error=259", 0, false, 0, kStatusWriteError, kMessage8},
    {"WriteErrorInTheFatVolume", "write-error=520", 0, false, 0, kStatusWriteError, kMessage8},
    {"ReadErrorAtTheAnchor", "read-error=256", 0, false, 2, kStatusReadError, kMessage7},
    {"ReadErrorAtAPartition", "read-error=512", 0, false, 2, kStatusReadError, kMessage7},
    {"NoLocalTime", "", 0, true, 0, kStatusUnknown, kUnknown},
};

INSTANTIATE_TEST_SUITE_P(Failures, NsrFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// A new volume over a medium whose block 256 cannot be read: the search for an old anchor
// there is a clean-up, so the block is the new layout's and is written, and the format ends
// well with its own anchor there (a re-edit that cannot read its anchor is ReadErrorAtTheAnchor).
TEST_F(NsrFormatTest, AnUnreadableBlock256UnderANewVolumeIsWrittenOver) {
  Serve(20480, 512);
  SetFault("read-error=256");
  ScriptKeys("Enter 2 Enter Enter Esc Enter Enter");
  EXPECT_EQ(NsrFormat(kDriveD, 0), kFlowDone);
  std::vector<uint8_t> anchor = Region(256, 1);
  EXPECT_EQ(anchor[0], 2) << "no anchor descriptor (tag 2) at block 256";
  EXPECT_EQ(anchor[1], 0);
}

// Every heap request of a whole new format failing in turn: a window whose screen save
// fails is drawn all the same, so the flow either ends as usual or, when one of its own
// buffers (the sequence's, block 0's, a FAT volume's) is missing, shows message 30; every
// buffer comes back either way (checked at the end of the test).
TEST_F(NsrFormatTest, NoMemoryAtEachRequest) {
  const std::vector<std::string> kNoMemory = {"Not enough memory", "Push any Key."};
  Serve(20480, 512);
  int refusals = 0;
  for (uint32_t nth = 1; nth <= 300; ++nth) {
    // A blank medium each time: one that an earlier run wrote would add the Execute question.
    ModrvStop(false);
    Serve(20480, 512);
    StartScreenTest();
    ScriptKeys("Enter 2 Enter Enter Esc Enter Enter");
    HeapSetFault(nth, false);
    uint16_t result = NsrFormat(kDriveD, 0);
    HeapSetFault(0, false);
    EXPECT_EQ(KeysLeft(), 0u) << nth;
    if (result == kStatusNoMemory) {
      ++refusals;
      EXPECT_TRUE(BoxShownAtAnyWait(kNoMemory, kAttrMessage)) << nth;
    } else {
      EXPECT_EQ(result, kFlowDone) << nth;
    }
  }
  EXPECT_GE(refusals, 3) << "the sequence's buffer, block 0's and the FAT volume's";
}
}  // namespace
