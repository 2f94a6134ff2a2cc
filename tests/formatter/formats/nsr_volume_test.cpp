// The NSR volume structure on real images: what the writer lays down for new and edited
// layouts, checked by the tests' own ECMA-167 reader and byte by byte; what the formatter's
// reader takes back from it; and the media it refuses, each with nothing written.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formatter/core/heap.h"
#include "formatter/core/status.h"
#include "formatter/formats/nsr_volume.h"
#include "formatter/formats/partition_test_lists.h"
#include "nsr_test_support.h"
#include "support/host_tools.h"

namespace {
using Blocks = std::vector<std::pair<uint32_t, uint32_t>>;  // {blocks, first block}

class NsrVolume : public NsrTest {
 protected:
  void SetUp() override {
    NsrTest::SetUp();
    ClearPartitions();
    SetFree({});
    nsrPartitionCount = 0;
  }

  // Writes a new layout of the rows given, the free list as the editor would leave it.
  void WriteNew(const std::vector<PartitionInfo>& rows, const Extents& free) {
    for (const PartitionInfo& row : rows) PutNewRow(row.number, row.start, row.size, row.label);
    SetFree(free);
    ASSERT_EQ(WriteNsrVolume(kDriveD, 0), kStatusOk);
  }

  static PartitionInfo Row(int16_t number, uint32_t start, uint32_t size, const char* label = "PART       ") {
    PartitionInfo row{};
    row.number = number;
    row.start = start;
    row.size = size;
    std::memcpy(row.label, label, 11);
    return row;
  }
};

struct BlockCase {
  uint32_t blockLength;
  uint32_t recognitionBlock;  // where "BEA01" starts
  uint32_t blocksEach;        // blocks of one recognition descriptor
};

class NewVolume : public NsrVolume, public ::testing::WithParamInterface<BlockCase> {};

// An empty new volume over a medium whose every byte was 0xEE: the whole structure is
// there, and nothing else of the old bytes was touched but what the structure takes.
TEST_P(NewVolume, LaysDownTheWholeStructure) {
  const BlockCase c = GetParam();
  const uint32_t n = 4096;
  Serve(n, c.blockLength, "scsi", 0xEE);
  NewNsrLayout();
  ASSERT_EQ(freeCount, 1);
  EXPECT_EQ(Show(Free()), Show({{n - 1024, 512}})) << "the partition space runs from 512 to N - 513";
  ASSERT_EQ(WriteNsrVolume(kDriveD, 0), kStatusOk);

  ecma167::Volume v = ReadBack();
  ASSERT_TRUE(v.faults.empty()) << ecma167::Faults(v);
  EXPECT_EQ(Block(0), std::vector<uint8_t>(c.blockLength, 0)) << "block 0 is a zero block";
  const char* ids[] = {"BEA01", "NSR02", "TEA01"};
  for (uint32_t i = 0; i < 3; ++i) {
    std::vector<uint8_t> first = Block(c.recognitionBlock + i * c.blocksEach);
    EXPECT_EQ(std::string(first.begin() + 1, first.begin() + 6), ids[i]) << "at block " << c.recognitionBlock + i * c.blocksEach;
  }
  EXPECT_EQ(v.recognition, (std::vector<std::string>{"BEA01", "NSR02", "TEA01"}));
  EXPECT_EQ(Block(c.recognitionBlock + 3 * c.blocksEach), std::vector<uint8_t>(c.blockLength, 0xEE))
      << "the block after TEA01 is not written";

  EXPECT_EQ(v.mainSequence.location, 257u);
  EXPECT_EQ(v.mainSequence.length, 255 * c.blockLength);
  EXPECT_EQ(v.reserveSequence.location, n - 512) << "between the partition space and the second anchor";
  EXPECT_EQ(v.reserveSequence.length, 255 * c.blockLength);
  // The anchors differ in their location and checksum only.
  std::vector<uint8_t> a = v.firstAnchor, b = v.secondAnchor;
  EXPECT_EQ(ReadLe32(&b[12]), n - 257);
  a[4] = b[4] = 0;
  WriteLe32(&a[12], 0);
  WriteLe32(&b[12], 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(Block(n - 512), std::vector<uint8_t>(c.blockLength, 0xEE)) << "nothing is written at the reserve";

  EXPECT_EQ(v.sequenceTags, (std::vector<uint16_t>{1, 7, 8}));
  EXPECT_EQ(v.primarySequenceNumber, 1u);
  const std::vector<uint8_t>& p = v.primary;
  EXPECT_EQ(ReadLe32(&p[20]), 0u);
  for (size_t offset : {56, 58, 60, 62}) EXPECT_EQ(ReadLe16(&p[offset]), 1) << "primary byte " << offset;
  EXPECT_EQ(ReadLe32(&p[64]), 8u);
  EXPECT_EQ(ReadLe32(&p[68]), 8u);
  EXPECT_EQ(p[200], 0);
  EXPECT_EQ(p[264], 3);
  EXPECT_EQ(p[328], 3);
  // Zero but for the fields above and the time.
  std::vector<uint8_t> rest = p;
  for (size_t offset : {0, 1, 2, 3, 4, 6, 12, 13, 16, 56, 58, 60, 62, 64, 68, 264, 328}) rest[offset] = 0;
  std::memset(&rest[376], 0, 12);
  EXPECT_EQ(rest, std::vector<uint8_t>(c.blockLength, 0));
  EXPECT_EQ(v.recorded.typeAndZone, 0x021C);
  EXPECT_EQ(v.recorded.year, 2026);
  EXPECT_EQ(v.recorded.month, 12);
  EXPECT_EQ(v.recorded.day, 22);
  EXPECT_EQ(v.recorded.hour, 13);
  EXPECT_EQ(v.recorded.minute, 45);
  EXPECT_EQ(v.recorded.second, 7);
  EXPECT_EQ(v.recorded.centiseconds + v.recorded.hundredsOfMicroseconds + v.recorded.microseconds, 0);

  EXPECT_EQ(v.unallocatedBlock, 258u);
  EXPECT_EQ(v.unallocatedSequenceNumber, 2u);
  ASSERT_EQ(v.unallocated.size(), 1u);
  EXPECT_EQ(v.unallocated[0].length, (n - 1024) * c.blockLength);
  EXPECT_EQ(v.unallocated[0].location, 512u);
  EXPECT_TRUE(v.partitions.empty());
  EXPECT_EQ(v.terminatorBlock, 259u);
  EXPECT_EQ(Block(260), std::vector<uint8_t>(c.blockLength, 0xEE));
}

INSTANTIATE_TEST_SUITE_P(BlockLengths, NewVolume,
                         ::testing::Values(BlockCase{512, 64, 4}, BlockCase{1024, 32, 2}, BlockCase{2048, 16, 1}),
                         [](const auto& info) { return std::to_string(info.param.blockLength); });

// Rows 0 and 3: their descriptors stand at 259 and 260 with numbers 0 and 3 and sequence
// numbers 3 and 6, the terminator at 261; the reader takes the same layout back.
TEST_F(NsrVolume, TwoPartitionsInRowsZeroAndThree) {
  const uint32_t n = 8192;
  Serve(n, 512);
  WriteNew({Row(0, 512, 2048), Row(3, 2560, 1024)}, {{n - 1024 - 3072, 3584}});

  ecma167::Volume v = ReadBack();
  ASSERT_TRUE(v.faults.empty()) << ecma167::Faults(v);
  EXPECT_EQ(v.sequenceTags, (std::vector<uint16_t>{1, 7, 5, 5, 8}));
  ASSERT_EQ(v.partitions.size(), 2u);
  const uint32_t blocks[] = {259, 260}, numbers[] = {0, 3}, sequence[] = {3, 6}, starts[] = {512, 2560},
                 lengths[] = {2048, 1024};
  for (size_t i = 0; i < 2; ++i) {
    const ecma167::Partition& p = v.partitions[i];
    EXPECT_EQ(p.block, blocks[i]);
    EXPECT_EQ(p.number, numbers[i]);
    EXPECT_EQ(p.sequenceNumber, sequence[i]);
    EXPECT_EQ(p.flags, 1);
    EXPECT_EQ(p.contentsFlags, 3);
    EXPECT_EQ(p.contents, "+FDC01");
    EXPECT_EQ(p.accessType, 3u);
    EXPECT_EQ(p.start, starts[i]);
    EXPECT_EQ(p.length, lengths[i]);
  }
  EXPECT_EQ(v.terminatorBlock, 261u);
  ASSERT_EQ(v.unallocated.size(), 1u);
  EXPECT_EQ(v.unallocated[0].location, 3584u);

  // Read back as the NSR flow reads an existing volume.
  SetFree({{1, 9999}});
  uint16_t count = 0;
  ASSERT_EQ(ReadNsrVolume(kDriveD, &count), kStatusOk);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(Show(Free()), Show({{n - 1024 - 3072, 3584}}));
  EXPECT_EQ(mainVdsExtent.location, 257u);
  EXPECT_EQ(mainVdsExtent.length, 255u * 512);
  EXPECT_EQ(reserveVdsExtent.location, n - 512);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(std::vector<uint8_t>(nsrPartitions[i], nsrPartitions[i] + 336),
              std::vector<uint8_t>(v.partitions[i].bytes.begin() + 20, v.partitions[i].bytes.begin() + 356));
  }
  ASSERT_EQ(ReadNsrPartitionInfo(kDriveD), kStatusOk);
  for (int row = 0; row < kPartitionRows; ++row) {
    bool used = row == 0 || row == 3;
    EXPECT_EQ(partitions[row].number, used ? row : -1) << "row " << row;
    EXPECT_EQ(partitions[row].diskNumber, used ? row : -1) << "row " << row;
  }
  EXPECT_EQ(partitions[3].start, 2560u);
  EXPECT_EQ(partitions[3].size, 1024u);
  EXPECT_EQ(partitions[3].isNew, 0);
  // No FAT volume was written at the partitions' starts.
  EXPECT_STREQ(partitions[0].osName, "UNKOWN");
  EXPECT_STREQ(partitions[0].label, "           ");
}

// Writing an existing volume again: everything before block 258 stays, kept partitions keep
// their bytes 20 to 355 with a new tag and sequence number, a new one is added in its row.
TEST_F(NsrVolume, ExistingVolumeIsRewrittenFromBlock258) {
  const uint32_t n = 8192;
  Serve(n, 2048);
  WriteNew({Row(2, 512, 1000)}, {{n - 1024 - 1000, 1512}});
  // Bytes a foreign writer might have left in the kept descriptor's fields.
  std::vector<uint8_t> foreign = Block(259);
  std::memcpy(&foreign[228], "IMPLEMENTATION USE", 18);
  foreign[4] = 0;
  uint8_t sum = 0;
  for (int i = 0; i < 16; ++i) sum = static_cast<uint8_t>(sum + foreign[i]);
  foreign[4] = sum;
  PutBlock(259, foreign);
  std::vector<uint8_t> before = Image();

  uint16_t count = 0;
  ASSERT_EQ(ReadNsrVolume(kDriveD, &count), kStatusOk);
  ASSERT_EQ(ReadNsrPartitionInfo(kDriveD), kStatusOk);
  uint32_t start = 0, size = 500;
  ASSERT_EQ(AllocateExtent(kEditorModeNsr, &size, &start), kStatusOk);
  PutNewRow(0, start, size, "ADDED      ");
  ASSERT_EQ(WriteNsrVolume(kDriveD, 2), kStatusOk);

  ecma167::Volume v = ReadBack();
  ASSERT_TRUE(v.faults.empty()) << ecma167::Faults(v);
  std::vector<uint8_t> after = Image();
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + 258 * 2048, after.begin())) << "blocks 0 to 257 stay";
  EXPECT_TRUE(std::equal(before.begin() + 263 * 2048, before.end(), after.begin() + 263 * 2048));
  ASSERT_EQ(v.partitions.size(), 2u);
  EXPECT_EQ(v.partitions[0].number, 0);
  EXPECT_EQ(v.partitions[0].block, 259u);
  EXPECT_EQ(v.partitions[1].number, 2);
  EXPECT_EQ(v.partitions[1].block, 260u);
  EXPECT_EQ(v.partitions[1].sequenceNumber, 5u);
  EXPECT_TRUE(std::equal(foreign.begin() + 20, foreign.begin() + 356, v.partitions[1].bytes.begin() + 20))
      << "the kept descriptor's bytes 20 to 355";
  EXPECT_EQ(v.terminatorBlock, 261u);
}

