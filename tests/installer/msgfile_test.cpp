// The message file read in-process over a mapped DOS drive: the section index, parameter
// walks interleaved with displays and other walks, display by section and subsection with
// the repeat rule, escapes and insert images. Output is taken from the console.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "installer/src/lib/cnvesc.h"
#include "installer/src/lib/msgf_if.h"
#include "installer/src/lib/texttype.h"
#include "installer/src/zepset/zepset_state.h"
#include "pc/dos/console.h"
#include "pc/dos/drives.h"
#include "pc/dos/stream.h"
#include "support/temp_tree.h"
#include "zepset_runner.h"

namespace {
std::string shown;
void Capture(const char* bytes, size_t length) { shown.append(bytes, length); }

class MessageFile : public ::testing::Test {
 protected:
  TempTree tree;
  void SetUp() override {
    DosUnmapDrives();
    tree.Dir("a");
    std::string error;
    ASSERT_TRUE(DosMapDrive('A', tree.Path("a").c_str(), &error)) << error;
    DosSetConsoleSink(Capture);
    shown.clear();
  }
  void TearDown() override {
    MessageFileClose();
    DosSetConsoleSink(nullptr);
    DosUnmapDrives();
  }
  void Open(const std::string& text) {
    tree.Write("a/ZEPSET.MSG", DosText(text));
    ASSERT_EQ(MessageFileOpen("A:\\ZEPSET.EXE"), 0);
  }
  std::string Next(const char* section) {
    const char* line = ParameterGet(section, ParameterBuffer);
    return line != nullptr ? line : "<null>";
  }
  std::string Shown(uint16_t result) { return std::to_string(result) + ":" + std::exchange(shown, ""); }
};

TEST_F(MessageFile, WalksGoOnAcrossDisplaysAndRestartAfterAnotherSection) {
  Open("notes above the first header are never read\n"
       "*[A]\n"
       "first\n"
       "   \t \n"
       "   ApplyExeFile=X\n"
       "third\n"
       "*[B]\n"
       "b one\n"
       "*[Msg]\n"
       "shown line\\n\n");
  EXPECT_EQ(Next("A"), "first");
  EXPECT_EQ(Shown(MessageDisplay("Msg", nullptr)), "0:shown line\n");
  EXPECT_EQ(Next("A"), "   ApplyExeFile=X");  // leading blanks kept, blank line passed over
  EXPECT_EQ(Next("B"), "b one");
  EXPECT_EQ(Next("A"), "first");  // another section in between starts A again
  EXPECT_EQ(Next("A"), "   ApplyExeFile=X");
  EXPECT_EQ(Next("A"), "third");
  EXPECT_EQ(Next("A"), "<null>");  // the next header ends the section
  EXPECT_EQ(Next("A"), "<null>");  // and it stays ended, never running into B
  EXPECT_EQ(Next("Missing"), "<null>");
  EXPECT_EQ(Next("Missing"), "<null>");  // nor does a missing section find a stale position
  EXPECT_EQ(Next("B"), "b one");
  EXPECT_EQ(Next("B"), "<null>");  // the end of the file ends the last section
}

TEST_F(MessageFile, EmptyOrBlankSectionsHaveNoLines) {
  Open("*[Empty]\n*[Blank]\n   \n\t\n*[Last]\nx\n");
  EXPECT_EQ(Next("Empty"), "<null>");
  EXPECT_EQ(Next("Blank"), "<null>");
  EXPECT_EQ(Next("Last"), "x");
}

TEST_F(MessageFile, HeaderNamesAreCutByTheirLength) {
  Open("*[Blank] \nb\n*[Plain]\np\n*[X\nshort\n*[]\n*[Behind]\nnever\n");
  EXPECT_STREQ(MessageTable[0].SectionName, "Blank]");  // a blank after "]" stays in the name
  EXPECT_STREQ(MessageTable[1].SectionName, "Plain");
  EXPECT_STREQ(MessageTable[2].SectionName, "");  // "*[X" is too short to hold a name
  EXPECT_EQ(Next("Blank"), "<null>");
  EXPECT_EQ(Next("Plain"), "p");
  EXPECT_EQ(Next("Behind"), "<null>");  // the empty name is the end mark
}

TEST_F(MessageFile, SubsectionRepeatWritesOnlyTheLastLineWithNewImages) {
  Open("*[Ask]\n"
       "Question=line one\\n\n"
       "Other=not for this question\\n\n"
       "Question=line two %s\\n\n"
       "Question=answer for %s [%c]: \n");
  EXPECT_EQ(Shown(MessageDisplay("Ask", "Question", TextImage("first"), NumberImage('Y'))),
            "0:line one\nline two first\nanswer for first [Y]: ");
  EXPECT_EQ(Shown(MessageDisplay("Ask", "Question", TextImage("second"), NumberImage('N'))),
            "0:answer for second [N]: ");
  // A whole-section display is never a repeat, and ends the repeat of the subsection.
  Open("*[Ask]\nQ=one\\n\nQ=two\\n\n*[Whole]\nw1 %s\\n\nw2 %s\\n\n");
  EXPECT_EQ(Shown(MessageDisplay("Whole", nullptr, TextImage("x"))), "0:w1 x\nw2 x\n");
  EXPECT_EQ(Shown(MessageDisplay("Whole", nullptr, TextImage("y"))), "0:w1 y\nw2 y\n");
  EXPECT_EQ(Shown(MessageDisplay("Ask", "Q")), "0:one\ntwo\n");
  EXPECT_EQ(Shown(MessageDisplay("Whole", nullptr, TextImage("z"))), "0:w1 z\nw2 z\n");
  EXPECT_EQ(Shown(MessageDisplay("Ask", "Q")), "0:one\ntwo\n");
  EXPECT_EQ(Shown(MessageDisplay("Ask", "Q")), "0:two\n");
}

TEST_F(MessageFile, DisplayStopsAtLinesOfTheWrongForm) {
  Open("*[Whole]\n"
       "  indented\\n\n"
       "second\\n\n"
       "has = sign\\n\n"
       "never\\n\n"
       "*[Err]\n"
       "File=cannot use %s\\n\n"
       "=for every subsection\\n\n"
       " blank key\\n=x\n"
       "Long=Longer key\\n\n"
       "stray note without equals\n"
       "Hidden=behind the note\\n\n");
  EXPECT_EQ(Shown(MessageDisplay("Whole", nullptr)), "1:  indented\nsecond\n");
  // A key that begins the requested name matches; key length 0 matches every name.
  EXPECT_EQ(Shown(MessageDisplay("Err", "FileReadError", TextImage("C:\\CONFIG.SYS"))),
            "1:cannot use C:\\CONFIG.SYS\nfor every subsection\nx");
  EXPECT_EQ(Shown(MessageDisplay("Err", "Hidden")), "1:for every subsection\nx");
  EXPECT_EQ(Shown(MessageDisplay("Missing", "Any")), "1:");
  Open("*[Keys]\nLongKeyName=x\nOther=y\n");
  EXPECT_EQ(Shown(MessageDisplay("Keys", "Long")), "1:");  // keys longer than the name never match
  // Repeating a display that wrote nothing writes nothing, not some earlier line.
  EXPECT_EQ(Shown(MessageDisplay("Keys", "Long")), "0:");
}

TEST_F(MessageFile, EscapesAndImages) {
  // Every line is a format of its own, taking the same eight images from the first.
  Open("*[Text]\n"
       "a\\\\nb\\q\\tc\\r\\a|\n"
       "100%% %s %s|\n"
       "%5s|%-7s|%.2s|%ld.%02ld|%c|%X|%d|%\n"
       "%n%p%f|%5\n");
  EXPECT_EQ(Shown(MessageDisplay("Text", nullptr, TextImage("one"), MsgImage{}, TextImage("abc"), NumberImage(6),
                                 NumberImage(2), NumberImage('D'), NumberImage(255), NumberImage(-5))),
            std::string("0:a\\nb\\q\tc\r\a|") + "100% one (null)|" + "  one|(null) |ab|6.02|D|FF|-5|%" +
                "%n%p%f|%5");
}

TEST_F(MessageFile, EscapeTableConversion) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"\\n", "\n"},         {"\\\\n", "\\n"},     {"\\\\\\n", "\\\n"}, {"\\q", "\\q"},
      {"end\\", "end\\"},    {"\\t\\r\\a", "\t\r\a"}, {"\\\\\\\\", "\\\\"},
  };
  for (const Case& c : cases) {
    char text[32];
    std::strcpy(text, c.in);
    ConvertEscChar(text);
    EXPECT_STREQ(text, c.out) << c.in;
  }
}

