// An installation pass of the real zepset up to the earlier-installation question: the DOS
// version directions, the installation path and system drive prompts with their defaults and
// refusals, the driver prototype lines and the install or re-install question.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "zepset_fixture.h"

namespace {
const std::string kStart = "START Version 1.1\n";
const std::string kMenu = "MENU\n";
const std::string kEnd = kMenu + "\r";  // the menu again, and "3"
const std::string kDrive = "\nDRIVE [C]: ";
const std::string kConfirm = "\nINSTALL TO C:\\MO? ";

// The files of the DOS tree, so a test can tell that a pass wrote nothing.
std::vector<std::string> Listing(const std::string& root) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) names.push_back(entry.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ZepsetInstall : public ZepsetTree {};

std::string VersionMessages(const std::string& directions) {
  return BaseMessages() + "*[DOSVerDirection]\n" + directions +
         "*[OldDos]\n"
         "MessageType=No\n"
         "MessageImage=REFUSED %ld.%02ld\\n\n"
         "*[AskDos]\n"
         "MessageImage=DOS %ld.%ld\\n\n"
         "MessageType=Yessir\n"  // "Yes" anywhere in the line makes a question
         "MessageImage=GO ON? \n";
}

TEST_F(ZepsetInstall, DosVersionDirections) {
  const std::string directions = "0-4=OldDos\n5 = AskDos\n";
  struct Case {
    const char* version;
    std::string input;
    std::string out;
  } cases[] = {
      {"3.30", "2\n3\n", kStart + kMenu + "\nREFUSED 3.30\n\n" + kEnd},
      {"5.0", "2\nn\n3\n", kStart + kMenu + "\nDOS 5.0\nGO ON? \n" + kEnd},
      // Wrong answers ring BEL and repeat only the last line of the question.
      {"5.0", "2\n\nyes\ny\nC:\\MO\n\nn\n3\n",
       kStart + kMenu + "\nDOS 5.0\nGO ON? \aGO ON? \aGO ON? \n" + "\nPATH [****]: " + kDrive + kConfirm +
           "CANCELLED\n" + kEnd},
      {"6.22", "2\nC:\\MO\n\nn\n3\n", kStart + kMenu + "\nPATH [****]: " + kDrive + kConfirm + "CANCELLED\n" + kEnd},
      {"10.0", "2\nC:\\MO\n\nn\n3\n", kStart + kMenu + "\nPATH [****]: " + kDrive + kConfirm + "CANCELLED\n" + kEnd},
  };
  WriteMessages(VersionMessages(directions));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    ZepsetRun run = Run(c.input, {"--dos-version", c.version});
    EXPECT_EQ(run.status, kNotInstalledStatus);
    EXPECT_EQ(run.out, c.out);
  }
}

TEST_F(ZepsetInstall, DosVersionDirectionsThatEndTheRun) {
  std::string nine;
  for (int i = 0; i < 9; ++i) nine += "0-2=OldDos\n";
  struct Case {
    const char* what;
    std::string messages;
    std::string insert;
  } cases[] = {
      // A tenth line ends the run even though an earlier line names the running version.
      {"ten direction lines", VersionMessages("6=OldDos\n" + nine), "DOSVerDirection"},
      {"a range of two digits", VersionMessages("10=OldDos\n"), "DOSVerDirection"},
      {"a line without a range", VersionMessages("=OldDos\n"), "DOSVerDirection"},
      {"no MessageType line", VersionMessages("6=NoType\n") + "*[NoType]\nMessageImage=x\n", "NoType"},
      {"no MessageImage line", VersionMessages("6=NoImage\n") + "*[NoImage]\nMessageType=No\n", "NoImage"},
      {"a version section not in the file", VersionMessages("6=Absent\n"), "Absent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteMessages(c.messages);
    ZepsetRun run = Run("2\n", {"--dos-version", "6.22"});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, kStart + kMenu + "invalid section " + c.insert + "\n");
  }
  // A direction without a section name needs a well-formed range but assigns nothing.
  WriteMessages(VersionMessages("6=\n5-\n"));
  ZepsetRun run = Run("2\nC:\\MO\n\nn\n3\n", {"--dos-version", "6.22"});
  EXPECT_EQ(run.status, kNotInstalledStatus);
  EXPECT_EQ(run.out, kStart + kMenu + "\nPATH [****]: " + kDrive + kConfirm + "CANCELLED\n" + kEnd);
}