// Deleting the only partition of an existing volume gives the whole space back as one extent;
// the terminator then stands at 259.
TEST_F(NsrVolume, DeletingTheOnlyPartition) {
  const uint32_t n = 6000;
  Serve(n, 512);
  WriteNew({Row(4, 512, 1234)}, {{n - 1024 - 1234, 512 + 1234}});
  uint16_t count = 0;
  ASSERT_EQ(ReadNsrVolume(kDriveD, &count), kStatusOk);
  ASSERT_EQ(ReadNsrPartitionInfo(kDriveD), kStatusOk);
  PartitionInfo gone = partitions[4];
  gone.number = -1;
  ASSERT_EQ(PutPartition(4, &gone), kStatusOk);
  ASSERT_EQ(WriteNsrVolume(kDriveD, 2), kStatusOk);

  ecma167::Volume v = ReadBack();
  ASSERT_TRUE(v.faults.empty()) << ecma167::Faults(v);
  EXPECT_TRUE(v.partitions.empty());
  ASSERT_EQ(v.unallocated.size(), 1u);
  EXPECT_EQ(v.unallocated[0].location, 512u);
  EXPECT_EQ(v.unallocated[0].length, (n - 1024) * 512);
  EXPECT_EQ(v.terminatorBlock, 259u);
}

