// DOS paths over mapped host directories: case-insensitive names, ".." held at the root,
// no way out of a mapping through links, current drive and directories, error codes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pc/dos/dos_errors.h"
#include "pc/dos/drives.h"
#include "pc/dos/files.h"
#include "pc/dos/stream.h"
#include "support/temp_tree.h"

namespace {
// Builds a small host tree for each test, maps its c and d directories as drives, and checks what
// DOS paths reach through them. The file secret.txt lies beside both mapped directories, so
// reading its text through a path would show a way out. Most lookups go through FirstLine, which
// gives either the file's first line or the error code as text, so one table can hold both
// outcomes. Mappings, current drive and current directories are shared by the process, so they are
// dropped before and after each test.
class DosDrives : public ::testing::Test {
 protected:
  TempTree tree;
  void SetUp() override {
    // Mapping a letter twice fails, so a drive left from earlier would make the setup below fail.
    DosUnmapDrives();
    tree.Dir("c/Sub/Deeper");
    tree.Dir("d");
    tree.Write("c/ReadMe.Txt", "root readme\n");
    tree.Write("c/Sub/Deeper/Note.txt", "deep note\n");
    tree.Write("d/OnlyOnD.txt", "on d\n");
    tree.Write("secret.txt", "outside every mapping\n");
    std::string error;
    ASSERT_TRUE(DosMapDrive('C', tree.Path("c").c_str(), &error)) << error;
    ASSERT_TRUE(DosMapDrive('d', tree.Path("d").c_str(), &error)) << error;
    // Drives count from 0 here, so 2 is C:.
    ASSERT_EQ(DosSetCurrentDrive(2), kDosOk);
  }
  void TearDown() override { DosUnmapDrives(); }

