// Running the check over the units given.
#include "formatter/check/run_check.h"

#include <csignal>
#include <cstring>

#include "formatter/check/check_output.h"
#include "formatter/check/medium_scan.h"
#include "formatter/core/status.h"
#include "formatter/device/requests.h"
#include "formatter/report/medium_report.h"

namespace {
// One place for each drive letter A: to Z:; RunCheck cuts a longer list to this.
constexpr size_t kUnitPlaces = 26;
constexpr uint16_t kMediumNotReady = 0xFF;
// A flag on top of the medium type, masked off before types are compared: 0x8081 counts as 0x81.
constexpr uint16_t kMediumWriteProtected = 0x8000;

// Static because each entry holds a scan with 512 range places, over 100 KB for 26 units, and
// because the JSON document is printed from all of them after the last unit.
UnitCheck checks[kUnitPlaces];
// Set from a signal handler while the scan runs, hence the volatile sig_atomic_t.
volatile sig_atomic_t stopAsked = 0;

struct UnitContext {
  const CheckOptions* options;
  char letter;
  // Ranges told with their sense text so far; a range whose text came out empty does not use up
  // the allowance.
  uint32_t sensesNamed;
};

void OnRun(const CheckScan& scan, void* context) {
  auto* unit = static_cast<UnitContext*>(context);
  if (unit->options->bar) ShowCheckBar(scan, unit->letter);
}

void OnRange(const CheckScan&, const CheckRange& range, void* context) {
  auto* unit = static_cast<UnitContext*>(context);
  std::string sense = unit->sensesNamed < kCheckSenseNamed ? CheckSenseText(range.why) : "";
  if (!sense.empty()) ++unit->sensesNamed;
  if (range.first == range.last) {
    CheckLine("%c: block %u unreadable%s%s", unit->letter, static_cast<unsigned>(range.first), sense.empty() ? "" : ": ",
              sense.c_str());
  } else {
    CheckLine("%c: blocks %u-%u unreadable%s%s", unit->letter, static_cast<unsigned>(range.first),
              static_cast<unsigned>(range.last), sense.empty() ? "" : ": ", sense.c_str());
  }
}

bool OnStop(void*) { return stopAsked != 0; }

// The medium, checked as the unit selection checks it; false with the reason when it
// cannot be read at all.
bool MediumUsable(uint16_t drive, UnitCheck* check) {
  uint16_t type = 0;
  uint32_t count = 0;
  uint32_t length = 0;
  const char* problem = nullptr;
  // The type means something only once the driver has answered, so the call's status is tested
  // first.
  if (GetMediumInfo(drive, &type, &count, &length) != kStatusOk) problem = "the driver does not report the medium";
  else if (type == kMediumNotReady) problem = "the unit is not ready";
  else if ((type & ~kMediumWriteProtected) == 0x81 || (type & ~kMediumWriteProtected) == 0x84) problem = "the medium needs a low-level format";
  // Looked at only when nothing else is wrong, so that a unit that is not ready is not reported
  // for its block length.
  if (problem == nullptr && length != 512 && length != 1024 && length != 2048) {
    std::snprintf(check->problem, sizeof check->problem, "blocks of %u bytes, which this program does not treat",
                  static_cast<unsigned>(length));
    return false;
  }
  if (problem != nullptr) {
    std::snprintf(check->problem, sizeof check->problem, "%s", problem);
    return false;
  }
  return true;
}

int CheckUnitMedium(const CheckUnit& unit, const CheckOptions& options, UnitCheck* check) {
  // The entry may still hold the figures of an earlier run.
  std::memset(check, 0, sizeof *check);
  check->report.letter = static_cast<char>('A' - 1 + unit.drive);
  check->report.path = unit.path;
  if (!MediumUsable(unit.drive, check)) {
    // ReadMediumReport is not reached on this path, so the defect counts are fetched here.
    GetDefectCounts(unit.drive, &check->report.defects);
    CheckLine("%c: not checked: %s", check->report.letter, check->problem);
    return kCheckExitUnusable;
  }
  // Has to come before the scan, which takes its block count and block length from this report.
  ReadMediumReport(unit.drive, unit.path, &check->report);
  check->scanned = true;
  UnitContext context{&options, check->report.letter, 0};
  CheckHooks hooks{OnRun, OnRange, OnStop, &context};
  ScanMedium(unit.drive, check->report.blockCount, check->report.blockLength, options.verify, hooks, &check->scan);
  // The bar goes before a closing line is written.
  ClearCheckBar();
  const CheckScan& scan = check->scan;
  // An interrupted check is no failure: it goes on to the return below and is judged by the blocks
  // checked so far.
  if (scan.end != kCheckDone && scan.end != kCheckInterrupted) {
    CheckLine("%c: stopped after %u of %u blocks: %s", check->report.letter, static_cast<unsigned>(scan.checked),
              static_cast<unsigned>(scan.blockCount), CheckEndText(scan.end));
    return kCheckExitUnusable;
  }
  return scan.unreadable > 0 ? kCheckExitUnreadable : kCheckExitReadable;
}
}  // namespace

void AskCheckStop() { stopAsked = 1; }
bool CheckStopAsked() { return stopAsked != 0; }

int RunCheck(const CheckUnit* units, size_t count, const CheckOptions& options, FILE* out) {
  if (count > kUnitPlaces) count = kUnitPlaces;
  // A stop left from an earlier run would otherwise end this one before its first unit.
  stopAsked = 0;
  int status = kCheckExitReadable;
  size_t done = 0;
  for (size_t i = 0; i < count && stopAsked == 0; ++i) {
    int unitStatus = CheckUnitMedium(units[i], options, &checks[i]);
    // The highest status stays: units ending 1, 4 and 0 give 4.
    if (unitStatus > status) status = unitStatus;
    ++done;
    if (!options.json) {
      if (i > 0) std::fputc('\n', out);
      PrintCheckText(checks[i], out);
      std::fflush(out);
    }
  }
  // Takes `done`, not `count`: units left out after a stop have no figures of this run.
  if (options.json) PrintCheckJson(checks, done, out);
  return status;
}