// Sixty-one free extents fill a 512-byte unallocated space descriptor exactly, and come
// back as they were.
TEST_F(NsrVolume, SixtyOneFreeExtentsFillTheBlock) {
  Serve(4096, 512);
  Extents free;
  for (uint32_t k = 0; k < 61; ++k) free.push_back({10, 512 + 20 * k});
  WriteNew({}, free);
  ecma167::Volume v = ReadBack();
  ASSERT_TRUE(v.faults.empty()) << ecma167::Faults(v);
  EXPECT_EQ(v.unallocated.size(), 61u);
  uint16_t count = 0;
  SetFree({});
  ASSERT_EQ(ReadNsrVolume(kDriveD, &count), kStatusOk);
  EXPECT_EQ(Show(Free()), Show(free));
}

// Media the reader must refuse, each made from a good volume by one hand-made change. The
// lists of the good volume read before must not survive into the refusal.
struct HostileCase {
  const char* name;
  uint16_t status;
  // Changes the good volume: rows 0 at 512..1511 and 1 at 1512..2011, free from 2012.
  void (*spoil)(NsrTest* t);
};

class Hostile : public NsrVolume, public ::testing::WithParamInterface<HostileCase> {};

const uint32_t kN = 8192;
const Blocks kGoodFree = {{kN - 1024 - 1500, 2012}};

