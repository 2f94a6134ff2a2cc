// The formatter program on the stand-in PC: host options, the MO driver set up from them,
// the screen on the terminal or nowhere, then the formatter itself.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formatter/app/host_options.h"
#include "formatter/batch/batch_run.h"
#include "formatter/batch/outcome_lines.h"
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

// A signal that ends the program (Ctrl-C, Ctrl-\ as QUIT, TERM, HUP): the terminal back, the units'
// devices flushed and the served files named, as after a normal quit; then the signal does
// what it would have done.
void EndOnSignal(int signal) {
  TermRestoreOnSignal();
  ModrvReleaseOnSignal();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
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
  if (options.report) ModrvSetReadOnlyRun();
  // The terminal is checked before any image is opened, so that a refusal for want of a
  // terminal leaves no image created or extended behind it.
  bool batch = options.batch.format != 0;
  bool screens = !options.report && !batch;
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
  for (size_t i = 0; i < ModrvUnitCount(); ++i) units.push_back(ReportUnit{UnitDrive(i), ModrvUnitAt(i)->path.c_str()});
  int status = RunReport(units.data(), units.size(), json, stdout);
  std::fflush(stdout);
  ModrvStop(true);
  return status;
}

// --format: each unit given, in the order given, by its first drive letter.
int Batch(const BatchOptions& batch) {
  std::vector<uint16_t> drives;
  for (size_t i = 0; i < ModrvUnitCount(); ++i) drives.push_back(UnitDrive(i));
  // Ctrl-C in the middle of a format: the units' devices flushed and the served files named.
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, EndOnSignal);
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
