// The formatter program on the stand-in PC: host options, the MO driver set up from them,
// the screen on the terminal or nowhere, then the formatter itself.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "formatter/app/host_options.h"
#include "formatter/batch/batch_run.h"
#include "formatter/batch/batch_ui.h"
#include "formatter/batch/outcome_lines.h"
#include "formatter/check/run_check.h"
#include "formatter/formats/format_outcome.h"
#include "formatter/report/run_report.h"
#include "formatter/shell/main_flow.h"
#include "formatter/shell/version.h"
#include "pc/bios/front_end.h"
#include "pc/bios/key_script.h"
#include "pc/bios/keyboard.h"
#include "pc/bios/page_dump.h"
#include "pc/bios/text_page.h"
#include "pc/dos/absolute_disk.h"
#include "pc/dos/dos_system.h"
#include "pc/dos/drive_letter.h"
#include "pc/modrv/modrv_host.h"
#include "pc/modrv/modrv_unit.h"
#include "pc/modrv/shown_name.h"
#include "pc/term/terminal.h"

namespace {
constexpr int kExitBadOptions = 2;
constexpr int kExitKeysRanOut = 3;
constexpr int kExitFormatFailed = 4;

std::string dumpPath;
DosDate fixedDate{};
DosTime fixedTime{};

int BadOptions(const std::string& fault) {
  std::fprintf(stderr, "formatter: %s\n%s", fault.c_str(), HostUsage());
  return kExitBadOptions;
}

int CannotStart(const std::string& fault) {
  std::fprintf(stderr, "formatter: %s\n", fault.c_str());
  return kExitBadOptions;
}

// The end of every run: the screen dump, the terminal back, the driver's files released.
void Finish(const TextPage& lastPage) {
  std::string error;
  bool dumped = dumpPath.empty() || DumpPage(lastPage, dumpPath.c_str(), &error);
  BiosFrontEnd().restore();
  if (!dumped) std::fprintf(stderr, "formatter: %s\n", error.c_str());
  PrintFormatOutcomes(stderr);
  ModrvStop(true);
}

// Writes `text` to stderr with nothing but write(), as a signal handler may.
void WriteOnSignal(const char* text) {
  size_t length = 0;
  while (text[length] != '\0') ++length;
  while (length > 0) {
    ssize_t written = write(STDERR_FILENO, text, length);
    if (written <= 0) return;
    text += written;
    length -= static_cast<size_t>(written);
  }
}

// The line for a format the signal cut short: the drive, and whether the medium may be
// partly written (a write request was sent) or nothing was written yet.
void TellInterruptedFormat() {
  uint16_t drive = FormatRunningDrive();
  if (drive == 0) return;
  static const char kWrote[] = "X: the format was interrupted; the medium may be partly written\n";
  static const char kNothing[] = "X: the format was interrupted; nothing was written\n";
  char line[sizeof kWrote];
  const char* text = RunningFormatWrote() ? kWrote : kNothing;
  size_t i = 0;
  for (; text[i] != '\0'; ++i) line[i] = text[i];
  line[i] = '\0';
  line[0] = static_cast<char>('A' - 1 + drive);
  // A progress bar of the batch may stand on the terminal's last line.
  if (isatty(STDERR_FILENO)) WriteOnSignal("\r\033[K");
  WriteOnSignal(line);
}

// A signal that ends the program (Ctrl-C, Ctrl-\ as QUIT, TERM, HUP): the terminal back, a
// format it cut short named with its drive, the units' devices flushed (a drive's table read
// again by the kernel) and the served files named, as after a normal quit; then the signal
// does what it would have done, so the exit status is the signal's.
void EndOnSignal(int signal) {
  TermRestoreOnSignal();
  TellInterruptedFormat();
  ModrvReleaseOnSignal();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// A batch format's bar is cleared first: the served files' lines start a line of their own.
void EndBatchOnSignal(int signal) {
  ClearBatchBarOnSignal();
  EndOnSignal(signal);
}

void OnKeysExhausted() {
  Finish(BiosPage());
  std::exit(kExitKeysRanOut);
}

// Everything before the screen starts: the DOS facts, the keys, the driver's units.
int SetUpPc(const HostOptions& options, std::vector<uint16_t>* keys) {
  std::string error;
  // These messages hold a file name or a word as given, shown escaped like the units' names.
  for (const std::string& script : options.keyScripts) {
    if (!LoadKeyScript(script.c_str(), keys, &error)) return BadOptions(ModrvShownName(error));
  }
  if (options.dosVersionGiven) DosSetVersion(options.dosVersion);
  if (options.bootDrive != 0) DosSetBootDrive(options.bootDrive);
  if (!options.bootImage.empty() && !DosSetBootImage(options.bootImage.c_str(), &error)) {
    return CannotStart(ModrvShownName(error));
  }
  if (!options.dumpScreen.empty() && !CheckDumpPath(options.dumpScreen.c_str(), &error)) {
    return CannotStart(ModrvShownName(error));
  }
  if (options.clockGiven) {
    fixedDate = options.clockDate;
    fixedTime = options.clockTime;
    DosSetDateSource([] { return fixedDate; });
    DosSetClockSource([] { return fixedTime; });
  }
  if (options.noDriver) ModrvSetNoDriver();
  for (const HostUnit& unit : options.units) {
    bool added = unit.image ? ModrvAddImage(unit.text.c_str(), &error) : ModrvAddUnitSpec(unit.text.c_str(), &error);
    if (!added) return BadOptions(error);
  }
  if (options.report || options.check) ModrvSetReadOnlyRun();
  // The terminal is checked before any image is opened, so that a refusal for want of a
  // terminal leaves no image created or extended behind it.
  bool batch = options.batch.format != 0;
  bool screens = !options.report && !options.check && !batch;
  if (screens && options.screen == HostScreen::kTerminal && !TermCheck(&error)) return CannotStart(error);
  if (!ModrvStart(&error)) return CannotStart(error);
  std::fputs(ModrvStartText().c_str(), stderr);
  return 0;
}

// The DOS drive number (1 = A:) of the stand-in's unit `index`: its first drive letter.
uint16_t UnitDrive(size_t index) { return DriveNumber(ModrvUnitAt(index)->firstLetter); }

// --report: each unit's medium on stdout, read through the driver as the menu reads it.
int Report(bool json) {
  std::vector<ReportUnit> units;
  for (size_t i = 0; i < ModrvUnitCount(); ++i) {
    const ModrvUnit& unit = *ModrvUnitAt(i);
    units.push_back(ReportUnit{UnitDrive(i), unit.path.c_str(), unit.refusal.empty() ? nullptr : unit.refusal.c_str()});
  }
  int status = RunReport(units.data(), units.size(), json, stdout);
  std::fflush(stdout);
  ModrvStop(true);
  return status;
}

// Ctrl-C in a check: the first ends it after the request under way, with the figures so far;
// another ends the program at once, as in the other ways.
volatile sig_atomic_t checkSignal = 0;
void StopCheckOnSignal(int signal) {
  if (CheckStopAsked()) EndOnSignal(signal);
  checkSignal = signal;
  AskCheckStop();
}

// --check: every block of each unit's medium, then the units let go; a check stopped by a
// signal ends by that signal after its figures, as a report or a batch would.
int Check(const HostOptions& options) {
  // A unit that could not be opened is not checked; the others are, and the run ends with 2
  // at least (its refusal is named with the files served).
  std::vector<CheckUnit> units;
  bool refused = false;
  for (size_t i = 0; i < ModrvUnitCount(); ++i) {
    const ModrvUnit& unit = *ModrvUnitAt(i);
    refused = refused || !unit.refusal.empty();
    if (unit.refusal.empty()) units.push_back(CheckUnit{UnitDrive(i), unit.path.c_str()});
  }
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, StopCheckOnSignal);
  CheckOptions check{options.json, !options.readData, isatty(STDERR_FILENO) == 1};
  int status = RunCheck(units.data(), units.size(), check, stdout);
  if (refused && status < 2) status = 2;
  std::fflush(stdout);
  ModrvStop(true);
  if (CheckStopAsked()) {
    std::signal(checkSignal, SIG_DFL);
    std::raise(checkSignal);
  }
  return status;
}

// --format: each unit given, in the order given, by its first drive letter.
int Batch(const BatchOptions& batch) {
  std::vector<uint16_t> drives;
  for (size_t i = 0; i < ModrvUnitCount(); ++i) drives.push_back(UnitDrive(i));
  // Ctrl-C in the middle of a format: the units' devices flushed and the served files named.
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, EndBatchOnSignal);
  int status = RunBatch(batch, drives.data(), drives.size());
  std::fflush(stdout);
  ModrvStop(true);
  return status;
}
}  // namespace