// The anchor at 256 with a main sequence of `blocks` blocks at 257.
void SetMainExtent(NsrTest* t, uint32_t blocks) {
  std::vector<uint8_t> body(16, 0);
  WriteLe32(&body[0], blocks * 512);
  WriteLe32(&body[4], 257);
  WriteLe32(&body[8], 255 * 512);
  WriteLe32(&body[12], kN - 512);
  t->PutBlock(256, t->Descriptor(2, 256, body));
}

const HostileCase kHostile[] = {
    {"LogicalVolumeDescriptor", kStatusNsrUnknownDescriptor,
     [](NsrTest* t) { t->PutBlock(260, t->Descriptor(6, 260)); }},
    {"AnchorInTheSequence", kStatusNsrUnknownDescriptor,
     [](NsrTest* t) { t->PutBlock(258, t->Descriptor(2, 258)); }},
    // The sequence's shape: with at most ten partitions, a sequence long enough for the
    // rewrite meets its terminator's place before it ends, so a missing terminator always
    // shows as a descriptor out of its place.
    {"NoTerminator", kStatusNsrIllegalLayout,
     [](NsrTest* t) {
       for (uint32_t b = 261; b < 512; ++b) t->PutBlock(b, t->Descriptor(1, b));
     }},
    {"PrimaryAndUnallocatedSpaceDescriptorsSwapped", kStatusNsrIllegalLayout,
     [](NsrTest* t) {
       t->PutBlock(257, t->Descriptor(7, 257, t->UnallocatedBody({{kN - 1024 - 1500, 2012}})));
       t->PutBlock(258, t->Descriptor(1, 258));
     }},
    {"PartitionBeforeTheUnallocatedSpaceDescriptor", kStatusNsrIllegalLayout,
     [](NsrTest* t) {
       t->PutBlock(258, t->Descriptor(5, 258, nsr_test::PartitionBody(3, 0, 512, 1000)));
       t->PutBlock(259, t->Descriptor(7, 259, t->UnallocatedBody({{kN - 1024 - 1500, 2012}})));
     }},
    {"PrimaryAmongThePartitions", kStatusNsrIllegalLayout,
     [](NsrTest* t) { t->PutBlock(260, t->Descriptor(1, 260)); }},
    {"SecondUnallocatedSpaceDescriptor", kStatusNsrIllegalLayout,
     [](NsrTest* t) { t->PutBlock(260, t->Descriptor(7, 260, t->UnallocatedBody({}))); }},
    {"NoPrimaryDescriptor", kStatusNsrIllegalLayout,
     [](NsrTest* t) { t->PutBlock(257, t->Descriptor(5, 257, nsr_test::PartitionBody(2, 5, 3000, 10))); }},
    // Its terminator at 261 inside, but one more partition would put it outside.
    {"MainSequenceOfFiveBlocks", kStatusNsrIllegalLayout, [](NsrTest* t) { SetMainExtent(t, 5); }},
    {"MainSequenceOfTwelveBlocks", kStatusNsrIllegalLayout, [](NsrTest* t) { SetMainExtent(t, 12); }},
    {"NoUnallocatedSpaceDescriptor", kStatusNsrIllegalLayout,
     [](NsrTest* t) { t->PutBlock(258, t->Descriptor(1, 258)); }},
    {"MainSequenceElsewhere", kStatusNsrIllegalLayout,
     [](NsrTest* t) {
       std::vector<uint8_t> body(16, 0);
       WriteLe32(&body[0], 255 * 512);
       WriteLe32(&body[4], 300);
       t->PutBlock(256, t->Descriptor(2, 256, body));
     }},
    {"MainSequenceIntoThePartitionSpace", kStatusNsrIllegalLayout,
     [](NsrTest* t) {
       std::vector<uint8_t> body(16, 0);
       WriteLe32(&body[0], 256 * 512);
       WriteLe32(&body[4], 257);
       t->PutBlock(256, t->Descriptor(2, 256, body));
     }},
    {"OverlappingPartitions", kStatusNsrIllegalLayout,
     [](NsrTest* t) {
       t->PutBlock(260, t->Descriptor(5, 260, nsr_test::PartitionBody(4, 1, 1500, 512)));
     }},
    {"FreeExtentOverTheDescriptors", kStatusNsrIllegalLayout,
     [](NsrTest* t) {
       t->PutBlock(258, t->Descriptor(7, 258, t->UnallocatedBody({{100, 300}, {kN - 1024 - 1500, 2012}})));
     }},
    {"FreeExtentOverAPartition", kStatusNsrIllegalLayout,
     [](NsrTest* t) {
       t->PutBlock(258, t->Descriptor(7, 258, t->UnallocatedBody({{kN - 1024 - 1400, 1912}})));
     }},
    {"PartitionOverTheEndReserve", kStatusNsrIllegalLayout,
     [](NsrTest* t) {
       t->PutBlock(258, t->Descriptor(7, 258, t->UnallocatedBody({})));
       t->PutBlock(260, t->Descriptor(5, 260, nsr_test::PartitionBody(4, 1, 1512, kN - 1024 - 999)));
     }},
    {"PartitionBeforeThePartitionSpace", kStatusNsrIllegalLayout,
     [](NsrTest* t) {
       t->PutBlock(259, t->Descriptor(5, 259, nsr_test::PartitionBody(3, 0, 511, 1001)));
     }},
    {"TwoPartitionsWithOneNumber", kStatusNsrIllegalLayout,
     [](NsrTest* t) {
       t->PutBlock(260, t->Descriptor(5, 260, nsr_test::PartitionBody(4, 0, 1512, 500)));
     }},
    {"PartitionNumberTen", kStatusNsrTooMany,
     [](NsrTest* t) {
       t->PutBlock(260, t->Descriptor(5, 260, nsr_test::PartitionBody(13, 10, 1512, 500)));
     }},
    {"ElevenPartitionDescriptors", kStatusNsrTooMany,
     [](NsrTest* t) {
       t->PutBlock(258, t->Descriptor(7, 258, t->UnallocatedBody({})));
       for (uint16_t i = 0; i < 11; ++i) {
         t->PutBlock(259 + i, t->Descriptor(5, 259 + i, nsr_test::PartitionBody(3 + i, i % 10, 3000 + 100 * i, 50)));
       }
       t->PutBlock(270, t->Descriptor(8, 270));
     }},
    {"SixtyTwoFreeExtents", kStatusNsrTooMany,
     [](NsrTest* t) {
       std::vector<uint8_t> block = t->Descriptor(7, 258, t->UnallocatedBody({}));
       WriteLe32(&block[20], 62);
       t->PutBlock(258, block);
     }},
};

