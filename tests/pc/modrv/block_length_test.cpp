// The block length an image's own bytes say, on small crafted images: each sign alone, the
// near misses each must not take (a parameter block of another length, a partition whose
// boot sector gives another length, an anchor with a wrong checksum or place), and signs that
// disagree. The images the formatter itself makes are the e2e report test's table.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <vector>

#include "pc/bytes/fat_boot_sector.h"
#include "pc/bytes/le_bytes.h"
#include "pc/modrv/block_length_guess.h"
#include "support/temp_tree.h"

namespace {
using Image = std::vector<uint8_t>;

constexpr size_t kImageBytes = 1 << 20;  // 1 MB: room for an anchor at 256 x 2048

// A FAT boot sector at `offset` giving `bytesPerSector`.
void PutBootSector(Image* image, size_t offset, uint16_t bytesPerSector) {
  FatBootFields f{};
  f.bytesPerSector = bytesPerSector;
  f.sectorsPerCluster = 4;
  f.reservedSectors = 1;
  f.fatCount = 2;
  f.rootEntries = 512;
  f.totalSectors16 = 1000;
  f.sectorsPerFat = 4;
  WriteFatBootFields(image->data() + offset, f);
}

// A master boot record whose first entry, of `type`, starts at `start`.
void PutTable(Image* image, uint8_t type, uint32_t start) {
  uint8_t* entry = image->data() + 0x1BE;
  entry[4] = type;
  WriteLe32(entry + 8, start);
  WriteLe32(entry + 12, 100);
  (*image)[510] = 0x55;
  (*image)[511] = 0xAA;
}

struct Extent {
  uint8_t type;
  uint32_t start;
  uint32_t blocks;
};

// A master boot record with these entries, from the first; nothing else.
void PutExtents(Image* image, const std::vector<Extent>& extents) {
  for (size_t e = 0; e < extents.size(); ++e) {
    uint8_t* entry = image->data() + 0x1BE + 16 * e;
    entry[4] = extents[e].type;
    WriteLe32(entry + 8, extents[e].start);
    WriteLe32(entry + 12, extents[e].blocks);
  }
  (*image)[510] = 0x55;
  (*image)[511] = 0xAA;
}

// An anchor's tag at block 256 of `length`-byte blocks, naming `location`; `checksumOff`
// spoils its checksum.
void PutAnchor(Image* image, uint32_t length, uint32_t location, uint8_t checksumOff = 0) {
  uint8_t* tag = image->data() + size_t{256} * length;
  WriteLe16(tag, 2);
  WriteLe16(tag + 2, 2);
  WriteLe32(tag + 12, location);
  uint8_t sum = 0;
  for (int i = 0; i < 16; ++i) {
    if (i != 4) sum = static_cast<uint8_t>(sum + tag[i]);
  }
  tag[4] = static_cast<uint8_t>(sum + checksumOff);
}

struct Case {
  const char* what;
  std::function<void(Image*)> make;
  uint32_t length;  // 0: no length
  bool ambiguous;
  const char* sign;  // a part of the sign's text
};

TEST(ModrvBlockLength, EachSignAloneAndItsNearMisses) {
  const Case cases[] = {
      {"blank", [](Image*) {}, 0, false, ""},
      {"boot sector of 512", [](Image* i) { PutBootSector(i, 0, 512); }, 512, false, "its boot sector"},
      {"boot sector of 1024", [](Image* i) { PutBootSector(i, 0, 1024); }, 1024, false, "its boot sector"},
      {"boot sector of 4096", [](Image* i) { PutBootSector(i, 0, 4096); }, 0, false, ""},
      {"boot sector without its signature",
       [](Image* i) {
         PutBootSector(i, 0, 512);
         (*i)[510] = 0;
       },
       0, false, ""},
      {"boot sector with no reserved sector (no room for itself)",
       [](Image* i) {
         PutBootSector(i, 0, 512);
         WriteLe16(i->data() + kFatBootReservedSectors, 0);
       },
       0, false, ""},
      {"boot sector of three sectors a cluster",
       [](Image* i) {
         PutBootSector(i, 0, 512);
         (*i)[kFatBootSectorsPerCluster] = 3;
       },
       0, false, ""},
      {"first partition at 32 of 1024-byte blocks",
       [](Image* i) {
         PutTable(i, 0x06, 32);
         PutBootSector(i, 32 * 1024, 1024);
       },
       1024, false, "its first partition's boot sector"},
      {"first partition whose boot sector gives another length",
       [](Image* i) {
         PutTable(i, 0x06, 32);
         PutBootSector(i, 32 * 1024, 512);
       },
       0, false, ""},
      {"first partition of a type that is no FAT",
       [](Image* i) {
         PutTable(i, 0x83, 32);
         PutBootSector(i, 32 * 512, 512);
       },
       0, false, ""},
      {"first partition beyond the image",
       [](Image* i) { PutTable(i, 0x06, 0x7FFFFFFF); }, 0, false, ""},
      {"anchor at 256 of 2048", [](Image* i) { PutAnchor(i, 2048, 256); }, 2048, false, "its NSR anchor at block 256"},
      {"anchor at 256 of 512", [](Image* i) { PutAnchor(i, 512, 256); }, 512, false, "its NSR anchor"},
      {"anchor with a wrong checksum", [](Image* i) { PutAnchor(i, 1024, 256, 1); }, 0, false, ""},
      {"anchor naming another block", [](Image* i) { PutAnchor(i, 1024, 257); }, 0, false, ""},
      {"boot sector and anchor of one length",
       [](Image* i) {
         PutBootSector(i, 0, 2048);
         PutAnchor(i, 2048, 256);
       },
       2048, false, "its boot sector"},
      // The extents of a table: 1 MB is 2048 blocks of 512, 1024 of 1024, 512 of 2048.
      {"a table to the end at 512, no boot sector",
       [](Image* i) { PutExtents(i, {{0x01, 32, 992}, {0x05, 1024, 1024}}); }, 512, false,
       "the extent of its partition table"},
      {"a table that fits at 512 and 1024 only", [](Image* i) { PutExtents(i, {{0x06, 32, 700}}); }, 0, true,
       "the extent of its partition table fits 512 or 1024"},
      {"a table that fits at every length", [](Image* i) { PutExtents(i, {{0x06, 32, 400}}); }, 0, false, ""},
      {"a table that fits at none", [](Image* i) { PutExtents(i, {{0x06, 32, 5000}}); }, 0, false, ""},
      {"a boot flag no table has", [](Image* i) {
         PutExtents(i, {{0x01, 32, 992}, {0x05, 1024, 1024}});
         (*i)[0x1BE] = 0x12;
       }, 0, false, ""},
      {"a FAT boot sector whose code lies where a table would",
       [](Image* i) {
         PutBootSector(i, 0, 1024);
         PutExtents(i, {{0x01, 32, 992}, {0x05, 1024, 1024}});
       },
       1024, false, "its boot sector"},
      {"a boot sector the extents allow",
       [](Image* i) {
         PutExtents(i, {{0x06, 32, 700}});
         PutBootSector(i, 32 * 1024, 1024);
       },
       1024, false, "its first partition's boot sector"},
      {"a boot sector the extents rule out",
       [](Image* i) {
         PutExtents(i, {{0x06, 32, 700}});
         PutBootSector(i, 32 * 2048, 2048);
       },
       0, true, "its first partition's boot sector says 2048, the extent of its partition table fits 512 or 1024"},
      {"boot sector and anchor that disagree",
       [](Image* i) {
         PutBootSector(i, 0, 512);
         PutAnchor(i, 2048, 256);
       },
       0, true, "its boot sector says 512, its NSR anchor at block 256 says 2048"},
  };
  TempTree tree;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image image(kImageBytes, 0);
    c.make(&image);
    tree.Write("medium.img", std::string(image.begin(), image.end()));
    int fd = open(tree.Path("medium.img").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    BlockLengthGuess guess = GuessBlockLength(fd, image.size());
    close(fd);
    EXPECT_EQ(guess.length, c.length);
    EXPECT_EQ(guess.ambiguous, c.ambiguous);
    EXPECT_NE(guess.sign.find(c.sign), std::string::npos) << guess.sign;
  }
}

// A short image is read only as far as it goes: an anchor place past its end is no sign.
TEST(ModrvBlockLength, AnImageEndingBeforeTheAnchorHasNone) {
  TempTree tree;
  Image image(kImageBytes, 0);
  PutAnchor(&image, 2048, 256);
  tree.Write("medium.img", std::string(image.begin(), image.end()));
  int fd = open(tree.Path("medium.img").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(GuessBlockLength(fd, 256 * 2048).length, 0u);
  EXPECT_EQ(GuessBlockLength(fd, 256 * 2048 + 512).length, 2048u);
  close(fd);
}
}  // namespace
