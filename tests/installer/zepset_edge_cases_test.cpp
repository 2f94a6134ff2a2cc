// Edge cases of zepset, each run through the real binary: standard output byte for byte,
// standard error and the exit status. The end that cannot return to the start
// directory, a read error on the read-me, a missing message file, the program's path with
// "/", names as DOS takes them, install paths that would break the DEVICE= line, and the
// console in a UTF-8 locale.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "zepset_fixture.h"

namespace {
const std::string kStart = "START Version 1.1\n";
const std::string kMenu = "MENU\n";

class ZepsetEdgeCases : public ZepsetTree {};

TEST_F(ZepsetEdgeCases, AnEndThatCannotReturnToTheStartDirectorySaysSo) {
  WriteMessages(BaseMessages());
  tree.Dir("c/WORK");
  std::vector<std::string> args = DriveArgs();
  args.insert(args.end(), {"--cwd", "C:\\WORK"});
  // The start directory goes away while the menu waits.
  ZepsetRun run = RunZepsetDialogue(args, {{"MENU\n", [&] { std::filesystem::remove(tree.Path("c/WORK")); }, "3\n"}});
  EXPECT_EQ(run.status, 10);
  EXPECT_EQ(run.out, kStart + kMenu + "\rcannot change directory\n");
}

TEST_F(ZepsetEdgeCases, AReadErrorOnTheReadMeNamesTheFile) {
  // Drive A: is the host's root, so the read-me line can name this process's memory file,
  // which answers a read at its start with an I/O error. The directory of the program gets
  // a name DOS can reach (eight characters).
  char pattern[] = "/tmp/zrXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string dir = pattern;
  std::string dosDir = "A:\\TMP\\" + dir.substr(5);
  std::ofstream(dir + "/ZEPSET.MSG", std::ios::binary)
      << DosText(std::string(kErrorMessages) + "*[ReadMeFileName]\n..\\..\\PROC\\SELF\\MEM\n" +
                 "*[StartMessage]\nSTART %s\\n\n*[MainMenu]\nMENU\\n\n");
  ZepsetRun run = RunZepset({"--drive", "A=/", "--program", dosDir + "\\ZEPSET.EXE"}, "1\n3\n");
  std::filesystem::remove_all(dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kStart + kMenu + "\ncannot read " + dosDir + "\\..\\..\\PROC\\SELF\\MEM\n\n" + kMenu + "\r");
}

TEST_F(ZepsetEdgeCases, NoMessageFileIsNamedOnStandardError) {
  char real[PATH_MAX];
  ASSERT_NE(realpath(tree.Path("a").c_str(), real), nullptr);
  ZepsetRun run = Run("3\n", {"--program", "A:\\SETUP.EXE"});
  EXPECT_EQ(run.status, 99);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "zepset: no usable message file A:\\SETUP.MSG (" + std::string(real) +
                         "/SETUP.MSG): missing, unreadable, or more than 100 sections\n");
  std::string program = "A:\\" + std::string(80, 'P') + ".EXE";
  run = Run("3\n", {"--program", program});
  EXPECT_EQ(run.status, 99);
  EXPECT_EQ(run.err, "zepset: no usable message file: the name made from " + program +
                         " is longer than 79 characters\n");
}

TEST_F(ZepsetEdgeCases, TheProgramsPathHasOneSeparatorRule) {
  tree.Dir("a/SUB");
  WriteMessages(BaseMessages(), "a/SUB/ZEPSET.MSG");
  tree.Write("a/SUB/README.TXT", "beside the program\r\n");
  for (const char* program : {"A:/SUB/ZEPSET.EXE", "A:\\SUB/ZEPSET.EXE", "A:/SUB\\ZEPSET.EXE"}) {
    SCOPED_TRACE(program);
    ZepsetRun run = Run("1\n3\n", {"--program", program});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kStart + kMenu + "\nbeside the program\n\n" + kMenu + "\r");
  }
}

