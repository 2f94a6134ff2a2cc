// The driver option editor: the option text each prototype line gets from the option
// sections and the typed answers (run in-process, where OptionList can be read), and through
// the real binary the dialogue as the user sees it and the invalid option sections that end
// the run with quit code 3 and the section's name.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "installer/src/lib/msgf_if.h"
#include "installer/src/zepset/option_editor.h"
#include "installer/src/zepset/string_helpers.h"
#include "installer/src/zepset/zepset_state.h"
#include "pc/dos/console.h"
#include "pc/dos/drives.h"
#include "zepset_fixture.h"
#include "zepset_in_process.h"

namespace {
// An option section: applies to KVMODRV.SYS, asks "<word>?" and, with bounds, "<word> (min-max): ".
std::string Option(const std::string& word, const std::string& lines, bool valued = true) {
  // The driver is in lower case although the prototypes say KVMODRV.SYS, so a question that is
  // asked also shows that names match whatever their case.
  std::string text = "*[" + word + "]\nApplyDeviceDriver=kvmodrv.sys\n" + lines + "OptionConfirm=" + word + "? \n";
  if (valued) text += "OptionValueGet=" + word + " (%s-%s): \n";
  return text;
}

class OptionEditor : public ZepsetTree {
 protected:
  void SetUp() override {
    ZepsetTree::SetUp();
    DosUnmapDrives();
    std::string error;
    ASSERT_TRUE(DosMapDrive('A', tree.Path("a").c_str(), &error));
    DosSetConsoleSink(CaptureConsole);
  }
  // Closes the file that OptionText opened and clears the sink and the drives, so the next test in
  // this process does not inherit them.
  void TearDown() override {
    MessageFileClose();
    DosSetConsoleSink(nullptr);
    DosUnmapDrives();
  }
  // The option text of `prototype` with `sections` in the message file and `answers` typed;
  // what was shown goes to *shown.
  std::string OptionText(const std::string& sections, const std::string& prototype, const std::string& answers,
                         std::string* shown = nullptr, int16_t index = 0) {
    WriteMessages(sections);
    EXPECT_EQ(MessageFileOpen("A:\\ZEPSET.EXE"), 0);
    std::strcpy(DeviceDriverProttype[index], prototype.c_str());
    // The prototype has to stand in its slot and be split before GetOptionList, which is given
    // nothing but the index.
    SplitRValue(kSplitRecordPrototype, static_cast<uint16_t>(index), DeviceDriverProttype[index]);
    // Stale text in the slot: a case that expects an empty result passes only if GetOptionList
    // replaces it.
    std::strcpy(OptionList[index], "left from before");
    FeedStandardInput(answers);
    // Emptied here so that *shown holds just this call's output when a test calls this several
    // times.
    ConsoleShown().clear();
    GetOptionList(index);
    if (shown != nullptr) *shown = ConsoleShown();
    return OptionList[index];
  }
};

// In the first case 0 is below 1, 17 is above 16, 123 is too long for two figures and 1a is no
// number; each brings a bell and the prompt again until 5 is taken. The wrap case types 65537 and
// 65551, which are 1 and 15 modulo 65536 and would pass a 16-bit comparison. Letter bounds compare
// without regard to case, so c lies within A to d and E does not.
TEST_F(OptionEditor, TypedValuesAreCheckedAgainstTheirBounds) {
  struct Case {
    const char* what;
    std::string lines;
    std::string answers;
    std::string text;
    std::string shown;
  } cases[] = {
      {"figures 2, 1 to 16: out of range, too long, not a number", "OptionValueFigures=2\nOptionMinValue=1\nOptionMaxValue=16\n",
       "y\n0\n17\n123\n1a\n5\n", " /N:5", "\n/N? /N (1-16): \a/N (1-16): \a/N (1-16): \a/N (1-16): \a/N (1-16): "},
      {"a leading zero is kept as typed", "OptionValueFigures=2\nOptionMinValue=1\nOptionMaxValue=16\n", "y\n05\n",
       " /N:05", "\n/N? /N (1-16): "},
      {"figures 3, 0 to 99", "OptionValueFigures=3\nOptionMinValue=0\nOptionMaxValue=99\n", "y\n010\n", " /N:010",
       "\n/N? /N (0-99): "},
      {"five figures cannot wrap to pass", "OptionValueFigures=5\nOptionMinValue=1\nOptionMaxValue=16\n",
       "y\n65537\n65551\n16\n", " /N:16", "\n/N? /N (1-16): \a/N (1-16): \a/N (1-16): "},
      {"letters A to D keep their case", "OptionMinValue=A\nOptionMaxValue=d\n", "y\nE\nAB\n\n1\nc\n", " /N:c",
       "\n/N? /N (A-d): \a/N (A-d): \a/N (A-d): \a/N (A-d): \a/N (A-d): "},
      {"the empty entry is 0 where 0 is the minimum", "", "y\n\n", " /N:", "\n/N? /N (0-9): "},
      {"declined: the word is left out", "OptionValueFigures=2\nOptionMinValue=1\nOptionMaxValue=16\n", "n\n", "",
       "\n/N? "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string shown;
    EXPECT_EQ(OptionText(kErrorMessages + Option("/N", c.lines), "DEVICE=KVMODRV.SYS /N", c.answers, &shown), c.text);
    EXPECT_EQ(shown, c.shown);
  }
}

// Tabs and runs of blanks between words come out as one blank, and words with no section for this
// driver are copied without a question. For /P the answers x and yes are refused, so only the
// single letter counts, and N then drops the word.
TEST_F(OptionEditor, TheOptionTextOfALine) {
  // MODRV.SYS is the end of KVMODRV.SYS, not its name.
  const std::string other = "*[/O]\nApplyDeviceDriver=MODRV.SYS\nOptionConfirm=never asked\n";
  const std::string yes = "*[/Y]\nApplyDeviceDriver=KVMODRV.SYS\nOptionConfirmDefault=y\nOptionConfirm=/Y? \n";
  // Has no default of its own, so Enter after /Y takes it with the Y carried over. Without
  // OptionValueGet it is a switch and gets no colon or value.
  const std::string plain = "*[/P]\nApplyDeviceDriver=KVMODRV.SYS\nOptionConfirm=/P? \n";
  const std::string value = Option("/U", "OptionMinValue=1\nOptionMaxValue=8\n");
  const std::string all = std::string(kErrorMessages) + other + yes + plain + value;
  struct Case {
    const char* what;
    std::string prototype;
    std::string answers;
    std::string text;
    std::string shown;
  } cases[] = {
      {"nothing after the driver", "DEVICE=kvmodrv.sys", "", "", ""},
      {"words without sections, and for another driver, unchanged", "DEVICE=KVMODRV.SYS\t/X  /O\t a:b/c", "",
       " /X /O a:b/c", ""},
      {"a switch taken, and its default carried to the next option", "DEVICE=KVMODRV.SYS /Y /P", "\n\n", " /Y /P",
       "\n/Y? \n/P? "},
      {"a refused answer rings the bell", "DEVICE=KVMODRV.SYS /P", "x\nyes\nN\n", "", "\n/P? \a/P? \a/P? "},
      {"the same word twice is asked twice", "DEVICE=KVMODRV.SYS /U /U", "y\n3\ny\n8\n", " /U:3 /U:8",
       "\n/U? /U (1-8): \n/U? /U (1-8): "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string shown;
    EXPECT_EQ(OptionText(all, c.prototype, c.answers, &shown), c.text);
    EXPECT_EQ(shown, c.shown);
  }
}

TEST_F(OptionEditor, EachLineStartsAgainFromTheFirstSettings) {
  // Line 0 leaves the default Y and bounds 5 to 7; line 1 starts again from N, 0 and 9.
  const std::string sections = std::string(kErrorMessages) +
                               "*[/Y]\nApplyDeviceDriver=KVMODRV.SYS\nApplyDeviceDriver=MOCACHE.SYS\n"
                               "OptionConfirmDefault=Y\nOptionMinValue=5\nOptionMaxValue=7\nOptionConfirm=/Y? \n"
                               "*[/P]\nApplyDeviceDriver=KVMODRV.SYS\nApplyDeviceDriver=MOCACHE.SYS\n"
                               "OptionConfirm=/P? \nOptionValueGet=/P (%s-%s): \n";
  std::string shown;
  // Enter takes /Y by its default and /P by the Y carried over; 4 is below the carried minimum 5
  // and rings the bell, 6 is accepted.
  EXPECT_EQ(OptionText(sections, "DEVICE=KVMODRV.SYS /Y /P", "\n\n4\n6\n", &shown), " /Y /P:6");
  EXPECT_EQ(shown, "\n/Y? \n/P? /P (5-7): \a/P (5-7): ");
  // Enter alone now declines /P; had the Y survived from index 0, a value would have been asked
  // for.
  EXPECT_EQ(OptionText(sections, "DEVICE=MOCACHE.SYS /P", "\n", &shown, 1), "");
  // The bounds 5 to 7 would refuse 0, so its acceptance shows that they were reset too.
  EXPECT_EQ(OptionText(sections, "DEVICE=MOCACHE.SYS /P", "y\n0\n", &shown, 1), " /P:0");
  EXPECT_EQ(shown, "\n/P? /P (0-9): ");
}

// Through the binary: the shipped form of a question, and the sections that end the run.
class OptionRuns : public ZepsetTree {
 protected:
  // Replaces everything from the prototype header up to the InstallConfirm header and appends the
  // option sections. BaseMessages has to hold both headers in this order; without the second,
  // substr would throw.
  std::string Messages(const std::string& prototype, const std::string& sections) {
    std::string base = BaseMessages();
    size_t at = base.find("*[DeviceEquPrototype]");
    size_t end = base.find("*[InstallConfirm]");
    return base.substr(0, at) + "*[DeviceEquPrototype]\n" + prototype + "\n" + base.substr(end) + sections;
  }
};

// What the input 2, C:\MO, Enter for the drive and y brings to standard output. Typed text is not
// echoed, so only the prompts appear.
const std::string kBefore = "START Version 1.1\nMENU\n\nPATH [****]: \nDRIVE [C]: \nINSTALL TO C:\\MO? ";

// The figure count is one unless set, which makes a maximum of 16 too long by itself, and three
// digits are refused even with three figures. In the last case /A sets the minimum 5 and is asked
// with 5 to 9; the 5 is still in force when /N sets the maximum 3, so /N is the invalid section.
TEST_F(OptionRuns, InvalidOptionSectionsEndTheRunNamingThem) {
  struct Case {
    const char* what;
    std::string sections;
    std::string answers;
    std::string shown;  // after the go-ahead
    std::string insert;
  } cases[] = {
      {"a figure count of two digits", Option("/N", "OptionValueFigures=10\n"), "", "", "/N"},
      {"a figure count that is a letter", Option("/N", "OptionValueFigures=A\n"), "", "", "/N"},
      {"a default of YES", Option("/N", "OptionConfirmDefault=YES\n"), "", "", "/N"},
      {"a default of x", Option("/N", "OptionConfirmDefault=x\n"), "", "", "/N"},
      {"a bound of 1A", Option("/N", "OptionMinValue=1A\n"), "", "", "/N"},
      {"a bound of three digits", Option("/N", "OptionValueFigures=3\nOptionMaxValue=100\n"), "", "", "/N"},
      {"a bound longer than the figures", Option("/N", "OptionMaxValue=16\n"), "", "", "/N"},
      {"a letter bound with two figures", Option("/N", "OptionValueFigures=2\nOptionMinValue=A\n"), "", "", "/N"},
      {"a key without a value", Option("/N", "OptionMinValue=\n"), "", "", "/N"},
      {"ApplyDeviceDriver without a value", "*[/N]\nApplyDeviceDriver=  \n", "", "", "/N"},
      {"invalid even where it does not apply", "*[/N]\nApplyDeviceDriver=OTHER.SYS\nOptionValueFigures=A\n", "", "",
       "/N"},
      {"a minimum above the maximum", Option("/N", "OptionMinValue=8\nOptionMaxValue=3\n"), "", "", "/N"},
      {"figures against letters", Option("/N", "OptionMinValue=0\nOptionMaxValue=D\n"), "", "", "/N"},
      {"bounds carried from the option before", Option("/A", "OptionMinValue=5\n") + Option("/N", "OptionMaxValue=3\n"),
       "y\n5\n", "\n/A? /A (5-9): ", "/N"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Where /A has no section it is passed over without a question, so only the last case needs
    // answers.
    WriteMessages(Messages("DEVICE=KVMODRV.SYS /A /N", c.sections));
    ZepsetRun run = Run("2\nC:\\MO\n\ny\n" + c.answers);
    EXPECT_EQ(run.status, 3);
    // The whole output is compared, so an invalid section must end the run before its own question
    // is shown.
    EXPECT_EQ(run.out, kBefore + c.shown + "invalid section " + c.insert + "\n");
  }
}

// Each answer adds a blank, /Q, a colon and nine figures. After nineteen the text has 247
// characters and still fits; the twentieth would make 260.
TEST_F(OptionRuns, AnOptionTextPastItsLengthEndsTheRunRatherThanBeingCut) {
  // Twenty valued options of nine figures make a text of 20 x 13 characters: the twentieth
  // would pass the 256.
  std::string prototype = "DEVICE=KVMODRV.SYS";
  std::string answers;
  for (int i = 0; i < 20; ++i) {
    prototype += " /Q";
    answers += "y\n000000099\n";  // nine figures, as typed
  }
  WriteMessages(Messages(prototype, Option("/Q", "OptionValueFigures=9\nOptionMaxValue=99\n")));
  ZepsetRun run = Run("2\nC:\\MO\n\ny\n" + answers);
  EXPECT_EQ(run.status, 3);
  std::string asked;
  // All twenty questions appear, because the run ends only after the last value is typed. The
  // error names the prototype section, not /Q, whose own settings are valid.
  for (int i = 0; i < 20; ++i) asked += "\n/Q? /Q (0-99): ";
  EXPECT_EQ(run.out, kBefore + asked + "invalid section DeviceEquPrototype\n");
}

// The answers in order: 2, Enter for directory and drive, y to install; y and e for the drive
// letter; Enter to leave the units unlimited; y, 33 (refused above 32) and 32 for the buffers; n
// against the default Y for verifying; Enter for the directory of MOCACHE, y to update, 3 to end.
TEST_F(OptionRuns, TheShippedQuestionsInAnInstallation) {
  // The options of the shipped message file, asked in an installation of the shipped
  // package; the pass then copies into C:\MOTOOLS and updates the system files.
  ZepsetRun run = RunZepset({"--drive", "C=" + tree.Path("c")}, "2\n\n\ny\ny\ne\n\ny\n33\n32\nn\n\ny\n3\n");
  EXPECT_EQ(run.status, 0);
  for (const char* part : {"Choose the first drive letter (Y/N) [N]? First drive letter for the MO drives (D to Z): \n",
                           "Limit the number of MO units (Y/N) [N]? \n",
                           "Set the number of sector buffers (Y/N) [N]? Number of sector buffers (1 to 32): \a"
                           "Number of sector buffers (1 to 32): \n",
                           "Verify every write (Y/N) [Y]? \n"}) {
    EXPECT_NE(run.out.find(part), std::string::npos) << part << "\nin\n" << run.out;
  }
  // Every file the shipped message file lists, whole and with its modification time.
  for (const char* name : {"README.TXT", "KVMODRV.SYS", "MOFORMAT.EXE", "MOINFO.EXE", "MOCACHE.EXE"}) {
    std::string shipped = std::string(TEST_SOURCE_DIR) + "/installer/package/" + name;
    std::ifstream in(shipped, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(tree.Read(std::string("c/MOTOOLS/") + name), bytes) << name;
    struct stat source{}, copy{};
    ASSERT_EQ(stat(shipped.c_str(), &source), 0);
    ASSERT_EQ(stat(tree.Path(std::string("c/MOTOOLS/") + name).c_str(), &copy), 0) << name;
    // An odd time is expected rounded down, so a source time of 101 gives 100.
    EXPECT_EQ(copy.st_mtime, source.st_mtime - source.st_mtime % 2) << name;  // DOS keeps two seconds
  }
  // The two declined options leave no word behind, and e stays in lower case as typed.
  EXPECT_EQ(tree.Read("c/CONFIG.SYS"), "DEVICE=C:\\MOTOOLS\\KVMODRV.SYS /L:e /B:32\r\n");
}
}  // namespace
