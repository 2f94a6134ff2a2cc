// Installer steps run in-process where what they leave is not shown: the default answers of
// the yes/no question, the system drive as typed, the start drive and directory given back
// after "3", and the message of every quit code with its exit status. Standard input is a
// pipe holding the test's script; output is taken from the console.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "installer/src/lib/getyn.h"
#include "installer/src/lib/msgf_if.h"
#include "installer/src/lib/quit.h"
#include "installer/src/zepset/install_path.h"
#include "installer/src/zepset/zepset_main.h"
#include "installer/src/zepset/zepset_state.h"
#include "pc/dos/console.h"
#include "pc/dos/drives.h"
#include "zepset_fixture.h"
#include "zepset_in_process.h"

namespace {
std::string& shown = ConsoleShown();
void ToStderr(const char* bytes, size_t length) { (void)!write(2, bytes, length); }

// `text` as a regular expression that matches exactly it.
std::string Exactly(const std::string& text) {
  std::string pattern = "^";
  for (char c : text) {
    if (std::strchr("\\^$.|?*+()[]{}", c) != nullptr) pattern += '\\';
    pattern += c;
  }
  return pattern + "$";
}

class ZepsetSteps : public ZepsetTree {
 protected:
  void SetUp() override {
    ZepsetTree::SetUp();
    DosUnmapDrives();
    std::string error;
    ASSERT_TRUE(DosMapDrive('A', tree.Path("a").c_str(), &error));
    ASSERT_TRUE(DosMapDrive('C', tree.Path("c").c_str(), &error));
    DosSetConsoleSink(CaptureConsole);
    shown.clear();
  }
  void TearDown() override {
    MessageFileClose();
    DosSetConsoleSink(nullptr);
    DosUnmapDrives();
  }
  void Open(const std::string& text) {
    WriteMessages(text);
    ASSERT_EQ(MessageFileOpen("A:\\ZEPSET.EXE"), 0);
  }
};

TEST_F(ZepsetSteps, YesNoDefaultKeys) {
  Open("*[Ask]\nQ=line one\\n\nQ=sure [%s%s]? \n");
  struct Case {
    char defaultKey;
    const char* script;
    AnswerYN answer;
    const char* out;
  } cases[] = {
      {'Y', "\n", 1, "line one\nsure [Yn]? "},
      {'y', "\n", 1, "line one\nsure [Yn]? "},
      {'N', "\n", 0, "line one\nsure [Yn]? "},
      {'x', "\n", 0, "line one\nsure [Yn]? "},  // any other default means no
      {0, "\n\nn\n", 0, "line one\nsure [Yn]? \asure [Yn]? \asure [Yn]? "},
      {'N', "yes\nY\n", 1, "line one\nsure [Yn]? \asure [Yn]? "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    FeedStandardInput(c.script);
    MessageDisplay("Other", nullptr);  // so each case starts with a first showing
    shown.clear();
    EXPECT_EQ(GetYesNo(c.defaultKey, "Ask", "Q", TextImage("Y"), TextImage("n")), c.answer);
    EXPECT_EQ(shown, c.out);
  }
  // An answer longer than the question's buffer is a wrong answer, not a cut-off "y".
  FeedStandardInput("y" + std::string(400, ' ') + "\nn\n");
  EXPECT_EQ(GetYesNo('Y', "Ask", "Q", TextImage("Y"), TextImage("n")), 0);
}

TEST_F(ZepsetSteps, SystemDriveKeepsTheCaseTyped) {
  Open(BaseMessages());
  std::string error;
  for (char letter : {'D', 'E'}) ASSERT_TRUE(DosMapDrive(letter, tree.Dir(std::string(1, letter)).c_str(), &error));
  struct Case {
    const char* script;
    const char* drive;
  } cases[] = {{"d\n", "d:"}, {"\n", "C:"}, {"E\n", "E:"}};
  for (const Case& c : cases) {
    FeedStandardInput(c.script);
    ParameterGet("InstallPath", ParameterBuffer);  // as in a pass, another walk comes before
    GetSystemDrive();
    EXPECT_STREQ(InstallToDrive, c.drive) << c.script;
  }
}

TEST_F(ZepsetSteps, EndingGivesBackTheStartDriveAndDirectory) {
  WriteMessages(WholePassMessages());
  tree.Dir("c/Work");
  ASSERT_EQ(DosChangeDirectory("C:\\WORK"), 0);
  ASSERT_EQ(DosSetCurrentDrive(2), 0);
  FeedStandardInput("2\nA:\\\n\nn\n3\n");
  char program[] = "A:\\ZEPSET.EXE";
  char* argv[] = {program, nullptr};
  EXPECT_EQ(ZepsetMain(1, argv), 0);
  EXPECT_EQ(DosGetCurrentDrive(), 2);
  std::string directory;
  DosGetCurrentDirectory(3, &directory);
  EXPECT_EQ(directory, "Work");
  // During the menu the program's own directory was current: the read-me was looked for there.
  EXPECT_STREQ(ExcutePath, "A:\\");
  EXPECT_STREQ(OriginalPath, "C:\\Work");
  EXPECT_EQ(OriginalDrive, 3);
  EXPECT_EQ(ExcuteDrive, 1);
}

class QuitCodes : public ZepsetSteps {};

TEST_F(QuitCodes, EachCodeShowsItsMessageAndBecomesTheExitStatus) {
  Open(std::string(kErrorMessages) + "*[EndMessage]\nthe end %s\\n\n");
  struct Case {
    int8_t code;
    const char* insert;
    const char* message;
  } cases[] = {
      {0, "x", "the end x\n"},
      {1, "ReadMeFileName", "missing section ReadMeFileName\n"},
      {2, "DeviceEquPrototype", "missing section DeviceEquPrototype\n"},
      {3, "DeviceEquPrototype", "invalid section DeviceEquPrototype\n"},
      {4, "C:\\CONFIG.SYS", "cannot read C:\\CONFIG.SYS\n"},
      {5, "C:\\AUTOEXEC.BAT", "cannot write C:\\AUTOEXEC.BAT\n"},
      {6, "SaveFileSuffixName", "missing section SaveFileSuffixName\n"},
      {7, nullptr, "cannot create a work file\n"},
      {8, "SystemFileDrive", "missing section SystemFileDrive\n"},
      {9, nullptr, "no current directory\n"},
      {10, nullptr, "cannot change directory\n"},
      {4, nullptr, "cannot read (null)\n"},
      {99, "never shown", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The message goes to standard error here, where the death test can see it whole.
    EXPECT_EXIT(
        {
          DosSetConsoleSink(ToStderr);
          Quit(c.code, c.insert);
        },
        ::testing::ExitedWithCode(c.code), Exactly(c.message));
  }
}
}  // namespace
