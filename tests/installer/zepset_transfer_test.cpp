// The file transfer through the real zepset: the copy order and its progress lines byte for
// byte, bytes, dates, times and attributes checked on the host, a second installation over
// read-only copies, the install directory's creation, and the failures: a missing source, a
// missing parent directory, and a full disk (a small tmpfs) that must leave the old driver.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/small_disk.h"
#include "zepset_fixture.h"

namespace {
const std::string kBefore = "START Version 1.1\nMENU\n\nPATH [****]: \nDRIVE [C]: \nINSTALL TO ";
// The system files (the new CONFIG.SYS previewed, answered yes), then the end; `path`: the
// install directory with its closing backslash.
std::string End(const std::string& path) {
  return Preview("C:\\CONFIG.SYS", "+   1  DEVICE=" + path + "KVMODRV.SYS /V\n") + "UPDATE? \nEND\nMENU\n\r";
}

// The messages of a whole pass with the copy texts and the two error lines the transfer uses.
std::string TransferMessages(const std::string& lists) {
  std::string base = WholePassMessages();
  std::string errors = kErrorMessages;
  return errors + "MakeDirectoryError=no directory\\n\nMemoryError=no memory\\n\n" + base.substr(errors.size()) +
         "*[CopyStart]\nCOPY %s TO %s\n*[CopyEnd]\nDONE %s\\n\n*[CopyError]\nFAILED %s TO %s\n"
         "*[CopySkip]\nSKIP\\n\n*[EndMessage]\nEND\\n\n" +
         lists;
}

// Output to a pipe: each file once, when it is copied or fails; no progress line to wipe.
std::string Copied(const std::string& from, const std::string& to) {
  (void)to;
  return "DONE " + from + "\n";
}

std::string Failed(const std::string& from, const std::string& to) { return "FAILED " + from + " TO " + to + "\n"; }

std::string Pattern(size_t size, int seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + static_cast<size_t>(seed) + i / 256) & 0xFF);
  return bytes;
}

struct HostFile {
  std::string bytes;
  time_t mtime = 0;
  bool writable = false;
  int dosBits = -1;  // hidden, system, archive as kept; -1 when none are kept
};

HostFile ReadHost(const std::string& path) {
  HostFile file;
  std::ifstream in(path, std::ios::binary);
  file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  struct stat info{};
  stat(path.c_str(), &info);
  file.mtime = info.st_mtime;
  file.writable = (info.st_mode & 0222) != 0;
  unsigned char bits = 0;
  if (getxattr(path.c_str(), "user.dos.attrib", &bits, 1) == 1) file.dosBits = bits;
  return file;
}

