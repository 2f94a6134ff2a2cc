// Runs of the real zepset with the shipped package as a script would make them: an upgrade
// that keeps the options of the driver line in use, a dry run that leaves the tree as it was,
// --yes against the same answers typed, and the exit status of each way an installation ends.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "installer/src/zepset/install_summary.h"
#include "support/temp_tree.h"
#include "zepset_fixture.h"

namespace {
// Every entry of a host tree: its kind and, for a file, its bytes and permission bits.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::string name = std::filesystem::relative(entry.path(), root).string();
    std::string what = entry.is_directory() ? "dir" : "file ";
    if (!entry.is_directory()) {
      std::ifstream in(entry.path(), std::ios::binary);
      what += std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    what += " mode " + std::to_string(static_cast<int>(entry.status().permissions()));
    entries[name] = what;
  }
  return entries;
}

class ZepsetScripted : public ::testing::Test {
 protected:
  TempTree tree;
  void SetUp() override {
    tree.Dir("c");
    tree.Write("c/CONFIG.SYS", "DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=30\r\n");
    tree.Write("c/AUTOEXEC.BAT", "@ECHO OFF\r\nC:\\OLD\\MOCACHE.EXE /M:128\r\n");
  }
  ZepsetRun Run(const std::string& input, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--drive", "C=" + tree.Path("c")};
    args.insert(args.end(), extra.begin(), extra.end());
    ZepsetRun run = RunZepset(args, input);
    EXPECT_FALSE(run.timedOut) << run.out;
    return run;
  }
};

// 2, the directory and drive in brackets, y to go on, Enter for every option and for the
// directory of MOCACHE, y to update, 3 to end: what --yes answers.
const std::string kTypedDefaults = "2\n\n\ny\n\n\n\n\n\ny\n3\n";

TEST_F(ZepsetScripted, AnUpgradeOffersTheOptionsOfTheDriverLineInUse) {
  tree.Write("c/CONFIG.SYS", "DEVICE=C:\\DOS\\HIMEM.SYS\r\nDEVICEHIGH=C:\\OLD\\KVMODRV.SYS /l:F /B:08\r\n");
  // Enter everywhere: /L and /B are offered with yes and their values, /U and /V (not on the
  // line) with no, whatever the message file's defaults.
  ZepsetRun run = Run("2\n\n\ny\n\n\n\n\n\n\n\ny\n3\n");
  EXPECT_EQ(run.status, 0) << run.out;
  for (const char* shown : {"Choose the first drive letter (Y/N) [Y]? First drive letter for the MO drives (D to Z) [F]: ",
                            "Limit the number of MO units (Y/N) [N]? ",
                            "Set the number of sector buffers (Y/N) [Y]? Number of sector buffers (1 to 32) [08]: ",
                            "Verify every write (Y/N) [N]? "}) {
    EXPECT_NE(run.out.find(shown), std::string::npos) << shown << "\nin\n" << run.out;
  }
  // The values come back as they were written; the line keeps DEVICEHIGH.
  EXPECT_EQ(tree.Read("c/CONFIG.SYS"), "DEVICE=C:\\DOS\\HIMEM.SYS\r\nDEVICEHIGH=C:\\MOTOOLS\\KVMODRV.SYS /L:F /B:08\r\n");

  // A value the bounds refuse is not offered: that option is asked as the message file says.
  tree.Write("c/CONFIG.SYS", "DEVICE=C:\\MOTOOLS\\KVMODRV.SYS /B:64 /V\r\n");
  run = Run("2\n\n\ny\n\n\n\n\n\ny\n3\n");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("Set the number of sector buffers (Y/N) [N]? \n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Verify every write (Y/N) [Y]? \n"), std::string::npos) << run.out;
  EXPECT_EQ(tree.Read("c/CONFIG.SYS"), "DEVICE=C:\\MOTOOLS\\KVMODRV.SYS /V\r\n");

  // A remark is no line in use: its options are not offered.
  tree.Write("c/CONFIG.SYS", "REM DEVICE=C:\\OLD\\KVMODRV.SYS /L:F\r\nFILES=30\r\n");
  run = Run("2\n\n\ny\n\n\n\n\n\ny\n3\n");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("Choose the first drive letter (Y/N) [N]? \n"), std::string::npos) << run.out;
  EXPECT_EQ(tree.Read("c/CONFIG.SYS"),
            "REM DEVICE=C:\\OLD\\KVMODRV.SYS /L:F\r\nFILES=30\r\nDEVICE=C:\\MOTOOLS\\KVMODRV.SYS /V\r\n");
}

