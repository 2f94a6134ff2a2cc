// Runs of the real zepset with the shipped package as a script would make them: an upgrade
// that keeps the options of the driver line in use, a dry run that leaves the tree as it was,
// --yes against the same answers typed, and the exit status of each way an installation ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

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
                         "  Copied to C:\\MOTOOLS: README.TXT KVMODRV.SYS MOFORMAT.EXE MOINFO.EXE MOCACHE.EXE\n"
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
