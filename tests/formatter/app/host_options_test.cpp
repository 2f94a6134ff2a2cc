// The formatter's host options: what each option sets, the order of units, and the faults
// that are named.
#include "formatter/app/host_options.h"

#include <gtest/gtest.h>

namespace {
// Puts a program name in front as argv[0], so a test lists only what a user would type after it.
// The vector is taken by value, so the caller's list keeps its contents. A failed parse marks the
// test failed with the parser's message but does not stop it: the options come back as far as they
// were filled.
HostOptions Parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "formatter");
  HostOptions options;
  std::string error;
  EXPECT_TRUE(ParseHostOptions(static_cast<int>(arguments.size()), arguments.data(), &options, &error)) << error;
  return options;
}

// The counterpart of Parse for command lines that must be refused: the options are thrown away and
// the message is the result. If the parse succeeds, the expectation here fails, and the caller
// goes on to search whatever text was left in the message.
std::string Fault(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "formatter");
  HostOptions options;
  std::string error;
  EXPECT_FALSE(ParseHostOptions(static_cast<int>(arguments.size()), arguments.data(), &options, &error));
  return error;
}

// Mixes the two spellings, a value as the next argument and a value after "=", in one command
// line. The bare "--" ends the options, so "--odd-name.img" after it is an image name and not an
// unknown option.
TEST(HostOptionsTest, EveryOptionSetsItsPart) {
  HostOptions options = Parse({"a.img", "--unit", "path=b.img,kind=ide", "--no-driver", "--boot-drive", "a:",
                               "--boot-image=boot.img", "--dos-version", "4.01", "--keys", "Enter", "--keys=@k.txt",
                               "--screen", "none", "--dump-screen", "out.txt", "--", "--odd-name.img"});
  // An ASSERT, because the lines below index the units and would read past the end of a shorter
  // list.
  ASSERT_EQ(options.units.size(), 3u);
  // Units stay in command-line order whichever way they were given. The flag tells a bare image
  // name from the text of --unit, which is kept whole and not split into its keys here.
  EXPECT_TRUE(options.units[0].image);
  EXPECT_EQ(options.units[0].text, "a.img");
  EXPECT_FALSE(options.units[1].image);
  EXPECT_EQ(options.units[1].text, "path=b.img,kind=ide");
  EXPECT_TRUE(options.units[2].image);
  EXPECT_EQ(options.units[2].text, "--odd-name.img");
  EXPECT_TRUE(options.noDriver);
  // Drives count from 1 for A, in either letter case, and a colon after the letter is accepted.
  EXPECT_EQ(options.bootDrive, 1);
  EXPECT_EQ(options.bootImage, "boot.img");
  EXPECT_TRUE(options.dosVersionGiven);
  EXPECT_EQ(options.dosVersion.major, 4);
  // The digits after the point are read as a number, so "4.01" gives minor 1.
  EXPECT_EQ(options.dosVersion.minor, 1);
  // Key scripts keep their order, and "@k.txt" keeps its "@": the parser stores the text as given.
  EXPECT_EQ(options.keyScripts, (std::vector<std::string>{"Enter", "@k.txt"}));
  EXPECT_EQ(options.screen, HostScreen::kNone);
  EXPECT_EQ(options.dumpScreen, "out.txt");
  EXPECT_FALSE(options.help);
}

