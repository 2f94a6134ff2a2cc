// Reading the formatter's host options.
#include "formatter/shell/host_options.h"

#include <cstring>

namespace {
// An option that takes a value: "--name VALUE" or "--name=VALUE".
bool TakeValue(const char* name, int argc, const char* const* argv, int* index, std::string* value,
               std::string* error) {
  const char* argument = argv[*index];
  size_t length = std::strlen(name);
  // The comparison covers only the length of the name, so the character after it decides the form:
  // '=' for a value in the same argument, the terminator for a value in the next one. With
  // "--unit", the argument "--unit=path=a" gives "path=a", because only the first '=' is skipped.
  // A match also proves the argument is at least that long, so reading argument[length] stays
  // inside the string or on its terminator.
  if (std::strncmp(argument, name, length) != 0) return false;
  if (argument[length] == '=') {
    *value = argument + length + 1;
  } else if (argument[length] == '\0') {
    // The next argument is taken as the value whatever it looks like, even when it starts with
    // "-": "--keys --json" makes "--json" the script. Advancing *index moves the loop counter of
    // ParseHostOptions, which keeps the value from being parsed again as an option or an image.
    if (*index + 1 >= argc) {
      *error = std::string(name) + " needs a value";
      // True means that the name was recognised, not that a value was found. With false here,
      // ParseOption would try the remaining names and end by replacing this message with "unknown
      // option".
      return true;
    }
    *value = argv[++*index];
  } else {
    return false;  // a longer option that starts the same way
  }
  // Catches an empty value from both forms, "--unit=" and "--unit" followed by an empty argument.
  if (value->empty()) *error = std::string(name) + " needs a value";
  return true;
}

// Turns "C", "c", "C:" or "c:" into a drive number counted from 1: 'C' - 'A' + 1 is 3, and Z gives
// 26. On false *drive keeps its earlier value.
bool ParseDriveLetter(const std::string& text, uint8_t* drive) {
  bool colon = text.size() == 2 && text[1] == ':';
  // Also turns away the empty text, so text[0] below is a real character.
  if (text.size() != 1 && !colon) return false;
  char letter = text[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return false;
  *drive = static_cast<uint8_t>(letter - 'A' + 1);
  return true;
}

// One option at argv[*index]; false with *error set when it is not usable.
bool ParseOption(int argc, const char* const* argv, int* index, HostOptions* options, std::string* error) {
  // The options without a value are compared whole, so "--json=1" matches none of them and ends as
  // an unknown option. The others go through TakeValue, which may have set *error although it
  // returned true; each branch below has to allow for an empty value.
  const char* argument = argv[*index];
  std::string value;
  if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
    options->help = true;
  } else if (std::strcmp(argument, "--version") == 0) {
    options->version = true;
  } else if (std::strcmp(argument, "--report") == 0) {
    options->report = true;
  } else if (std::strcmp(argument, "--json") == 0) {
    options->json = true;
  } else if (std::strcmp(argument, "--no-driver") == 0) {
    options->noDriver = true;
  } else if (TakeValue("--unit", argc, argv, index, &value, error)) {
    // Each --unit adds an entry to the list that also takes the plain image arguments, so units
    // keep their command-line order across both forms. The flag is false for a SPEC and true for a
    // bare image name.
    options->units.push_back(HostUnit{false, value});
  } else if (TakeValue("--boot-drive", argc, argv, index, &value, error)) {
    // The error is tested first so that a missing value keeps its own message instead of being
    // reported as a bad drive letter. The version and screen branches guard their messages in the
    // same way.
    if (error->empty() && !ParseDriveLetter(value, &options->bootDrive)) {
      *error = "--boot-drive takes a drive letter A to Z, not \"" + value + "\"";
    }
  } else if (TakeValue("--boot-image", argc, argv, index, &value, error)) {
    options->bootImage = value;
  } else if (TakeValue("--dos-version", argc, argv, index, &value, error)) {
    options->dosVersionGiven = true;
    if (error->empty() && !DosParseVersion(value.c_str(), &options->dosVersion)) {
      *error = "--dos-version takes X.Y such as 6.22 or 4.01, not \"" + value + "\"";
    }
  } else if (TakeValue("--keys", argc, argv, index, &value, error)) {
    // Scripts add up when --keys is repeated, in the order given, while a repeated --boot-image,
    // --screen or --dump-screen replaces the earlier value.
    options->keyScripts.push_back(value);
  } else if (TakeValue("--screen", argc, argv, index, &value, error)) {
    if (value == "terminal") {
      options->screen = HostScreen::kTerminal;
    } else if (value == "none") {
      options->screen = HostScreen::kNone;
    } else if (error->empty()) {
      *error = "--screen takes terminal or none, not \"" + value + "\"";
    }
  } else if (TakeValue("--dump-screen", argc, argv, index, &value, error)) {
    options->dumpScreen = value;
  } else {
    *error = std::string("unknown option ") + argument;
  }
  // An empty *error is the only sign of success, which relies on ParseHostOptions having cleared
  // it before the first option.
  return error->empty();
}
// A report reads the units it is given and shows no screen: the options of the screen and
// of a unit chosen by default do not go with it.
bool CheckReportOptions(const HostOptions& options, std::string* error) {
  // The chain reports the first conflict it meets. --json has to be tested before the early return
  // for a run without --report, or it would be accepted there silently.
  if (options.json && !options.report) *error = "--json goes with --report";
  else if (!options.report) return true;
  else if (options.units.empty()) *error = "--report needs the units to report (IMAGE or --unit SPEC)";
  else if (options.noDriver) *error = "--report reads the units of the driver, which --no-driver leaves out";
  else if (!options.keyScripts.empty() || !options.dumpScreen.empty()) *error = "--report shows no screen: leave out --keys and --dump-screen";
  return error->empty();
}
}  // namespace