TEST_P(Hostile, IsRefused) {
  Serve(kN, 512);
  WriteNew({Row(0, 512, 1000), Row(1, 1512, 500)}, Extents(kGoodFree.begin(), kGoodFree.end()));
  uint16_t count = 0;
  ASSERT_EQ(ReadNsrVolume(kDriveD, &count), kStatusOk) << "the good volume";
  ASSERT_EQ(count, 2);
  GetParam().spoil(this);
  EXPECT_EQ(ReadNsrVolume(kDriveD, &count), GetParam().status);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(nsrPartitionCount, 0);
  EXPECT_EQ(freeCount, 0) << "nothing of a refused medium, nor of the one before, is offered";
}

INSTANTIATE_TEST_SUITE_P(Media, Hostile, ::testing::ValuesIn(kHostile), [](const auto& info) { return std::string(info.param.name); });

// Thirteen blocks are enough: a rewrite with all ten rows in use ends its terminator in the
// last of them.
TEST_F(NsrVolume, AMainSequenceOfThirteenBlocksTakesTenPartitions) {
  Serve(kN, 512);
  WriteNew({Row(0, 512, 1000)}, {{kN - 1024 - 1000, 1512}});
  SetMainExtent(this, 13);
  uint16_t count = 0;
  ASSERT_EQ(ReadNsrVolume(kDriveD, &count), kStatusOk);
  ASSERT_EQ(ReadNsrPartitionInfo(kDriveD), kStatusOk);
  for (int16_t row = 1; row < 10; ++row) PutNewRow(row, 1512 + 100 * (row - 1), 100, "MORE       ");
  SetFree({{kN - 1024 - 1900, 2412}});
  ASSERT_EQ(WriteNsrVolume(kDriveD, 2), kStatusOk);
  ecma167::Volume v = ReadBack();
  EXPECT_EQ(v.partitions.size(), 10u);
  EXPECT_EQ(v.terminatorBlock, 257u + 12) << "the last block of the sequence";
  SetFree({});
  EXPECT_EQ(ReadNsrVolume(kDriveD, &count), kStatusOk);
  EXPECT_EQ(count, 10);
}

