// Reading the formatter's host options.
#include "formatter/app/host_options.h"
#include "pc/dos/drive_letter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
// An option that takes a value: "--name VALUE" or "--name=VALUE".
bool TakeValue(const char* name, int argc, const char* const* argv, int* index, std::string* value,
               std::string* error) {
  // A true result means that the option was recognised, not that its value is good, so callers
  // must look at *error as well. A false result leaves *index, *value and *error as they were,
  // which lets a chain of calls try one name after another.
  const char* argument = argv[*index];
  size_t length = std::strlen(name);
  // This compares a prefix, so the character just after it decides. For the name "--unit", the
  // argument "--unit=x" has '=' there, "--unit" has the end of the string, and "--units" has an
  // 's' and is turned down below.
  if (std::strncmp(argument, name, length) != 0) return false;
  // The value starts after the first '=', so later ones belong to it: "--unit=path=A.IMG" gives
  // "path=A.IMG".
  if (argument[length] == '=') {
    *value = argument + length + 1;
  } else if (argument[length] == '\0') {
    // The value is the next word, whatever it looks like, even one that begins with a dash. This
    // test keeps the read inside argv when the option is the last argument.
    if (*index + 1 >= argc) {
      *error = std::string(name) + " needs a value";
      // True although there is no value: a false here would send the caller on to the other names
      // and end in "unknown option", hiding the real message.
      return true;
    }
    *value = argv[++*index];
  } else {
    return false;  // a longer option that starts the same way
  }
  // Catches "--keys=" and an empty word after "--keys". Later code reads an empty string as "not
  // given", as with the boot image and the dump path, so an empty value must not get through.
  if (value->empty()) *error = std::string(name) + " needs a value";
  return true;
}

// Takes "c", "C", "c:" or "C:" and stores the drive number counted from 1 for A:, so these four
// give 3. *drive is written only on success, which leaves 0, the mark for "not given", in place
// after a refusal.
bool ParseDriveLetter(const std::string& text, uint8_t* drive) {
  bool colon = text.size() == 2 && text[1] == ':';
  // Lengths other than 1 and 2 end here, the empty string among them, so the read of text[0] below
  // has a character to find.
  if (text.size() != 1 && !colon) return false;
  char letter = text[0];
  // Folds a small letter to its capital, so one range test serves both: 'd' - 'a' is 3, and 'A' +
  // 3 is 'D'.
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return false;
  *drive = DriveNumber(letter);
  return true;
}

// The days of `month` (1-12) in `year`: a year divisible by 4 is a leap year, except a
// century that 400 does not divide (2000 is one; the DOS clock ends before 2100).
unsigned DaysInMonth(unsigned year, unsigned month) {
  // The lengths for a common year, January at index 0. The month must already be known to be 1 to
  // 12, since month - 1 is used as the index without a test.
  static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2024 passes on the first two tests, 2000 needs the last one, and 2023 fails at once.
  bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  // The && binds before the ?:, so 29 is given just for February of a leap year and the table
  // answers for the rest.
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// "YYYY-MM-DDTHH:MM:SS" within what the DOS clock holds (years 1980 to 2099), of a day
// that exists.
bool ParseClock(const std::string& text, DosDate* date, DosTime* time) {
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // Receives whatever follows the seconds; its value is not used, but whether it gets filled
  // decides the result below.
  char end = 0;
  // Exactly 6 conversions means that the six numbers were read and nothing came after them.
  // "2024-02-29T10:20:30Z" also fills the %c, giving 7, and a text that breaks off early gives
  // fewer than 6. The %c does not skip blanks, so a trailing blank is refused too.
  if (std::sscanf(text.c_str(), "%4u-%2u-%2uT%2u:%2u:%2u%c", &year, &month, &day, &hour, &minute, &second, &end) != 6) {
    return false;
  }
  // The month is tested before the day because || stops at the first true part: DaysInMonth is not
  // reached with a month outside its table. For 2023-02-29 it gives 28 and the day is refused;
  // 2024-02-29 passes.
  if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
      hour > 23 || minute > 59 || second > 59) {
    return false;
  }
  *date = DosDate{static_cast<uint16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day)};
  *time = DosTime{static_cast<uint8_t>(hour), static_cast<uint8_t>(minute), static_cast<uint8_t>(second), 0};
  // Both outputs are written just above, after the last test, so a refused text leaves *date and
  // *time untouched.
  return true;
}