std::vector<std::string> Names(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ZepsetTransfer : public ZepsetTree {
 protected:
  // A package file on A: with bytes, an even modification time and DOS attributes.
  void Package(const std::string& name, size_t size, time_t mtime, bool readOnly, int dosBits) {
    std::string path = tree.Path("a/" + name);
    tree.Write("a/" + name, Pattern(size, static_cast<int>(name.size())));
    if (dosBits >= 0) {
      unsigned char bits = static_cast<unsigned char>(dosBits);
      ASSERT_EQ(setxattr(path.c_str(), "user.dos.attrib", &bits, 1, 0), 0);
    }
    timespec times[2] = {{mtime, 0}, {mtime, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    if (readOnly) chmod(path.c_str(), 0444);
  }
  void ExpectCopied(const std::string& from, const std::string& to) {
    HostFile source = ReadHost(tree.Path(from));
    HostFile copy = ReadHost(tree.Path(to));
    EXPECT_EQ(copy.bytes, source.bytes) << to;
    EXPECT_EQ(copy.mtime, source.mtime) << to;
    EXPECT_EQ(copy.writable, source.writable) << to;
    EXPECT_EQ(copy.dosBits < 0 ? 0 : copy.dosBits, source.dosBits < 0 ? 0 : source.dosBits) << to;
  }
};

TEST_F(ZepsetTransfer, CopiesThePackageInItsOrderWithDatesTimesAndAttributes) {
  tree.Dir("a/DRV");
  Package("README.TXT", 0, 1058276726, false, 0x20);             // empty, archive
  Package("KVMODRV.SYS", 65536, 946684800, true, 0x02 | 0x20);   // read-only, hidden
  Package("MOFORMAT.EXE", 70000, 1234567890, false, 0x04);       // system
  Package("DRV/FILE.SYS", 1, 1500000000, false, -1);
  WriteMessages(TransferMessages("*[OtherTransferFiles]\nREADME.TXT\n"
                                 "*[TransferFiles]\nMOFORMAT.EXE  \n\nA:\\DRV\\FILE.SYS\n"));
  ZepsetRun run = Run("2\nC:\\MO\n\ny\ny\n3\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kBefore + "C:\\MO? \n" + Copied("README.TXT", "C:\\MO\\README.TXT") +
                         Copied("KVMODRV.SYS", "C:\\MO\\KVMODRV.SYS") +
                         Copied("MOFORMAT.EXE  ", "C:\\MO\\MOFORMAT.EXE  ") +
                         Copied("A:\\DRV\\FILE.SYS", "C:\\MO\\FILE.SYS") + "\n" + End("C:\\MO\\"));
  ExpectCopied("a/README.TXT", "c/MO/README.TXT");
  ExpectCopied("a/KVMODRV.SYS", "c/MO/KVMODRV.SYS");
  ExpectCopied("a/MOFORMAT.EXE", "c/MO/MOFORMAT.EXE");
  ExpectCopied("a/DRV/FILE.SYS", "c/MO/FILE.SYS");
  EXPECT_FALSE(ReadHost(tree.Path("c/MO/KVMODRV.SYS")).writable);
  EXPECT_EQ(ReadHost(tree.Path("c/MO/KVMODRV.SYS")).dosBits, 0x22);
  EXPECT_EQ(Names(tree.Path("c/MO")), (std::vector<std::string>{"FILE.SYS", "KVMODRV.SYS", "MOFORMAT.EXE", "README.TXT"}));

  // Again over the read-only copies, now with a newer package: each is made writable first.
  Package("KVMODRV.SYS", 5000, 1600000000, true, 0x20);
  run = Run("2\nC:\\MO\n\ny\ny\n3\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find(Copied("KVMODRV.SYS", "C:\\MO\\KVMODRV.SYS")), std::string::npos) << run.out;
  ExpectCopied("a/KVMODRV.SYS", "c/MO/KVMODRV.SYS");
  EXPECT_EQ(Names(tree.Path("c/MO")), (std::vector<std::string>{"FILE.SYS", "KVMODRV.SYS", "MOFORMAT.EXE", "README.TXT"}));
}

TEST_F(ZepsetTransfer, TheDriverFilesComeOnlyAfterOtherTransferFiles) {
  Package("KVMODRV.SYS", 10, 1058276726, false, 0);
  Package("MOINFO.EXE", 10, 1058276726, false, 0);
  struct Case {
    const char* what;
    std::string lists;
    std::string copies;
  } cases[] = {
      {"no OtherTransferFiles", "*[TransferFiles]\nMOINFO.EXE\n", Copied("MOINFO.EXE", "C:\\MOINFO.EXE")},
      {"an empty OtherTransferFiles", "*[OtherTransferFiles]\n  \n*[TransferFiles]\nMOINFO.EXE\nKVMODRV.SYS\n",
       Copied("MOINFO.EXE", "C:\\MOINFO.EXE") + Copied("KVMODRV.SYS", "C:\\KVMODRV.SYS")},
      {"no lists at all", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(tree.Path("c"));
    tree.Dir("c");
    WriteMessages(TransferMessages(c.lists));
    // The root as install directory: one backslash before each name.
    ZepsetRun run = Run("2\nC:\\\n\ny\ny\n3\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kBefore + "C:\\? \n" + c.copies + "\n" + End("C:\\"));
  }
}

TEST_F(ZepsetTransfer, TheInstallDirectoryIsMadeOneLevelDeep) {
  Package("MOINFO.EXE", 10, 1058276726, false, 0);
  WriteMessages(TransferMessages("*[TransferFiles]\nMOINFO.EXE\n"));
  // An existing directory is used as it is, its files kept.
  tree.Write("c/TOOLS/OWN.TXT", "mine");
  ZepsetRun run = Run("2\nC:\\TOOLS\\\n\ny\ny\n3\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kBefore + "C:\\TOOLS\\? \n" + Copied("MOINFO.EXE", "C:\\TOOLS\\MOINFO.EXE") + "\n" + End("C:\\TOOLS\\"));
  EXPECT_EQ(tree.Read("c/TOOLS/OWN.TXT"), "mine");
  // A missing parent: nothing is copied and the installation ends before the system files.
  run = Run("2\nC:\\NONE\\MO\n\ny\n3\n");
  EXPECT_EQ(run.status, kInstallFailedStatus);
  EXPECT_EQ(run.out, kBefore + "C:\\NONE\\MO? \nno directory\n\nMENU\n\r");
  EXPECT_FALSE(tree.Exists("c/NONE"));
}

TEST_F(ZepsetTransfer, AMissingSourceStopsTheCopyThere) {
  Package("MOINFO.EXE", 10, 1058276726, false, 0);
  WriteMessages(TransferMessages("*[TransferFiles]\nMOINFO.EXE\nMISSING.EXE\nMOINFO.EXE\n"));
  ZepsetRun run = Run("2\nC:\\MO\n\ny\n3\n");
  EXPECT_EQ(run.status, kInstallFailedStatus);
  EXPECT_EQ(run.out, kBefore + "C:\\MO? \n" + Copied("MOINFO.EXE", "C:\\MO\\MOINFO.EXE") +
                         Failed("MISSING.EXE", "C:\\MO\\MISSING.EXE") + "MENU\n\r");
  EXPECT_EQ(Names(tree.Path("c/MO")), std::vector<std::string>{"MOINFO.EXE"});
}

TEST_F(ZepsetTransfer, AFullDiskLeavesTheDriverThatBootsToday) {
  SmallDisk disk(64);
  ASSERT_TRUE(disk.mounted) << "cannot mount a tmpfs on " << disk.dir;
  std::filesystem::create_directory(disk.dir + "/MO");
  { std::ofstream(disk.dir + "/MO/KVMODRV.SYS", std::ios::binary) << "the driver that boots today"; }
  chmod((disk.dir + "/MO/KVMODRV.SYS").c_str(), 0444);
  Package("README.TXT", 100, 1058276726, false, 0);
  Package("KVMODRV.SYS", 300000, 1058276726, false, 0);
  WriteMessages(TransferMessages("*[OtherTransferFiles]\nREADME.TXT\n"));
  ZepsetRun run = RunZepset({"--drive", "A=" + tree.Path("a"), "--drive", "C=" + disk.dir}, "2\nC:\\MO\n\ny\n3\n");
  EXPECT_EQ(run.status, kInstallFailedStatus);
  EXPECT_EQ(run.out, kBefore + "C:\\MO? \n" + Copied("README.TXT", "C:\\MO\\README.TXT") +
                         Failed("KVMODRV.SYS", "C:\\MO\\KVMODRV.SYS") + "MENU\n\r");
  HostFile old = ReadHost(disk.dir + "/MO/KVMODRV.SYS");
  EXPECT_EQ(old.bytes, "the driver that boots today");
  EXPECT_FALSE(old.writable);  // given back its read-only attribute
  EXPECT_EQ(Names(disk.dir + "/MO"), (std::vector<std::string>{"KVMODRV.SYS", "README.TXT"}));
}
}  // namespace