bool ParseHostOptions(int argc, const char* const* argv, HostOptions* options, std::string* error) {
  // Text left over from an earlier call would make the first option look like a failure.
  error->clear();
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    // Only the first "--" is a separator. After it everything is an image name, so "-- -x.img"
    // serves a file called "-x.img", and a second "--" is a name too.
    if (!optionsEnded && std::strcmp(argument, "--") == 0) {
      optionsEnded = true;
    } else if (optionsEnded || argument[0] != '-' || argument[1] == '\0') {
      // A lone "-" is no option either: take it as the file it names.
      options->units.push_back(HostUnit{true, argument});
    } else if (!ParseOption(argc, argv, &i, options, error)) {
      // Parsing stops at the first bad option, and what the earlier ones stored stays in *options,
      // so the caller should use it only after a true result.
      return false;
    }
  }
  // Checked after the loop because the options may come in any order: "--json --report a.img" is
  // as good as "--report --json a.img".
  return CheckReportOptions(*options, error);
}

// The adjacent literals join into one constant string that lives as long as the program, so the
// caller must not free it.
const char* HostUsage() {
  return "usage: formatter [IMAGE ...] [--unit SPEC ...] [--no-driver] [--boot-drive L] [--boot-image FILE]\n"
         "                 [--dos-version X.Y] [--keys SCRIPT] [--screen terminal|none] [--dump-screen FILE]\n"
         "       formatter --report [--json] IMAGE ... [--unit SPEC ...]\n"
         "       formatter --help | --version\n";
}

// The option names, defaults and accepted values are plain text here, not taken from the parser: a
// change in ParseOption or CheckReportOptions has to be repeated in this text and in HostUsage.
const char* HostHelp() {
  return "The Magneto-optical Disk Formatter on a stand-in PC. The options set up that PC:\n"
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
         "  --json              with --report: the report as one JSON document, of the shape\n"
         "                      that formatter(1) and README give\n"
         "  --help, --version\n"
         "\n"
         "Keys of the screens (a terminal of at least 80x25; keys typed while it is smaller are\n"
         "dropped):\n"
         "  Select a Drive Unit   Up and Down move the bar, Enter takes the unit (or Quit),\n"
         "                        Esc ends the program\n"
         "  Format Type menu      Up, Down and Enter, or the hot keys: S Super Floppy, N NSR,\n"
         "                        A AT HDD Type, 1 Low Level Formatting; 2 or Esc go back to\n"
         "                        the unit list\n"
         "  Execute/Abort, Yes/No\n"
         "                        Up and Down choose, Enter answers, Esc is Abort or No\n"
         "  Volume label          letters, digits and _, Backspace; Enter takes it (at once:\n"
         "                        no label)\n"
         "  Partition table       Up and Down choose a row, Enter creates or deletes, Del\n"
         "                        deletes, Esc or Done leaves; capacity: digits, A for all\n"
         "                        the free space, Enter, Esc\n"
         "  Message boxes         any key\n"
         "  Critical error        I ignores the error, R retries\n"
         "  Ctrl-C                ends the program at once; the files served are named as\n"
         "                        after a normal quit\n"
         "After the end the program names on stderr each file it served, and whether it\n"
         "created or extended it.\n"
         "\n"
         "An image given without block= is served at the block length its own bytes say (a FAT\n"
         "boot sector, the first partition's boot sector, or an NSR anchor at block 256) when\n"
         "exactly one fits, else as 2048-byte blocks; stderr says so at the start.\n"
         "\n"
         "Exit status: 0 after a normal quit, 1 when the program refused to start (DOS version,\n"
         "no driver), 2 for bad options or no usable terminal, 3 when the key script ran out.\n"
         "A report exits 0 when it read every medium, 1 when a medium or a volume on it could\n"
         "not be read, 2 for bad options or a unit that cannot be opened.\n";
}