// The options of a batch format; false when argv[*index] is none of them.
bool ParseBatchOption(int argc, const char* const* argv, int* index, BatchOptions* batch, std::string* error);

// One option at argv[*index]; false with *error set when it is not usable.
bool ParseOption(int argc, const char* const* argv, int* index, HostOptions* options, std::string* error) {
  // *error must be empty on entry, because the result is read from it at the end. *index moves on
  // when a value stands in a word of its own, and then rests on that value.
  const char* argument = argv[*index];
  std::string value;
  // The options without a value are compared as whole words, so "--json=1" matches none of them
  // and ends as an unknown option.
  if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
    // Help is just noted here and parsing goes on: a faulty option later in the line, or a
    // combination that the final checks refuse, still wins over showing the help.
    options->help = true;
  } else if (std::strcmp(argument, "--version") == 0) {
    options->version = true;
  } else if (std::strcmp(argument, "--report") == 0) {
    // Conflicts between options are not judged here, since the other one may still follow;
    // CheckReportOptions looks at the complete set.
    options->report = true;
  } else if (std::strcmp(argument, "--check") == 0) {
    options->check = true;
  } else if (std::strcmp(argument, "--read") == 0) {
    options->readData = true;
  } else if (std::strcmp(argument, "--json") == 0) {
    options->json = true;
  } else if (std::strcmp(argument, "--no-driver") == 0) {
    options->noDriver = true;
  } else if (TakeValue("--unit", argc, argv, index, &value, error)) {
    // The false marks a SPEC rather than a bare image path, and SetUpPc picks the driver call by
    // it. An empty value is pushed as well, but the error already set ends the parse and main does
    // not go on with these options.
    options->units.push_back(HostUnit{false, value});
  } else if (TakeValue("--boot-drive", argc, argv, index, &value, error)) {
    // The test of *error comes first so that "--boot-drive=" keeps its "needs a value" message
    // instead of getting the one about drive letters.
    if (error->empty() && !ParseDriveLetter(value, &options->bootDrive)) {
      *error = "--boot-drive takes a drive letter A to Z, not \"" + value + "\"";
    }
  } else if (TakeValue("--boot-image", argc, argv, index, &value, error)) {
    // Only the path is kept; SetUpPc hands it to DosSetBootImage, so a fault in the file shows up
    // there and not as a parse error.
    options->bootImage = value;
  } else if (TakeValue("--dos-version", argc, argv, index, &value, error)) {
    // The flag tells SetUpPc to call DosSetVersion; without it the zeroed dosVersion in the
    // options is ignored. Setting it before the value is checked does no harm, as a malformed
    // version fails the whole parse.
    options->dosVersionGiven = true;
    if (error->empty() && !DosParseVersion(value.c_str(), &options->dosVersion)) {
      *error = "--dos-version takes X.Y such as 6.22 or 4.01, not \"" + value + "\"";
    }
  } else if (TakeValue("--keys", argc, argv, index, &value, error)) {
    // The script is not read or checked here. SetUpPc loads the scripts in this order into one
    // list of keys.
    options->keyScripts.push_back(value);
  } else if (TakeValue("--screen", argc, argv, index, &value, error)) {
    // An empty value matches neither word and also skips the last branch, which leaves the message
    // from TakeValue standing.
    if (value == "terminal") {
      options->screen = HostScreen::kTerminal;
    } else if (value == "none") {
      options->screen = HostScreen::kNone;
    } else if (error->empty()) {
      *error = "--screen takes terminal or none, not \"" + value + "\"";
    }
  } else if (TakeValue("--dump-screen", argc, argv, index, &value, error)) {
    // An empty path stands for "no dump" in SetUpPc and Finish.
    options->dumpScreen = value;
  } else if (TakeValue("--clock", argc, argv, index, &value, error)) {
    options->clockGiven = true;
    // ParseClock fills date and time together or not at all, and SetUpPc uses them as a pair under
    // clockGiven.
    if (error->empty() && !ParseClock(value, &options->clockDate, &options->clockTime)) {
      *error = "--clock takes YYYY-MM-DDTHH:MM:SS, a day that exists in the years 1980 to 2099, not \"" + value + "\"";
    }
  } else if (ParseBatchOption(argc, argv, index, &options->batch, error)) {
  } else {
    *error = std::string("unknown option ") + argument;
  }
  // Branches report a fault through *error alone, and this turns it into the result. The empty
  // branch for batch options relies on that: ParseBatchOption returns true for an option it knows
  // even when the value was bad.
  return error->empty();
}