// Failures of the medium and the heap: the status, and what was written before stays.
TEST_F(NsrVolume, WriteAndReadFailures) {
  Serve(4096, 512);
  NewNsrLayout();
  SetFault("write-error=258");
  EXPECT_EQ(WriteNsrVolume(kDriveD, 0), kStatusWriteError);
  SetFault("read-error=256");
  uint16_t count = 7;
  EXPECT_EQ(ReadNsrVolume(kDriveD, &count), kStatusReadError);
  EXPECT_EQ(count, 0);
  HeapSetFault(1, false);
  EXPECT_EQ(WriteNsrVolume(kDriveD, 0), kStatusNoMemory);
  HeapSetFault(1, false);
  EXPECT_EQ(ReadNsrVolume(kDriveD, &count), kStatusNoMemory);
  HeapSetFault(1, false);
  EXPECT_EQ(ClearFirstBlock(kDriveD), kStatusNoMemory);
  HeapSetFault(0, false);
}

// A computer without a date: nothing is written at all.
TEST_F(NsrVolume, NoLocalTimeWritesNothing) {
  Serve(4096, 2048, "scsi", 0x5A);
  DosSetDateSource([] { return DosDate{1900, 1, 0}; });
  NewNsrLayout();
  std::vector<uint8_t> before = Image();
  EXPECT_EQ(WriteNsrVolume(kDriveD, 0), kStatusUnknown);
  EXPECT_EQ(Image(), before);
}
}  // namespace

