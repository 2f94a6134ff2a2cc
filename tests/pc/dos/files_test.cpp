// DOS file handles over host directories: read-only files refused to root as DOS refuses
// them, attributes and times round-tripped and checked on the host, directories, and
// text-mode streams (CR LF, Ctrl-Z, positions after a line).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

#include "pc/dos/dos_errors.h"
#include "pc/dos/drives.h"
#include "pc/dos/file_time.h"
#include "pc/dos/files.h"
#include "pc/dos/stream.h"
#include "support/small_disk.h"
#include "support/temp_tree.h"

namespace {
// Runs the DOS file, directory and stream calls against real host directories and checks both
// sides: the status or data DOS returns, and the bytes, mode, times or names left on the host. The
// fixture maps the "c" directory of a temporary tree as drive C:, so a test can write a file by
// its host path and reach it again by a DOS path. Drive mappings, the current drive and the time
// zone belong to the whole process, so they are set up before a test and cleared after it. Tests
// that need another kind of host directory map it as a further drive, which the same teardown
// removes.
class DosFiles : public ::testing::Test {
 protected:
  TempTree tree;
  // Unmapping first drops whatever drives the process still holds. The tree needs its "c"
  // directory before that is mapped, and C: has to be mapped before it can become current. A
  // failed ASSERT here makes gtest skip the test body.
  void SetUp() override {
    DosUnmapDrives();
    tree.Dir("c/Dir");
    std::string error;
    ASSERT_TRUE(DosMapDrive('C', tree.Path("c").c_str(), &error)) << error;
    // This call counts drives from 0, so 2 is C:.
    ASSERT_EQ(DosSetCurrentDrive(2), kDosOk);
  }
  // Some tests set TZ. Removing the variable is not enough, because the C library keeps the zone
  // it read last until tzset runs again.
  void TearDown() override {
    DosUnmapDrives();
    unsetenv("TZ");
    tzset();
  }
  // Gives the permission bits without the file type. A failed stat is not reported and leaves the
  // zeroed struct, so pass only files known to exist.
  mode_t HostMode(const std::string& relative) {
    struct stat info{};
    stat(tree.Path(relative).c_str(), &info);
    return info.st_mode & 07777;
  }
  time_t HostMtime(const std::string& relative) {
    struct stat info{};
    stat(tree.Path(relative).c_str(), &info);
    return info.st_mtime;
  }
};

TEST_F(DosFiles, ReadOnlyFileIsRefusedEvenToRoot) {
  tree.Write("c/Locked.txt", "keep me");
  // Root may write a file of mode 0444 on the host, so a refusal under root has to come from the
  // DOS layer and not from the kernel.
  chmod(tree.Path("c/Locked.txt").c_str(), 0444);
  uint16_t handle = 0;
  EXPECT_EQ(DosOpenFile("C:\\LOCKED.TXT", kDosOpenWrite, &handle), kDosAccessDenied);
  EXPECT_EQ(DosOpenFile("C:\\LOCKED.TXT", kDosOpenReadWrite, &handle), kDosAccessDenied);
  EXPECT_EQ(DosCreateFile("C:\\LOCKED.TXT", 0, &handle), kDosAccessDenied);
  EXPECT_EQ(DosDeleteFile("C:\\LOCKED.TXT"), kDosAccessDenied);
  EXPECT_EQ(DosStreamOpen("C:\\LOCKED.TXT", "w"), nullptr);
  // Create and "w" both empty a file they are allowed to open, so the untouched text shows they
  // were refused before any truncation.
  EXPECT_EQ(tree.Read("c/Locked.txt"), "keep me");

  uint16_t attributes = 0;
  ASSERT_EQ(DosGetAttributes("C:\\LOCKED.TXT", &attributes), kDosOk);
  EXPECT_EQ(attributes & kDosAttributeReadOnly, kDosAttributeReadOnly);
  // Read-only bars writing and deleting, not reading.
  ASSERT_EQ(DosOpenFile("C:\\LOCKED.TXT", kDosOpenRead, &handle), kDosOk);
  DosCloseFile(handle);

  // Clearing the attribute must give the owner's write bit back on the host. The delete that was
  // refused above then succeeds.
  ASSERT_EQ(DosSetAttributes("C:\\LOCKED.TXT", 0), kDosOk);
  EXPECT_NE(HostMode("c/Locked.txt") & 0200, 0u);
  EXPECT_EQ(DosDeleteFile("C:\\LOCKED.TXT"), kDosOk);
  EXPECT_FALSE(tree.Exists("c/Locked.txt"));
}

TEST_F(DosFiles, PipesAndDevicesAreNoFiles) {
  // A pipe nobody writes to would hold an open for reading forever: the alarm ends the test
  // program instead of letting it hang.
  ASSERT_EQ(mkfifo(tree.Path("c/Pipe.sys").c_str(), 0666), 0);
  std::string error;
  ASSERT_TRUE(DosMapDrive('D', "/dev", &error)) << error;
  // Nothing up to the cancelling alarm(0) uses ASSERT, so a failed check cannot leave the test
  // with the alarm still running and kill a later one.
  alarm(10);
  for (const char* path : {"C:\\PIPE.SYS", "D:\\NULL", "D:\\ZERO"}) {
    SCOPED_TRACE(path);
    uint16_t handle = 0;
    EXPECT_EQ(DosOpenFile(path, kDosOpenRead, &handle), kDosAccessDenied);
    EXPECT_EQ(DosOpenFile(path, kDosOpenWrite, &handle), kDosAccessDenied);
    EXPECT_EQ(DosCreateFile(path, 0, &handle), kDosAccessDenied);
    uint16_t status = 0;
    EXPECT_EQ(DosStreamOpen(path, "r", &status), nullptr);
    EXPECT_EQ(status, kDosAccessDenied);
  }
  alarm(0);
  struct stat info{};
  ASSERT_EQ(stat(tree.Path("c/Pipe.sys").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));  // creating over it left it as it was
}

TEST_F(DosFiles, AttributesRoundTripThroughModeAndExtendedAttribute) {
  tree.Write("c/Plain.txt", "x");
  // Starts from a value the call should not return, so an output left unwritten cannot pass for 0.
  uint16_t attributes = 0xFF;
  ASSERT_EQ(DosGetAttributes("C:\\PLAIN.TXT", &attributes), kDosOk);
  EXPECT_EQ(attributes, 0);  // a host file nobody marked reads as clear

  // One set of attributes is kept in two host places: read-only as missing write permission, the
  // rest in the extended attribute. Hidden with read-only thus gives an unwritable file and a
  // stored 0x02, and all four give 0x02 + 0x04 + 0x20 = 0x26, without the 0x01 of read-only.
  struct Case {
    uint16_t set;
    bool hostWritable;
    uint8_t stored;  // the byte the host keeps in user.dos.attrib
  } cases[] = {
      {kDosAttributeHidden | kDosAttributeReadOnly, false, 0x02},
      {kDosAttributeSystem | kDosAttributeArchive, true, 0x24},
      {kDosAttributeReadOnly | kDosAttributeHidden | kDosAttributeSystem | kDosAttributeArchive, false, 0x26},
      {0, true, 0x00},
  };
  // The cases share one file, so each must replace what the one before left. The last one, 0, has
  // to restore write permission after a read-only case.
  for (const Case& c : cases) {
    ASSERT_EQ(DosSetAttributes("C:\\PLAIN.TXT", c.set), kDosOk) << c.set;
    ASSERT_EQ(DosGetAttributes("C:\\PLAIN.TXT", &attributes), kDosOk);
    EXPECT_EQ(attributes, c.set);
    EXPECT_EQ((HostMode("c/Plain.txt") & 0222) != 0, c.hostWritable) << c.set;
    uint8_t stored = 0xFF;
    // A return of 1 means one byte was read. For the 0 case too the attribute must therefore exist
    // and hold 0x00, not be absent.
    ASSERT_EQ(getxattr(tree.Path("c/Plain.txt").c_str(), "user.dos.attrib", &stored, 1), 1);
    EXPECT_EQ(stored, c.stored) << c.set;
  }
  EXPECT_EQ(DosSetAttributes("C:\\PLAIN.TXT", kDosAttributeVolumeLabel), kDosAccessDenied);
  EXPECT_EQ(DosSetAttributes("C:\\PLAIN.TXT", kDosAttributeDirectory), kDosAccessDenied);
  ASSERT_EQ(DosGetAttributes("C:\\DIR", &attributes), kDosOk);
  EXPECT_EQ(attributes, kDosAttributeDirectory);
}

TEST_F(DosFiles, CreatedFilesCarryTheirAttributes) {
  uint16_t handle = 0;
  ASSERT_EQ(DosCreateFile("C:\\NEW.SYS", kDosAttributeReadOnly | kDosAttributeHidden, &handle), kDosOk);
  uint16_t done = 0;
  // A file created read-only is still written through the handle that created it.
  ASSERT_EQ(DosWriteFile(handle, "data", 4, &done), kDosOk);
  EXPECT_EQ(done, 4);
  DosCloseFile(handle);
  EXPECT_EQ(tree.Read("c/NEW.SYS"), "data");
  uint16_t attributes = 0;
  ASSERT_EQ(DosGetAttributes("C:\\NEW.SYS", &attributes), kDosOk);
  // The archive bit is present although the create call did not ask for it.
  EXPECT_EQ(attributes, kDosAttributeReadOnly | kDosAttributeHidden | kDosAttributeArchive);
}

TEST_F(DosFiles, DateAndTimeWordsAreLocalModificationTime) {
  // 2003-07-15 13:45:26: date (23 << 9 | 7 << 5 | 15), time (13 << 11 | 45 << 5 | 13).
  const uint16_t date = 23 << 9 | 7 << 5 | 15;
  // Seconds are stored halved, so 26 becomes 13. An even second is needed for the words to come
  // back unchanged.
  const uint16_t time = 13 << 11 | 45 << 5 | 13;
  const time_t utc = 1058276726;
  struct Zone {
    const char* tz;
    // A POSIX TZ offset is what must be added to local time to reach UTC. "XYZ-3" is therefore
    // three hours ahead of UTC, and 13:45:26 there is 10:45:26 UTC, or utc - 10800.
    time_t expected;
  } zones[] = {{"UTC0", utc}, {"XYZ-3", utc - 3 * 3600}, {"ABC+5", utc + 5 * 3600}};
  for (const Zone& zone : zones) {
    setenv("TZ", zone.tz, 1);
    tzset();
    uint16_t handle = 0;
    ASSERT_EQ(DosCreateFile("C:\\STAMPED.DAT", 0, &handle), kDosOk);
    uint16_t done = 0;
    DosWriteFile(handle, "before", 6, &done);
    ASSERT_EQ(DosSetFileTime(handle, date, time), kDosOk);
    DosWriteFile(handle, " after", 6, &done);  // writing on keeps the words that were set
    ASSERT_EQ(DosCloseFile(handle), kDosOk);
    // Checked after the close, because the second write would by itself move the host's
    // modification time to now.
    EXPECT_EQ(HostMtime("c/STAMPED.DAT"), zone.expected) << zone.tz;

    ASSERT_EQ(DosOpenFile("C:\\STAMPED.DAT", kDosOpenRead, &handle), kDosOk);
    uint16_t readDate = 0, readTime = 0;
    ASSERT_EQ(DosGetFileTime(handle, &readDate, &readTime), kDosOk);
    DosCloseFile(handle);
    EXPECT_EQ(readDate, date) << zone.tz;
    EXPECT_EQ(readTime, time) << zone.tz;
  }
}

TEST_F(DosFiles, TimeWordsHoldTwoSecondsAndTheirRange) {
  setenv("TZ", "UTC0", 1);
  tzset();
  DosDateTime odd = DosDateTimeFromHost(1058276727);  // 13:45:27 keeps 13:45:26
  EXPECT_EQ(odd.time, 13 << 11 | 45 << 5 | 13);
  DosDateTime early = DosDateTimeFromHost(0);  // 1970 lies before DOS time began
  // The earliest date word is year 0 (1980), month 1, day 1: 0 << 9 | 1 << 5 | 1 = 33.
  EXPECT_EQ(early.date, 1 << 5 | 1);
  EXPECT_EQ(early.time, 0);
  // Converting back gives the start of 1980 and not the 0 that went in, so times before the range
  // do not round-trip.
  EXPECT_EQ(HostTimeFromDosDateTime(early), 315532800);  // 1980-01-01 00:00:00
}

TEST_F(DosFiles, DirectoriesAreMadeAndRemovedAsInDos) {
  EXPECT_EQ(DosMakeDirectory("C:\\MO"), kDosOk);
  EXPECT_EQ(DosMakeDirectory("C:\\mo"), kDosAccessDenied);  // exists: how DOS says so
  EXPECT_EQ(DosMakeDirectory("C:\\NOPARENT\\MO"), kDosPathNotFound);
  EXPECT_EQ(DosMakeDirectory("C:\\"), kDosAccessDenied);
  tree.Write("c/MO/FILE.SYS", "x");
  EXPECT_EQ(DosRemoveDirectory("C:\\MO"), kDosAccessDenied);  // not empty
  EXPECT_EQ(DosDeleteFile("C:\\MO"), kDosAccessDenied);
  ASSERT_EQ(DosDeleteFile("C:\\MO\\FILE.SYS"), kDosOk);
  // The directory is empty by now, so being current is the only thing left that can block its
  // removal.
  ASSERT_EQ(DosChangeDirectory("C:\\MO"), kDosOk);
  EXPECT_EQ(DosRemoveDirectory("C:\\MO"), kDosRemoveCurrentDirectory);
  ASSERT_EQ(DosChangeDirectory("C:\\"), kDosOk);
  EXPECT_EQ(DosRemoveDirectory("C:\\MO"), kDosOk);
  EXPECT_FALSE(tree.Exists("c/MO"));
  EXPECT_EQ(DosRemoveDirectory("C:\\MO"), kDosPathNotFound);
}

TEST_F(DosFiles, HandlesKeepTheirAccessAndPosition) {
  tree.Write("c/Data.bin", "0123456789");
  uint16_t reader = 0, writer = 0, done = 0;
  char buffer[16] = {};
  ASSERT_EQ(DosOpenFile("C:\\DATA.BIN", kDosOpenRead, &reader), kDosOk);
  // The host file is writable; it is the handle's read access that refuses the write.
  EXPECT_EQ(DosWriteFile(reader, "x", 1, &done), kDosAccessDenied);
  uint32_t position = 0;
  // Three back from the end of ten bytes is position 7. The read then asks for 16 bytes and gets
  // the 3 that remain.
  ASSERT_EQ(DosSeekFile(reader, -3, kDosSeekFromEnd, &position), kDosOk);
  EXPECT_EQ(position, 7u);
  ASSERT_EQ(DosReadFile(reader, buffer, sizeof buffer, &done), kDosOk);
  EXPECT_EQ(std::string(buffer, done), "789");
  // Reading at the end is no error: the status stays kDosOk and only the count of 0 tells the
  // caller to stop.
  ASSERT_EQ(DosReadFile(reader, buffer, sizeof buffer, &done), kDosOk);
  EXPECT_EQ(done, 0);  // the end of the file
  DosCloseFile(reader);
  EXPECT_EQ(DosReadFile(reader, buffer, 1, &done), kDosInvalidHandle);

  ASSERT_EQ(DosOpenFile("C:\\DATA.BIN", kDosOpenWrite, &writer), kDosOk);
  EXPECT_EQ(DosReadFile(writer, buffer, 1, &done), kDosAccessDenied);
  DosSeekFile(writer, 4, kDosSeekFromStart, &position);
  ASSERT_EQ(DosWriteFile(writer, "", 0, &done), kDosOk);  // a write of nothing cuts the file here
  DosCloseFile(writer);
  EXPECT_EQ(tree.Read("c/Data.bin"), "0123");
}

TEST_F(DosFiles, AWriteOfNothingPastTheEndLengthensTheFileWithItsSpace) {
  // A tmpfs of 256 KB gives a disk that can really be filled. The test stops at the next line if
  // the mount fails.
  SmallDisk disk(256);
  ASSERT_TRUE(disk.mounted) << "cannot mount a tmpfs on " << disk.dir;
  std::string error;
  ASSERT_TRUE(DosMapDrive('E', disk.dir.c_str(), &error)) << error;
  uint16_t handle = 0, done = 0;
  uint32_t position = 0;
  // Room on the disk: zeros after the data, and the space taken now, as DOS gives the
  // clusters of a file it lengthens.
  ASSERT_EQ(DosCreateFile("E:\\ROOM.BIN", 0, &handle), kDosOk);
  ASSERT_EQ(DosWriteFile(handle, "abc", 3, &done), kDosOk);
  // Seeking past the end is allowed and changes nothing by itself; the empty write that follows
  // sets the length.
  ASSERT_EQ(DosSeekFile(handle, 100000, kDosSeekFromStart, &position), kDosOk);
  ASSERT_EQ(DosWriteFile(handle, "", 0, &done), kDosOk);
  EXPECT_EQ(done, 0);
  ASSERT_EQ(DosCloseFile(handle), kDosOk);
  struct stat info{};
  ASSERT_EQ(stat((disk.dir + "/ROOM.BIN").c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 100000);
  // st_blocks counts units of 512 bytes. A sparse file would have the right st_size but too few
  // blocks, so this check tells reserved space from a mere hole.
  EXPECT_GE(info.st_blocks * 512, 100000);
  std::ifstream in(disk.dir + "/ROOM.BIN", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "abc" + std::string(100000 - 3, '\0'));

  // No room for the length: it is set all the same, and the full disk shows as a short
  // count when the data goes in.
  ASSERT_EQ(DosCreateFile("E:\\FULL.BIN", 0, &handle), kDosOk);
  ASSERT_EQ(DosSeekFile(handle, 1 << 20, kDosSeekFromStart, &position), kDosOk);
  ASSERT_EQ(DosWriteFile(handle, "", 0, &done), kDosOk);
  // Seeking 0 from the end reports the file's length through DOS, here 1048576 on a disk of 262144
  // bytes.
  ASSERT_EQ(DosSeekFile(handle, 0, kDosSeekFromEnd, &position), kDosOk);
  EXPECT_EQ(position, 1u << 20);
  ASSERT_EQ(DosSeekFile(handle, 0, kDosSeekFromStart, &position), kDosOk);
  // The count parameter is 16 bits wide, so a piece must stay below 65536 bytes.
  std::string piece(32768, 'x');
  uint32_t written = 0;
  for (;;) {
    ASSERT_EQ(DosWriteFile(handle, piece.data(), static_cast<uint16_t>(piece.size()), &done), kDosOk);
    written += done;
    // A full disk still returns kDosOk, so the short count is the only sign that ends the loop.
    if (done < piece.size()) break;
    ASSERT_LT(written, 1u << 20) << "a 256 KB disk took a megabyte";
  }
  // ROOM.BIN already holds at least 100000 bytes of this disk, so the data cannot reach the full
  // 256 KB.
  EXPECT_LT(written, 256u * 1024);
  ASSERT_EQ(DosCloseFile(handle), kDosOk);
  ASSERT_EQ(stat((disk.dir + "/FULL.BIN").c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 1 << 20);
}

TEST_F(DosFiles, OfHostNamesThatDifferInCaseDosSeesOneForTheWholeRun) {
  tree.Write("c/config.sys", "lower");
  tree.Write("c/Config.Sys", "mixed");
  tree.Write("c/CONFIG.SYS", "upper");
  // Returns the file's text, or "(none)" when the open fails for whatever reason. The 16-byte
  // buffer is enough for the five-letter contents used here.
  auto read = [](const char* path) {
    uint16_t handle = 0;
    if (DosOpenFile(path, kDosOpenRead, &handle) != kDosOk) return std::string("(none)");
    char bytes[16] = {};
    uint16_t got = 0;
    DosReadFile(handle, bytes, sizeof bytes, &got);
    DosCloseFile(handle);
    return std::string(bytes, got);
  };
  // Any spelling reaches the upper-case file.
  EXPECT_EQ(read("C:\\config.sys"), "upper");
  EXPECT_EQ(read("C:\\Config.Sys"), "upper");
  // Renamed away, the name is free: the others stay unseen, and the name given back reaches
  // the same host file.
  ASSERT_EQ(DosRenameFile("C:\\CONFIG.SYS", "C:\\CONFIG.ZEP"), kDosOk);
  EXPECT_EQ(read("C:\\CONFIG.SYS"), "(none)");
  uint16_t attributes = 0;
  EXPECT_EQ(DosGetAttributes("C:\\config.sys", &attributes), kDosFileNotFound);
  ASSERT_EQ(DosRenameFile("C:\\CONFIG.ZEP", "C:\\CONFIG.SYS"), kDosOk);
  EXPECT_EQ(tree.Read("c/CONFIG.SYS"), "upper");
  EXPECT_EQ(tree.Read("c/config.sys"), "lower");
  EXPECT_EQ(tree.Read("c/Config.Sys"), "mixed");
  EXPECT_FALSE(tree.Exists("c/CONFIG.ZEP"));
  // Deleted, it is gone for DOS; the others are still not seen.
  ASSERT_EQ(DosDeleteFile("C:\\CONFIG.SYS"), kDosOk);
  EXPECT_EQ(read("C:\\config.sys"), "(none)");
  EXPECT_EQ(tree.Read("c/config.sys"), "lower");
}

// Adds nothing to the fixture; the separate name gives the stream tests a suite of their own.
class DosTextStreams : public DosFiles {};

TEST_F(DosTextStreams, CrBeforeLfIsDroppedAndCtrlZEndsTheFile) {
  // The literal is split after \x1A because a hex escape takes every hex digit that follows, and
  // the "a" of "after" is one.
  const char text[] = "one\r\ntwo\rlone cr\r\n\r\nlast\x1A" "after the end\r\n";
  tree.Write("c/Text.txt", std::string(text, sizeof text - 1));
  DosStream* stream = DosStreamOpen("C:\\TEXT.TXT", "r");
  ASSERT_NE(stream, nullptr);
  char line[256];
  // A CR without LF stays in its line, and the last piece has no newline because Ctrl-Z cuts it
  // off.
  const char* expected[] = {"one\n", "two\rlone cr\n", "\n", "last"};
  for (const char* want : expected) {
    ASSERT_NE(DosStreamGets(line, sizeof line, stream), nullptr) << want;
    EXPECT_STREQ(line, want);
  }
  EXPECT_EQ(DosStreamGets(line, sizeof line, stream), nullptr);
  EXPECT_EQ(DosStreamGets(line, sizeof line, stream), nullptr);  // the Ctrl-Z stays the end
  EXPECT_TRUE(DosStreamEof(stream));
  EXPECT_FALSE(DosStreamError(stream));
  DosStreamClose(stream);

  stream = DosStreamOpen("C:\\TEXT.TXT", "rb");
  char bytes[64];
  // All 40 bytes arrive, the CRs, the Ctrl-Z and the text behind it included.
  EXPECT_EQ(DosStreamRead(bytes, sizeof bytes, stream), sizeof text - 1);  // binary mode sees every byte
  DosStreamClose(stream);
}

TEST_F(DosTextStreams, PositionTakenAfterALineLeadsToTheNextLine) {
  // Lines of growing length so that some cross the stream's read-ahead and some end with CR
  // exactly where a read-ahead stops.
  std::string content;
  std::vector<std::string> lines;
  for (int i = 0; i < 60; ++i) {
    std::string text = "line " + std::to_string(i) + " " + std::string(static_cast<size_t>(i * 7 % 97), 'x');
    lines.push_back(text);
    content += text + "\r\n";
  }
  tree.Write("c/Lines.txt", content);
  DosStream* stream = DosStreamOpen("C:\\LINES.TXT", "r");
  ASSERT_NE(stream, nullptr);
  std::vector<int32_t> after;
  int32_t offset = 0;
  char line[256];
  for (const std::string& text : lines) {
    ASSERT_NE(DosStreamGets(line, sizeof line, stream), nullptr);
    ASSERT_EQ(line, text + "\n");
    offset += static_cast<int32_t>(text.size() + 2);
    after.push_back(DosStreamTell(stream));
    EXPECT_EQ(after.back(), offset) << text;  // a byte offset in the file
  }
  for (size_t i = after.size() - 1; i-- > 0;) {  // backwards, as a reader seeking about would
    ASSERT_EQ(DosStreamSeek(stream, after[i], 0), 0);
    ASSERT_NE(DosStreamGets(line, sizeof line, stream), nullptr);
    EXPECT_EQ(line, lines[i + 1] + "\n");
  }
  DosStreamClose(stream);
}

TEST_F(DosTextStreams, LongLinesComeInPieces) {
  tree.Write("c/Long.txt", std::string(600, 'a') + "\r\nnext\r\n");
  DosStream* stream = DosStreamOpen("C:\\LONG.TXT", "r");
  char line[256];
  // A piece holds at most 255 characters plus the terminator. The 600 letters and their LF make
  // 601 = 255 + 255 + 91, and "next" with its LF makes 5.
  size_t lengths[] = {255, 255, 91, 5};
  for (size_t length : lengths) {
    ASSERT_NE(DosStreamGets(line, sizeof line, stream), nullptr);
    EXPECT_EQ(std::strlen(line), length);
  }
  DosStreamClose(stream);
}

TEST_F(DosTextStreams, WritingTurnsLfIntoCrLf) {
  DosStream* stream = DosStreamOpen("C:\\OUT.TXT", "w");
  ASSERT_NE(stream, nullptr);
  // Longer text without a line end, so the output must join up across separate puts.
  std::string big(700, 'z');
  EXPECT_TRUE(DosStreamPuts("DEVICE=C:\\MO\\MO.SYS\n", stream));
  EXPECT_TRUE(DosStreamPuts(big.c_str(), stream));
  EXPECT_TRUE(DosStreamPuts("\n\n", stream));
  ASSERT_EQ(DosStreamClose(stream), kDosOk);
  EXPECT_EQ(tree.Read("c/OUT.TXT"), "DEVICE=C:\\MO\\MO.SYS\r\n" + big + "\r\n\r\n");

  stream = DosStreamOpen("C:\\OUT.TXT", "a");
  DosStreamPuts("appended\n", stream);
  DosStreamClose(stream);
  stream = DosStreamOpen("C:\\RAW.BIN", "wb");
  // In binary mode the lone LF gains no CR and the existing CR LF stays as it is.
  DosStreamPuts("a\nb\r\n", stream);
  DosStreamClose(stream);
  EXPECT_EQ(tree.Read("c/OUT.TXT"), "DEVICE=C:\\MO\\MO.SYS\r\n" + big + "\r\n\r\nappended\r\n");
  EXPECT_EQ(tree.Read("c/RAW.BIN"), "a\nb\r\n");
}

TEST_F(DosTextStreams, ReadErrorIsToldApartFromTheEnd) {
  // /proc/self/mem answers a read at offset 0 with an I/O error: a real read fault.
  std::string error;
  ASSERT_TRUE(DosMapDrive('P', "/proc/self", &error)) << error;
  // The open itself succeeds; the fault shows only at the first read.
  DosStream* stream = DosStreamOpen("P:\\MEM", "r");
  ASSERT_NE(stream, nullptr);
  char line[256];
  EXPECT_EQ(DosStreamGets(line, sizeof line, stream), nullptr);
  // Gets returns nullptr at the end of a file as well, so this flag is what separates the two.
  EXPECT_TRUE(DosStreamError(stream));
  DosStreamClose(stream);
}
}  // namespace
