// The real zepset from start to end: the message file's name and index, the quit codes of
// the start, the start message with its escapes and images, the main menu, the read-me
// pager, and the host options. Each run gets its own DOS tree and message file, a standard
// input script, and its standard output is compared byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "zepset_fixture.h"

namespace {
const std::string kStart = "START Version 1.1\n";
const std::string kMenu = "MENU\n";

std::string Fillers(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "*[Filler" + std::to_string(i) + "]\nfiller line\n";
  return text;
}

// Writes the section header as well, so the count is the number of ApplyExeFile lines below it: 19
// are accepted, 20 are not.
std::string ApplyExeLines(int count) {
  std::string text = "*[PathInputForAutoexec]\nInputPrompt=Directory of %s: \n";
  for (int i = 0; i < count; ++i) text += "ApplyExeFile=prog" + std::to_string(i) + "\n";
  return text;
}

class ZepsetProgram : public ZepsetTree {};

// The outputs show the order of the start: the read-me name and the ApplyExeFile lines are checked
// before the start message appears, and the change to the program's directory fails only after it.
// Since 92 fillers make 101 sections, the base messages have nine.
TEST_F(ZepsetProgram, QuitCodesOfTheStart) {
  // The directory has 7 + 200 + 1 + 200 = 408 characters; a backslash and the 170 of the read-me
  // name would make 579.
  std::string longDirectory = "A:\\D.X\\" + std::string(200, 'p') + "\\" + std::string(200, 'q');
  struct Case {
    const char* what;
    std::string messages;  // empty: no message file at all
    std::vector<std::string> args;
    int status;
    std::string out;
  } cases[] = {
      {"no message file", "", {}, 99, ""},
      {"101 sections", BaseMessages() + Fillers(92), {}, 99, ""},
      {"no read-me line", std::string(kErrorMessages) + "*[ReadMeFileName]\n  \n", {}, 1,
       "missing section ReadMeFileName\n"},
      {"ApplyExeFile without value", BaseMessages() + "*[PathInputForAutoexec]\nApplyExeFile=  \n", {}, 3,
       "invalid section PathInputForAutoexec\n"},
      {"20 ApplyExeFile lines", BaseMessages() + ApplyExeLines(20), {}, 3, "invalid section PathInputForAutoexec\n"},
      {"read-me name too long for its directory",
       std::string(kErrorMessages) + "*[ReadMeFileName]\n" + std::string(170, 'R') + "\n",
       {"--program", longDirectory + "\\ZEPSET.EXE"}, 3, "invalid section ReadMeFileName\n"},
      {"program directory missing", BaseMessages(), {"--program", "A:\\DIR.X\\ZEPSET.EXE"}, 10,
       kStart + "cannot change directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one tree, so drive A is emptied each time; otherwise an earlier message file
    // would serve the case that wants none.
    std::filesystem::remove_all(tree.Path("a"));
    tree.Dir("a");
    if (!c.messages.empty()) {
      WriteMessages(c.messages);
      // A:\DIR.X\ZEPSET.EXE is cut at its first dot and asks for A:\DIR.MSG, the long path under
      // A:\D.X for A:\D.MSG. DIR.X itself is not created, which makes the change to it fail.
      WriteMessages(c.messages, "a/DIR.MSG");
      WriteMessages(c.messages, "a/D.MSG");
    }
    ZepsetRun run = Run("3\n", c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
  }
}

TEST_F(ZepsetProgram, CurrentDirectoryTooLongToHaveEndsWithNine) {
  WriteMessages(BaseMessages());
  // Nested host directories give a current directory of more than 577 characters.
  std::string host = "c", dos = "C:";
  // Each round adds a backslash and eight characters, so the DOS path ends with 2 + 65 x 9 = 587.
  for (int i = 0; i < 65; ++i) {
    // Counting from 10000 keeps every name at eight characters, the most a DOS name has before its
    // extension.
    std::string name = "DIR" + std::to_string(10000 + i);
    host += "/" + name;
    dos += "\\" + name;
  }
  tree.Dir(host);
  ZepsetRun run = Run("3\n", {"--cwd", dos});
  EXPECT_EQ(run.status, 9);
  EXPECT_EQ(run.out, "no current directory\n");
}

TEST_F(ZepsetProgram, UnreadableMessageFileEndsWithNinetyNine) {
  tree.Dir("a/ZEPSET.MSG");  // a directory cannot be read as the message file
  ZepsetRun run = Run("3\n");
  EXPECT_EQ(run.status, 99);
  EXPECT_EQ(run.out, "");
}

// With 91 fillers in front, the nine base sections take places 92 to 100, so the last place of the
// index has to work. A missing StartMessage is no error and the run goes on to the menu, while a
// missing ReadMeFileName ends it with 1.
TEST_F(ZepsetProgram, SectionIndexLimitsAndHeaderForms) {
  struct Case {
    const char* what;
    std::string messages;
    int status;
    std::string out;
  } cases[] = {
      {"100 sections, the last ones found", Fillers(91) + BaseMessages(), 0, kStart + kMenu + "\r"},
      {"19 ApplyExeFile lines fit", BaseMessages() + ApplyExeLines(19), 0, kStart + kMenu + "\r"},
      // The key must stand in the first column: an indented line is passed over, value or not.
      {"indented ApplyExeFile line", BaseMessages() + "*[PathInputForAutoexec]\n   ApplyExeFile=\n", 0,
       kStart + kMenu + "\r"},
      // With the blank the header names "StartMessage]", which nobody asks for.
      {"blank after the bracket",
       std::string(kErrorMessages) + "*[ReadMeFileName]\nREADME.TXT\n*[StartMessage] \nNEVER\\n\n" +
           "*[MainMenu]\nMENU\\n\n",
       0, kMenu + "\r"},
      // Behind the empty name nothing is found: not ReadMeFileName, nor its error message,
      // so the installer says it in words of its own.
      {"empty name ends the index", Fillers(2) + "*[]\n" + BaseMessages(), 1,
       "\a\nThe installer's message file lacks the section ReadMeFileName, or it is empty.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteMessages(c.messages);
    ZepsetRun run = Run("3\n");
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
  }
}

// In the file a double backslash gives one backslash, so the n behind it stays a letter; the
// unknown \q is kept whole and %% gives one percent sign. The first %s gets the version and the
// second has no text, shown as (null). Line ends of the file are not printed: the second line runs
// straight into the \r of the third.
TEST_F(ZepsetProgram, StartMessageEscapesAndImages) {
  WriteMessages(std::string(kErrorMessages) +
                "*[ReadMeFileName]\nREADME.TXT\n"
                "*[StartMessage]\n"
                "a\\\\nb \\q 100%% \\t|%s|%s|\\n\n"
                "  kept blanks, no line end\n"
                "\\r\\a\\n\n"
                "*[MainMenu]\nMENU\\n\n");
  ZepsetRun run = Run("3\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "a\\nb \\q 100% \t|Version 1.1|(null)|\n  kept blanks, no line end\r\a\n" + kMenu + "\r");
}

// The empty line, the blank before 1 and the 4 are each refused with a bell and a new menu. "1 and
// more" then shows the read-me and "3 too" ends the run.
TEST_F(ZepsetProgram, MainMenuTakesTheFirstCharacterOnly) {
  WriteMessages(BaseMessages());
  tree.Write("a/README.TXT", "read me\r\n");
  ZepsetRun run = Run("\n 1\n4\n1 and more\n3 too\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kStart + kMenu + "\a" + kMenu + "\a" + kMenu + "\a" + kMenu + "\nread me\n\n" + kMenu + "\r");
}

TEST_F(ZepsetProgram, InputThatEndsWhileAnAnswerIsAwaitedEndsTheRun) {
  WriteMessages(BaseMessages());
  // The script is empty, so the run stops at its first question; the reason goes to standard error
  // and the dialogue stays unmixed.
  ZepsetRun run = Run("");
  EXPECT_EQ(run.status, 100);
  EXPECT_EQ(run.out, kStart + kMenu);
  EXPECT_NE(run.err.find("standard input ended"), std::string::npos);
}

// Both ends are included, so Lines(23, 44) is 22 lines, one screenful.
std::string Lines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// A pause comes after every 22 lines. At the end it depends on the lines since the last pause: 19
// of them (41 in all) bring the end wait, 18 (40 in all, or a file of 18) do not. With 44 lines
// the second pause falls on the last line and no end wait follows. Each pause or wait takes one
// key, hence "ab" or "a".
TEST_F(ZepsetProgram, PagerPausesAfterEachScreenful) {
  const std::string pause = "\n--\nmore: \n";  // first pause: the whole subsection
  const std::string repeat = "\nmore: \n";     // later ones repeat its last line
  const std::string endWait = "\nend: \n\n";
  // Typed as pieces of 255 and 45 characters. After 21 lines the first piece is the twenty-second,
  // so the pause falls inside the line.
  std::string longLine = std::string(300, 'L');
  struct Case {
    const char* what;
    std::string readMe;
    std::string keys;
    std::string typed;
  } cases[] = {
      {"44 lines", Lines(1, 44), "ab", Lines(1, 22) + pause + Lines(23, 44) + repeat},
      {"41 lines", Lines(1, 41), "ab", Lines(1, 22) + pause + Lines(23, 41) + endWait},
      {"40 lines", Lines(1, 40), "a", Lines(1, 22) + pause + Lines(23, 40)},
      {"18 lines", Lines(1, 18), "", Lines(1, 18)},
      {"a long line counts per piece", Lines(1, 21) + longLine + "\n", "a",
       Lines(1, 21) + longLine.substr(0, 255) + pause + longLine.substr(255) + "\n"},
      {"percent and escapes typed unchanged", "100%d \\n %s\n", "", "100%d \\n %s\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteMessages(BaseMessages() + "*[PauseReadMe]\nMore=--\\n\nMore=more: \nEndWait=end: \n");
    tree.Write("a/README.TXT", DosText(c.readMe));
    // Scripted keys are taken one per pause and never drained: the menu gets "3" after them.
    ZepsetRun run = Run("1\n" + c.keys + "3\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kStart + kMenu + "\n" + c.typed + "\n" + kMenu + "\r");
  }
}

// No README.TXT is written, so menu entry 1 answers with the full name it tried, in the letter
// case of the program path.
TEST_F(ZepsetProgram, ReadMeNameIsBuiltFromTheProgramsDirectory) {
  struct Case {
    const char* program;
    const char* readMe;
  } cases[] = {
      {"A:\\ZEPSET.EXE", "A:\\README.TXT"},
      {"a:\\zepset.exe", "a:\\README.TXT"},  // a lower-case path still names drive A:
      {"A:\\SUB\\DIR\\ZEPSET.EXE", "A:\\SUB\\DIR\\README.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    tree.Dir("a/SUB/DIR");
    WriteMessages(BaseMessages(), "a/zepset.MSG");
    // The host keeps only the upper-case name, so the run as a:\zepset.exe also needs a lookup
    // that ignores case. The rename replaces the file of the round before.
    std::filesystem::rename(tree.Path("a/zepset.MSG"), tree.Path("a/ZEPSET.MSG"));
    WriteMessages(BaseMessages(), "a/SUB/DIR/ZEPSET.MSG");
    ZepsetRun run = Run("1\n3\n", {"--program", c.program});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kStart + kMenu + "no read-me " + c.readMe + "\n" + kMenu + "\r");
  }
}

// The cut leaves A:\DIR, so the message file lies in the root beside the directory, while the
// read-me is still taken from A:\DIR.X.
TEST_F(ZepsetProgram, MessageFileIsNamedAfterThePathCutAtItsFirstDot) {
  tree.Dir("a/DIR.X");
  WriteMessages(BaseMessages(), "a/DIR.MSG");
  tree.Write("a/DIR.X/README.TXT", "the read-me beside the program\r\n");
  ZepsetRun run = Run("1\n3\n", {"--program", "A:\\DIR.X\\ZEPSET.EXE"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kStart + kMenu + "\nthe read-me beside the program\n\n" + kMenu + "\r");
}

// A drive needs a letter, an equals sign and an existing directory, and may be mapped once, with c
// and C counting as the same. A program path needs its drive and a backslash after it, and a
// current directory has to exist on a mapped drive.
TEST_F(ZepsetProgram, BadHostOptionsSayWhyInOneLine) {
  std::vector<std::vector<std::string>> cases = {
      {"--frobnicate"},
      {"extra"},
      {"--drive", "C"},
      {"--drive", "1=/tmp"},
      {"--drive", "Q=" + tree.Path("missing")},
      {"--drive", "C=" + tree.Path("c"), "--drive", "c=" + tree.Path("a")},
      {"--program", "ZEPSET.EXE"},
      {"--program", "A:ZEPSET.EXE"},
      {"--cwd", "\\NOWHERE"},
      {"--drive", "C=" + tree.Path("c"), "--cwd", "C:\\NOWHERE"},
      {"--cwd", "Q:\\"},
      {"--dos-version", "six"},
      {"--dos-version"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    // RunZepset passes only the listed arguments, so the status 2 comes from them alone.
    ZepsetRun run = RunZepset(args, "");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

TEST_F(ZepsetProgram, HelpAndVersion) {
  ZepsetRun help = RunZepset({"--help"}, "");
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--drive L=DIR", "--program DOSPATH", "--cwd DOSPATH", "--dos-version X.Y"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  ZepsetRun version = RunZepset({"--version"}, "");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "zepset Version 1.1\n");
}

TEST_F(ZepsetProgram, WithoutAMappingForADriveAIsTheShippedPackage) {
  ZepsetRun run = RunZepset({"--drive", "C=" + tree.Path("c")}, "3\n");
  EXPECT_EQ(run.status, 0);
  // The shipped texts differ from the fixture's, so only the version is looked for; it appears
  // only if a message file was found without a mapping for A.
  EXPECT_NE(run.out.find("Version 1.1"), std::string::npos) << run.out;
}
}  // namespace