TEST_F(ZepsetInstall, InstallPathPrompt) {
  const std::string withDefault = BaseMessages() + "*[InstallPath]\nC:\\MOTOOLS\n";
  std::string overlong = "C:\\" + std::string(300, 'x');
  struct Case {
    const char* what;
    std::string messages;
    std::string answers;
    std::string prompts;  // what the path prompt wrote
    std::string path;     // what the question then names
  } cases[] = {
      {"empty takes the default", withDefault, "\n", "\nPATH [C:\\MOTOOLS]: ", "C:\\MOTOOLS"},
      {"typed over the default", withDefault, "d:\\tools\\\n", "\nPATH [C:\\MOTOOLS]: ", "D:\\TOOLS\\"},
      {"no default: empty is asked again silently", BaseMessages(), "\n\nC:\\MO\n",
       "\nPATH [****]: PATH [****]: PATH [****]: ", "C:\\MO"},
      {"malformed paths ring the bell", BaseMessages(), "mo\nC:mo\n\\mo\n1:\\mo\n" + overlong + "\nc:\\tools\\mo\n",
       "\nPATH [****]: \aPATH [****]: \aPATH [****]: \aPATH [****]: \aPATH [****]: \aPATH [****]: ",
       "C:\\TOOLS\\MO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteMessages(c.messages);
    tree.Dir("d");
    ZepsetRun run = Run("2\n" + c.answers + "\nn\n3\n", {"--drive", "D=" + tree.Path("d")});
    EXPECT_EQ(run.status, kNotInstalledStatus);
    EXPECT_EQ(run.out, kStart + kMenu + c.prompts + kDrive + "\nINSTALL TO " + c.path + "? CANCELLED\n" + kEnd);
  }
}

TEST_F(ZepsetInstall, SystemDrivePrompt) {
  const std::string prompt = "*[SystemFileDrive]\nInputPrompt=System drive\\n\nInputPrompt=DRIVE [%c]: \n";
  auto messages = [](const std::string& driveSection) {
    std::string base = BaseMessages();
    size_t at = base.find("*[SystemFileDrive]");
    size_t end = base.find("*[DeviceEquPrototype]");
    return base.substr(0, at) + driveSection + base.substr(end);
  };
  struct Case {
    const char* what;
    std::string section;
    std::string answers;
    std::string prompts;
  } cases[] = {
      {"two characters, a digit, then a letter", prompt + "DefaultDrive=  d:\n", "C:\n1\nx\n",
       "\nSystem drive\nDRIVE [d]: \aDRIVE [d]: \aDRIVE [d]: "},
      {"empty takes the default", prompt + "Other=x\nDefaultDrive=E\n", "\n", "\nSystem drive\nDRIVE [E]: "},
      {"no default: empty rings the bell", prompt, "\nc\n", "\nSystem drive\nDRIVE [?]: \aDRIVE [?]: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteMessages(messages(c.section));
    std::vector<std::string> drives;
    for (const char* letter : {"D", "E", "X"}) {
      drives.insert(drives.end(), {"--drive", std::string(letter) + "=" + tree.Dir(letter)});
    }
    ZepsetRun run = Run("2\nC:\\MO\n" + c.answers + "n\n3\n", drives);
    EXPECT_EQ(run.status, kNotInstalledStatus);
    EXPECT_EQ(run.out, kStart + kMenu + "\nPATH [****]: " + c.prompts + kConfirm + "CANCELLED\n" + kEnd);
  }

  struct Fatal {
    const char* what;
    std::string section;
    int status;
  } fatal[] = {
      {"no section", "", 8},
      {"a section without lines", "*[SystemFileDrive]\n  \n", 8},
      {"a default that is a digit", prompt + "DefaultDrive=9\n", 3},
      {"a default without value", prompt + "DefaultDrive=\n", 3},
  };
  for (const Fatal& f : fatal) {
    SCOPED_TRACE(f.what);
    WriteMessages(messages(f.section));
    ZepsetRun run = Run("2\nC:\\MO\n");
    EXPECT_EQ(run.status, f.status);
    std::string message = f.status == 8 ? "missing section SystemFileDrive\n" : "invalid section SystemFileDrive\n";
    EXPECT_EQ(run.out, kStart + kMenu + "\nPATH [****]: " + message);
  }
}

TEST_F(ZepsetInstall, EarlierInstallationQuestion) {
  const std::string again = "*[ReInstallConfirm]\nAGAIN TO %s? \n";
  const std::string two = "*[DeviceEquPrototype]\nDEVICE=KVMODRV.SYS /V\nDEVICE = mocache.sys\n";
  auto withPrototypes = [](const std::string& prototypes, const std::string& more) {
    std::string base = BaseMessages();
    size_t at = base.find("*[DeviceEquPrototype]");
    size_t end = base.find("*[InstallConfirm]");
    return base.substr(0, at) + prototypes + base.substr(end) + more;
  };
  struct Case {
    const char* what;
    std::string messages;
    std::vector<std::string> present;  // files already in C:\MO
    std::string question;
  } cases[] = {
      {"every driver file there", withPrototypes(two, again), {"kvmodrv.sys", "MoCache.Sys"}, "\nAGAIN TO C:\\MO? "},
      {"one driver file missing", withPrototypes(two, again), {"KVMODRV.SYS"}, kConfirm},
      {"no re-install question in the file", withPrototypes(two, ""), {"KVMODRV.SYS", "MOCACHE.SYS"}, kConfirm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(tree.Path("c/MO"));
    tree.Dir("c/MO");
    for (const std::string& name : c.present) tree.Write("c/MO/" + name, "driver");
    WriteMessages(c.messages);
    ZepsetRun run = Run("2\nC:\\MO\n\nn\n3\n");
    EXPECT_EQ(run.status, kNotInstalledStatus);
    EXPECT_EQ(run.out, kStart + kMenu + "\nPATH [****]: " + kDrive + c.question + "CANCELLED\n" + kEnd);
  }
}

TEST_F(ZepsetInstall, YesNoAnswersAndASecondPass) {
  WriteMessages(WholePassMessages());
  std::vector<std::string> before = Listing(tree.root.string());
  // Whole words, a blank before the letter, an empty line and other letters are refused;
  // a yes goes on with the installation (here: an option without a section, nothing to
  // copy, the system files answered no: only the example is written, and no CONFIG.SYS is
  // made where there was none), and the menu comes back. The second pass is cancelled and
  // writes nothing.
  ZepsetRun run = Run("2\nC:\\MO\n\nyes\nno\n y\n\nx\nY\nn\n2\nC:\\MO\n\nn\n3\n");
  // The status is the last pass's.
  EXPECT_EQ(run.status, kNotInstalledStatus);
  std::string ask = "INSTALL TO C:\\MO? ";
  EXPECT_EQ(run.out, kStart + kMenu + "\nPATH [****]: " + kDrive + "\n" + ask + "\a" + ask + "\a" + ask + "\a" + ask +
                         "\a" + ask + "\a" + ask + "\n\n" + Preview("C:\\CONFIG.SYS", "+   1  DEVICE=C:\\MO\\KVMODRV.SYS /V\n") + "UPDATE? \n" + kMenu + "\nPATH [****]: " + kDrive + "\n" + ask +
                         "CANCELLED\n" + kEnd);
  before.push_back(tree.Path("c/MO"));
  before.push_back(tree.Path("c/MO/CONFIG.ZEP"));
  std::sort(before.begin(), before.end());
  EXPECT_EQ(Listing(tree.root.string()), before);
  EXPECT_EQ(tree.Read("c/MO/CONFIG.ZEP"), "DEVICE=C:\\MO\\KVMODRV.SYS /V\r\n");
}

TEST_F(ZepsetInstall, PipesInTheTreeAreNoFilesAndHoldNothingUp) {
  // A pipe where the read-me and the driver file should be: the read-me cannot be opened,
  // and the driver does not count as installed, so the ordinary question is asked.
  WriteMessages(BaseMessages() + "*[ReInstallConfirm]\nAGAIN TO %s? \n");
  ASSERT_EQ(mkfifo(tree.Path("a/README.TXT").c_str(), 0666), 0);
  tree.Dir("c/MO");
  ASSERT_EQ(mkfifo(tree.Path("c/MO/KVMODRV.SYS").c_str(), 0666), 0);
  ZepsetRun run = Run("1\n2\nC:\\MO\n\nn\n3\n");
  EXPECT_EQ(run.status, kNotInstalledStatus);
  EXPECT_EQ(run.out, kStart + kMenu + "no read-me A:\\README.TXT\n" + kMenu + "\nPATH [****]: " + kDrive + kConfirm +
                         "CANCELLED\n" + kEnd);
}

TEST_F(ZepsetInstall, InstallingIntoTheProgramsOwnDirectoryAsksNothing) {
  // Any name of the program's directory is its own: nothing is asked and nothing copied.
  WriteMessages(WholePassMessages() + "*[CopySkip]\nSKIP\\n\n*[TransferFiles]\nKVMODRV.SYS\n");
  tree.Write("a/KVMODRV.SYS", "the driver");
  tree.Dir("a/SUB");
  // The system files are answered no: the example lands there too, its driver line naming
  // the directory as DOS names it, however it was typed.
  for (const char* path : {"a:\\", "A:\\.", "A:\\\\", "A:\\SUB\\..", "a:.\\ "}) {
    SCOPED_TRACE(path);
    ZepsetRun run = Run("2\n" + std::string(path) + "\n\nn\n3\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kStart + kMenu + "\nPATH [****]: " + kDrive + "\nSKIP\n\n" + Preview("C:\\CONFIG.SYS", "+   1  DEVICE=A:\\KVMODRV.SYS /V\n") + "UPDATE? \n" + kEnd);
    EXPECT_EQ(tree.Read("a/CONFIG.ZEP"), "DEVICE=A:\\KVMODRV.SYS /V\r\n");
    EXPECT_EQ(tree.Read("a/KVMODRV.SYS"), "the driver");
  }
}

TEST_F(ZepsetInstall, PrototypeLines) {
  auto withPrototypes = [](const std::string& prototypes) {
    std::string base = BaseMessages();
    size_t at = base.find("*[DeviceEquPrototype]");
    size_t end = base.find("*[InstallConfirm]");
    return base.substr(0, at) + prototypes + base.substr(end);
  };
  std::string nine = "*[DeviceEquPrototype]\n";
  for (int i = 0; i < 9; ++i) nine += "DEVICE=DRV" + std::to_string(i) + ".SYS\n";
  struct Case {
    const char* what;
    std::string section;
    int status;
    std::string tail;
  } cases[] = {
      {"nine lines fit", nine, kNotInstalledStatus, kConfirm + "CANCELLED\n" + kEnd},
      {"a tenth line is refused", nine + "DEVICE=DRV9.SYS\n", 3, "invalid section DeviceEquPrototype\n"},
      {"a line without a file name", "*[DeviceEquPrototype]\nDEVICE=KVMODRV.SYS\nDEVICE=  \n", 3,
       "invalid section DeviceEquPrototype\n"},
      {"no lines", "*[DeviceEquPrototype]\n\n", 2, "missing section DeviceEquPrototype\n"},
      {"no section", "", 2, "missing section DeviceEquPrototype\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteMessages(withPrototypes(c.section));
    ZepsetRun run = Run("2\nC:\\MO\n\nn\n3\n");
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, kStart + kMenu + "\nPATH [****]: " + kDrive + c.tail);
  }
}
}  // namespace