// A check, like a report, reads only the units it is given and shows no screen.
bool CheckCheckOptions(const HostOptions& options, std::string* error) {
  // The first fault found is the one told. Reached from CheckReportOptions, which has already
  // refused --check together with --report, so that pair is not tested again.
  if (options.batch.format != 0) *error = "--check and --format do not go together";
  else if (options.units.empty()) *error = "--check needs the units to check (IMAGE or --unit SPEC)";
  else if (options.noDriver) *error = "--check reads the units of the driver, which --no-driver leaves out";
  else if (!options.keyScripts.empty() || !options.dumpScreen.empty()) *error = "--check shows no screen: leave out --keys and --dump-screen";
  // True when no branch above was taken; this needs *error to be empty on entry, which holds
  // because parsing stops at the first fault.
  return error->empty();
}

// A report reads the units it is given and shows no screen: the options of the screen and
// of a unit chosen by default do not go with it.
bool CheckReportOptions(const HostOptions& options, std::string* error) {
  // The order matters. --json and --read are tested first, or a lone --json would slip through the
  // early return for runs that are no report. The check is handed on before that return too, since
  // it has report unset. The tests after the return concern a report alone.
  if (options.json && !options.report && !options.check) *error = "--json goes with --report or --check";
  else if (options.readData && !options.check) *error = "--read goes with --check";
  else if (options.report && options.check) *error = "--report and --check do not go together";
  else if (options.check) return CheckCheckOptions(options, error);
  else if (!options.report) return true;
  else if (options.batch.format != 0) *error = "--report and --format do not go together";
  else if (options.units.empty()) *error = "--report needs the units to report (IMAGE or --unit SPEC)";
  else if (options.noDriver) *error = "--report reads the units of the driver, which --no-driver leaves out";
  else if (!options.keyScripts.empty() || !options.dumpScreen.empty()) *error = "--report shows no screen: leave out --keys and --dump-screen";
  return error->empty();
}

// Tried last in ParseOption, so a false result there becomes "unknown option". When it returns
// false nothing has been changed; when it returns true the option was one of these, and *error
// says whether its value could be used.
bool ParseBatchOption(int argc, const char* const* argv, int* index, BatchOptions* batch, std::string* error) {
  const char* argument = argv[*index];
  std::string value;
  if (std::strcmp(argument, "--new") == 0) {
    batch->newLayout = true;
  } else if (std::strcmp(argument, "--yes") == 0) {
    batch->yes = true;
  } else if (TakeValue("--format", argc, argv, index, &value, error)) {
    // The value is parsed only if TakeValue found one, so its message is not replaced. The format
    // field matters beyond the batch: main and the checks here take 0 to mean that no batch format
    // was asked for.
    if (error->empty()) ParseBatchFormat(value, batch, error);
  } else if (TakeValue("--label", argc, argv, index, &value, error)) {
    if (error->empty()) ParseBatchLabel(value, batch, error);
  } else if (TakeValue("--partition", argc, argv, index, &value, error)) {
    if (error->empty()) ParseBatchPartition(value, batch, error);
  } else {
    return false;
  }
  return true;
}
}  // namespace