TEST_F(ZepsetScripted, AfterAnInstallationTheNewFilesAndTheNextRunsSaySo) {
  ASSERT_EQ(Run(kTypedDefaults).status, 0);
  // The new CONFIG.SYS is marked for the next backup, as DOS marks a file it writes; its
  // backup keeps the attributes the old file had (none).
  unsigned char bits = 0;
  if (getxattr(tree.Path("c/CONFIG.SYS").c_str(), "user.dos.attrib", &bits, 1) == 1) {
    EXPECT_EQ(bits & 0x20, 0x20) << "archive";
    unsigned char old = 0;
    getxattr(tree.Path("c/CONFIG.ZEP").c_str(), "user.dos.attrib", &old, 1);
    EXPECT_EQ(old & 0x20, 0) << "the backup's archive bit";
  }
  std::map<std::string, std::string> installed = Snapshot(tree.Path("c"));
  struct Case {
    const char* what;
    std::vector<std::string> extra;
    std::vector<std::string> says;
  } cases[] = {
      {"a dry run", {"--dry-run"},
       {"C:\\CONFIG.SYS already holds these lines; it and C:\\CONFIG.ZEP would be left as they are.\n",
        "C:\\AUTOEXEC.BAT already holds these lines; it and C:\\AUTOEXEC.ZEP would be left as they are.\n"}},
      {"a second run", {},
       {"  C:\\CONFIG.SYS already up to date; it and C:\\CONFIG.ZEP are as they were.\n",
        "  C:\\AUTOEXEC.BAT already up to date; it and C:\\AUTOEXEC.ZEP are as they were.\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZepsetRun run = Run(kTypedDefaults, c.extra);
    EXPECT_EQ(run.status, 0) << run.out;
    for (const std::string& line : c.says) EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin\n" << run.out;
    EXPECT_EQ(Snapshot(tree.Path("c")), installed);
  }
}

TEST_F(ZepsetScripted, ADryRunFailsWhereTheInstallationWould) {
  // The package without MOINFO.EXE, or a file where the installation directory would go.
  std::string package = tree.Dir("a");
  std::filesystem::copy(std::string(TEST_SOURCE_DIR) + "/installer/package", package);
  std::filesystem::remove(package + "/MOINFO.EXE");
  struct Case {
    const char* what;
    std::vector<std::string> extra;
    std::function<void()> prepare;
    std::string says;  // the copy's error
  } cases[] = {
      {"a package file missing", {"--drive", "A=" + package}, [] {}, "\n\aCannot copy MOINFO.EXE to C:\\MOTOOLS\\MOINFO.EXE.\n"},
      {"the installation directory is a file", {}, [&] { tree.Write("c/MOTOOLS", "a file"); },
       "\n\aCannot copy README.TXT to C:\\MOTOOLS\\README.TXT.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool dry : {false, true}) {
      SCOPED_TRACE(dry ? "dry run" : "real run");
      std::filesystem::remove_all(tree.Path("c"));
      SetUp();
      c.prepare();
      std::map<std::string, std::string> before = Snapshot(tree.Path("c"));
      std::vector<std::string> extra = c.extra;
      extra.push_back("--yes");
      if (dry) extra.push_back("--dry-run");
      ZepsetRun run = Run("", extra);
      EXPECT_EQ(run.status, kInstallFailedStatus) << run.out;
      EXPECT_NE(run.out.find(c.says + "\n"), std::string::npos) << run.out;
      EXPECT_EQ(run.out.find("The installation directory cannot be created"), std::string::npos) << run.out;
      if (dry) {
        EXPECT_EQ(Snapshot(tree.Path("c")), before);
      }
    }
  }
}

TEST_F(ZepsetScripted, OptionsWrittenWithoutBlanksAreReadAsTheDriverReadsThem) {
  // A "/" begins the next option as the driver reads its line: --yes keeps each one.
  struct Case {
    const char* inUse;
    const char* written;
  } cases[] = {
      {"DEVICE=C:\\OLD\\KVMODRV.SYS /L:E/B:8", "DEVICE=C:\\MOTOOLS\\KVMODRV.SYS /L:E /B:8"},
      {"DEVICE=C:\\OLD\\KVMODRV.SYS /l:e/b:08/v", "DEVICE=C:\\MOTOOLS\\KVMODRV.SYS /L:e /B:08 /V"},
      {"DEVICEHIGH=C:\\OLD\\KVMODRV.SYS/U:2/V", "DEVICEHIGH=C:\\MOTOOLS\\KVMODRV.SYS /U:2 /V"},
      {"DEVICE=C:\\OLD\\KVMODRV.SYS /B:8/L:E /V", "DEVICE=C:\\MOTOOLS\\KVMODRV.SYS /L:E /B:8 /V"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inUse);
    tree.Write("c/CONFIG.SYS", std::string("FILES=30\r\n") + c.inUse + "\r\n");
    ZepsetRun run = Run("", {"--yes"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(tree.Read("c/CONFIG.SYS"), std::string("FILES=30\r\n") + c.written + "\r\n") << run.out;
  }
}

TEST_F(ZepsetScripted, ADryRunWritesNothing) {
  // Into a fresh tree, over one installed before, and with N to the update question.
  for (const char* prepare : {"fresh", "installed", "answered no"}) {
    SCOPED_TRACE(prepare);
    if (std::string(prepare) == "installed") {
      ASSERT_EQ(Run(kTypedDefaults).status, 0);
    }
    std::map<std::string, std::string> before = Snapshot(tree.Path("c"));
    std::string answers = std::string(prepare) == "answered no" ? "2\n\n\ny\n\n\n\n\n\nn\n3\n" : kTypedDefaults;
    ZepsetRun run = Run(answers, {"--dry-run"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(Snapshot(tree.Path("c")), before);
    EXPECT_NE(run.out.find("Would copy KVMODRV.SYS to C:\\MOTOOLS\\KVMODRV.SYS\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("This was a dry run: nothing has been copied, created or changed."), std::string::npos);
    EXPECT_EQ(run.out.find("The installation is complete."), std::string::npos);
  }
  // What a dry run over the fresh tree previews is what the installation then does.
  tree.Write("c/CONFIG.SYS", "DEVICE=C:\\DOS\\HIMEM.SYS\r\n");
  std::filesystem::remove_all(tree.Path("c/MOTOOLS"));
  ZepsetRun dry = Run(kTypedDefaults, {"--dry-run"});
  EXPECT_NE(dry.out.find("+   2  DEVICE=C:\\MOTOOLS\\KVMODRV.SYS /V\n"), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("C:\\CONFIG.SYS would be updated; its old text would be kept in C:\\CONFIG.ZEP."),
            std::string::npos);
  // The scratch drive of the work files is no drive an answer may name.
  ZepsetRun named = Run("2\nZ:\\MO\nC:\\MO\n\nn\n3\n", {"--dry-run"});
  EXPECT_NE(named.out.find("]: \a"), std::string::npos) << named.out;
}

TEST_F(ZepsetScripted, YesGivesTheTreeThatEnterAndYesGive) {
  ZepsetRun typed = Run(kTypedDefaults);
  ASSERT_EQ(typed.status, 0) << typed.out;
  std::map<std::string, std::string> typedTree = Snapshot(tree.Path("c"));
  std::filesystem::remove_all(tree.Path("c"));
  SetUp();
  ZepsetRun yes = Run("", {"--yes"});
  EXPECT_EQ(yes.status, 0) << yes.out;
  EXPECT_EQ(Snapshot(tree.Path("c")), typedTree);
  // The summary tells what was done.
  EXPECT_NE(yes.out.find("What the installation did:\n"
                         "  Copied to C:\\MOTOOLS: README.TXT KVMODRV.SYS MOFORMAT.EXE MOINFO.EXE\n"
                         "                        MOCACHE.EXE\n"
                         "  C:\\CONFIG.SYS changed; its old text is in C:\\CONFIG.ZEP.\n"
                         "  C:\\AUTOEXEC.BAT changed; its old text is in C:\\AUTOEXEC.ZEP.\n"),
            std::string::npos)
      << yes.out;
  // The answers from a file give the same.
  std::filesystem::remove_all(tree.Path("c"));
  SetUp();
  tree.Write("answers.txt", kTypedDefaults);
  ZepsetRun file = RunZepset({"--drive", "C=" + tree.Path("c"), "--answers", tree.Path("answers.txt")}, "");
  EXPECT_EQ(file.status, 0) << file.out;
  EXPECT_EQ(Snapshot(tree.Path("c")), typedTree);
}

// The start names the danger in one line when the shipped stand-in package (A: by default,
// or a copy given) would go into a tree that a real PC starts from; a tree without a system,
// or a package with a real driver in it, gets no line.
TEST_F(ZepsetScripted, TheStartWarnsOfTheStandInPackageInARealSystem) {
  const std::string package = std::string(TEST_SOURCE_DIR) + "/installer/package";
  struct Case {
    const char* what;
    const char* systemFile;  // made in the root of C:, none when null
    const char* driver;      // the bytes of KVMODRV.SYS in a copy of the package given as A:; the shipped one when null
    const char* sign;        // the file the line names; no line when null
  } cases[] = {
      {"COMMAND.COM", "COMMAND.COM", nullptr, "COMMAND.COM"},
      {"io.sys in lower case", "io.sys", nullptr, "IO.SYS"},
      {"MSDOS.SYS", "MSDOS.SYS", nullptr, "MSDOS.SYS"},
      {"a tree without a system", nullptr, nullptr, nullptr},
      {"a copy of the stand-in package", "COMMAND.COM", "", "COMMAND.COM"},
      {"a package with a real driver", "COMMAND.COM", "\xFF\xFF\xFF\xFF\x13\x08 driver header", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(tree.Path("c"));
    std::filesystem::remove_all(tree.Path("a"));
    SetUp();
    if (c.systemFile != nullptr) tree.Write(std::string("c/") + c.systemFile, "");
    std::vector<std::string> extra;
    if (c.driver != nullptr) {
      std::filesystem::copy(package, tree.Path("a"));
      if (c.driver[0] != '\0') tree.Write("a/KVMODRV.SYS", c.driver);
      extra = {"--drive", "A=" + tree.Path("a")};
    }
    ZepsetRun run = Run("3\n", extra);
    EXPECT_EQ(run.status, 0) << run.err;
    if (c.sign == nullptr) {
      EXPECT_EQ(run.err.find("stand-in"), std::string::npos) << run.err;
      continue;
    }
    EXPECT_EQ(run.err, std::string("zepset: C: holds ") + c.sign +
                           " as a real DOS system does, but A: is the shipped stand-in package, whose driver and "
                           "programs are text files: installed there, CONFIG.SYS loads a text file as the MO "
                           "driver at the next boot (give --drive A=DIR with the real package)\n");
  }
}

// A run that would give each system file the text it holds asks nothing about them: it says
// so, and leaves both files and their backups as they are; one file that changes brings the
// question back.
TEST_F(ZepsetScripted, NoUpdateQuestionWhenNothingWouldChange) {
  const std::string question = "Update the system files (Y/N)?";
  const std::string nothing = "The installation changes nothing in the system files: there is nothing to update.\n";
  struct Case {
    const char* what;
    std::string input;
    std::vector<std::string> extra;
    bool editAutoexec;  // the user took MOINFO out of AUTOEXEC.BAT after the first run
    bool asked;
  } cases[] = {
      {"--yes", "", {"--yes"}, false, false},
      {"typed, no answer for the question", "2\n\n\ny\n\n\n\n\n\n3\n", {}, false, false},
      {"--dry-run", "2\n\n\ny\n\n\n\n\n\n3\n", {"--dry-run"}, false, false},
      {"--yes, AUTOEXEC.BAT changes", "", {"--yes"}, true, true},
      {"--dry-run, AUTOEXEC.BAT changes", kTypedDefaults, {"--dry-run"}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(tree.Path("c"));
    SetUp();
    ASSERT_EQ(Run("", {"--yes"}).status, 0);
    if (c.editAutoexec) tree.Write("c/AUTOEXEC.BAT", "@ECHO OFF\r\nREM C:\\OLD\\MOCACHE.EXE /M:128\r\n");
    std::map<std::string, std::string> before = Snapshot(tree.Path("c"));
    ZepsetRun run = Run(c.input, c.extra);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find(question) != std::string::npos, c.asked) << run.out;
    EXPECT_EQ(run.out.find(nothing) != std::string::npos, !c.asked) << run.out;
    bool dry = !c.extra.empty() && c.extra[0] == "--dry-run";
    if (!c.asked || dry) {
      EXPECT_EQ(Snapshot(tree.Path("c")), before);
    }
    if (!c.asked) {
      const char* told = dry ? "C:\\AUTOEXEC.BAT already holds these lines; it and C:\\AUTOEXEC.ZEP would be left as they are.\n"
                             : "  C:\\AUTOEXEC.BAT already up to date; it and C:\\AUTOEXEC.ZEP are as they were.\n";
      EXPECT_NE(run.out.find(told), std::string::npos) << run.out;
    }
  }
}

// The summary's list of copied files keeps to 79 columns (a DOS console breaks a line of
// 80 itself) and breaks only between names, under its first name, or four columns in when
// the installation directory leaves too little room beside it.
TEST_F(ZepsetScripted, TheSummaryBreaksItsFileListBetweenNames) {
  const std::string names = "README.TXT KVMODRV.SYS MOFORMAT.EXE MOINFO.EXE MOCACHE.EXE";
  struct Case {
    const char* directory;  // below C:, made beforehand but for its last part
    int lines;
    size_t indent;
  } cases[] = {
      {"MOTOOLS", 2, 24},
      {"MOTL", 1, 0},   // the line is 79 characters long
      {"MOTLS", 2, 22}, // 80 would fill the line
      {"MOTOOLS/DRIVERS/KORVANE/VERSION1/FILES", 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    std::filesystem::remove_all(tree.Path("c"));
    SetUp();
    std::string dos = c.directory;
    for (char& ch : dos) ch = ch == '/' ? '\\' : ch;
    std::filesystem::path parent = std::filesystem::path(tree.Path("c")) / c.directory;
    std::filesystem::create_directories(parent.parent_path());
    ZepsetRun run = Run("2\nC:\\" + dos + "\n\ny\n\n\n\n\n\ny\n3\n");
    ASSERT_EQ(run.status, 0) << run.out;
    std::string head = "  Copied to C:\\" + dos + ": ";
    size_t at = run.out.find(head);
    ASSERT_NE(at, std::string::npos) << run.out;
    size_t end = run.out.find("\n  C:\\CONFIG.SYS", at);
    ASSERT_NE(end, std::string::npos) << run.out;
    std::string block = run.out.substr(at, end - at);
    std::string joined;
    size_t lineStart = 0;
    int lines = 0;
    while (lineStart <= block.size()) {
      size_t lineEnd = block.find('\n', lineStart);
      if (lineEnd == std::string::npos) lineEnd = block.size();
      std::string line = block.substr(lineStart, lineEnd - lineStart);
      EXPECT_LE(line.size(), 79u) << line;
      std::string list = lines == 0 ? line.substr(head.size()) : line;
      if (lines > 0) {
        EXPECT_EQ(list.find_first_not_of(' '), c.indent) << line;
        list = list.substr(c.indent);
      }
      joined += (joined.empty() ? "" : " ") + list;
      ++lines;
      lineStart = lineEnd + 1;
    }
    EXPECT_EQ(lines, c.lines) << block;
    EXPECT_EQ(joined, names) << block;
  }
}

TEST(WrapListAtNames, KeepsNamesWholeAndLeavesOtherTextAlone) {
  struct Case {
    const char* what;
    std::string shown, list;
    size_t width;
    std::string wrapped;
  } cases[] = {
      {"fits", "  Files: A B\n", "A B", 20, "  Files: A B\n"},
      {"breaks under the first name", "  Files: AAA BBB CCC\n", "AAA BBB CCC", 18, "  Files: AAA BBB\n         CCC\n"},
      {"a name longer than a line stays whole", "X: LONGNAME B\n", "LONGNAME B", 6, "X: LONGNAME\n   B\n"},
      {"no list in the text", "  nothing\n", "A B", 5, "  nothing\n"},
      {"the list on a later line", "head\n  - A B C\n", "A B C", 7, "head\n  - A B\n    C\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WrapListAtNames(c.shown, c.list, c.width), c.wrapped) << c.what;
  }
}

TEST_F(ZepsetScripted, TheExitStatusTellsWhatHappened) {
  struct Case {
    const char* what;
    std::string input;
    std::vector<std::string> extra;
    int status;
  } cases[] = {
      {"installed", kTypedDefaults, {}, 0},
      {"no installation run", "3\n", {}, 0},
      {"N to the install question", "2\n\n\nn\n3\n", {}, kNotInstalledStatus},
      {"DOS version refused", "2\n3\n", {"--dos-version", "2.11"}, kNotInstalledStatus},
      {"N to the DOS version question", "2\nn\n3\n", {"--dos-version", "3.30"}, kNotInstalledStatus},
      {"--yes, and the copy fails", "", {"--yes"}, kInstallFailedStatus},
      {"the copy fails", "2\nC:\\CONFIG.SYS\\MO\n\ny\n\n\n\n\n\ny\n3\n", {}, kInstallFailedStatus},
      {"--yes and --answers together", "", {"--yes", "--answers", "/dev/null"}, 2},
      {"the answers end", "2\n", {}, 100},
      {"--answers names a directory", "", {"--answers", "/"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(tree.Path("c"));
    SetUp();
    // A file where the default installation directory would go: no file can be copied.
    if (c.extra.size() == 1) tree.Write("c/MOTOOLS", "a file");
    ZepsetRun run = Run(c.input, c.extra);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
  }
}

TEST_F(ZepsetScripted, AnswersThatEndWhileTheNewTextsWaitLeaveNoWorkFile) {
  // The new texts are in work files on the system drive from the first question about
  // AUTOEXEC.BAT until the update question is answered.
  struct Case {
    const char* where;
    std::string input;
  } cases[] = {
      {"at the directory of MOCACHE", "2\n\n\ny\n\n\n\n\n"},
      {"at the update question", "2\n\n\ny\n\n\n\n\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    std::filesystem::remove_all(tree.Path("c"));
    SetUp();
    std::string config = tree.Read("c/CONFIG.SYS");
    std::string autoexec = tree.Read("c/AUTOEXEC.BAT");
    ZepsetRun run = Run(c.input);
    EXPECT_EQ(run.status, 100) << run.out << run.err;
    EXPECT_EQ(tree.Read("c/CONFIG.SYS"), config);
    EXPECT_EQ(tree.Read("c/AUTOEXEC.BAT"), autoexec);
    for (const auto& entry : std::filesystem::directory_iterator(tree.Path("c"))) {
      std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "CONFIG.SYS" || name == "AUTOEXEC.BAT" || name == "MOTOOLS") << name;
    }
  }
}
}  // namespace