namespace {
// What Linux and udftools make of the volume, recorded here. blkid -p (util-linux 2.38)
// prints BLOCK_SIZE="2048" TYPE="udf" USAGE="filesystem" for 2048-byte blocks. udfinfo
// (udftools 2.3) exits 0; it warns that the logical volume, implementation use and integrity
// descriptors and the file set are not found, which an NSR volume of this kind does not
// have, and lists for 2048-byte blocks and N = 8192:
//   start=16, blocks=3, type=VRS          start=2560, blocks=1024, type=PSPACE
//   start=256, blocks=1, type=ANCHOR      start=7680, blocks=255, type=RVDS
//   start=257, blocks=255, type=MVDS      start=7935, blocks=1, type=ANCHOR
//   start=512, blocks=2048, type=PSPACE
// udfinfo lists two partition spaces at the most, so layouts of more are read otherwise.
TEST_F(NsrVolume, RealToolsRecogniseTheVolume) {
  if (!HaveTool("blkid") || !HaveTool("udfinfo")) GTEST_SKIP() << "blkid or udfinfo is not installed";
  for (uint32_t blockLength : {512u, 2048u}) {
    const uint32_t n = 8192;
    Serve(n, blockLength, "scsi", 0, "probe" + std::to_string(blockLength) + ".img");
    ClearPartitions();
    WriteNew({Row(0, 512, 2048), Row(3, 2560, 1024)}, {{n - 1024 - 3072, 3584}});
    ModrvStop(false);

    CommandResult blkid = RunCommand("blkid -p -o export '" + path_ + "'");
    EXPECT_EQ(blkid.status, 0) << blkid.output;
    EXPECT_NE(blkid.output.find("TYPE=udf\n"), std::string::npos) << blkid.output;
    EXPECT_NE(blkid.output.find("BLOCK_SIZE=" + std::to_string(blockLength) + "\n"), std::string::npos) << blkid.output;
    EXPECT_NE(blkid.output.find("USAGE=filesystem\n"), std::string::npos) << blkid.output;

    CommandResult udfinfo = RunCommand("udfinfo --blocksize=" + std::to_string(blockLength) + " '" + path_ + "'");
    EXPECT_EQ(udfinfo.status, 0) << udfinfo.output;
    const uint32_t recognition = 32768 / blockLength;
    const std::string expected[] = {
        "blocksize=" + std::to_string(blockLength),
        "blocks=" + std::to_string(n),
        "start=" + std::to_string(recognition) + ", blocks=" + std::to_string(3 * 2048 / blockLength) + ", type=VRS",
        "start=256, blocks=1, type=ANCHOR",
        "start=257, blocks=255, type=MVDS",
        "start=512, blocks=2048, type=PSPACE",
        "start=2560, blocks=1024, type=PSPACE",
        "start=" + std::to_string(n - 512) + ", blocks=255, type=RVDS",
        "start=" + std::to_string(n - 257) + ", blocks=1, type=ANCHOR",
    };
    for (const std::string& line : expected) {
      EXPECT_NE(udfinfo.output.find("\n" + line + "\n"), std::string::npos) << line << " in\n" << udfinfo.output;
    }
    EXPECT_EQ(udfinfo.output.find("overlaps"), std::string::npos) << udfinfo.output;
  }
}
}  // namespace