  // The first line of a DOS file, or the DOS error of opening it as "#<code>".
  static std::string FirstLine(const char* path) {
    uint16_t error = 0;
    DosStream* stream = DosStreamOpen(path, "r", &error);
    // The # sets an error apart from file text: #2 is file not found, #3 path not found, #5 access
    // denied.
    if (stream == nullptr) return "#" + std::to_string(error);
    // Zeroed, so that an empty file gives an empty string.
    char line[256] = {};
    DosStreamGets(line, sizeof line, stream);
    DosStreamClose(stream);
    return line;
  }
};

TEST_F(DosDrives, NamesMatchWhateverTheirCase) {
  struct Case {
    const char* path;
    const char* line;
  } cases[] = {
      {"C:\\README.TXT", "root readme\n"},
      {"c:\\readme.txt", "root readme\n"},
      {"C:/sub/DEEPER/note.TXT", "deep note\n"},
      {"C:\\SUB\\\\Deeper\\.\\NOTE.TXT", "deep note\n"},
      {"README.TXT", "root readme\n"},  // the current drive is C:
      {"D:\\ONLYOND.TXT", "on d\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstLine(c.path), c.line) << c.path;
}

TEST_F(DosDrives, NewNamesKeepTheSpellingGiven) {
  uint16_t handle = 0;
  ASSERT_EQ(DosCreateFile("C:\\sub\\NewFile.Txt", 0, &handle), kDosOk);
  DosCloseFile(handle);
  // The existing directory Sub is found under the name sub, while the new file keeps the case it
  // was given.
  EXPECT_TRUE(tree.Exists("c/Sub/NewFile.Txt"));
  ASSERT_EQ(DosMakeDirectory("C:\\SUB\\MixedDir"), kDosOk);
  EXPECT_TRUE(std::filesystem::is_directory(tree.Path("c/Sub/MixedDir")));
  // Creating again under another case names the same file, not a second one.
  ASSERT_EQ(DosCreateFile("C:\\SUB\\NEWFILE.TXT", 0, &handle), kDosOk);
  DosCloseFile(handle);
  // The second create found NewFile.Txt by its name in another case, so the host must not hold
  // this spelling.
  EXPECT_FALSE(tree.Exists("c/Sub/NEWFILE.TXT"));
}

TEST_F(DosDrives, DotDotStopsAtTheRoot) {
  EXPECT_EQ(FirstLine("C:\\..\\..\\README.TXT"), "root readme\n");
  // The .. is dropped at the root, so the name is looked up inside c, where there is no such file:
  // #2, not the text of secret.txt.
  EXPECT_EQ(FirstLine("C:\\..\\SECRET.TXT"), "#2");
  ASSERT_EQ(DosChangeDirectory("C:\\SUB\\DEEPER"), kDosOk);
  EXPECT_EQ(FirstLine("NOTE.TXT"), "deep note\n");
  // Two steps up from SUB\DEEPER reach the root, and the other two change nothing.
  EXPECT_EQ(FirstLine("..\\..\\..\\..\\README.TXT"), "root readme\n");
  EXPECT_EQ(FirstLine("..\\..\\..\\..\\SECRET.TXT"), "#2");
}

TEST_F(DosDrives, LinksLeadingOutOfTheMappingAreRefused) {
  // Three links lead out of c: to another mapped directory, to a file by a relative path, and to a
  // place that does not exist. The fourth stays inside. That D: maps the first target does not
  // make it reachable through C:.
  ASSERT_EQ(symlink(tree.Path("d").c_str(), tree.Path("c/ToD").c_str()), 0);
  ASSERT_EQ(symlink("../secret.txt", tree.Path("c/Leak.txt").c_str()), 0);
  ASSERT_EQ(symlink(tree.Path("nowhere/new.txt").c_str(), tree.Path("c/Dangling.txt").c_str()), 0);
  ASSERT_EQ(symlink("Sub/Deeper", tree.Path("c/Inside").c_str()), 0);

  EXPECT_EQ(FirstLine("C:\\TOD\\ONLYOND.TXT"), "#5");
  EXPECT_EQ(FirstLine("C:\\LEAK.TXT"), "#5");
  uint16_t handle = 0;
  // The link's target is missing, so this create could otherwise make a file outside the mapping.
  // It is refused, and nothing appears there.
  EXPECT_EQ(DosCreateFile("C:\\DANGLING.TXT", 0, &handle), kDosAccessDenied);
  EXPECT_FALSE(tree.Exists("nowhere"));
  EXPECT_EQ(DosChangeDirectory("C:\\TOD"), kDosAccessDenied);
  // A link that stays inside the drive's directory works like the place it names.
  EXPECT_EQ(FirstLine("C:\\INSIDE\\NOTE.TXT"), "deep note\n");
}

TEST_F(DosDrives, EachDriveKeepsItsCurrentDirectory) {
  ASSERT_EQ(DosChangeDirectory("C:\\sub"), kDosOk);
  ASSERT_EQ(DosSetCurrentDrive(3), kDosOk);  // D:
  EXPECT_EQ(DosGetCurrentDrive(), 3);
  std::string directory;
  // Here drives count from 1 and 0 means the current one, so 3 is C:, although 3 meant D: in the
  // call that set the current drive.
  ASSERT_EQ(DosGetCurrentDirectory(3, &directory), kDosOk);
  EXPECT_EQ(directory, "Sub");  // DOS reports the name as it stands on the disk
  ASSERT_EQ(DosGetCurrentDirectory(0, &directory), kDosOk);
  EXPECT_EQ(directory, "");
  EXPECT_EQ(FirstLine("ONLYOND.TXT"), "on d\n");
  EXPECT_EQ(FirstLine("C:DEEPER\\NOTE.TXT"), "deep note\n");  // relative to C:'s own directory

  EXPECT_EQ(DosSetCurrentDrive(25), kDosInvalidDrive);  // Z: is not mapped
  // The failed change leaves D: current.
  EXPECT_EQ(DosGetCurrentDrive(), 3);
  // Z: again, which is 26 when counted from 1 and 25 when counted from 0.
  EXPECT_EQ(DosGetCurrentDirectory(26, &directory), kDosInvalidDrive);
}

TEST_F(DosDrives, ErrorsAreDosCodes) {
  struct Case {
    const char* path;
    // The code tells which part failed: a missing last name is file not found, while a missing
    // directory, an unmapped drive or a wildcard in the name is path not found.
    uint16_t open;
  } cases[] = {
      {"C:\\MISSING.TXT", kDosFileNotFound},
      {"C:\\NODIR\\README.TXT", kDosPathNotFound},
      {"C:\\README.TXT\\X", kDosPathNotFound},  // a file is no directory
      {"E:\\README.TXT", kDosPathNotFound},     // E: is not mapped
      {"C:\\READ?E.TXT", kDosPathNotFound},
      {"C:\\SUB", kDosAccessDenied},  // a directory cannot be opened as a file
      {"", kDosPathNotFound},
  };
  for (const Case& c : cases) {
    uint16_t handle = 0;
    EXPECT_EQ(DosOpenFile(c.path, kDosOpenRead, &handle), c.open) << c.path;
  }
  // For a change of directory the last name is part of the path as well, so a file or a missing
  // name there gives path not found.
  EXPECT_EQ(DosChangeDirectory("C:\\README.TXT"), kDosPathNotFound);
  EXPECT_EQ(DosChangeDirectory("C:\\NOPE"), kDosPathNotFound);
}

TEST_F(DosDrives, NamesAreTakenAsDosTakesThem) {
  // Trailing blanks and dots go, name and extension are cut to 8 and 3 characters.
  struct Case {
    const char* path;
    const char* line;
  } cases[] = {
      {"C:\\README.TXT ", "root readme\n"},
      {"C:\\README.TXT. . ", "root readme\n"},
      {"C:\\README.TXTS", "root readme\n"},
      {"C:\\SUB.\\DEEPER  \\NOTE.TXT", "deep note\n"},
      {"C:\\SUB\\DEEPER\\NOTE.TXTFILE", "deep note\n"},
      {"C:\\README", "#2"},
      {"C:\\...", "#3"},    // nothing is left of the name
      {"C:\\.TXT", "#3"},   // no name before the dot
      {"C:\\A.B.C", "#3"},  // a second dot
  };
  // The cut comes before the lookup, so README.TXTS finds ReadMe.Txt, but README without its
  // extension is another name and gives #2. Names that break the form give #3 instead.
  for (const Case& c : cases) EXPECT_EQ(FirstLine(c.path), c.line) << c.path;

  uint16_t handle = 0;
  ASSERT_EQ(DosCreateFile("C:\\LongFileName.Text  ", 0, &handle), kDosOk);
  DosCloseFile(handle);
  ASSERT_EQ(DosMakeDirectory("C:\\NewDirectory. "), kDosOk);
  // LongFileName.Text keeps 8 and 3 characters, LongFile.Tex, and NewDirectory keeps NewDirec. The
  // case given survives the cut.
  EXPECT_TRUE(tree.Exists("c/LongFile.Tex"));
  EXPECT_TRUE(std::filesystem::is_directory(tree.Path("c/NewDirec")));
  EXPECT_FALSE(tree.Exists("c/LongFileName.Text  "));

  // The device names are never made host files, with or without an extension.
  for (const char* device : {"C:\\NUL", "C:\\con.txt", "C:\\SUB\\Lpt1", "C:\\COM4 ", "C:\\aux.", "C:\\PRN"}) {
    EXPECT_EQ(DosCreateFile(device, 0, &handle), kDosAccessDenied) << device;
    EXPECT_EQ(DosMakeDirectory(device), kDosAccessDenied) << device;
  }
  // As a directory in the middle of a path, a device name is a path not found, not an access
  // denied.
  EXPECT_EQ(DosCreateFile("C:\\NUL\\X.TXT", 0, &handle), kDosPathNotFound);
  EXPECT_EQ(DosCreateFile("C:\\COM5", 0, &handle), kDosOk);  // not a device
  DosCloseFile(handle);
  std::vector<std::string> names;
  // Lists the whole drive to show that the refused device names left nothing behind, under any
  // spelling.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.Path("c"))) {
    names.push_back(entry.path().filename().string());
  }
  // The iterator gives entries in no fixed order, so they are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"COM5", "Deeper", "LongFile.Tex", "NewDirec", "Note.txt",
                                             "ReadMe.Txt", "Sub"}));
}

