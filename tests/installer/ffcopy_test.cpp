// The installer's file copy on a real DOS tree: bytes, date, time and attributes carried over
// for the sizes around its buffer, the refusals (read-only destination, the same file under
// another name), and failures that must leave the old destination whole and no work file:
// a full disk (a small tmpfs) and a source that cannot be read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "installer/src/lib/ffcopy.h"
#include "pc/dos/dos_errors.h"
#include "pc/dos/drives.h"
#include "pc/dos/files.h"
#include "support/small_disk.h"
#include "support/temp_tree.h"

namespace {
// 2003-07-15 13:45:26 as DOS date and time words.
constexpr uint16_t kDate = 23 << 9 | 7 << 5 | 15;
constexpr uint16_t kTime = 13 << 11 | 45 << 5 | 13;

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return bytes;
}

std::vector<std::string> Names(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class FFCopyTest : public ::testing::Test {
 protected:
  TempTree tree;
  void SetUp() override {
    DosUnmapDrives();
    tree.Dir("c/PKG");
    tree.Dir("c/MO");
    std::string error;
    ASSERT_TRUE(DosMapDrive('C', tree.Path("c").c_str(), &error)) << error;
    ASSERT_EQ(DosSetCurrentDrive(2), kDosOk);
  }
  void TearDown() override { DosUnmapDrives(); }

  // A file written through DOS with the given bytes, date and time, and attributes.
  static void MakeFile(const char* name, const std::string& bytes, uint16_t attributes) {
    uint16_t handle = 0;
    ASSERT_EQ(DosCreateFile(name, 0, &handle), kDosOk);
    for (size_t at = 0; at < bytes.size();) {
      uint16_t count = static_cast<uint16_t>(std::min<size_t>(bytes.size() - at, 32768));
      uint16_t done = 0;
      ASSERT_EQ(DosWriteFile(handle, bytes.data() + at, count, &done), kDosOk);
      ASSERT_EQ(done, count);
      at += count;
    }
    ASSERT_EQ(DosSetFileTime(handle, kDate, kTime), kDosOk);
    ASSERT_EQ(DosCloseFile(handle), kDosOk);
    ASSERT_EQ(DosSetAttributes(name, attributes), kDosOk);
  }

  static void ExpectStamp(const char* name, uint16_t attributes) {
    uint16_t handle = 0;
    ASSERT_EQ(DosOpenFile(name, kDosOpenRead, &handle), kDosOk);
    uint16_t date = 0, time = 0;
    EXPECT_EQ(DosGetFileTime(handle, &date, &time), kDosOk);
    DosCloseFile(handle);
    EXPECT_EQ(date, kDate) << name;
    EXPECT_EQ(time, kTime) << name;
    uint16_t got = 0;
    EXPECT_EQ(DosGetAttributes(name, &got), kDosOk);
    EXPECT_EQ(got, attributes) << name;
  }
};

TEST_F(FFCopyTest, CopiesBytesDateTimeAndAttributes) {
  struct Case {
    size_t size;
    uint16_t attributes;
  } cases[] = {
      {0, kDosAttributeArchive},
      {1023, 0},
      {1025, kDosAttributeHidden | kDosAttributeSystem},
      {65536, kDosAttributeArchive},
      {70000, kDosAttributeReadOnly | kDosAttributeHidden},
      {300000, kDosAttributeReadOnly | kDosAttributeArchive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::string bytes = Pattern(c.size);
    MakeFile("C:\\PKG\\FILE.SYS", bytes, c.attributes);
    ASSERT_EQ(FFCopy("C:\\MO\\FILE.SYS", "C:\\PKG\\FILE.SYS"), kFFCopyDone);
    EXPECT_EQ(tree.Read("c/MO/FILE.SYS"), bytes);
    ExpectStamp("C:\\MO\\FILE.SYS", c.attributes);
    // Read-only is the host's write permission, as every other program sees it.
    struct stat info{};
    ASSERT_EQ(stat(tree.Path("c/MO/FILE.SYS").c_str(), &info), 0);
    EXPECT_EQ((info.st_mode & 0222) == 0, (c.attributes & kDosAttributeReadOnly) != 0);
    EXPECT_EQ(Names(tree.Path("c/MO")), std::vector<std::string>{"FILE.SYS"});
    ASSERT_EQ(DosSetAttributes("C:\\MO\\FILE.SYS", 0), kDosOk);
    ASSERT_EQ(DosSetAttributes("C:\\PKG\\FILE.SYS", 0), kDosOk);
  }
}

TEST_F(FFCopyTest, ReplacesAWritableDestinationWhole) {
  tree.Write("c/MO/FILE.SYS", std::string(100000, 'o'));
  MakeFile("C:\\PKG\\FILE.SYS", "new", kDosAttributeArchive);
  ASSERT_EQ(FFCopy("C:\\MO\\FILE.SYS", "C:\\PKG\\FILE.SYS"), kFFCopyDone);
  EXPECT_EQ(tree.Read("c/MO/FILE.SYS"), "new");
  EXPECT_EQ(Names(tree.Path("c/MO")), std::vector<std::string>{"FILE.SYS"});
  // Names made by an earlier run are left alone: the work file takes the next free one.
  tree.Write("c/MO/ZEPCOPY0.$$$", "someone's");
  MakeFile("C:\\PKG\\FILE.SYS", "newer", kDosAttributeArchive);
  ASSERT_EQ(FFCopy("C:\\MO\\FILE.SYS", "C:\\PKG\\FILE.SYS"), kFFCopyDone);
  EXPECT_EQ(tree.Read("c/MO/FILE.SYS"), "newer");
  EXPECT_EQ(tree.Read("c/MO/ZEPCOPY0.$$$"), "someone's");
  EXPECT_EQ(Names(tree.Path("c/MO")), (std::vector<std::string>{"FILE.SYS", "ZEPCOPY0.$$$"}));
}

TEST_F(FFCopyTest, RefusalsLeaveEverythingAsItWas) {
  MakeFile("C:\\PKG\\FILE.SYS", "package", kDosAttributeArchive);
  tree.Write("c/MO/LOCKED.SYS", "old driver");
  ASSERT_EQ(DosSetAttributes("C:\\MO\\LOCKED.SYS", kDosAttributeReadOnly), kDosOk);
  std::string second;
  ASSERT_TRUE(DosMapDrive('D', tree.Path("c/PKG").c_str(), &second)) << second;
  struct Case {
    const char* what;
    const char* destination;
    const char* source;
    uint16_t result;
  } cases[] = {
      {"a read-only destination", "C:\\MO\\LOCKED.SYS", "C:\\PKG\\FILE.SYS", kFFCopyCreateError},
      {"a directory as destination", "C:\\MO", "C:\\PKG\\FILE.SYS", kFFCopyCreateError},
      {"the same name", "C:\\PKG\\FILE.SYS", "C:\\PKG\\FILE.SYS", kFFCopyCreateError},
      {"the same file through dots and case", "c:\\pkg\\.\\file.sys", "C:\\PKG\\FILE.SYS", kFFCopyCreateError},
      {"the same file on another drive", "D:\\FILE.SYS", "C:\\PKG\\FILE.SYS", kFFCopyCreateError},
      {"the same file with trailing blanks", "C:\\PKG\\FILE.SYS  ", "C:\\MO\\..\\PKG\\FILE.SYS", kFFCopyCreateError},
      {"a missing source", "C:\\MO\\NEW.SYS", "C:\\PKG\\NONE.SYS", kFFCopySourceOpenError},
      {"a missing directory", "C:\\NODIR\\FILE.SYS", "C:\\PKG\\FILE.SYS", kFFCopyCreateError},
      {"a device name", "C:\\MO\\NUL", "C:\\PKG\\FILE.SYS", kFFCopyCreateError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FFCopy(c.destination, c.source), c.result);
    EXPECT_EQ(tree.Read("c/PKG/FILE.SYS"), "package");
    EXPECT_EQ(tree.Read("c/MO/LOCKED.SYS"), "old driver");
    EXPECT_EQ(Names(tree.Path("c/MO")), std::vector<std::string>{"LOCKED.SYS"});
    EXPECT_EQ(Names(tree.Path("c/PKG")), std::vector<std::string>{"FILE.SYS"});
  }
}

TEST_F(FFCopyTest, AFullDiskLeavesTheOldDestinationAndNoWorkFile) {
  SmallDisk disk(64);
  ASSERT_TRUE(disk.mounted) << "cannot mount a tmpfs on " << disk.dir;
  std::string error;
  ASSERT_TRUE(DosMapDrive('E', disk.dir.c_str(), &error)) << error;
  std::string old = "the driver that boots today";
  uint16_t handle = 0;
  ASSERT_EQ(DosCreateFile("E:\\KVMODRV.SYS", 0, &handle), kDosOk);
  uint16_t done = 0;
  ASSERT_EQ(DosWriteFile(handle, old.data(), static_cast<uint16_t>(old.size()), &done), kDosOk);
  ASSERT_EQ(DosCloseFile(handle), kDosOk);
  MakeFile("C:\\PKG\\KVMODRV.SYS", Pattern(200000), kDosAttributeArchive);

  EXPECT_EQ(FFCopy("E:\\KVMODRV.SYS", "C:\\PKG\\KVMODRV.SYS"), kFFCopyWriteError);
  std::ifstream in(disk.dir + "/KVMODRV.SYS", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), old);
  EXPECT_EQ(Names(disk.dir), std::vector<std::string>{"KVMODRV.SYS"});
  // A new destination that does not fit leaves nothing at all.
  EXPECT_EQ(FFCopy("E:\\OTHER.SYS", "C:\\PKG\\KVMODRV.SYS"), kFFCopyWriteError);
  EXPECT_EQ(Names(disk.dir), std::vector<std::string>{"KVMODRV.SYS"});
}

TEST_F(FFCopyTest, ASourceThatEndsBeforeItsLengthIsCopiedAsFarAsItReads) {
  // The copy first gives the destination the source's length; a file that then delivers less
  // must not leave zeros after its data. A sysfs file shows as a page long and reads a line.
  const std::string directory = "/sys/devices/system/cpu";
  std::ifstream probe(directory + "/online", std::ios::binary);
  std::string line((std::istreambuf_iterator<char>(probe)), std::istreambuf_iterator<char>());
  struct stat info{};
  if (line.empty() || stat((directory + "/online").c_str(), &info) != 0 ||
      static_cast<size_t>(info.st_size) <= line.size()) {
    GTEST_SKIP() << "no sysfs file whose length is longer than its text";
  }
  std::string error;
  ASSERT_TRUE(DosMapDrive('S', directory.c_str(), &error)) << error;
  tree.Write("c/MO/ONLINE", "old");
  ASSERT_EQ(FFCopy("C:\\MO\\ONLINE", "S:\\ONLINE"), kFFCopyDone);
  std::string copied = tree.Read("c/MO/ONLINE");
  ASSERT_EQ(copied.size(), line.size());
  EXPECT_EQ(copied, line);
  EXPECT_EQ(Names(tree.Path("c/MO")), std::vector<std::string>{"ONLINE"});
}

TEST_F(FFCopyTest, ASourceThatCannotBeReadLeavesTheOldDestination) {
  // This process's own memory file reads with an I/O error at offset 0, which is unmapped.
  std::string error;
  ASSERT_TRUE(DosMapDrive('P', "/proc/self", &error)) << error;
  tree.Write("c/MO/MEM", "old");
  EXPECT_EQ(FFCopy("C:\\MO\\MEM", "P:\\MEM"), kFFCopySourceReadError);
  EXPECT_EQ(tree.Read("c/MO/MEM"), "old");
  EXPECT_EQ(Names(tree.Path("c/MO")), std::vector<std::string>{"MEM"});
}
}  // namespace
