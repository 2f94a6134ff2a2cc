// The formatter's host options: they set up the PC the program runs in (which MO units the
// driver serves, the DOS facts, where keys come from and where the screen goes). The
// program itself takes no arguments. They are read before the screen starts.
#pragma once
#include <string>
#include <vector>

#include "formatter/batch/batch_options.h"
#include "pc/dos/dos_system.h"

struct HostUnit {
  bool image;        // a bare IMAGE argument, else a --unit SPEC
  std::string text;  // the path, or the --unit text
};

enum class HostScreen { kTerminal, kNone };

struct HostOptions {
  std::vector<HostUnit> units;  // in the order given
  bool noDriver = false;
  uint8_t bootDrive = 0;  // 1 = A:; 0 when not given
  std::string bootImage;
  bool dosVersionGiven = false;
  DosVersion dosVersion{};
  std::vector<std::string> keyScripts;  // each a script or @FILE, taken in turn
  HostScreen screen = HostScreen::kTerminal;
  std::string dumpScreen;
  bool report = false;  // --report: say what each unit's medium holds, draw nothing
  bool json = false;    // --json: the report or the check as JSON
  bool check = false;   // --check: read every block of each unit's medium, draw nothing
  bool readData = false;  // --read: the check reads the data even where a drive could verify
  bool clockGiven = false;  // --clock: the DOS date and time stand still at these
  DosDate clockDate{};
  DosTime clockTime{};
  BatchOptions batch;  // --format and its arguments: a batch format instead of the screens
  bool help = false;
  bool version = false;
};

// False with one line naming the fault (an unknown option, a missing or malformed value).
bool ParseHostOptions(int argc, const char* const* argv, HostOptions* options, std::string* error);

// The synopsis, and the full description of every option for --help.
const char* HostUsage();
const char* HostHelp();