TEST_F(DosDrives, TrueNamesTellWhetherTwoNamesAreOneFile) {
  ASSERT_EQ(symlink("Sub/Deeper", tree.Path("c/Inside").c_str()), 0);
  std::string error;
  // E: is the directory that C: knows as SUB, so one file now has a name on two drives.
  ASSERT_TRUE(DosMapDrive('E', tree.Path("c/Sub").c_str(), &error)) << error;
  ASSERT_EQ(DosChangeDirectory("C:\\SUB"), kDosOk);
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {
      {"C:\\", "C:\\"},
      {"c:\\readme.txt", "C:\\README.TXT"},
      {"C:\\.\\SUB\\..\\README.TXT  ", "C:\\README.TXT"},
      {"C:DEEPER\\NOTE.TXT", "C:\\SUB\\DEEPER\\NOTE.TXT"},
      {"C:\\INSIDE\\NOTE.TXT", "C:\\SUB\\DEEPER\\NOTE.TXT"},  // the link followed
      {"E:\\DEEPER\\NOTE.TXT", "C:\\SUB\\DEEPER\\NOTE.TXT"},  // named on the first drive
      {"E:\\DEEPER\\NEWFILE.TXT", "C:\\SUB\\DEEPER\\NEWFILE.TXT"},  // need not exist
      {"D:\\", "D:\\"},
  };
  for (const Case& c : cases) {
    std::string name;
    // Equal results mean the same file: the note is reached through C:'s current directory,
    // through the link and through E:, and all three give C:\SUB\DEEPER\NOTE.TXT.
    EXPECT_EQ(DosTrueName(c.path, &name), kDosOk) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
  std::string name;
  // The last name may be missing, as NEWFILE.TXT was above, but the directory holding it may not.
  EXPECT_EQ(DosTrueName("C:\\NODIR\\X.TXT", &name), kDosPathNotFound);
  EXPECT_EQ(DosTrueName("Q:\\X.TXT", &name), kDosPathNotFound);
}

TEST_F(DosDrives, RenamingNeverReplacesAFile) {
  EXPECT_EQ(DosRenameFile("C:\\README.TXT", "C:\\SUB\\MOVED.TXT"), kDosOk);
  EXPECT_EQ(FirstLine("C:\\SUB\\MOVED.TXT"), "root readme\n");
  EXPECT_FALSE(tree.Exists("c/ReadMe.Txt"));
  // The target exists, so the rename is refused and the note keeps its text.
  EXPECT_EQ(DosRenameFile("C:\\SUB\\MOVED.TXT", "C:\\SUB\\DEEPER\\NOTE.TXT"), kDosAccessDenied);
  EXPECT_EQ(FirstLine("C:\\SUB\\DEEPER\\NOTE.TXT"), "deep note\n");
  // A rename does not copy, so source and target have to be on the same drive.
  EXPECT_EQ(DosRenameFile("C:\\SUB\\MOVED.TXT", "D:\\MOVED.TXT"), kDosNotSameDevice);
  EXPECT_EQ(DosRenameFile("C:\\NONE.TXT", "C:\\OTHER.TXT"), kDosFileNotFound);
  EXPECT_EQ(DosRenameFile("C:\\SUB\\MOVED.TXT", "C:\\NUL"), kDosAccessDenied);
  // After the three refused renames of this file, it still stands under its old name with its
  // text.
  EXPECT_EQ(FirstLine("C:\\SUB\\MOVED.TXT"), "root readme\n");
}

TEST_F(DosDrives, NamesFollowEveryChangeOfTheirDirectory) {
  // The directory is read once and then kept: each step below changes it, through DOS or
  // behind its back, and the next name looked up must see the change. Before a change behind
  // its back the directory's time is set back, so that the change shows in it even where the
  // host's timestamps are coarser than two steps apart.
  auto setBack = [&] {
    timespec past[2] = {{946684800, 0}, {946684800, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, tree.Path("c").c_str(), past, 0), 0);
    EXPECT_EQ(FirstLine("C:\\NOSUCH.TXT"), "#2");  // read again, under the time set back
  };
  EXPECT_EQ(FirstLine("C:\\README.TXT"), "root readme\n");
  struct Step {
    const char* what;
    std::function<void()> change;
    const char* path;
    const char* line;
  } steps[] = {
      {"another program adds a file", [&] { setBack(); tree.Write("c/other.txt", "other\n"); }, "C:\\OTHER.TXT", "other\n"},
      {"another program removes it", [&] { setBack(); std::filesystem::remove(tree.Path("c/other.txt")); }, "C:\\OTHER.TXT",
       "#2"},
      {"another program renames one", [&] { setBack(); std::filesystem::rename(tree.Path("c/ReadMe.Txt"), tree.Path("c/Notes.txt")); },
       "C:\\NOTES.TXT", "root readme\n"},
      {"the name it had is gone", [] {}, "C:\\README.TXT", "#2"},
      {"DOS makes a file",
       [] {
         uint16_t handle = 0, written = 0;
         ASSERT_EQ(DosCreateFile("C:\\Made.txt", 0, &handle), kDosOk);
         DosWriteFile(handle, "made\n", 5, &written);
         DosCloseFile(handle);
       },
       "C:\\MADE.TXT", "made\n"},
      {"DOS renames it", [] { DosRenameFile("C:\\MADE.TXT", "C:\\Later.txt"); }, "C:\\LATER.TXT", "made\n"},
      {"its old name is free", [] {}, "C:\\MADE.TXT", "#2"},
      {"DOS deletes it", [] { DosDeleteFile("C:\\LATER.TXT"); }, "C:\\LATER.TXT", "#2"},
      // Two host names for one DOS name: the first in byte order, however they were made.
      {"two spellings of one name",
       [&] {
         setBack();
         tree.Write("c/two.txt", "small\n");
         tree.Write("c/Two.txt", "capital\n");
       },
       "C:\\TWO.TXT", "capital\n"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    EXPECT_EQ(FirstLine(step.path), step.line);
  }
  EXPECT_FALSE(tree.Exists("c/MADE.TXT"));
}

TEST_F(DosDrives, MappingsMustBeUsable) {
  std::string error;
  EXPECT_FALSE(DosMapDrive('C', tree.Path("d").c_str(), &error));  // already mapped
  EXPECT_NE(error.find("C:"), std::string::npos);
  // A missing directory, a plain file and a drive name that is no letter are each refused; E stays
  // free, so the last mapping succeeds.
  EXPECT_FALSE(DosMapDrive('E', tree.Path("missing").c_str(), &error));
  EXPECT_FALSE(DosMapDrive('E', tree.Path("secret.txt").c_str(), &error));
  EXPECT_FALSE(DosMapDrive('1', tree.Path("d").c_str(), &error));
  EXPECT_TRUE(DosMapDrive('e', tree.Path("d").c_str(), &error));
  // Counted from 1, E: is 5; the lower-case letter mapped the same drive.
  EXPECT_TRUE(DosDriveMapped(5));
}
}  // namespace