TEST_F(ZepsetEdgeCases, NamesAreTakenAsDosTakesThem) {
  // A trailing blank on the read-me line, and a name longer than DOS keeps.
  std::string base = BaseMessages();
  base.replace(base.find("README.TXT\n"), 11, "README.TXT  \n");
  WriteMessages(base + "*[SaveFileSuffixName]\nZEP\n*[ConfigUpdateConfirm]\nUPDATE? \n" +
                "*[TransferFiles]\nMOFORMATTER.EXE\nCON\n*[CopyStart]\n*[CopyEnd]\nDONE %s\\n\n"
                "*[CopyError]\nFAILED %s TO %s\n");
  tree.Write("a/README.TXT", "read me\r\n");
  tree.Write("a/MOFORMAT.EXE", "formatter");
  ZepsetRun run = Run("1\n2\nC:\\MO\n\ny\n3\n");
  EXPECT_EQ(run.status, kInstallFailedStatus);
  // Output to a pipe: one line per file, no progress line to wipe.
  EXPECT_EQ(run.out, kStart + kMenu + "\nread me\n\n" + kMenu + "\nPATH [****]: \nDRIVE [C]: \nINSTALL TO C:\\MO? \n" +
                         "DONE MOFORMATTER.EXE\nFAILED CON TO C:\\MO\\CON\n" + kMenu + "\r");
  EXPECT_EQ(tree.Read("c/MO/MOFORMAT.EXE"), "formatter");
  EXPECT_FALSE(tree.Exists("c/MO/CON"));
  EXPECT_FALSE(tree.Exists("c/MO/MOFORMATTER.EXE"));
}

