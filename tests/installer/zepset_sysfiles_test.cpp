// Whole installations of the real zepset into temporary DOS trees, up to CONFIG.SYS and
// AUTOEXEC.BAT: the files it leaves (system files, backups, example files, work files) are
// compared byte for byte, CR LF included.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/host_tools.h"
#include "support/small_disk.h"
#include "zepset_fixture.h"

namespace {
// The line that a first driver gets in CONFIG.SYS when the install path is C:\MO. The messages
// give it as DEVICE=KVMODRV.SYS /V, and the installer puts the path before the file name. The CR
// LF belongs to the constant because whole files are compared.
const std::string kDriver = "DEVICE=C:\\MO\\KVMODRV.SYS /V\r\n";
// Appending this section to the messages switches the CONFIG.SYS edit from "by key" to "by
// direction". The driver lines then go after the last line that loads a PrePositive file, or, if
// there is none, before the first line that loads a PostPositive file.
const char* kDirections =
    "*[ConfigSysEditDirection]\n"
    "PrePositive=HIMEM.SYS\n"
    "PrePositive=EMM386.EXE\n"
    "PostPositive=DBLSPACE.SYS\n";

// The messages of a run that gets as far as the update question. A "\\n" here is a backslash and
// an n in the message file and prints as a line end; the "\n" after it ends the line of the
// message file itself. Callers append further sections, so the text must end with a line end.
std::string SystemFileMessages(const std::string& suffix = "ZEP") {
  return BaseMessages() + "*[SaveFileSuffixName]\n" + suffix +
         "\n"
         "*[ConfigUpdateConfirm]\n"
         "UPDATE? \n"
         "*[UpdateGuide]\n"
         "BackUp=%s UPDATED, OLD IN %s\\n\n"
         "Sample=%s KEPT, NEW IN %s\\n\n"
         "Created=%s CREATED\\n\n"
         "*[EndMessage]\n"
         "DONE\\n\n";
}

// The answers of one installation into `path` on system drive C:, then the end of the run.
// The directories of AUTOEXEC.BAT's programs are asked before the update question, which
// comes after both new texts are made.
std::string Answers(const std::string& update, const std::string& directories = "", const std::string& path = "C:\\MO") {
  // Answers("n") gives 2, C:\MO, an empty line, y, n, 3: menu choice, install path, default system
  // drive, consent to install, update answer, end of the menu. `directories` must carry its own
  // line ends, while `update` goes without its last one, which is added here.
  return "2\n" + path + "\n\ny\n" + directories + update + "\n3\n";
}

// A count of 0 gives an empty string, which the directory test relies on for answers that ring no
// bell.
std::string Repeat(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

// The lines that DOS 6 carries out for configuration `name`: those before any block header,
// in [COMMON] blocks, and in blocks of that name.
std::vector<std::string> LinesOfConfiguration(const std::string& config, const std::string& name) {
  std::vector<std::string> lines;
  std::string block;
  size_t at = 0;
  while (at < config.size()) {
    size_t end = config.find("\r\n", at);
    // On a last line without CR LF `end` is npos; the count is then far too large and substr cuts
    // it to the rest of the text, while the next line sets `at` to the end of the loop.
    std::string line = config.substr(at, end - at);
    at = end == std::string::npos ? config.size() : end + 2;
    if (!line.empty() && line[0] == '[') {
      // For "[menu]" the bracket is found at 5, so four characters from position 1 are taken and
      // become MENU. Header lines only switch the block and are not returned.
      block = line.substr(1, line.find(']') - 1);
      for (char& c : block) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      continue;
    }
    // Block names were made upper case above, so `name` must be passed in upper case. Lines of
    // [menu] drop out, since no caller asks for a configuration of that name.
    if (block.empty() || block == "COMMON" || block == name) lines.push_back(line);
  }
  return lines;
}

// Compares the whole line with its case, so the caller must pass it without CR LF, as
// LinesOfConfiguration returns them.
bool Holds(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines) {
    if (l == line) return true;
  }
  return false;
}

// The lines the run listed for `file` before the update question: those after its heading,
// up to the blank line or the question that ends them.
std::string PreviewShown(const std::string& out, const std::string& file) {
  // The heading is searched as a complete line of text, so a changed wording gives an empty result
  // here. Callers that expect a listing must therefore check that the result is not empty.
  std::string heading = "Changes to C:\\" + file + " (- old line, + new line, with its number):\n";
  size_t at = out.find(heading);
  if (at == std::string::npos) return "";
  at += heading.size();
  // The loop goes from line start to line start and looks at the first character alone: "-   2
  // DEVICE=..." and "+   2  DEVICE=..." belong to the list, and the first line that begins
  // otherwise ends it.
  size_t end = at;
  while (end < out.size() && (out[end] == '-' || out[end] == '+')) end = out.find('\n', end) + 1;
  return out.substr(at, end - at);
}

// What GNU diff lists between two DOS text files, in the preview's form ("-" and the old
// line's number, "+" and the new line's, two blanks, the line), line ends taken as DOS reads
// them.
std::string DiffListing(const std::string& oldPath, const std::string& newPath) {
  // The process substitutions <(...) need bash, hence the explicit bash -c. The paths are quoted
  // for the inner command and the whole command once more for the outer shell. sed removes every
  // CR before the line end, so CR CR LF and LF compare equal, and %4dn prints the line number in
  // four columns, as the preview does.
  std::string diff = "diff --old-line-format='-%4dn  %L' --new-line-format='+%4dn  %L' --unchanged-line-format='' "
                     "<(sed 's/\\r*$//' " + ShellQuoted(oldPath) + ") <(sed 's/\\r*$//' " + ShellQuoted(newPath) + ")";
  return RunCommand("bash -c " + ShellQuoted(diff)).output;
}

// One edit of CONFIG.SYS: the text before the run and the exact text expected after it. `what`
// appears in the failure output through SCOPED_TRACE.
struct EditCase {
  const char* what;
  std::string before;
  std::string after;
};

// Each test lays out the old system files and the message file in the temporary tree, runs the
// installer with a script from Answers, and then reads back the files. The tree lasts for the
// whole test, so a case in a loop finds what the case before it left, backups included, unless it
// writes or removes those files.
class ZepsetSystemFiles : public ZepsetTree {
 protected:
  // The install directory stands before the run here. The test of checked answers deletes drive C:
  // again, to see whether a refused run makes it.
  void SetUp() override {
    ZepsetTree::SetUp();
    tree.Dir("c/MO");
  }
  void ExpectNoWorkFiles(const std::string& drive = "c") {
    // Both names are looked for because the edit passes alternate between two work files, the
    // second pass reading what the first one wrote. They stand in the root of the system drive,
    // not in the install directory.
    EXPECT_FALSE(tree.Exists(drive + "/$ZP_T1$$.$$$"));
    EXPECT_FALSE(tree.Exists(drive + "/$ZP_T2$$.$$$"));
  }
  // Each case: one installation answered yes over the CONFIG.SYS of the case.
  void RunEditCases(const std::string& messages, const std::vector<EditCase>& cases) {
    // `before` and `after` must differ in every case. A run that changes nothing leaves the backup
    // alone, so CONFIG.ZEP would still hold the text of the case before and the comparison with
    // c.before would fail.
    for (const EditCase& c : cases) {
      SCOPED_TRACE(c.what);
      tree.Write("c/CONFIG.SYS", c.before);
      WriteMessages(messages);
      ZepsetRun run = Run(Answers("y"));
      EXPECT_EQ(run.status, 0) << run.out;
      EXPECT_EQ(tree.Read("c/CONFIG.SYS"), c.after);
      EXPECT_EQ(tree.Read("c/CONFIG.ZEP"), c.before);
      ExpectNoWorkFiles();
    }
  }
};

TEST_F(ZepsetSystemFiles, EditByKeyReplacesTheDriversLinesOrAddsOneAtTheEnd) {
  // "DEVICE=C:\" has 10 characters and the 120 short directories add 240. The 11 characters of the
  // driver name thus take positions 250 to 260, so a reader that takes lines in pieces of 255
  // would see the name cut in two.
  const std::string longDirectory = "DEVICE=C:\\" + Repeat("A\\", 120);  // the name starts at 250
  // The driver name begins at position 302: 4 for "REM ", 290 filler characters, a blank and 7 for
  // the directory. A reader that cut the line at 255 would take the rest for a line of its own,
  // without the REM, and edit it.
  const std::string longRem = "REM " + Repeat("x", 290) + " C:\\OLD\\KVMODRV.SYS\r\n";
  // By key, a line that loads the driver is rewritten in place and a driver found nowhere is added
  // at the end. The file name must match as a whole, so XKVMODRV.SYS and KVMODRV.SYS.OLD stay.
  // What stands before the path is the user's: "devicehigh /L:1 =" survives, while the old options
  // after the name give way to /V. When the last block is not [common], a [COMMON] header goes
  // before the added line, as it would otherwise load in one configuration only.
  std::vector<EditCase> cases = {
      {"no line loads the driver", "FILES=30\r\nBUFFERS=20\r\n", "FILES=30\r\nBUFFERS=20\r\n" + kDriver},
      {"lines that name the driver, and lines that only seem to",
       "REM DEVICE=C:\\OLD\\KVMODRV.SYS\r\n"
       "DEVICE=C:\\OLD\\KVMODRV.SYS /L:E\r\n"
       "DEVICE=C:\\XKVMODRV.SYS\r\n"
       "devicehigh /L:1 =c:\\old\\kvmodrv.sys\r\n"
       "DEVICE=C:\\KVMODRV.SYS.OLD\r\n"
       "FILES=30\r\n",
       "REM DEVICE=C:\\OLD\\KVMODRV.SYS\r\n" + kDriver + "DEVICE=C:\\XKVMODRV.SYS\r\n" +
           "devicehigh /L:1 =C:\\MO\\KVMODRV.SYS /V\r\nDEVICE=C:\\KVMODRV.SYS.OLD\r\nFILES=30\r\n"},
      {"no line end after the last line", "FILES=30", "FILES=30\r\n" + kDriver},
      {"the driver on a last line without line end", "FILES=30\r\nDEVICE=C:\\OLD\\KVMODRV.SYS",
       "FILES=30\r\n" + kDriver},
      {"Ctrl-Z ends the text", "FILES=30\x1a\r\nJUNK\r\n", "FILES=30\r\n" + kDriver},
      {"Ctrl-Z after the last line end", "FILES=30\r\n\x1a", "FILES=30\r\n" + kDriver},
      {"LF line ends", "FILES=30\nDEVICE=C:\\OLD\\KVMODRV.SYS\nBUFFERS=9\n", "FILES=30\r\n" + kDriver + "BUFFERS=9\r\n"},
      {"an empty file", "", kDriver},
      {"a 300-character REM line naming the driver", longRem + "FILES=30\r\n", longRem + "FILES=30\r\n" + kDriver},
      {"the driver named across the 255th character", longDirectory + "KVMODRV.SYS /Q\r\nFILES=30\r\n",
       kDriver + "FILES=30\r\n"},
      {"a 600-character line kept whole", Repeat("SET X=", 100) + "\r\n", Repeat("SET X=", 100) + "\r\n" + kDriver},
      {"added at the end of a configuration block", "[menu]\r\nmenuitem=A\r\n[A]\r\nFILES=30\r\n",
       "[menu]\r\nmenuitem=A\r\n[A]\r\nFILES=30\r\n[COMMON]\r\n" + kDriver},
      {"added at the end of a [common] block", "[menu]\r\nmenuitem=A\r\n[Common]\r\nFILES=30\r\n",
       "[menu]\r\nmenuitem=A\r\n[Common]\r\nFILES=30\r\n" + kDriver},
  };
  RunEditCases(SystemFileMessages(), cases);
}

TEST_F(ZepsetSystemFiles, EditByDirectionPlacesTheDriverLines) {
  std::vector<EditCase> cases = {
      {"after the last HIMEM.SYS line, the old driver line removed",
       "FILES=30\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\nDEVICE=C:\\MO\\KVMODRV.SYS /OLD\r\nBUFFERS=9\r\n"
       "DEVICEHIGH=C:\\DOS\\HIMEM.SYS /TESTMEM:OFF\r\nDOS=HIGH\r\n",
       "FILES=30\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\nBUFFERS=9\r\nDEVICEHIGH=C:\\DOS\\HIMEM.SYS /TESTMEM:OFF\r\n" + kDriver +
           "DOS=HIGH\r\n"},
      {"before the first PostPositive line", "DEVICE=C:\\DOS\\DBLSPACE.SYS /MOVE\r\nFILES=30\r\n",
       kDriver + "DEVICE=C:\\DOS\\DBLSPACE.SYS /MOVE\r\nFILES=30\r\n"},
      {"a PrePositive line wins over an earlier PostPositive line",
       "DEVICE=DBLSPACE.SYS\r\nDEVICE=EMM386.EXE\r\nFILES=1\r\n",
       "DEVICE=DBLSPACE.SYS\r\nDEVICE=EMM386.EXE\r\n" + kDriver + "FILES=1\r\n"},
      {"no direction file named: at the end, REM and XHIMEM lines do not count",
       "REM DEVICE=HIMEM.SYS\r\nDEVICE=XHIMEM.SYS\r\nFILES=1", "REM DEVICE=HIMEM.SYS\r\nDEVICE=XHIMEM.SYS\r\nFILES=1\r\n" + kDriver},
      {"after a last line without line end", "DEVICE=HIMEM.SYS", "DEVICE=HIMEM.SYS\r\n" + kDriver},
      {"a missing line end before the old driver line", "DEVICE=HIMEM.SYS\r\nDEVICE=KVMODRV.SYS", "DEVICE=HIMEM.SYS\r\n" + kDriver},
  };
  RunEditCases(SystemFileMessages() + kDirections, cases);
}

TEST_F(ZepsetSystemFiles, EveryConfigurationOfAMenuLoadsTheDriver) {
  // The last PrePositive line is the EMM386.EXE line in [NOEMS]. A driver line put there plainly
  // would load in that configuration alone, so a [COMMON] header must open before it, and [NOEMS]
  // must open again after it to keep DOS=UMB out of the EMS configuration.
  const std::string before =
      "[menu]\r\nmenuitem=EMS\r\nmenuitem=NOEMS\r\n"
      "[common]\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\n"
      "[EMS]\r\nDEVICE=C:\\DOS\\EMM386.EXE RAM\r\n"
      "[NOEMS]\r\nDEVICE=C:\\DOS\\EMM386.EXE NOEMS\r\nDOS=UMB\r\n"
      "[common]\r\nFILES=30\r\n";
  tree.Write("c/CONFIG.SYS", before);
  WriteMessages(SystemFileMessages() + kDirections);
  ZepsetRun run = Run(Answers("y"));
  EXPECT_EQ(run.status, 0) << run.out;
  const std::string after = tree.Read("c/CONFIG.SYS");
  EXPECT_EQ(after,
            "[menu]\r\nmenuitem=EMS\r\nmenuitem=NOEMS\r\n"
            "[common]\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\n"
            "[EMS]\r\nDEVICE=C:\\DOS\\EMM386.EXE RAM\r\n"
            "[NOEMS]\r\nDEVICE=C:\\DOS\\EMM386.EXE NOEMS\r\n[COMMON]\r\n" +
                kDriver + "[NOEMS]\r\nDOS=UMB\r\n[common]\r\nFILES=30\r\n");
  // Drops the CR LF, since the lines it is compared with come without their ends.
  const std::string driver = kDriver.substr(0, kDriver.size() - 2);
  for (const char* name : {"EMS", "NOEMS"}) {
    SCOPED_TRACE(name);
    std::vector<std::string> loaded = LinesOfConfiguration(after, name);
    EXPECT_TRUE(Holds(loaded, driver));
    // Each configuration carries out the lines it did before, and the driver's.
    std::vector<std::string> had = LinesOfConfiguration(before, name);
    // The driver is put at the end here but stands in the middle of the real file. Sorting both
    // lists leaves order out of the comparison, yet still shows a line that was lost, doubled or
    // moved into another configuration.
    had.push_back(driver);
    std::sort(had.begin(), had.end());
    std::sort(loaded.begin(), loaded.end());
    EXPECT_EQ(loaded, had);
  }
}

TEST_F(ZepsetSystemFiles, MissingSystemFilesAreCreatedWithoutBackups) {
  // The AUTOEXEC.BAT command is needed for the second run to have a second file to create; neither
  // system file exists at the start.
  WriteMessages(SystemFileMessages() + "*[ReplaceAutoexec]\nTOOL.EXE /Q\n");
  // Answered no: nothing is made on the system drive, the examples hold the new texts.
  ZepsetRun run = Run(Answers("n"));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_FALSE(tree.Exists("c/CONFIG.SYS"));
  EXPECT_FALSE(tree.Exists("c/AUTOEXEC.BAT"));
  EXPECT_EQ(tree.Read("c/MO/CONFIG.ZEP"), kDriver);
  ExpectNoWorkFiles();
  // Answered yes: both are created, no empty backup is made, and no note says an old text is kept.
  run = Run(Answers("y"));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(tree.Read("c/CONFIG.SYS"), kDriver);
  EXPECT_EQ(tree.Read("c/AUTOEXEC.BAT"), "C:\\MO\\TOOL.EXE /Q\r\n");
  EXPECT_FALSE(tree.Exists("c/CONFIG.ZEP"));
  EXPECT_FALSE(tree.Exists("c/AUTOEXEC.ZEP"));
  // The created notes follow the question on the same line because the answer comes from the
  // script and is not echoed. This also shows that no UPDATED note came between them.
  EXPECT_NE(run.out.find("UPDATE? C:\\CONFIG.SYS CREATED\nC:\\AUTOEXEC.BAT CREATED\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("OLD IN"), std::string::npos) << run.out;
  ExpectNoWorkFiles();
  // A message file without the optional note says nothing.
  std::filesystem::remove(tree.Path("c/CONFIG.SYS"));
  std::string messages = SystemFileMessages();
  // Removes exactly one line of the message file. The counted text must be spelled as in
  // SystemFileMessages: "\\n\n" stands for three characters there and here, a backslash, an n and
  // the line end.
  messages.erase(messages.find("Created="), std::string("Created=%s CREATED\\n\n").size());
  WriteMessages(messages);
  run = Run(Answers("y"));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(tree.Read("c/CONFIG.SYS"), kDriver);
  // CONFIG.SYS was removed and these messages hold no AUTOEXEC.BAT command, so one file is created
  // in this run. With its note gone, nothing but the line break may stand between the question and
  // DONE.
  EXPECT_NE(run.out.find("UPDATE? \nDONE\n"), std::string::npos) << run.out;
}

TEST_F(ZepsetSystemFiles, AnswerNoLeavesBothFilesAndWritesExamples) {
  const std::string config = "FILES=30\r\nDEVICE=C:\\OLD\\KVMODRV.SYS\r\n";
  const std::string autoexec = "@ECHO OFF\r\nC:\\OLD\\TOOL.EXE\r\n";
  tree.Write("c/CONFIG.SYS", config);
  tree.Write("c/AUTOEXEC.BAT", autoexec);
  WriteMessages(SystemFileMessages() + "*[ReplaceAutoexec]\nTOOL.EXE /Q\n");
  ZepsetRun run = Run(Answers("n"));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(tree.Read("c/CONFIG.SYS"), config);
  EXPECT_EQ(tree.Read("c/AUTOEXEC.BAT"), autoexec);
  // On "no" the new texts go into the install directory under the backup suffix. The same name in
  // the root would be a backup, and the checks below make sure that none was made there.
  EXPECT_EQ(tree.Read("c/MO/CONFIG.ZEP"), "FILES=30\r\n" + kDriver);
  EXPECT_EQ(tree.Read("c/MO/AUTOEXEC.ZEP"), "@ECHO OFF\r\nC:\\MO\\TOOL.EXE /Q\r\n");
  EXPECT_FALSE(tree.Exists("c/CONFIG.ZEP"));
  EXPECT_FALSE(tree.Exists("c/AUTOEXEC.ZEP"));
  ExpectNoWorkFiles();
  const std::string tail =
      "UPDATE? C:\\CONFIG.SYS KEPT, NEW IN C:\\MO\\CONFIG.ZEP\n"
      "C:\\AUTOEXEC.BAT KEPT, NEW IN C:\\MO\\AUTOEXEC.ZEP\n\nDONE\nMENU\n\r";
  // Compares the end of the output. The min keeps substr within range when the output is shorter
  // than `tail`; the whole output is then compared and shown instead of an exception ending the
  // test.
  EXPECT_EQ(run.out.substr(run.out.size() - std::min(run.out.size(), tail.size())), tail);
}

TEST_F(ZepsetSystemFiles, AnswerYesKeepsTheOldTextWithItsDateAsBackup) {
  const std::string config = "FILES=30\r\n";
  tree.Write("c/CONFIG.SYS", config);
  // DOS keeps file times in steps of two seconds, so an odd second might not come back unchanged.
  // The first entry sets the access time, the second the modification time that is checked below.
  timespec times[2] = {{1577934246, 0}, {1577934246, 0}};  // 2020-01-02 03:04:06, an even second
  ASSERT_EQ(utimensat(AT_FDCWD, tree.Path("c/CONFIG.SYS").c_str(), times, 0), 0);
  // A suffix of two letters shows that the name is formed from the message file: the backup is
  // CONFIG.ZE and not CONFIG.ZEP.
  WriteMessages(SystemFileMessages("ZE"));
  // Three answers are given: an empty one, "yes" and "y". Only the single letter is accepted, so
  // the output must hold the question three times with a bell before the second and the third.
  ZepsetRun run = Run(Answers("\nyes\ny"));  // the question has no default: asked again
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(tree.Read("c/CONFIG.SYS"), config + kDriver);
  EXPECT_EQ(tree.Read("c/CONFIG.ZE"), config);
  struct stat info{};
  ASSERT_EQ(stat(tree.Path("c/CONFIG.ZE").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtime, 1577934246);
  EXPECT_NE(run.out.find("UPDATE? \aUPDATE? \aUPDATE? C:\\CONFIG.SYS UPDATED, OLD IN C:\\CONFIG.ZE\n"), std::string::npos)
      << run.out;
}

TEST_F(ZepsetSystemFiles, BothFilesAreReplacedOrNeither) {
  const std::string config = "FILES=30\r\nDEVICE=C:\\OLD\\KVMODRV.SYS /L:E\r\n";
  const std::string autoexec = "C:\\OLD\\TOOL.EXE /OLD\r\n";
  const std::string earlierBackup = "FILES=20\r\n";
  struct Case {
    const char* what;
    const char* readOnly;  // the file made read-only
    std::string refused;   // the name the message gives
  } cases[] = {
      {"a read-only CONFIG.SYS", "c/CONFIG.SYS", "C:\\CONFIG.SYS"},
      {"a read-only AUTOEXEC.BAT", "c/AUTOEXEC.BAT", "C:\\AUTOEXEC.BAT"},
      {"a read-only backup of CONFIG.SYS", "c/CONFIG.ZEP", "C:\\CONFIG.ZEP"},
  };
  WriteMessages(SystemFileMessages() + "*[ReplaceAutoexec]\nTOOL.EXE /Q\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All three files are written anew because the second run of the case before replaced them,
    // and the leftover AUTOEXEC.ZEP must go as well for the check that a refused run makes none.
    tree.Write("c/CONFIG.SYS", config);
    tree.Write("c/AUTOEXEC.BAT", autoexec);
    tree.Write("c/CONFIG.ZEP", earlierBackup);
    std::filesystem::remove(tree.Path("c/AUTOEXEC.ZEP"));
    // The refusal must come before either file is touched, whichever of them is read-only. In the
    // AUTOEXEC.BAT case CONFIG.SYS could have been written, and it must stay as it was all the
    // same.
    chmod(tree.Path(c.readOnly).c_str(), 0444);
    ZepsetRun run = Run(Answers("y"));
    EXPECT_EQ(run.status, 5);
    EXPECT_NE(run.out.find("cannot write " + c.refused + "\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("UPDATED"), std::string::npos) << run.out;
    EXPECT_EQ(tree.Read("c/CONFIG.SYS"), config);
    EXPECT_EQ(tree.Read("c/AUTOEXEC.BAT"), autoexec);
    // A failed run may not use up the earlier backup either, even where CONFIG.ZEP itself could be
    // written.
    EXPECT_EQ(tree.Read("c/CONFIG.ZEP"), earlierBackup);
    EXPECT_FALSE(tree.Exists("c/AUTOEXEC.ZEP"));
    ExpectNoWorkFiles();
    // Mended, the next run keeps the true original in the backup.
    chmod(tree.Path(c.readOnly).c_str(), 0644);
    run = Run(Answers("y"));
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(tree.Read("c/CONFIG.SYS"), "FILES=30\r\n" + kDriver);
    EXPECT_EQ(tree.Read("c/AUTOEXEC.BAT"), "C:\\MO\\TOOL.EXE /Q\r\n");
    // The backup holds the text from before the failed run. Had that run left a half-done state
    // behind, this one would have saved that state in place of the original.
    EXPECT_EQ(tree.Read("c/CONFIG.ZEP"), config);
    EXPECT_EQ(tree.Read("c/AUTOEXEC.ZEP"), autoexec);
    ExpectNoWorkFiles();
  }
}

TEST_F(ZepsetSystemFiles, AReplaceThatFailsAtTheSecondFileUndoesTheFirst) {
  // The earlier AUTOEXEC.ZEP cannot be moved aside: a directory stands on the name it would
  // take. By then CONFIG.SYS has taken its new text; it gets its old one back.
  const std::string config = "FILES=30\r\n";
  const std::string autoexec = "C:\\OLD\\TOOL.EXE\r\n";
  tree.Write("c/CONFIG.SYS", config);
  tree.Write("c/CONFIG.ZEP", "FILES=20\r\n");
  tree.Write("c/AUTOEXEC.BAT", autoexec);
  tree.Write("c/AUTOEXEC.ZEP", "REM earlier\r\n");
  // The number in the name belongs to the second file: the earlier AUTOEXEC.ZEP would be renamed
  // to it, and a file cannot be renamed onto a directory. CONFIG.SYS uses the name with 1, which
  // stays free, so its replacement goes through first and has to be taken back.
  tree.Dir("c/$ZP_B2$$.$$$");
  WriteMessages(SystemFileMessages() + "*[ReplaceAutoexec]\nTOOL.EXE /Q\n");
  ZepsetRun run = Run(Answers("y"));
  EXPECT_EQ(run.status, 5);
  // The message names the system file whose replacement failed, not the backup or the temporary
  // name where the trouble arose.
  EXPECT_NE(run.out.find("cannot write C:\\AUTOEXEC.BAT\n"), std::string::npos) << run.out;
  EXPECT_EQ(tree.Read("c/CONFIG.SYS"), config);
  EXPECT_EQ(tree.Read("c/CONFIG.ZEP"), "FILES=20\r\n");
  EXPECT_EQ(tree.Read("c/AUTOEXEC.BAT"), autoexec);
  EXPECT_EQ(tree.Read("c/AUTOEXEC.ZEP"), "REM earlier\r\n");
  // The temporary names of the replacement must be gone after the undoing too. The one with B2 is
  // left out, since the directory made by this test still stands there.
  EXPECT_FALSE(tree.Exists("c/$ZP_B1$$.$$$"));
  EXPECT_FALSE(tree.Exists("c/$ZP_N1$$.$$$"));
  EXPECT_FALSE(tree.Exists("c/$ZP_N2$$.$$$"));
  ExpectNoWorkFiles();
}

// The names in the root of a small disk, for what a run left there.
std::vector<std::string> RootNames(const std::string& dir) {
  // directory_iterator gives names in no fixed order; sorted, the list can be compared as a whole,
  // so that an unexpected extra file is noticed as well as a missing one.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(ZepsetSystemFiles, AFullDiskLeavesBothFilesAsTheyWere) {
  // C: is a disk of twelve 4 KB pages. CONFIG.SYS and AUTOEXEC.BAT take two each, an earlier
  // backup one, a filler four: the new CONFIG.SYS text (two) still fits, that of
  // AUTOEXEC.BAT no longer does.
  SmallDisk disk(48);
  // Mounting needs rights that not every machine grants, so the test is skipped there rather than
  // failed.
  if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs on " << disk.dir;
  auto path = [&](const std::string& name) { return disk.dir + "/" + name; };
  auto read = [&](const std::string& name) {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // A line has 48 bytes, so the text has 4992, and with the new driver line of 29 bytes it has
  // 5021: more than one page of 4096 and less than two, before and after the edit. AUTOEXEC.BAT
  // has 100 lines of 49 bytes and one of 17, together 4917. Nine of twelve pages are taken, the
  // new CONFIG.SYS text needs two of the three left, and one is too little for the other.
  const std::string config = Repeat("SET A=0123456789012345678901234567890123456789\r\n", 104);  // 5000 bytes
  const std::string autoexec = Repeat("REM 0123456789012345678901234567890123456789012\r\n", 100) + "C:\\OLD\\TOOL.EXE\r\n";
  std::ofstream(path("CONFIG.SYS"), std::ios::binary) << config;
  std::ofstream(path("AUTOEXEC.BAT"), std::ios::binary) << autoexec;
  std::ofstream(path("CONFIG.ZEP"), std::ios::binary) << "FILES=20\r\n";
  std::ofstream(path("FILLER"), std::ios::binary) << std::string(4 * 4096, 'f');
  // The install directory lies on another drive, so that C: holds nothing but the system files and
  // what the edit makes there.
  tree.Dir("d/MO");
  WriteMessages(SystemFileMessages() + "*[ReplaceAutoexec]\nTOOL.EXE /Q\n");
  std::vector<std::string> args = {"--drive", "A=" + tree.Path("a"), "--drive", "C=" + disk.dir, "--drive",
                                   "D=" + tree.Path("d")};
  ZepsetRun run = RunZepset(args, Answers("y", "", "D:\\MO"));
  EXPECT_EQ(run.status, 5) << run.out;
  // The failure is met while the new texts are still being written to work files, so the message
  // names one of those, and the system files have not been touched.
  EXPECT_NE(run.out.find("cannot write C:\\$ZP_T1$$.$$$\n"), std::string::npos) << run.out;
  EXPECT_EQ(read("CONFIG.SYS"), config);
  EXPECT_EQ(read("AUTOEXEC.BAT"), autoexec);
  EXPECT_EQ(read("CONFIG.ZEP"), "FILES=20\r\n");
  EXPECT_EQ(RootNames(disk.dir), (std::vector<std::string>{"AUTOEXEC.BAT", "CONFIG.SYS", "CONFIG.ZEP", "FILLER"}));
  // With room again, the run replaces both; the backups hold the texts of before.
  std::filesystem::remove(path("FILLER"));
  run = RunZepset(args, Answers("y", "", "D:\\MO"));
  EXPECT_EQ(run.status, 0) << run.out;
  // With the filler gone seven pages are free. The driver line carries the drive of the install
  // path, D:, although the file edited is on the system drive C:.
  EXPECT_EQ(read("CONFIG.SYS"), config + "DEVICE=D:\\MO\\KVMODRV.SYS /V\r\n");
  EXPECT_EQ(read("CONFIG.ZEP"), config);
  EXPECT_EQ(read("AUTOEXEC.ZEP"), autoexec);
  EXPECT_EQ(RootNames(disk.dir), (std::vector<std::string>{"AUTOEXEC.BAT", "AUTOEXEC.ZEP", "CONFIG.SYS", "CONFIG.ZEP"}));
}

TEST_F(ZepsetSystemFiles, AWorkFileThatCannotBeWrittenOutAtItsCloseEndsTheRun) {
  // A disk of two pages with one left: the work file is made, and its text, held in the
  // stream's buffer, meets the full disk only when the file is closed.
  for (const char* answer : {"y", "n"}) {
    SCOPED_TRACE(answer);
    // The disk is made inside the loop, so each answer starts from a new one with the same
    // contents.
    SmallDisk disk(8);
    if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs on " << disk.dir;
    std::ofstream(disk.dir + "/CONFIG.SYS", std::ios::binary) << "FILES=30\r\n";
    // CONFIG.SYS takes one page and the filler the other. An empty file needs no page on a tmpfs,
    // so the work file can still be created, and the first write of its bytes to the disk is what
    // fails.
    std::ofstream(disk.dir + "/FILLER", std::ios::binary) << std::string(4096, 'f');
    tree.Dir("d/MO");
    WriteMessages(SystemFileMessages());
    ZepsetRun run = RunZepset({"--drive", "A=" + tree.Path("a"), "--drive", "C=" + disk.dir, "--drive",
                               "D=" + tree.Path("d")},
                              Answers(answer, "", "D:\\MO"));
    // Both answers must end alike, because the new texts are made before the question is asked.
    // With "n", no example file may appear, as its text would be incomplete.
    EXPECT_EQ(run.status, 5) << run.out;
    EXPECT_NE(run.out.find("cannot write C:\\$ZP_T1$$.$$$\n"), std::string::npos) << run.out;
    EXPECT_EQ(RootNames(disk.dir), (std::vector<std::string>{"CONFIG.SYS", "FILLER"}));
    EXPECT_FALSE(tree.Exists("d/MO/CONFIG.ZEP"));
  }
}

TEST_F(ZepsetSystemFiles, TheReplacedFilesKeepTheirAttributesAndAccessRights) {
  tree.Write("c/CONFIG.SYS", "FILES=30\r\n");
  chmod(tree.Path("c/CONFIG.SYS").c_str(), 0600);
  unsigned char hidden = 0x02;
  // Not every file system takes user attributes. When the call fails, the attribute check is left
  // out and the access rights are still compared.
  bool xattrs = setxattr(tree.Path("c/CONFIG.SYS").c_str(), "user.dos.attrib", &hidden, 1, 0) == 0;
  WriteMessages(SystemFileMessages());
  ZepsetRun run = Run(Answers("y"));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(tree.Read("c/CONFIG.SYS"), "FILES=30\r\n" + kDriver);
  // The new file must take over the rights and the attribute, and the backup must keep them, so
  // both names are checked.
  for (const char* name : {"c/CONFIG.SYS", "c/CONFIG.ZEP"}) {
    SCOPED_TRACE(name);
    struct stat info{};
    ASSERT_EQ(stat(tree.Path(name).c_str(), &info), 0);
    // The mask removes the file type, which st_mode holds beside the permission bits.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    unsigned char bits = 0;
    if (xattrs) {
      ASSERT_EQ(getxattr(tree.Path(name).c_str(), "user.dos.attrib", &bits, 1), 1);
      EXPECT_EQ(bits & 0x02, 0x02) << "hidden";
    }
  }
}

TEST_F(ZepsetSystemFiles, RunsThatEndBeforeAnythingIsWritten) {
  const std::string config = "FILES=30\r\n";
  struct Case {
    const char* what;
    std::string messages;
    std::string path;
    int status;
    std::string shown;
  } cases[] = {
      {"no backup suffix", BaseMessages() + "*[ConfigUpdateConfirm]\nUPDATE? \n", "C:\\MO", 6,
       "missing section SaveFileSuffixName"},
      {"a backup suffix that names CONFIG.SYS", SystemFileMessages("sys"), "C:\\MO", 3,
       "invalid section SaveFileSuffixName"},
      {"a backup suffix that names AUTOEXEC.BAT", SystemFileMessages("BAT") + "*[RemarkAutoexec]\nTOOL.EXE\n", "C:\\MO", 3,
       "invalid section SaveFileSuffixName"},
      {"an edit direction of another kind", SystemFileMessages() + "*[ConfigSysEditDirection]\nBefore=HIMEM.SYS\n",
       "C:\\MO", 3, "invalid section ConfigSysEditDirection"},
      {"an edit direction without a file", SystemFileMessages() + "*[ConfigSysEditDirection]\nPrePositive=\n", "C:\\MO",
       3, "invalid section ConfigSysEditDirection"},
      {"a driver line past 255 characters", SystemFileMessages(), "C:" + Repeat("\\DDDDDDDD", 27), 3,
       "invalid section DeviceEquPrototype"},
      {"a command that begins with a blank", SystemFileMessages() + "*[ReplaceAutoexec]\n TOOL.EXE\n", "C:\\MO", 3,
       "invalid section ReplaceAutoexec"},
      {"a command without a program name", SystemFileMessages() + "*[RemarkAutoexec]\n.EXE /Q\n", "C:\\MO", 3,
       "invalid section RemarkAutoexec"},
      {"a command past 255 characters with its directory",
       SystemFileMessages() + "*[RemarkAutoexec]\nTOOL.EXE " + Repeat("/Q", 122) + "\n", "C:\\MO", 3,
       "invalid section RemarkAutoexec"},
  };
  tree.Dir("c" + Repeat("/DDDDDDDD", 26));  // DOS cuts each name to eight characters
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tree.Write("c/CONFIG.SYS", config);
    WriteMessages(c.messages);
    // The "y" for the update question is given in every case, so it is the refusal and not the
    // answer that keeps CONFIG.SYS unchanged.
    ZepsetRun run = Run(Answers("y", "", c.path));
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.out.find(c.shown), std::string::npos) << run.out;
    EXPECT_EQ(tree.Read("c/CONFIG.SYS"), config);
    EXPECT_FALSE(tree.Exists("c/CONFIG.ZEP"));
    EXPECT_FALSE(tree.Exists("c/AUTOEXEC.BAT"));
    ExpectNoWorkFiles();
  }
}

TEST_F(ZepsetSystemFiles, TwoDriverLinesByKeyAndByDirection) {
  std::string messages = SystemFileMessages();
  // The 22 characters replaced are the whole first driver line with its line end, so the second
  // driver follows directly after it. Its name is in lower case and there are blanks around the
  // equal sign: the name comes out in upper case, the blanks stay.
  messages.replace(messages.find("DEVICE=KVMODRV.SYS /V\n"), 22, "DEVICE=KVMODRV.SYS /V\nDEVICEHIGH = moaspi.sys\n");
  const std::string second = "DEVICEHIGH = C:\\MO\\MOASPI.SYS\r\n";
  // An existing line decides between DEVICE and DEVICEHIGH, and the message file decides only when
  // a line is added. The same driver therefore has two expected forms in this test.
  const std::string secondLow = "DEVICE=C:\\MO\\MOASPI.SYS\r\n";  // the old line loaded it low
  // By key: one pass per driver, the second over the first's text in the other work file.
  std::vector<EditCase> cases = {
      {"by key", "DEVICE=C:\\OLD\\MOASPI.SYS /X\r\nFILES=30\r\n", secondLow + "FILES=30\r\n" + kDriver},
      {"by key, a new driver", "FILES=30\r\n", "FILES=30\r\n" + kDriver + second},
  };
  RunEditCases(messages, cases);
  // The old lines stand on either side of HIMEM.SYS and in the opposite order. The new ones come
  // out side by side after it, in the order of the message file.
  cases = {
      {"by direction: together, both old lines removed",
       "DEVICE=C:\\OLD\\MOASPI.SYS\r\nDEVICE=HIMEM.SYS\r\nDEVICE=C:\\OLD\\KVMODRV.SYS\r\nFILES=30\r\n",
       "DEVICE=HIMEM.SYS\r\n" + kDriver + secondLow + "FILES=30\r\n"},
  };
  RunEditCases(messages + kDirections, cases);
}

TEST_F(ZepsetSystemFiles, FilesThatCannotBeUsedEndTheRun) {
  WriteMessages(SystemFileMessages());
  // A CONFIG.SYS that cannot be opened is not created over.
  tree.Dir("c/CONFIG.SYS");
  // A directory has the name of the file, so it exists but cannot be read. The run must tell this
  // from a missing CONFIG.SYS, which it would create, and end with status 4.
  ZepsetRun run = Run(Answers("y"));
  EXPECT_EQ(run.status, 4);
  EXPECT_NE(run.out.find("cannot read C:\\CONFIG.SYS\n"), std::string::npos) << run.out;
  std::filesystem::remove(tree.Path("c/CONFIG.SYS"));
  // A work file that cannot be created, by key and by direction.
  tree.Write("c/CONFIG.SYS", "FILES=30\r\n");
  // A directory blocks the name of the first work file. ExpectNoWorkFiles cannot be used in this
  // test, since it would find that directory.
  tree.Dir("c/$ZP_T1$$.$$$");
  for (const std::string& messages : {SystemFileMessages(), SystemFileMessages() + kDirections}) {
    WriteMessages(messages);
    run = Run(Answers("y"));
    EXPECT_EQ(run.status, 7);
    EXPECT_NE(run.out.find("cannot create a work file\n"), std::string::npos) << run.out;
    EXPECT_EQ(tree.Read("c/CONFIG.SYS"), "FILES=30\r\n");
  }
}

TEST_F(ZepsetSystemFiles, SystemFilesThatCannotBeReadAreRefusedBeforeTheCopy) {
  tree.Write("a/README.TXT", "notes");
  tree.Write("outside.txt", "FILES=99\r\n");
  const std::string messages = SystemFileMessages() + "*[TransferFiles]\nREADME.TXT\n*[ReplaceAutoexec]\nTOOL.EXE /Q\n";
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;  // makes the file at this host path
  } cases[] = {
      {"a directory", [&](const std::string& path) { std::filesystem::create_directory(path); }},
      {"a link that leads out of the drive",
       [&](const std::string& path) { std::filesystem::create_symlink(tree.Path("outside.txt"), path); }},
      {"a pipe, which is no file", [&](const std::string& path) { mkfifo(path.c_str(), 0644); }},
  };
  for (const char* file : {"CONFIG.SYS", "AUTOEXEC.BAT"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(file) + " is " + c.what);
      std::filesystem::remove_all(tree.Path("c"));
      tree.Dir("c/MO");
      c.make(tree.Path(std::string("c/") + file));
      WriteMessages(messages);
      ZepsetRun run = Run(Answers("y", "\n"));
      EXPECT_EQ(run.status, 4) << run.out;
      EXPECT_NE(run.out.find(std::string("cannot read C:\\") + file + "\n"), std::string::npos) << run.out;
      // Nothing was copied, nothing written beside it, nothing outside changed.
      EXPECT_FALSE(tree.Exists("c/MO/README.TXT"));
      std::vector<std::string> names;
      for (const auto& entry : std::filesystem::directory_iterator(tree.Path("c"))) {
        names.push_back(entry.path().filename().string());
      }
      std::sort(names.begin(), names.end());
      EXPECT_EQ(names, (std::vector<std::string>{file, "MO"}));
      EXPECT_EQ(tree.Read("outside.txt"), "FILES=99\r\n");
    }
  }
}

TEST_F(ZepsetSystemFiles, OnlyTheFirstTenEditDirectionsAreRead) {
  std::string directions = "*[ConfigSysEditDirection]\n";
  // Nine directions that match no line fill the places before the one that counts.
  for (int i = 0; i < 9; ++i) directions += "PostPositive=NONE" + std::to_string(i) + ".SYS\n";
  // HIMEM.SYS is the tenth direction and must still take effect, or the driver line would stand at
  // the end, after FILES=30. The eleventh line is no valid direction; if it were read, the run
  // would end with status 3.
  directions += "PrePositive=HIMEM.SYS\nNot a direction\n";
  tree.Write("c/CONFIG.SYS", "DEVICE=HIMEM.SYS\r\nFILES=30\r\n");
  WriteMessages(SystemFileMessages() + directions);
  ZepsetRun run = Run(Answers("y"));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(tree.Read("c/CONFIG.SYS"), "DEVICE=HIMEM.SYS\r\n" + kDriver + "FILES=30\r\n");
}

TEST_F(ZepsetSystemFiles, AutoexecCommandsReplaceOrFollowTheProgramsLines) {
  const std::string autoexec = "@ECHO OFF\r\nPATH C:\\DOS\r\nC:\\OLD\\TOOL.EXE\r\nMOUSE.COM\r\n";
  // Replace puts the new command over the program's line; remark turns that line into a REM line
  // and adds the command after it. Programs are matched by name without extension, so "TOOL /A"
  // answers to TOOL.EXE, and a leading @ carries over. A program that no line starts goes to the
  // top, after a first ECHO OFF. In the third case MO.EXE is put there first by the replace
  // commands, then demo goes in front of it, so demo ends up first; substr(11) skips the 11 bytes
  // of "@ECHO OFF" with its CR LF.
  struct Case {
    const char* what;
    std::string sections;
    std::string before;
    std::string after;
  } cases[] = {
      {"replace", "*[ReplaceAutoexec]\nTOOL.EXE /Q\n", autoexec,
       "@ECHO OFF\r\nPATH C:\\DOS\r\nC:\\MO\\TOOL.EXE /Q\r\nMOUSE.COM\r\n"},
      {"remark", "*[RemarkAutoexec]\nTOOL.EXE /Q\n", autoexec,
       "@ECHO OFF\r\nPATH C:\\DOS\r\nREM C:\\OLD\\TOOL.EXE\r\nC:\\MO\\TOOL.EXE /Q\r\nMOUSE.COM\r\n"},
      {"programs named nowhere go first: MOUSE.COM is not MO, nor DEMO", "*[ReplaceAutoexec]\nMO.EXE\n*[RemarkAutoexec]\ndemo /x\n",
       autoexec, "@ECHO OFF\r\nC:\\MO\\demo /x\r\nC:\\MO\\MO.EXE\r\n" + autoexec.substr(11)},
      {"two remark commands, each on the text of the one before",
       "*[RemarkAutoexec]\nTOOL.EXE /Q\nCACHE /M:256\n", "C:\\OLD\\TOOL /A\r\n@c:\\old\\cache.exe\r\n",
       "REM C:\\OLD\\TOOL /A\r\nC:\\MO\\TOOL.EXE /Q\r\nREM @c:\\old\\cache.exe\r\n@C:\\MO\\CACHE /M:256\r\n"},
      {"replace commands come before remark commands",
       "*[RemarkAutoexec]\nTOOL.EXE /R\n*[ReplaceAutoexec]\nTOOL.EXE /Q\n", "C:\\OLD\\TOOL.EXE\r\n",
       "REM C:\\MO\\TOOL.EXE /Q\r\nC:\\MO\\TOOL.EXE /R\r\n"},
      {"a last line without line end", "*[RemarkAutoexec]\nTOOL.EXE /Q\n", "C:\\OLD\\TOOL.EXE",
       "REM C:\\OLD\\TOOL.EXE\r\nC:\\MO\\TOOL.EXE /Q\r\n"},
      {"LF line ends and Ctrl-Z", "*[ReplaceAutoexec]\nTOOL.EXE /Q\n", "PATH C:\\DOS\ntool\n\x1a", 
       "PATH C:\\DOS\r\nC:\\MO\\TOOL.EXE /Q\r\n"},
      // A directory of the program's name ends the search path or a variable's value there:
      // those lines start no program, and the PATH must stay.
      {"PATH and SET lines are no commands", "*[ReplaceAutoexec]\nTOOL.EXE /Q\n*[RemarkAutoexec]\nCACHE\n",
       "PATH C:\\DOS;C:\\TOOL\r\n@ path=c:\\cache\r\nSET TEMP=C:\\TOOL\r\nset\tdir=C:\\CACHE\r\nC:\\OLD\\TOOL.EXE\r\n",
       "C:\\MO\\CACHE\r\nPATH C:\\DOS;C:\\TOOL\r\n@ path=c:\\cache\r\nSET TEMP=C:\\TOOL\r\nset\tdir=C:\\CACHE\r\n"
       "C:\\MO\\TOOL.EXE /Q\r\n"},
      // A label, a jump or a text naming the program starts no program either.
      {"ECHO, GOTO and label lines are no commands", "*[ReplaceAutoexec]\nTOOL.EXE /Q\n*[RemarkAutoexec]\nCACHE\n",
       "ECHO Starting TOOL\r\n@echo.cache\r\nGOTO TOOL\r\n:TOOL\r\n  :cache\r\nC:\\OLD\\TOOL.EXE\r\n",
       "C:\\MO\\CACHE\r\nECHO Starting TOOL\r\n@echo.cache\r\nGOTO TOOL\r\n:TOOL\r\n  :cache\r\nC:\\MO\\TOOL.EXE /Q\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tree.Write("c/AUTOEXEC.BAT", c.before);
    WriteMessages(SystemFileMessages() + c.sections);
    ZepsetRun run = Run(Answers("y"));
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(tree.Read("c/AUTOEXEC.BAT"), c.after);
    EXPECT_EQ(tree.Read("c/AUTOEXEC.ZEP"), c.before);
    ExpectNoWorkFiles();
  }
}

TEST_F(ZepsetSystemFiles, ABlockThatLoadedOnlyTheDriverKeepsTheHeadersAfterIt) {
  // The old driver line goes; the block it stood alone in, and every header after it, stay
  // once each, on the first run and on those after it.
  const std::vector<EditCase> cases = {
      {"the driver lines after HIMEM.SYS, a [common] block after the emptied one",
       "[menu]\r\nmenuitem=A\r\nmenuitem=B\r\n[A]\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\n"
       "[B]\r\nDEVICE=C:\\OLD\\KVMODRV.SYS\r\n[common]\r\nFILES=30\r\n",
       "[menu]\r\nmenuitem=A\r\nmenuitem=B\r\n[A]\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\n[COMMON]\r\n" + kDriver +
           "[B]\r\n[common]\r\nFILES=30\r\n"},
      {"the driver lines at the end, a named block after the emptied one",
       "[menu]\r\nmenuitem=A\r\nmenuitem=B\r\n[A]\r\nDEVICE=C:\\OLD\\KVMODRV.SYS\r\n[B]\r\nFILES=30\r\n",
       "[menu]\r\nmenuitem=A\r\nmenuitem=B\r\n[A]\r\n[B]\r\nFILES=30\r\n[COMMON]\r\n" + kDriver},
      {"the [COMMON] block an earlier installation put inside [NOEMS]: one [NOEMS] header stays",
       "[menu]\r\nmenuitem=EMS\r\nmenuitem=NOEMS\r\n[common]\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\n[NOEMS]\r\n[COMMON]\r\n"
       "DEVICE=C:\\OLD\\KVMODRV.SYS\r\n[NOEMS]\r\nDOS=UMB\r\n",
       "[menu]\r\nmenuitem=EMS\r\nmenuitem=NOEMS\r\n[common]\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\n" + kDriver +
           "[NOEMS]\r\nDOS=UMB\r\n"},
  };
  RunEditCases(SystemFileMessages() + kDirections, cases);
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.what);
    tree.Write("c/CONFIG.SYS", c.after);
    ASSERT_EQ(Run(Answers("y")).status, 0);
    EXPECT_EQ(tree.Read("c/CONFIG.SYS"), c.after);
  }
}

TEST_F(ZepsetSystemFiles, FurtherRunsChangeNothing) {
  // The old driver line stands in [EMS] and the last HIMEM.SYS line in [NOEMS], so the two ways of
  // editing lead to different texts. The test takes the result of the first run as its measure and
  // does not spell it out.
  const std::string config =
      "[menu]\r\nmenuitem=EMS\r\nmenuitem=NOEMS\r\n"
      "[EMS]\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\nDEVICEHIGH=C:\\OLD\\KVMODRV.SYS /L:E\r\nFILES=30\r\n"
      "[NOEMS]\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\nDOS=HIGH\r\n";
  const std::string autoexec = "@ECHO OFF\r\nLH C:\\OLD\\TOOL.EXE /OLD\r\nPATH C:\\DOS\r\n";
  for (const std::string& directions : {std::string(), std::string(kDirections)}) {
    SCOPED_TRACE(directions.empty() ? "by key" : "by direction");
    tree.Write("c/CONFIG.SYS", config);
    tree.Write("c/AUTOEXEC.BAT", autoexec);
    WriteMessages(SystemFileMessages() + directions + "*[RemarkAutoexec]\nTOOL.EXE /Q\n*[ReplaceAutoexec]\nINFO /S\n");
    ASSERT_EQ(Run(Answers("y")).status, 0);
    const std::string once = tree.Read("c/CONFIG.SYS");
    const std::string batchOnce = tree.Read("c/AUTOEXEC.BAT");
    // INFO is named nowhere and goes in after @ECHO OFF. The old TOOL line becomes a remark as a
    // whole, LH included, and the new line takes over the LH.
    EXPECT_EQ(batchOnce, "@ECHO OFF\r\nC:\\MO\\INFO /S\r\nREM LH C:\\OLD\\TOOL.EXE /OLD\r\nLH C:\\MO\\TOOL.EXE /Q\r\nPATH C:\\DOS\r\n");
    EXPECT_NE(once.find("DEVICEHIGH=C:\\MO\\KVMODRV.SYS /V\r\n"), std::string::npos) << once;
    // The runs after it change nothing, their backups included: the text from before the
    // first installation stays in the backups.
    for (int run = 2; run <= 3; ++run) {
      SCOPED_TRACE(run);
      ZepsetRun again = Run(Answers("y"));
      ASSERT_EQ(again.status, 0);
      EXPECT_EQ(tree.Read("c/CONFIG.SYS"), once);
      EXPECT_EQ(tree.Read("c/AUTOEXEC.BAT"), batchOnce);
      // If an unchanged file were backed up again, the second run would write the installed text
      // over the user's original, and the third could not bring it back.
      EXPECT_EQ(tree.Read("c/CONFIG.ZEP"), config);
      EXPECT_EQ(tree.Read("c/AUTOEXEC.ZEP"), autoexec);
      ExpectNoWorkFiles();
    }
    // A changed option changes the driver line only.
    std::string messages = SystemFileMessages();
    // Both the text searched for and its replacement have 14 characters, so only the option letter
    // changes.
    messages.replace(messages.find("KVMODRV.SYS /V"), 14, "KVMODRV.SYS /W");
    WriteMessages(messages + directions + "*[RemarkAutoexec]\nTOOL.EXE /Q\n*[ReplaceAutoexec]\nINFO /S\n");
    ASSERT_EQ(Run(Answers("y")).status, 0);
    std::string changed = once;
    changed.replace(changed.find("KVMODRV.SYS /V"), 14, "KVMODRV.SYS /W");
    EXPECT_EQ(tree.Read("c/CONFIG.SYS"), changed);
    EXPECT_EQ(tree.Read("c/AUTOEXEC.BAT"), batchOnce);
    // CONFIG.SYS did change this time, so its backup moves on to the text of the first
    // installation. AUTOEXEC.BAT did not, and its backup still holds the original.
    EXPECT_EQ(tree.Read("c/CONFIG.ZEP"), once);
    EXPECT_EQ(tree.Read("c/AUTOEXEC.ZEP"), autoexec);
  }
}

TEST_F(ZepsetSystemFiles, LineFormsAsDosReadsThem) {
  const std::string remark = "*[RemarkAutoexec]\nTOOL.EXE /Q\n";
  const std::string replace = "*[ReplaceAutoexec]\nTOOL.EXE /Q\n";
  const std::string crLines = "DEVICE=C:\\DOS\\HIMEM.SYS\rDEVICE=C:\\OLD\\KVMODRV.SYS\rFILES=30\r";
  struct Case {
    const char* what;
    const char* file;      // CONFIG.SYS or AUTOEXEC.BAT
    std::string sections;  // added to the message file
    std::string before;
    std::string after;
    // What the preview lists, where diff cannot tell it: diff ends lines at LF only.
    std::string preview = "";
  } cases[] = {
      // Comments: DOS skips the blanks before REM, and a ";" line in CONFIG.SYS.
      {"an indented REM in CONFIG.SYS, by key", "CONFIG.SYS", "", "  REM DEVICE=C:\\OLD\\KVMODRV.SYS\r\nFILES=30\r\n",
       "  REM DEVICE=C:\\OLD\\KVMODRV.SYS\r\nFILES=30\r\n" + kDriver},
      {"comments kept by direction", "CONFIG.SYS", kDirections,
       "\tREM DEVICE=C:\\OLD\\KVMODRV.SYS\r\n;DEVICE=C:\\OLD\\KVMODRV.SYS\r\nREM\r\nFILES=30\r\n",
       "\tREM DEVICE=C:\\OLD\\KVMODRV.SYS\r\n;DEVICE=C:\\OLD\\KVMODRV.SYS\r\nREM\r\nFILES=30\r\n" + kDriver},
      {"an indented or @REM in AUTOEXEC.BAT", "AUTOEXEC.BAT", remark, "  REM C:\\OLD\\TOOL.EXE\r\n@rem tool\r\n",
       "C:\\MO\\TOOL.EXE /Q\r\n  REM C:\\OLD\\TOOL.EXE\r\n@rem tool\r\n"},
      // A CR ends the line as DOS reads it.
      {"CR CR LF line ends", "CONFIG.SYS", "", "DEVICE=C:\\OLD\\KVMODRV.SYS\r\r\nFILES=30\r\r\n",
       kDriver + "FILES=30\r\r\n"},
      // A file with CR line ends holds many DOS lines before its first LF; only the driver's
      // or the program's line is edited, the lines around it stay.
      {"CR line ends, by key", "CONFIG.SYS", "", crLines, "DEVICE=C:\\DOS\\HIMEM.SYS\r" + kDriver + "FILES=30\r",
       "-   2  DEVICE=C:\\OLD\\KVMODRV.SYS\n+   2  DEVICE=C:\\MO\\KVMODRV.SYS /V\n"},
      {"CR line ends, by direction", "CONFIG.SYS", kDirections, crLines,
       "DEVICE=C:\\DOS\\HIMEM.SYS\r" + kDriver + "FILES=30\r",
       "-   2  DEVICE=C:\\OLD\\KVMODRV.SYS\n+   2  DEVICE=C:\\MO\\KVMODRV.SYS /V\n"},
      // The line after a CR-ended one goes: the CR, now the text's last byte, still ends its
      // line, and an empty line ended by a CR stays one.
      {"CR line ends, the line after one taken out", "CONFIG.SYS", kDirections,
       "DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=30\rDEVICE=C:\\OLD\\KVMODRV.SYS\r\n",
       "DEVICE=C:\\DOS\\HIMEM.SYS\r\n" + kDriver + "FILES=30\r",
       "+   2  DEVICE=C:\\MO\\KVMODRV.SYS /V\n-   3  DEVICE=C:\\OLD\\KVMODRV.SYS\n"},
      {"CR line ends, an empty line after the one taken out", "CONFIG.SYS", kDirections,
       "FILES=30\rDEVICE=C:\\OLD\\KVMODRV.SYS\r\n\r\nBUFFERS=20\r\n", "FILES=30\r\rBUFFERS=20\r\n" + kDriver,
       "-   2  DEVICE=C:\\OLD\\KVMODRV.SYS\n+   4  DEVICE=C:\\MO\\KVMODRV.SYS /V\n"},
      {"CR line ends, an empty line last", "CONFIG.SYS", kDirections,
       "FILES=30\r\rDEVICE=C:\\OLD\\KVMODRV.SYS\r\n", "FILES=30\r\r" + kDriver,
       "-   3  DEVICE=C:\\OLD\\KVMODRV.SYS\n+   3  DEVICE=C:\\MO\\KVMODRV.SYS /V\n"},
      {"CR line ends in AUTOEXEC.BAT", "AUTOEXEC.BAT", remark, "@ECHO OFF\rC:\\OLD\\TOOL.EXE\rPATH C:\\DOS\r",
       "@ECHO OFF\rREM C:\\OLD\\TOOL.EXE\rC:\\MO\\TOOL.EXE /Q\r\nPATH C:\\DOS\r",
       "-   2  C:\\OLD\\TOOL.EXE\n+   2  REM C:\\OLD\\TOOL.EXE\n+   3  C:\\MO\\TOOL.EXE /Q\n"},
      // A NUL is one character of its line: the line keeps its own number.
      {"a line holding a NUL", "CONFIG.SYS", "", std::string("FILES=30\r\nBUFF\0ERS=20\r\nDEVICE=C:\\OLD\\KVMODRV.SYS\r\n", 50),
       std::string("FILES=30\r\nBUFF\0ERS=20\r\n", 23) + kDriver,
       "-   3  DEVICE=C:\\OLD\\KVMODRV.SYS\n+   3  DEVICE=C:\\MO\\KVMODRV.SYS /V\n"},
      // IF lines by their command.
      {"IF lines that start no program", "AUTOEXEC.BAT", remark,
       "IF ERRORLEVEL 1 GOTO TOOL\r\nIF EXIST C:\\OLD\\TOOL.EXE ECHO TOOL\r\nif not \"%CONFIG%\"==\"A\" goto tool\r\n",
       "C:\\MO\\TOOL.EXE /Q\r\nIF ERRORLEVEL 1 GOTO TOOL\r\nIF EXIST C:\\OLD\\TOOL.EXE ECHO TOOL\r\n"
       "if not \"%CONFIG%\"==\"A\" goto tool\r\n"},
      {"an IF line that starts the program keeps its condition", "AUTOEXEC.BAT", replace,
       "IF \"%CONFIG%\"==\"MO\" C:\\OLD\\TOOL.EXE\r\nIF EXIST C:\\TOOL.EXE C:\\DOS\\OTHER.EXE\r\n",
       "IF \"%CONFIG%\"==\"MO\" C:\\MO\\TOOL.EXE /Q\r\nIF EXIST C:\\TOOL.EXE C:\\DOS\\OTHER.EXE\r\n"},
      // Loading high stays the user's choice.
      {"LH and LOADHIGH", "AUTOEXEC.BAT", replace, "LH /L:1 C:\\OLD\\TOOL.EXE\r\n@loadhigh c:\\old\\tool\r\n",
       "LH /L:1 C:\\MO\\TOOL.EXE /Q\r\n@loadhigh C:\\MO\\TOOL.EXE /Q\r\n"},
      {"LH in remark mode", "AUTOEXEC.BAT", remark, "LH C:\\OLD\\TOOL.EXE\r\n",
       "REM LH C:\\OLD\\TOOL.EXE\r\nLH C:\\MO\\TOOL.EXE /Q\r\n"},
      // A REM copy longer than DOS reads of a line goes on behind a second REM, whole.
      {"a long line in remark mode", "AUTOEXEC.BAT", remark, "C:\\OLD\\TOOL.EXE " + std::string(250, 'x') + "\r\n",
       "REM C:\\OLD\\TOOL.EXE " + std::string(235, 'x') + "\r\nREM " + std::string(15, 'x') +
           "\r\nC:\\MO\\TOOL.EXE /Q\r\n",
       "-   1  C:\\OLD\\TOOL.EXE " + std::string(250, 'x') + "\n+   1  REM C:\\OLD\\TOOL.EXE " + std::string(235, 'x') +
           "\n+   2  REM " + std::string(15, 'x') + "\n+   3  C:\\MO\\TOOL.EXE /Q\n"},
      {"DEVICEHIGH by key", "CONFIG.SYS", "", "DEVICEHIGH=C:\\OLD\\KVMODRV.SYS /L:E\r\n",
       "DEVICEHIGH=C:\\MO\\KVMODRV.SYS /V\r\n"},
      {"DEVICEHIGH by direction", "CONFIG.SYS", kDirections,
       "DEVICEHIGH /L:1 = C:\\OLD\\KVMODRV.SYS\r\nDEVICE=HIMEM.SYS\r\n",
       "DEVICE=HIMEM.SYS\r\nDEVICEHIGH /L:1 = C:\\MO\\KVMODRV.SYS /V\r\n"},
      // A head that cannot stand in the new line: text DOS reads as no keyword, or a NUL,
      // which would cut the new line short. The new line is the package's own.
      {"no keyword DOS reads before the =", "CONFIG.SYS", kDirections,
       "DEVICE<C:\\DOS\\X ICE=C:\\OLD\\KVMODRV.SYS\r\nFILES=30\r\n", "FILES=30\r\n" + kDriver},
      {"a NUL in the keyword's head", "CONFIG.SYS", "", std::string("DEVICE /L:1\0=C:\\OLD\\KVMODRV.SYS\r\n", 33),
       kDriver, "-   1  " + std::string("DEVICE /L:1\0=C:\\OLD\\KVMODRV.SYS", 31) + "\n+   1  DEVICE=C:\\MO\\KVMODRV.SYS /V\n"},
      {"a NUL in an IF condition", "AUTOEXEC.BAT", replace, std::string("IF \"\0\"==\"\" C:\\OLD\\TOOL.EXE\r\n", 28),
       "C:\\MO\\TOOL.EXE /Q\r\n",
       "-   1  " + std::string("IF \"\0\"==\"\" C:\\OLD\\TOOL.EXE", 26) + "\n+   1  C:\\MO\\TOOL.EXE /Q\n"},
      // A block header holding a NUL is an ordinary line: written again to go on with its
      // block, it would be cut at the NUL and name no block.
      {"a header holding a NUL", "CONFIG.SYS", kDirections,
       std::string("[MENU]\r\nMENUITEM=A\r\n[A\0B]\r\nDEVICE=C:\\DOS\\DBLSPACE.SYS\r\n", 55),
       std::string("[MENU]\r\nMENUITEM=A\r\n[A\0B]\r\n[COMMON]\r\n", 37) + kDriver +
           "[MENU]\r\nDEVICE=C:\\DOS\\DBLSPACE.SYS\r\n",
       "+   4  [COMMON]\n+   5  DEVICE=C:\\MO\\KVMODRV.SYS /V\n+   6  [MENU]\n"},
      // A [COMMON] outside any named block is the user's, never one the installer wrote,
      // even when the driver's line is all it holds.
      {"the user's [COMMON] holding only the driver", "CONFIG.SYS", kDirections,
       "FILES=30\r\n[COMMON]\r\nDEVICE=C:\\OLD\\KVMODRV.SYS\r\n", "FILES=30\r\n[COMMON]\r\n" + kDriver},
      // The driver lines interrupt block [EMS] just before a header of the same name: the
      // block is taken up again all the same, so that a further run tells that header, the
      // user's, from the one it writes.
      {"the block interrupted just before a header of its name", "CONFIG.SYS", kDirections,
       "[MENU]\r\nMENUITEM=EMS\r\n[EMS]\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\n[EMS]\r\nFILES=30\r\n",
       "[MENU]\r\nMENUITEM=EMS\r\n[EMS]\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\n[COMMON]\r\n" + kDriver +
           "[EMS]\r\n[EMS]\r\nFILES=30\r\n",
       // Which of the two equal headers is the new one is a choice; diff takes the first.
       "+   5  [COMMON]\n+   6  DEVICE=C:\\MO\\KVMODRV.SYS /V\n+   8  [EMS]\n"},
      // A new command goes after a first ECHO OFF.
      {"after @ECHO OFF", "AUTOEXEC.BAT", replace, "@ECHO OFF\r\nPROMPT $P$G\r\n",
       "@ECHO OFF\r\nC:\\MO\\TOOL.EXE /Q\r\nPROMPT $P$G\r\n"},
      {"after echo off, in any case", "AUTOEXEC.BAT", remark, "echo off  \r\n", "echo off  \r\nC:\\MO\\TOOL.EXE /Q\r\n"},
      {"an ECHO OFF further down is no first line", "AUTOEXEC.BAT", replace, "PROMPT $P$G\r\n@ECHO OFF\r\n",
       "C:\\MO\\TOOL.EXE /Q\r\nPROMPT $P$G\r\n@ECHO OFF\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = std::string("c/") + c.file;
    const std::string other = std::string(c.file) == "CONFIG.SYS" ? "c/AUTOEXEC.BAT" : "c/CONFIG.SYS";
    std::filesystem::remove(tree.Path("c/AUTOEXEC.BAT"));
    tree.Write("c/CONFIG.SYS", "");
    tree.Write(file, c.before);
    WriteMessages(SystemFileMessages() + c.sections);
    ZepsetRun run = Run(Answers("y"));
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(tree.Read(file), c.after);
    // The preview before the question listed exactly what diff finds between the old text,
    // now the backup, and the new one.
    std::string backup = file.substr(0, file.find('.')) + ".ZEP";
    std::string listed = c.preview.empty() ? DiffListing(tree.Path(backup), tree.Path(file)) : c.preview;
    EXPECT_EQ(PreviewShown(run.out, c.file), listed) << run.out;
    EXPECT_NE(PreviewShown(run.out, c.file), "");
    // Once more: nothing changes, and the preview says so.
    run = Run(Answers("y"));
    EXPECT_EQ(tree.Read(file), c.after);
    EXPECT_NE(run.out.find(std::string("C:\\") + c.file + " stays as it is."), std::string::npos) << run.out;
    ExpectNoWorkFiles();
  }
}

TEST_F(ZepsetSystemFiles, AnswersAndMessageFilesCheckedBeforeAnythingIsWritten) {
  const std::string config = "FILES=30\r\n";
  std::string cutErrors = SystemFileMessages();
  // Cuts the error texts from FileReadError up to the next section, so the section is still there
  // but the message for a failed write is missing. Both positions are found before the erase
  // changes the string.
  cutErrors.erase(cutErrors.find("FileReadError="), cutErrors.find("*[ReadMeFileName]") - cutErrors.find("FileReadError="));
  std::string noQuestion = SystemFileMessages();
  noQuestion.erase(noQuestion.find("*[ConfigUpdateConfirm]"), std::string("*[ConfigUpdateConfirm]\nUPDATE? \n").size());
  std::string noErrors = SystemFileMessages();
  // The messages begin with the error texts, so removing that many characters from the front takes
  // out the whole section and nothing else.
  noErrors.erase(0, std::string(kErrorMessages).size());
  // A missing question or a missing error section must be refused before copying, with status 3.
  // An error section with some texts missing lets the run go on, and the installer uses its own
  // words once the missing text is needed; the read-only CONFIG.SYS brings that about after the
  // update question.
  struct Case {
    const char* what;
    std::string messages;
    std::string answers;   // the whole script
    bool readOnlyConfig;
    int status;
    std::string shown;     // the end of what the run wrote before the menu or its end
  } cases[] = {
      {"a system drive that is not mapped is asked again", SystemFileMessages(), "2\nC:\\MO\nQ\n\nn\n3\n", false, kNotInstalledStatus,
       "DRIVE [C]: \aDRIVE [C]: \nINSTALL TO C:\\MO? CANCELLED\n"},
      {"an install path on a drive that is not mapped is asked again", SystemFileMessages(),
       "2\nQ:\\MO\nC:\\MO\n\nn\n3\n", false, kNotInstalledStatus, "PATH [****]: \aPATH [****]: \nDRIVE [C]: \nINSTALL TO C:\\MO? CANCELLED\n"},
      {"no question text: refused before the copy", noQuestion, Answers("y"), false, 3,
       "INSTALL TO C:\\MO? invalid section ConfigUpdateConfirm\n"},
      {"no error texts: refused in words of its own", noErrors, Answers("y"), false, 3,
       "INSTALL TO C:\\MO? \a\nThe installer's message file lacks the section ErrorMessage, or a line in it is faulty.\n"},
      {"error texts cut: the missing one in words of its own", cutErrors, Answers("y"), true, 5,
       "UPDATE? \a\nA file cannot be written: C:\\CONFIG.SYS\n"},
  };
  // The file to be copied exists on A:, so a run that was not refused in time would create C:\MO
  // and put it there.
  tree.Write("a/KVMODRV.SYS", "driver");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drive C: is emptied for each case, as a directory left by an accepted run would spoil the
    // check that a refused one made none.
    std::filesystem::remove_all(tree.Path("c"));
    tree.Dir("c");
    tree.Write("c/CONFIG.SYS", config);
    if (c.readOnlyConfig) chmod(tree.Path("c/CONFIG.SYS").c_str(), 0444);
    WriteMessages(c.messages + "*[TransferFiles]\nKVMODRV.SYS\n");
    ZepsetRun run = Run(c.answers);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.out.find(c.shown), std::string::npos) << run.out;
    EXPECT_EQ(tree.Read("c/CONFIG.SYS"), config);
    // Nothing was copied when the message file was refused.
    if (c.status == 3) {
      EXPECT_FALSE(tree.Exists("c/MO"));
    }
    ExpectNoWorkFiles();
  }
}

TEST_F(ZepsetSystemFiles, InstallationIntoTheRootUsesOneBackslash) {
  // Answered N, the examples would take the backups' names in the root: they take a "$"
  // for the suffix's last character, and the guide lines name them.
  tree.Write("c/CONFIG.SYS", "FILES=30\r\n");
  WriteMessages(SystemFileMessages() + "*[ReplaceAutoexec]\nTOOL.EXE /Q\n");
  ZepsetRun run = Run(Answers("n", "", "C:\\"));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(tree.Read("c/CONFIG.SYS"), "FILES=30\r\n");
  EXPECT_EQ(tree.Read("c/CONFIG.ZE$"), "FILES=30\r\nDEVICE=C:\\KVMODRV.SYS /V\r\n");
  EXPECT_EQ(tree.Read("c/AUTOEXEC.ZE$"), "C:\\TOOL.EXE /Q\r\n");
  EXPECT_NE(run.out.find("C:\\CONFIG.SYS KEPT, NEW IN C:\\CONFIG.ZE$\n"), std::string::npos) << run.out;
  EXPECT_FALSE(tree.Exists("c/CONFIG.ZEP"));
}

TEST_F(ZepsetSystemFiles, ExamplesInTheRootLeaveTheBackupsOfAnEarlierInstallation) {
  // Installed with Y, then again into C:\ with N: the backups keep the texts from before the
  // first installation.
  const std::string config = "FILES=30\r\n";
  const std::string autoexec = "C:\\OLD\\TOOL.EXE\r\n";
  tree.Write("c/CONFIG.SYS", config);
  tree.Write("c/AUTOEXEC.BAT", autoexec);
  WriteMessages(SystemFileMessages() + "*[ReplaceAutoexec]\nTOOL.EXE /Q\n");
  ASSERT_EQ(Run(Answers("y")).status, 0);
  const std::string installed = tree.Read("c/CONFIG.SYS");
  for (const char* suffix : {"ZEP", "ZE$"}) {
    SCOPED_TRACE(suffix);
    WriteMessages(SystemFileMessages(suffix) + "*[ReplaceAutoexec]\nTOOL.EXE /Q\n");
    if (std::string(suffix) == "ZE$") {
      tree.Write("c/CONFIG.ZE$", config);
      tree.Write("c/AUTOEXEC.ZE$", autoexec);
    }
    ZepsetRun run = Run(Answers("n", "", "C:\\"));
    EXPECT_EQ(run.status, 0) << run.out;
    std::string example = std::string(suffix) == "ZEP" ? "ZE$" : "$$$";
    EXPECT_EQ(tree.Read("c/CONFIG." + std::string(suffix)), config);
    EXPECT_EQ(tree.Read("c/AUTOEXEC." + std::string(suffix)), autoexec);
    EXPECT_EQ(tree.Read("c/CONFIG.SYS"), installed);
    EXPECT_EQ(tree.Read("c/CONFIG." + example), "FILES=30\r\nDEVICE=C:\\KVMODRV.SYS /V\r\n");
    EXPECT_EQ(tree.Read("c/AUTOEXEC." + example), "C:\\TOOL.EXE /Q\r\n");
    EXPECT_NE(run.out.find("C:\\AUTOEXEC.BAT KEPT, NEW IN C:\\AUTOEXEC." + example + "\n"), std::string::npos)
        << run.out;
  }
}

TEST_F(ZepsetSystemFiles, DirectoryAnswersForListedPrograms) {
  const std::string prompt = "DIR OF TOOL [C:\\MO]: ";
  struct Case {
    const char* what;
    std::string answers;
    std::string line;
    int bells;
  } cases[] = {
      {"empty takes the install path", "\n", "C:\\MO\\TOOL.EXE /Q\r\n", 0},
      {"a directory with its backslash", "D:\\TOOLS\\\n", "D:\\TOOLS\\TOOL.EXE /Q\r\n", 0},
      {"trailing blanks dropped, case kept", "d:\\Bin  \n", "d:\\Bin\\TOOL.EXE /Q\r\n", 0},
      {"refused answers ring the bell",
       "TOOLS\nC:\\MY TOOLS\nC:\\A;B\nC:\\A,B\nC:\\A=B\nC:\\%X%\nC:\\A\tB\nC:\\A>NUL\n" + Repeat("C:\\", 90) + "\nE:\\BIN\n",
       "E:\\BIN\\TOOL.EXE /Q\r\n", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tree.Write("c/AUTOEXEC.BAT", "");
    tree.Write("c/CONFIG.SYS", "");
    WriteMessages(SystemFileMessages() +
                  "*[RemarkAutoexec]\nTOOL.EXE /Q\n"
                  "*[PathInputForAutoexec]\nApplyExeFile=Tool\nInputPrompt=" +
                  prompt + "\n");
    ZepsetRun run = Run(Answers("y", c.answers));
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(tree.Read("c/AUTOEXEC.BAT"), c.line);
    // The directory is asked before the preview and the update question.
    std::string line = c.line.substr(0, c.line.size() - 2);
    EXPECT_NE(run.out.find(prompt + Repeat("\a" + prompt, c.bells) +
                           Preview("C:\\CONFIG.SYS", "+   1  DEVICE=C:\\MO\\KVMODRV.SYS /V\n") +
                           Preview("C:\\AUTOEXEC.BAT", "+   1  " + line + "\n") +
                           "UPDATE? C:\\CONFIG.SYS UPDATED, OLD IN C:\\CONFIG.ZEP\nC:\\AUTOEXEC.BAT UPDATED"),
              std::string::npos)
        << run.out;
  }
}
// The names a run left in the root of C: that are none of the user's.
std::vector<std::string> WorkFilesIn(const std::string& dir) {
  std::vector<std::string> left;
  for (const std::string& name : RootNames(dir)) {
    if (name.rfind("$ZP_", 0) == 0 || name.rfind("ZEPCOPY", 0) == 0 || name.rfind("ZEPOLD", 0) == 0) left.push_back(name);
  }
  return left;
}

// Runs with the stand-in's cut setting, so a test can stop the real program before its Nth
// change of the tree.
struct CutSetting {
  explicit CutSetting(int n) { setenv("PC_DOS_CUT_BEFORE_CHANGE", std::to_string(n).c_str(), 1); }
  ~CutSetting() { unsetenv("PC_DOS_CUT_BEFORE_CHANGE"); }
};

TEST_F(ZepsetSystemFiles, ACommitCutShortIsSettledBeforeTheNextRunReadsTheFiles) {
  const std::string config = "DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=30\r\n";
  const std::string autoexec = "C:\\OLD\\TOOL.EXE\r\n";
  const std::string newConfig = config + kDriver;
  const std::string messages = SystemFileMessages() + "*[ReplaceAutoexec]\nTOOL.EXE /Q\n";
  // The first cut that leaves no CONFIG.SYS: it has become CONFIG.ZEP, and the record names
  // the new text that takes its place.
  auto cutWithoutConfig = [&] {
    for (int n = 1; n < 400; ++n) {
      std::filesystem::remove_all(tree.Path("c"));
      tree.Dir("c/MO");
      tree.Write("c/CONFIG.SYS", config);
      tree.Write("c/AUTOEXEC.BAT", autoexec);
      WriteMessages(messages);
      CutSetting cut(n);
      ZepsetRun run = Run(Answers("y"));
      if (run.status == 0) break;
      if (!tree.Exists("c/CONFIG.SYS")) return true;
    }
    return false;
  };
  const std::string record = "c/$ZP_RC$$.$$$";
  struct Case {
    const char* what;
    std::function<void()> spoil;  // done to the tree the cut left
    std::string says;             // the line of the run after it
    std::string config;           // C:\CONFIG.SYS after that run, answered N
    bool backup;                  // CONFIG.ZEP holds the old text
  } cases[] = {
      {"the commit is completed", [] {}, "The update of the system files that an earlier run was cut in is completed.\n", newConfig, true},
      {"the new text is lost: every file put back", [&] { std::filesystem::remove(tree.Path("c/$ZP_N1$$.$$$")); },
       "The update that an earlier run was cut in cannot be completed; all is put back.\n", config, false},
      {"the record was cut while written: nothing had been replaced",
       [&] {
         // No rename had been done yet when its END line was missing.
         std::filesystem::rename(tree.Path("c/CONFIG.ZEP"), tree.Path("c/CONFIG.SYS"));
         std::string text = tree.Read(record);
         tree.Write(record, text.substr(0, text.find("END")));
       },
       "An earlier run was cut before it replaced any system file; none is changed.\n", config, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(cutWithoutConfig());
    ASSERT_TRUE(tree.Exists(record));
    EXPECT_EQ(tree.Read("c/CONFIG.ZEP"), config);
    c.spoil();
    // Answered N, the run changes nothing of its own: what it settled shows.
    ZepsetRun run = Run(Answers("n"));
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
    // Settled before the run read the files: its preview is against the settled text.
    EXPECT_LT(run.out.find(c.says), run.out.find("Changes to C:\\CONFIG.SYS"));
    EXPECT_EQ(tree.Read("c/CONFIG.SYS"), c.config);
    EXPECT_EQ(tree.Exists("c/CONFIG.ZEP"), c.backup);
    if (c.backup) {
      EXPECT_EQ(tree.Read("c/CONFIG.ZEP"), config);
    }
    EXPECT_EQ(WorkFilesIn(tree.Path("c")), std::vector<std::string>{});
  }
}

TEST_F(ZepsetSystemFiles, AFileThatCannotBePutBackIsNamedAndTheRecordStays) {
  // A record whose first rename cannot be undone (the directory of its old name is gone) and
  // whose second cannot be done (its new text is gone).
  tree.Write("c/CONFIG.ZEP", "FILES=30\r\n");
  const std::string record =
      "ZEPSET COMMIT 1\r\nRENAME C:\\GONE\\CONFIG.SYS C:\\CONFIG.ZEP\r\nRENAME C:\\$ZP_N1$$.$$$ C:\\CONFIG.SYS\r\nEND\r\n";
  tree.Write("c/$ZP_RC$$.$$$", record);
  WriteMessages(SystemFileMessages());
  ZepsetRun run = Run(Answers("y"));
  EXPECT_EQ(run.status, 5) << run.out;
  EXPECT_NE(run.out.find("C:\\GONE\\CONFIG.SYS cannot be put back; its text is in C:\\CONFIG.ZEP.\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("cannot write C:\\$ZP_RC$$.$$$\n"), std::string::npos) << run.out;
  EXPECT_EQ(tree.Read("c/$ZP_RC$$.$$$"), record);
  EXPECT_EQ(tree.Read("c/CONFIG.ZEP"), "FILES=30\r\n");
  EXPECT_FALSE(tree.Exists("c/CONFIG.SYS"));
}

TEST_F(ZepsetSystemFiles, CopiesCutShortAreRemovedByTheNextRun) {
  // Ten of each: today's copies find free names again.
  for (char digit = '0'; digit <= '9'; ++digit) {
    for (const char* dir : {"c/", "c/MO/"}) {
      tree.Write(std::string(dir) + "ZEPCOPY" + digit + ".$$$", "cut");
      tree.Write(std::string(dir) + "ZEPOLD" + digit + ".$$$", "cut");
    }
  }
  tree.Write("a/KVMODRV.SYS", "driver");
  tree.Write("c/CONFIG.SYS", "FILES=30\r\n");
  WriteMessages(SystemFileMessages() + "*[TransferFiles]\nKVMODRV.SYS\n*[CopyError]\nCOPY ERROR\\n\n");
  ZepsetRun run = Run(Answers("y"));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(tree.Read("c/MO/KVMODRV.SYS"), "driver");
  EXPECT_EQ(RootNames(tree.Path("c/MO")), std::vector<std::string>{"KVMODRV.SYS"});
  EXPECT_EQ(WorkFilesIn(tree.Path("c")), std::vector<std::string>{});
}

TEST_F(ZepsetSystemFiles, TwoHostNamesOfOneDosNameReachOneFile) {
  // A Linux tree may hold CONFIG.SYS and config.sys: DOS sees the first in byte order, the
  // upper-case one, and the other stays as it is; standard error says so.
  const std::string config = "FILES=30\r\n";
  const std::string lower = "FILES=99\r\n";
  tree.Write("c/CONFIG.SYS", config);
  tree.Write("c/config.sys", lower);
  WriteMessages(SystemFileMessages());
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    ZepsetRun installed = Run(Answers("y"));
    EXPECT_EQ(installed.status, 0) << installed.out << installed.err;
    EXPECT_EQ(tree.Read("c/CONFIG.SYS"), config + kDriver);
    EXPECT_EQ(tree.Read("c/CONFIG.ZEP"), config);
    EXPECT_EQ(tree.Read("c/config.sys"), lower);
    EXPECT_NE(installed.err.find("holds CONFIG.SYS and config.sys, one name to DOS: DOS sees CONFIG.SYS, and "
                                 "config.sys is left as it is\n"),
              std::string::npos)
        << installed.err;
    EXPECT_EQ(RootNames(tree.Path("c")), (std::vector<std::string>{"CONFIG.SYS", "CONFIG.ZEP", "MO", "config.sys"}));
  }
}

TEST_F(ZepsetSystemFiles, LinesUnchangedAsDosReadsThemLeaveTheFileAndItsBackup) {
  // After an installation an editor gave the file LF line ends or a closing Ctrl-Z: the
  // lines DOS reads are the same, so the file and the backup of the text from before the
  // first installation stay.
  struct Case {
    const char* what;
    const char* file;
    std::string (*edit)(const std::string&);
  } cases[] = {
      {"LF line ends in CONFIG.SYS", "CONFIG.SYS",
       [](const std::string& t) { std::string out; for (char c : t) if (c != '\r') out += c; return out; }},
      {"a Ctrl-Z after CONFIG.SYS", "CONFIG.SYS", [](const std::string& t) { return t + "\x1a"; }},
      {"LF line ends and a Ctrl-Z in AUTOEXEC.BAT", "AUTOEXEC.BAT",
       [](const std::string& t) { std::string out; for (char c : t) if (c != '\r') out += c; return out + "\x1a"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string config = "FILES=30\r\n";
    const std::string autoexec = "C:\\OLD\\TOOL.EXE\r\n";
    tree.Write("c/CONFIG.SYS", config);
    tree.Write("c/AUTOEXEC.BAT", autoexec);
    std::filesystem::remove(tree.Path("c/CONFIG.ZEP"));
    std::filesystem::remove(tree.Path("c/AUTOEXEC.ZEP"));
    WriteMessages(SystemFileMessages() + "*[ReplaceAutoexec]\nTOOL.EXE /Q\n");
    ASSERT_EQ(Run(Answers("y")).status, 0);
    const std::string file = std::string("c/") + c.file;
    const std::string backup = file.substr(0, file.find('.')) + ".ZEP";
    const std::string before = tree.Read(backup);
    const std::string edited = c.edit(tree.Read(file));
    tree.Write(file, edited);
    ZepsetRun run = Run(Answers("y"));
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find(std::string("C:\\") + c.file + " stays as it is."), std::string::npos) << run.out;
    EXPECT_EQ(tree.Read(file), edited);
    EXPECT_EQ(tree.Read(backup), before);
    ExpectNoWorkFiles();
  }
}

TEST_F(ZepsetSystemFiles, AFileEditedWhileTheQuestionWaitsIsNotReplaced) {
  const std::string config = "FILES=30\r\n";
  const std::string autoexec = "C:\\OLD\\TOOL.EXE\r\n";
  for (const char* edited : {"c/CONFIG.SYS", "c/AUTOEXEC.BAT"}) {
    SCOPED_TRACE(edited);
    tree.Write("c/CONFIG.SYS", config);
    tree.Write("c/AUTOEXEC.BAT", autoexec);
    WriteMessages(SystemFileMessages() + "*[ReplaceAutoexec]\nTOOL.EXE /Q\n");
    std::string name = edited;
    ZepsetRun run = RunZepsetDialogue(DriveArgs(), {{"MENU\n", nullptr, "2\nC:\\MO\n\ny\n"},
                                                    {"UPDATE? ", [&] { tree.Write(name, tree.Read(name) + "REM mine\r\n"); }, "y\n3\n"}});
    EXPECT_EQ(run.status, 5) << run.out;
    std::string dos = "C:\\" + name.substr(2);
    EXPECT_NE(run.out.find(dos + " was changed after its changes were listed; nothing is replaced."), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("cannot write " + dos + "\n"), std::string::npos) << run.out;
    EXPECT_EQ(tree.Read("c/CONFIG.SYS"), config + (name == "c/CONFIG.SYS" ? "REM mine\r\n" : ""));
    EXPECT_EQ(tree.Read("c/AUTOEXEC.BAT"), autoexec + (name == "c/AUTOEXEC.BAT" ? "REM mine\r\n" : ""));
    EXPECT_FALSE(tree.Exists("c/CONFIG.ZEP"));
    EXPECT_FALSE(tree.Exists("c/AUTOEXEC.ZEP"));
    EXPECT_EQ(WorkFilesIn(tree.Path("c")), std::vector<std::string>{});
  }
}
}  // namespace