TEST_F(MessageFile, HundredSectionsOpenAndAHundredAndFirstFails) {
  std::string text;
  for (int i = 1; i <= 100; ++i) text += "*[S" + std::to_string(i) + "]\nline of " + std::to_string(i) + "\n";
  Open(text);
  EXPECT_EQ(Next("S1"), "line of 1");
  EXPECT_EQ(Next("S100"), "line of 100");
  tree.Write("a/ZEPSET.MSG", DosText(text + "*[S101]\nx\n"));
  EXPECT_EQ(MessageFileOpen("A:\\ZEPSET.EXE"), 1);
  EXPECT_EQ(Next("S1"), "<null>");
}

TEST_F(MessageFile, NameIsThePathCutAtItsFirstDot) {
  tree.Write("a/DIR.MSG", DosText("*[S]\nfrom DIR.MSG\n"));
  ASSERT_EQ(MessageFileOpen("A:\\DIR.X\\ZEPSET.EXE"), 0);
  EXPECT_EQ(Next("S"), "from DIR.MSG");
  tree.Write("a/NODOT.MSG", DosText("*[S]\nfrom NODOT.MSG\n"));
  ASSERT_EQ(MessageFileOpen("A:\\NODOT"), 0);
  EXPECT_EQ(Next("S"), "from NODOT.MSG");
  // 75 characters and ".MSG" fill the name's 79; one more does not fit and is refused.
  std::string dir;
  for (int i = 0; i < 7; ++i) dir += "DDDDDDD" + std::to_string(i) + "\\";
  dir += "E\\";  // "A:\" and the directories: 68 characters
  std::string host = dir;
  for (char& c : host) c = c == '\\' ? '/' : c;
  tree.Write("a/" + host + "NNNNNNN.MSG", DosText("*[S]\nlong\n"));
  EXPECT_EQ(MessageFileOpen(("A:\\" + dir + "NNNNNNN.EXE").c_str()), 0);
  EXPECT_EQ(Next("S"), "long");
  tree.Write("a/" + host + "NNNNNNNN.MSG", DosText("*[S]\nlong\n"));
  EXPECT_EQ(MessageFileOpen(("A:\\" + dir + "NNNNNNNN.EXE").c_str()), 1);
  EXPECT_EQ(MessageFileOpen("A:\\MISSING.EXE"), 1);
}

TEST_F(MessageFile, NamesTooLongToRememberAreRefused) {
  std::string longName(80, 'N');
  Open("*[" + longName + "]\nline\n*[Short]\ns\n");
  EXPECT_EQ(Next(longName.c_str()), "<null>");
  EXPECT_EQ(Next(longName.c_str()), "<null>");
  EXPECT_EQ(Shown(MessageDisplay(longName.c_str(), nullptr)), "1:");
  EXPECT_EQ(Shown(MessageDisplay("Short", longName.c_str())), "1:");
  EXPECT_EQ(Next("Short"), "s");
}

TEST_F(MessageFile, ReadErrorWhileTypingShowsTheGivenMessage) {
  Open("*[ErrorMessage]\nFileReadError=read error on %s\\n\n");
  // /proc/self/mem answers a read at its start with an I/O error: a real read fault.
  std::string error;
  ASSERT_TRUE(DosMapDrive('P', "/proc/self", &error)) << error;
  DosStream* file = DosStreamOpen("P:\\MEM", "r");
  ASSERT_NE(file, nullptr);
  TextType(file, "ErrorMessage", "FileReadError", nullptr);
  DosStreamClose(file);
  EXPECT_EQ(shown, "\nread error on (null)\n");
}
}  // namespace