TEST_F(ZepsetEdgeCases, InstallPathsThatWouldBreakTheDeviceLine) {
  tree.Dir("c/WORK/SUB");
  struct Case {
    const char* what;
    std::string answers;
    std::string prompts;
    std::string path;
  } cases[] = {
      {"a blank or tab inside is refused", "C:\\MY TOOLS\nC:\\MY\tTOOLS\nC:\\MO\n",
       "PATH [****]: \aPATH [****]: \aPATH [****]: ", "C:\\MO"},
      {"trailing blanks are dropped", "c:\\mo \t \n", "PATH [****]: ", "C:\\MO"},
      {"drive-relative: completed from the drive's directory", "c:mo\\\n", "PATH [****]: ", "C:\\WORK\\SUB\\MO\\"},
      {"drive-relative on a drive without mapping", "q:mo\\\nC:\\MO\n", "PATH [****]: \aPATH [****]: ", "C:\\MO"},
      // What DOS's full-name service makes of a path, once its directory exists.
      {"the root with a dot", "C:\\.\n", "PATH [****]: ", "C:\\"},
      {"dots, a doubled backslash and a trailing dot", "c:\\work\\.\\sub\\..\\\\mo.\n", "PATH [****]: ",
       "C:\\WORK\\MO"},
      {"a name cut to eight characters, its closing backslash kept", "C:\\WORK\\MOTOOLSLONG\\\n", "PATH [****]: ",
       "C:\\WORK\\MOTOOLSL\\"},
      {"a missing parent stays as written", "C:\\NO\\.\\MO\n", "PATH [****]: ", "C:\\NO\\.\\MO"},
      // Names DOS cannot make, wherever they stand, and a ".." above the root (DOS would hold
      // it at the root and install somewhere not typed).
      {"device names, wildcards and .. above the root",
       "C:\\CON\nC:\\A*B\nC:\\MO\\LPT1\nC:\\NUL.TXT\\MO\nC:\\NO\\PRN\\MO\nC:\\A?B\\\nC:\\..\\MO\n"
       "c:\\work\\..\\..\\mo\nc:..\\..\\..\\mo\nC:\\MO\n",
       "PATH [****]: \aPATH [****]: \aPATH [****]: \aPATH [****]: \aPATH [****]: \aPATH [****]: \aPATH [****]: "
       "\aPATH [****]: \aPATH [****]: \aPATH [****]: ",
       "C:\\MO"},
      // A batch file would take these for separators, a variable or a redirection.
      {"separators, a percent sign, redirections", "C:\\A;B\nC:\\A,B\nC:\\A=B\nC:\\%X%\nC:\\A>B\nC:\\A|B\nC:\\MO\n",
       "PATH [****]: \aPATH [****]: \aPATH [****]: \aPATH [****]: \aPATH [****]: \aPATH [****]: \aPATH [****]: ",
       "C:\\MO"},
  };
  WriteMessages(BaseMessages());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZepsetRun run = Run("2\n" + c.answers + "\nn\n3\n", {"--cwd", "C:\\WORK\\SUB"});
    EXPECT_EQ(run.status, kNotInstalledStatus);
    EXPECT_EQ(run.out, kStart + kMenu + "\n" + c.prompts + "\nDRIVE [C]: \nINSTALL TO " + c.path + "? CANCELLED\n" +
                           kMenu + "\r");
  }
  // Where the completed path leads, the files go.
  WriteMessages(WholePassMessages() + "*[TransferFiles]\nREADME.TXT\n");
  tree.Write("a/README.TXT", "notes");
  ZepsetRun run = Run("2\nC:mo\\\n\ny\ny\n3\n", {"--cwd", "C:\\WORK\\SUB"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(tree.Read("c/WORK/SUB/MO/README.TXT"), "notes");
  // The driver line names the place as DOS names it, not "C:\\.\\KVMODRV.SYS".
  tree.Write("a/KVMODRV.SYS", "driver");
  WriteMessages(WholePassMessages() + "*[OtherTransferFiles]\nREADME.TXT\n");
  run = Run("2\nC:\\.\n\ny\ny\n3\n");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(tree.Read("c/CONFIG.SYS"), "DEVICE=C:\\KVMODRV.SYS /V\r\n");
  EXPECT_EQ(tree.Read("c/KVMODRV.SYS"), "driver");
}

TEST_F(ZepsetEdgeCases, TheConsoleFollowsTheLocale) {
  WriteMessages(std::string(kErrorMessages) +
                "*[ReadMeFileName]\nREADME.TXT\n*[StartMessage]\n[\xc9\xcd\x82]\\n\n*[MainMenu]\nMENU\\n\n"
                "*[InputInstallPath]\nPATH: \n*[SystemFileDrive]\nDefaultDrive=C\nInputPrompt=DRIVE: \n"
                "*[DeviceEquPrototype]\nDEVICE=KVMODRV.SYS\n*[InstallConfirm]\nTO %s? \n*[CancelMessage]\nNO\\n\n"
                "*[PauseReadMe]\nMore=more\n");
  std::string readMe;
  for (int i = 0; i < 22; ++i) readMe += "x\r\n";
  tree.Write("a/README.TXT", readMe);
  std::string pages(22 * 2, 'x');
  for (size_t i = 1; i < pages.size(); i += 2) pages[i] = '\n';
  // Typed "é" is one key at the pager's pause and code page 437's 0x82 in a line; the output
  // in a pipe shows the code page's glyphs as UTF-8.
  const std::string typed = "1\n\xc3\xa9" "2\nC:\\CAF\xc3\xa9\n\nn\n3\n";
  ZepsetRun utf8 = RunZepset(DriveArgs(), typed, 30, "C.UTF-8");
  EXPECT_EQ(utf8.status, kNotInstalledStatus);
  EXPECT_EQ(utf8.out, "[\xe2\x95\x94\xe2\x95\x90\xc3\xa9]\nMENU\n\n" + pages + "\nmore\n\nMENU\n\nPATH: \nDRIVE: \nTO C:\\CAF\xc3\xa9? NO\nMENU\n\r");
  // A character code page 437 lacks becomes "?": a wildcard, which no directory name may
  // hold, so the path is asked again (its bytes as typed would have been taken).
  ZepsetRun euro = RunZepset(DriveArgs(), "2\nC:\\\xe2\x82\xac\nC:\\MO\n\nn\n3\n", 30, "en_US.UTF-8");
  EXPECT_EQ(euro.status, kNotInstalledStatus);
  EXPECT_NE(euro.out.find("PATH: \aPATH: \nDRIVE: \nTO C:\\MO? NO"), std::string::npos) << euro.out;
  // In the C locale the bytes pass both ways unchanged: the pause takes the first byte of
  // the two, and the menu line that follows begins with the second.
  ZepsetRun bytes = RunZepset(DriveArgs(), typed + "3\n", 30, "C");
  EXPECT_EQ(bytes.status, 0);
  EXPECT_EQ(bytes.out.substr(0, 12), "[\xc9\xcd\x82]\nMENU\n\n");
  EXPECT_NE(bytes.out.find("\nmore\n\nMENU\n\aMENU\n"), std::string::npos) << bytes.out;
}
}  // namespace