TEST(HostOptionsTest, Defaults) {
  HostOptions options = Parse({});
  EXPECT_TRUE(options.units.empty());
  EXPECT_FALSE(options.noDriver);
  // 0 stands for no drive given; it cannot be mistaken for A, which is 1.
  EXPECT_EQ(options.bootDrive, 0);
  EXPECT_FALSE(options.dosVersionGiven);
  EXPECT_EQ(options.screen, HostScreen::kTerminal);
  EXPECT_TRUE(Parse({"--help"}).help);
  EXPECT_TRUE(Parse({"-h"}).help);
  EXPECT_TRUE(Parse({"--version"}).version);
  // The upper end of the range: Z is the 26th letter.
  EXPECT_EQ(Parse({"--boot-drive=Z"}).bootDrive, 26);
  HostOptions report = Parse({"--report", "--json", "a.img", "--unit", "path=b.img"});
  EXPECT_TRUE(report.report && report.json);
  EXPECT_EQ(report.units.size(), 2u);
  EXPECT_EQ(Parse({"--screen=terminal"}).screen, HostScreen::kTerminal);
  // What repeats by design: units, key scripts, partitions. The last days of February.
  HostOptions many = Parse({"--format", "at", "--partition", "8", "--partition=max", "--unit", "path=a.img",
                            "--unit=path=b.img", "c.img"});
  EXPECT_EQ(many.batch.partitions.size(), 2u);
  EXPECT_EQ(many.units.size(), 3u);
  EXPECT_EQ(Parse({"--keys", "Enter", "--keys", "Esc"}).keyScripts.size(), 2u);
  // 2024 divides by 4 and 2000 by 400, so both have a 29 February; 2023 has neither and ends the
  // month on the 28th.
  for (const char* clock : {"2024-02-29T23:59:59", "2000-02-29T00:00:00", "2023-02-28T00:00:00", "2099-12-31T00:00:00"}) {
    HostOptions timed = Parse({"--clock", clock});
    EXPECT_TRUE(timed.clockGiven) << clock;
  }
  EXPECT_EQ(Parse({"--clock=2024-02-29T01:02:03"}).clockDate.day, 29);
}

// Each case is a command line with a piece of the message it must give. A piece that is a quoted
// value, such as "5", checks that the message repeats what the user typed. For a value given
// twice, the cases mix the spellings, so that "--label A --label=B" counts as a repeat too.
TEST(HostOptionsTest, FaultsAreNamed) {
  struct Case {
    std::vector<const char*> arguments;
    // A part of the message, not the whole, so the wording around it can change without breaking
    // the case.
    const char* fault;
  } cases[] = {
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"-x"}, "unknown option -x"},
      {{"--units=x"}, "unknown option --units=x"},
      {{"--unit"}, "--unit needs a value"},
      {{"--keys="}, "--keys needs a value"},
      {{"--dos-version", "five"}, "--dos-version takes X.Y"},
      {{"--dos-version=5"}, "\"5\""},
      {{"--boot-drive", "CD"}, "--boot-drive takes a drive letter"},
      {{"--boot-drive=1"}, "\"1\""},
      {{"--screen", "curses"}, "--screen takes terminal or none, not \"curses\""},
      {{"a.img", "--dump-screen"}, "--dump-screen needs a value"},
      {{"a.img", "--json"}, "--json goes with --report or --check"},
      {{"--report", "--json"}, "--report needs the units to report"},
      {{"--report", "a.img", "--no-driver"}, "--no-driver leaves out"},
      {{"--report", "a.img", "--keys", "Enter"}, "--report shows no screen"},
      {{"--report", "a.img", "--format", "at"}, "--report and --format do not go together"},
      // A day that does not exist, which a field check alone takes.
      {{"--clock", "2024-02-30T00:00:00"}, "a day that exists"},
      {{"--clock", "2023-02-29T12:00:00"}, "\"2023-02-29T12:00:00\""},
      {{"--clock=2100-02-29T00:00:00"}, "--clock takes"},
      {{"--clock", "2024-04-31T00:00:00"}, "--clock takes"},
      // An option given twice would lose its first value; each is named, in either spelling.
      {{"a.img", "--format", "at", "--format", "nsr"}, "--format is given twice"},
      {{"a.img", "--format", "super-floppy", "--label", "A", "--label=B"}, "--label is given twice"},
      {{"--clock=2024-01-01T00:00:00", "--clock", "2024-01-02T00:00:00"}, "--clock is given twice"},
      {{"--screen", "none", "--screen", "terminal"}, "--screen is given twice"},
      {{"--boot-drive", "C", "--boot-drive=D"}, "--boot-drive is given twice"},
      {{"--report", "--report", "a.img"}, "--report is given twice"},
      {{"a.img", "--format", "at", "--yes", "--yes"}, "--yes is given twice"},
  };
  for (const Case& c : cases) {
    std::string error = Fault(c.arguments);
    // The first argument is printed to tell which case failed, so a case needs at least one
    // argument.
    EXPECT_NE(error.find(c.fault), std::string::npos) << c.arguments[0] << ": " << error;
    // The message has to stay on one line, in each of the cases.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}
}  // namespace