int main(int argc, char** argv) {
  HostOptions options;
  std::string error;
  if (!ParseHostOptions(argc, argv, &options, &error)) return BadOptions(ModrvShownName(error));
  if (options.help) {
    std::printf("%s\n%s\n%s", HostUsage(), HostHelp(), ModrvUnitUsage());
    return 0;
  }
  if (options.version) {
    std::printf("formatter %u.%02u\n", static_cast<unsigned>(kProgramVersionMajor),
                static_cast<unsigned>(kProgramVersionMinor));
    return 0;
  }

  std::vector<uint16_t> keys;
  int status = SetUpPc(options, &keys);
  if (status != 0) return status;
  if (options.report) return Report(options.json);
  if (options.check) return Check(options);
  if (options.batch.format != 0) return Batch(options.batch);

  if (options.screen == HostScreen::kTerminal) {
    if (!TermStart(&error)) {
      ModrvStop(false);
      return CannotStart(error);
    }
    BiosSetFrontEnd(TermFrontEnd());
  } else {
    BiosSetFrontEnd(HeadlessFrontEnd());
  }
  // After the terminal's own handlers, which these replace (and do the terminal's part of).
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, EndOnSignal);
  for (uint16_t key : keys) BiosQueueKey(key);
  BiosSetScriptMode(!options.keyScripts.empty());
  dumpPath = options.dumpScreen;
  BiosSetKeysExhaustedHandler(OnKeysExhausted);

  status = FormatterMain(kFormatRoutines);
  // The program has given the screen back, which cleared it: the dump shows the page as
  // the program left it just before.
  Finish(BiosPageBeforeModeSet());
  if (status == 0 && AnyFormatFailedWriting()) status = kExitFormatFailed;
  return status;
}