// Whether the option `argument` ("--name" or "--name=VALUE") may be given more than once:
// the units, the key scripts (taken in turn) and the partitions (made in turn) add up; any
// other taken twice would silently lose the first.
bool Repeats(const std::string& name) { return name == "--unit" || name == "--keys" || name == "--partition"; }

// The option's name, "-h" as "--help".
std::string OptionName(const char* argument) {
  // strcspn counts up to the first '=' or to the end if there is none, so "--unit=path=A.IMG" and
  // "--unit" both give "--unit" and count as the same option.
  std::string name(argument, std::strcspn(argument, "="));
  // Makes "-h --help" count as one option given twice.
  return name == "-h" ? "--help" : name;
}

// Works in two stages: the loop stores the arguments one by one, then the combination is judged.
// After a false result *options may be partly filled, even with the value that was refused, and
// should not be used.
bool ParseHostOptions(int argc, const char* const* argv, HostOptions* options, std::string* error) {
  // The helpers take an empty *error to mean success, so text left by the caller would make the
  // first option fail.
  error->clear();
  bool optionsEnded = false;
  std::vector<std::string> seen;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    // Just the first "--" is a separator. After it, words are taken as images whatever they start
    // with, a second "--" included.
    if (!optionsEnded && std::strcmp(argument, "--") == 0) {
      optionsEnded = true;
    } else if (optionsEnded || argument[0] != '-' || argument[1] == '\0') {
      // A lone "-" is no option either: take it as the file it names.
      options->units.push_back(HostUnit{true, argument});
    } else {
      std::string name = OptionName(argument);
      // Looked up before the name is added below, or an option would count as its own repeat.
      bool twice = std::find(seen.begin(), seen.end(), name) != seen.end();
      // Passing &i lets an option use up the next word: with "--keys F1 A.IMG", i goes from 1 to 2
      // here and the loop's ++i moves it to 3, the image. A bad value is reported ahead of a
      // repeat.
      if (!ParseOption(argc, argv, &i, options, error)) return false;
      if (twice && !Repeats(name)) {
        *error = name + " is given twice";
        return false;
      }
      // Flags are recorded too, so "--json --json" is refused although the second changes nothing.
      seen.push_back(name);
    }
  }
  // Run after the loop so that the order of the arguments does not matter: "--json --report" is as
  // good as "--report --json". The && skips the batch checks after a first fault, which keeps that
  // message.
  return CheckReportOptions(*options, error) &&
         CheckBatchOptions(options->batch, options->units.size(),
                           !options->keyScripts.empty() || !options->dumpScreen.empty(), options->noDriver, error);
}

// BadOptions prints this after the fault, and --help prints it ahead of the full text. The text
// has to end with a newline itself, since BadOptions adds none.
const char* HostUsage() {
  return "usage: formatter [IMAGE ...] [--unit SPEC ...] [--no-driver] [--boot-drive L] [--boot-image FILE]\n"
         "                 [--dos-version X.Y] [--keys SCRIPT] [--screen terminal|none] [--dump-screen FILE]\n"
         "                 [--clock YYYY-MM-DDTHH:MM:SS]\n"
         "       formatter --report [--json] IMAGE ... [--unit SPEC ...]\n"
         "       formatter --check [--json] [--read] IMAGE ... [--unit SPEC ...]\n"
         "       formatter --format super-floppy|nsr|at|low-level [--label TEXT] [--partition SIZE[:LABEL] ...]\n"
         "                 [--new] [--yes] IMAGE ... [--unit SPEC ...]\n"
         "       formatter --help | --version\n";
}

// main prints this between the synopsis and ModrvUnitUsage(), and that last text is what "(below)"
// at --unit refers to. The exit statuses 2, 3 and 4 named here must stay in step with the kExit
// constants in main.cpp.
const char* HostHelp() {
  // Adjacent literals join into one string, so a line that lacks its "\n" runs into the next. The
  // string is static and the caller has nothing to free.
  return "The Magneto-optical Disk Formatter, run on a stand-in PC that the options below set up.\n"
         "  IMAGE               an MO unit served from the image file or block device IMAGE\n"
         "                      (the same as --unit path=IMAGE), which must exist (to make a new\n"
         "                      one, give its size: --unit path=IMAGE,blocks=N); with no unit at\n"
         "                      all, MO.IMG in the current directory, created as a 640 MB medium\n"
         "                      when missing\n"
         "  --unit SPEC         an MO unit as key=value items (below)\n"
         "  --no-driver         the MO device driver is not loaded\n"
         "  --boot-drive L      the drive the PC started from (default C)\n"
         "  --boot-image FILE   the file whose first sector is the boot drive's boot sector\n"
         "                      (default a built-in one)\n"
         "  --dos-version X.Y   the DOS version reported (default 6.22)\n"
         "  --keys SCRIPT       keys to take instead of the keyboard, as blank-separated tokens:\n"
         "                      Enter Esc Up Down Del Bksp F1..F10, a single character, or \"text\";\n"
         "                      @FILE reads the script from FILE. When the keys are used up the\n"
         "                      program ends as if the user had left (exit status 3)\n"
         "  --screen terminal|none  draw on this terminal (at least 80x25), or nowhere\n"
         "  --dump-screen FILE  write the last screen (25 lines of UTF-8) to FILE at the end\n"
         "  --report            draw nothing: say on stdout what each unit's medium holds (its\n"
         "                      blocks, the format found, and each FAT volume's start, size,\n"
         "                      partition, label, FAT type, cluster size, free space and\n"
         "                      serial); the images are opened read-only, never made or\n"
         "                      extended\n"
         "  --json              with --report or --check: the result as one JSON document, of the\n"
         "                      shape that formatter(1) and share/doc/mo-tools/README.md give\n"
         "  --check             draw nothing: read every block of each unit's medium in runs as\n"
         "                      long as a request carries, writing nothing (images are opened\n"
         "                      read-only); on stderr one line per unreadable range as it is\n"
         "                      found (a failing run is read again in halves down to the\n"
         "                      single blocks; a drive's sense for the first few) and, on a\n"
         "                      terminal, a bar with the blocks read, the rate and the time\n"
         "                      left; on stdout per unit the blocks read, time and rate, the\n"
         "                      layout with the unreadable blocks marked X, and each range with\n"
         "                      the partition and structure it lies in (boot sector, FAT, root\n"
         "                      directory, data clusters, partition table, NSR descriptors); a\n"
         "                      drive's primary and grown defect counts; a drive that takes\n"
         "                      VERIFY checks the runs itself, without sending their data.\n"
         "                      Ctrl-C ends it with the figures so far\n"
         "  --read              with --check: read the data even where the drive could verify\n"
         "  --clock YYYY-MM-DDTHH:MM:SS  the DOS date and time stand still at this moment (the\n"
         "                      volume serials come from it: the same clock, the same bytes)\n"
         "  --help, --version\n"
         "\n"
         "A batch format draws nothing: it formats each unit given with the menu's own flow,\n"
         "answered from the options below, one line per step on stderr (and a moving bar when\n"
         "stderr is a terminal), the result on stdout (\"D: Super Floppy, 640 MB free\", a line\n"
         "per partition made):\n"
         "  --format TYPE       super-floppy, nsr, at (AT HDD Type) or low-level\n"
         "  --label TEXT        the Super Floppy volume's label (letters, digits and _, at most\n"
         "                      11; letters become capitals); default none\n"
         "  --partition SIZE[:LABEL]  with nsr or at, a new partition of SIZE MB, or max for the\n"
         "                      largest the free space gives (what A offers in the capacity\n"
         "                      window), with its label; may repeat (ten rows); default one max\n"
         "  --new               lay out anew a medium that holds a layout of this type (erased\n"
         "                      as the menu erases it); without it the new partitions are\n"
         "                      added to the layout there\n"
         "  --yes               format a medium that holds something (any format, data in its\n"
         "                      first blocks, or a signature libblkid finds: a swap area, a\n"
         "                      file system, a partition table); without it such a medium is\n"
         "                      left as it is and one line says what it holds\n"
         "A refusal or failure is the message the screen would show, in one line naming the\n"
         "drive. Units that follow a refused or failed one are still formatted.\n"
         "\n"
         "Keys of the screens (a terminal of at least 80x25; keys typed while it is smaller are\n"
         "dropped):\n"
         "  Select a Drive Unit   Up and Down move the bar, Enter takes the unit (or Quit),\n"
         "                        Esc ends the program\n"
         "  Format Type menu      Up, Down and Enter, or the hot keys: S Super Floppy, N NSR,\n"
         "                        A AT HDD Type, 1 Low Level Formatting; 2 or Esc go back to\n"
         "                        the unit list; a low-level format's result comes back here\n"
         "  Execute/Abort, Yes/No\n"
         "                        Up and Down choose, Enter answers, Esc is Abort or No\n"
         "  Volume label          letters, digits and _, Backspace; Enter takes it (at once:\n"
         "                        no label)\n"
         "  Partition table       Up and Down choose a row, Enter creates; on a used row Enter\n"
         "                        or Del asks \"Delete the partition?\" (Yes chosen); Esc or\n"
         "                        Done leaves, asking Register/Abort after a change, else\n"
         "                        Yes/No (No goes back to the table); capacity: digits, A for\n"
         "                        all the free space, Enter, Esc\n"
         "  Low level format      Now Time is the time taken so far; the 8 to 12 minutes the\n"
         "                        question names are a real drive's (an image: format-seconds)\n"
         "  Message boxes         any key; after \"Push any Key, and Quit.\" the unit list\n"
         "                        comes back\n"
         "  Critical error        I ignores the error, R retries\n"
         "  Ctrl-C                ends the program at once; the files served are named as\n"
         "                        after a normal quit\n"
         "After the end the program names on stderr each file it served, and whether it\n"
         "created or extended it.\n"
         "\n"
         "After the end the full-screen program also says on stderr, for each unit, what its\n"
         "last format made, or that it failed and why.\n"
         "\n"
         "An image given without block= is served at the block length its own bytes say (a FAT\n"
         "boot sector, the first partition's boot sector, an NSR anchor at block 256, or a\n"
         "partition table that overruns the medium at the other lengths) when exactly one fits,\n"
         "else as 2048-byte blocks; stderr says so at the start. A format over such an image\n"
         "that holds something, at a length not read from it, waits for block=.\n"
         "\n"
         "Exit status: 0 after a normal quit, 1 when the program refused to start (DOS version,\n"
         "no driver), 2 for bad options or no usable terminal, 3 when the key script ran out,\n"
         "4 when a unit's last format failed while writing (the medium may be partly written).\n"
         "A batch format exits 0 when every unit was formatted, 1 when a unit was refused before\n"
         "anything was written, 4 when a format failed while writing, 2 for bad options.\n"
         "A report exits 0 when it read every medium, 1 when a medium or a volume on it could\n"
         "not be read, 2 for bad options or a unit that cannot be opened (the others are still\n"
         "reported).\n"
         "A check exits 0 when every block was read, 1 when unreadable blocks were found, 4 when\n"
         "a medium was or became unusable (not ready, changed, no answer), 2 for bad options.\n"
         "Ended by a signal (Ctrl-C's SIGINT, a kill's SIGTERM) the program, in any of its\n"
         "ways, ends by that signal, which a shell shows as 130 or 143 (128 + its number).\n";
}
