// Setting up the MO device driver stand-in from the host options: the units given, their
// drive letters and addresses, what backs each of them, and their registration with DOS.
#include "pc/modrv/modrv_host.h"

#include <cstdio>
#include <deque>
#include <sys/stat.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "pc/dos/block_driver.h"
#include "pc/dos/dos_system.h"
#include "pc/dos/drive_letter.h"
#include "pc/modrv/device_checks.h"
#include "pc/modrv/medium.h"
#include "pc/modrv/modrv_unit.h"
#include "pc/modrv/requests.h"
#include "pc/modrv/scsi_drive.h"
#include "pc/modrv/shown_name.h"
#include "pc/modrv/unit_spec.h"

namespace {
// A deque keeps every record where it is, since DOS holds a pointer to it per drive.
std::deque<ModrvUnit> units;
bool noDriver = false;
bool readOnlyRun = false;
bool started = false;
// What ModrvStop would say of each unit, before and after its image is extended, made at
// start for a signal handler, which cannot build text.
struct SignalLines {
  std::string asOpened;
  std::string asExtended;
};
std::deque<SignalLines> signalLines;

constexpr const char* kDefaultImage = "MO.IMG";


std::string LetterText(char letter) { return std::string(1, letter) + ":"; }

std::string LettersText(const ModrvUnit& unit) {
  if (unit.firstLetter == unit.lastLetter) return LetterText(unit.firstLetter);
  return LetterText(unit.firstLetter) + "-" + LetterText(unit.lastLetter);
}

// The formatter asks drive numbers 0 to 25 for the driver, A: to Y:; a unit on Z: (26)
// would be served but never seen, and a unit on Z: alone would read as no driver at all.
// Letters given are held to A to Y by the unit spec; this bounds the ones chosen here.
constexpr char kLastLetter = 'Y';

// Explicit letters first, each checked against the boot drive and every other unit; then
// each unit without letters takes the next free one from D:.
bool AssignLetters(std::string* error) {
  char boot = DriveLetter(DosGetBootDrive());
  const ModrvUnit* owner[26] = {};
  for (const ModrvUnit& unit : units) {
    if (unit.firstLetter == 0) continue;
    for (char c = unit.firstLetter; c <= unit.lastLetter; ++c) {
      if (c == boot) {
        *error = ModrvShownName(unit.path) + ": letters=" + LettersText(unit) + " takes " + LetterText(c) + ", the boot drive";
        return false;
      }
      if (const ModrvUnit* other = owner[c - 'A']) {
        *error = LetterText(c) + " is claimed by two units (" + ModrvShownName(other->path) + " and " +
                 ModrvShownName(unit.path) + ")";
        return false;
      }
      owner[c - 'A'] = &unit;
    }
  }
  char next = 'D';
  for (ModrvUnit& unit : units) {
    if (unit.firstLetter != 0) continue;
    while (next <= kLastLetter && (owner[next - 'A'] != nullptr || next == boot)) ++next;
    if (next > kLastLetter) {
      *error = ModrvShownName(unit.path) + ": no drive letter is left for it (letters beyond Y:)";
      return false;
    }
    unit.firstLetter = unit.lastLetter = next;
    owner[next - 'A'] = &unit;
  }
  return true;
}

// The first free SCSI ID of an adapter, taking 5, 6, 7 ... then the rest; -1 when none is.
int FreeScsiId(const bool (&taken)[16]) {
  for (int step = 0; step < 16; ++step) {
    int id = (5 + step) % 16;
    if (!taken[id]) return id;
  }
  return -1;
}

// Addresses not given: SCSI IDs 5, 6, 7 ... (then the rest) on host adapter 0, and once its
// 16 IDs are taken on adapter 1, 2 ..., as a PC with more adapters serves more units (the
// drive letters bound them first); the next free IDE position, the next free slot. Given
// ones are checked by CheckDistinctAddresses.
bool AssignAddresses(std::string* error) {
  constexpr int kAdapters = 256;
  bool scsiTaken[kAdapters][16] = {};
  bool ideTaken[4] = {};
  bool slotTaken[256] = {};
  for (ModrvUnit& unit : units) {
    // An ID given without an adapter is one on adapter 0.
    if (unit.kind == kModrvScsi && unit.hostAdapter < 0 && unit.scsiId >= 0) unit.hostAdapter = 0;
    if (unit.scsiId >= 0 && unit.scsiId < 16) scsiTaken[unit.hostAdapter][unit.scsiId] = true;
    if (unit.idePosition >= 0) ideTaken[unit.idePosition] = true;
    if (unit.slot >= 0) slotTaken[unit.slot] = true;
  }
  for (ModrvUnit& unit : units) {
    if (unit.kind == kModrvScsi && unit.scsiId < 0) {
      if (unit.hostAdapter >= 0) {
        unit.scsiId = FreeScsiId(scsiTaken[unit.hostAdapter]);
      } else {
        for (int adapter = 0; adapter < kAdapters && unit.scsiId < 0; ++adapter) {
          unit.hostAdapter = adapter;
          unit.scsiId = FreeScsiId(scsiTaken[adapter]);
        }
      }
      if (unit.scsiId < 0) {
        *error = ModrvShownName(unit.path) + ": no SCSI ID is left on host adapter " + std::to_string(unit.hostAdapter);
        return false;
      }
      scsiTaken[unit.hostAdapter][unit.scsiId] = true;
    } else if (unit.kind == kModrvIde && unit.idePosition < 0) {
      for (int pos = 0; pos < 4 && unit.idePosition < 0; ++pos) {
        if (!ideTaken[pos]) unit.idePosition = pos;
      }
      if (unit.idePosition < 0) {
        *error = ModrvShownName(unit.path) + ": no IDE position is left (there are four)";
        return false;
      }
      ideTaken[unit.idePosition] = true;
    } else if (unit.kind == kModrvSlot && unit.slot < 0) {
      for (int slot = 0; slot < 256 && unit.slot < 0; ++slot) {
        if (!slotTaken[slot]) unit.slot = slot;
      }
      slotTaken[unit.slot] = true;
    }
  }
  return true;
}

// "ha=0,id=5", "pos=1", "slot=3": a unit's address as the unit spec gives it.
std::string AddressText(const ModrvUnit& unit) {
  if (unit.kind == kModrvScsi) return "ha=" + std::to_string(unit.hostAdapter) + ",id=" + std::to_string(unit.scsiId);
  if (unit.kind == kModrvIde) return "pos=" + std::to_string(unit.idePosition);
  return "slot=" + std::to_string(unit.slot);
}

// The formatter's unit list takes the drives of one kind and address for the letters of one
// unit: a second unit there would be shown as the first one's row, and formatting "it" would
// format the first unit's medium. One unit owns several letters with letters=D-F instead.
bool CheckDistinctAddresses(std::string* error) {
  for (size_t i = 0; i < units.size(); ++i) {
    for (size_t j = i + 1; j < units.size(); ++j) {
      if (units[i].kind != units[j].kind || AddressText(units[i]) != AddressText(units[j])) continue;
      *error = ModrvShownName(units[j].path) + ": " + AddressText(units[j]) + " is given for two units (" +
               ModrvShownName(units[i].path) + " has it too); give each unit its own address";
      return false;
    }
  }
  return true;
}

void Forget() {
  units.clear();
  signalLines.clear();
  noDriver = false;
  readOnlyRun = false;
  started = false;
}

void CloseAll(bool undo) {
  for (ModrvUnit& unit : units) {
    for (char c = unit.firstLetter; c != 0 && c <= unit.lastLetter; ++c) {
      if (DosBlockDriverFor(DriveNumber(c)).context == &unit) DosUnregisterBlockDriver(DriveNumber(c));
    }
    ModrvCloseMedium(&unit, undo);
  }
}

// One file, or one device under any of its device nodes.
bool SameMedium(const struct stat& a, const struct stat& b) {
  if (S_ISBLK(a.st_mode) && S_ISBLK(b.st_mode)) return a.st_rdev == b.st_rdev;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// One image or device backs one unit; a second unit on it would be refused by the lock as
// if another program held it, so name the real fault first.
bool CheckDistinctMedia(std::string* error) {
  for (size_t i = 0; i < units.size(); ++i) {
    struct stat first {};
    bool firstExists = stat(units[i].path.c_str(), &first) == 0;
    for (size_t j = i + 1; j < units.size(); ++j) {
      struct stat second {};
      bool same = firstExists ? stat(units[j].path.c_str(), &second) == 0 && SameMedium(first, second)
                              : units[j].path == units[i].path;
      if (same) {
        *error = ModrvShownName(units[j].path) + ": given for two units";
        return false;
      }
      // An sd node and the sg node of its drive, or a disk and a partition of it, are
      // distinct files that reach the same blocks.
      std::string sameDrive = firstExists ? ModrvSameDriveText(units[i].path, units[j].path) : "";
      if (!sameDrive.empty()) {
        *error = ModrvShownName(units[j].path) + " " + sameDrive + ", given for two units";
        return false;
      }
    }
  }
  return true;
}

// One line of a unit: which file served which letters, and what this run did to the file;
// a drive's line names the drive and its medium as it stands. `extended` says whether the
// image was made longer (at its first write).
std::string ServedLine(const ModrvUnit& unit, bool extended) {
  std::string text = "MO unit " + LettersText(unit) + " served from " + ModrvShownName(unit.path) + " (";
  if (unit.scsi && !unit.mediumPresent) {
    text += "no medium";
  } else {
    text += std::to_string(unit.blockCount) + " blocks of " + std::to_string(unit.blockLength) + " bytes";
  }
  if (unit.scsi) text += ", " + ModrvScsiDescription(unit);
  if (unit.created) text += ", created";
  if (extended) {
    text += ", extended from " + std::to_string(unit.formerBytes / unit.blockLength) + " to " +
            std::to_string(unit.blockCount) + " blocks";
  } else if (ModrvExtensionPending(unit) && !unit.readOnlyRun) {
    text += ", left at " + std::to_string(unit.formerBytes / unit.blockLength) + " blocks, as nothing was written";
  }
  if (unit.readOnlyRun) text += ", read only";
  else if (unit.writeProtected || unit.readOnly) text += ", write-protected";
  return text + ")\n";
}

std::string ServedText() {
  std::string text;
  for (const ModrvUnit& unit : units) {
    if (!unit.refusal.empty()) {
      text += "MO unit " + LettersText(unit) + " not served: " + unit.refusal + "\n";
      continue;
    }
    text += ServedLine(unit, unit.extended);
  }
  return text;
}

bool OpenAll(std::string* error) {
  if (!CheckDistinctMedia(error)) return false;
  for (ModrvUnit& unit : units) {
    unit.readOnlyRun = readOnlyRun;
    if (!ModrvOpenMedium(&unit, error)) {
      // One unit that cannot be opened does not keep a run that only reads from the others.
      if (!readOnlyRun) return false;
      unit.refusal = *error;
      error->clear();
      ModrvCloseMedium(&unit, false);
      continue;
    }
    // An image is opened read-only for such a run; a device as ever (exclusively), and
    // the driver refuses every write to it instead.
    if (readOnlyRun) unit.readOnly = true;
  }
  // A drive's address comes from the system once it is open; the others' defaults avoid it.
  if (!AssignAddresses(error) || !CheckDistinctAddresses(error)) return false;
  for (ModrvUnit& unit : units) {
    if (unit.refusal.empty() && !ModrvPrepareMedium(&unit, error)) return false;
  }
  for (ModrvUnit& unit : units) {
    if (!unit.refusal.empty()) continue;
    for (char c = unit.firstLetter; c <= unit.lastLetter; ++c) {
      if (!DosRegisterBlockDriver(DriveNumber(c), ModrvDriver(), &unit)) {
        *error = LetterText(c) + " is already served by another driver";
        return false;
      }
    }
  }
  return true;
}
}  // namespace

bool ModrvAddUnitSpec(const char* spec, std::string* error) {
  ModrvUnit unit;
  if (!ModrvParseUnitSpec(spec, &unit, error)) return false;
  units.push_back(std::move(unit));
  return true;
}

bool ModrvAddImage(const char* path, std::string* error) {
  if (path == nullptr || *path == '\0') {
    *error = "an empty image name";
    return false;
  }
  ModrvUnit unit;
  unit.path = path;
  units.push_back(std::move(unit));
  return true;
}

void ModrvSetNoDriver() { noDriver = true; }

void ModrvSetReadOnlyRun() { readOnlyRun = true; }

std::string ModrvStartText() {
  std::string text;
  for (const ModrvUnit& unit : units) {
    if (!started) continue;
    if (!unit.lengthNote.empty()) text += "MO unit " + LettersText(unit) + " " + ModrvShownName(unit.path) + " " + unit.lengthNote + "\n";
    if (!unit.openersNote.empty()) text += "MO unit " + LettersText(unit) + " " + ModrvShownName(unit.path) + " " + unit.openersNote + "\n";
  }
  return text;
}

bool ModrvStart(std::string* error) {
  if (started) {
    *error = "the MO device driver is already started";
    return false;
  }
  if (noDriver) {
    // Not loaded: its units are not served and nothing is opened.
    units.clear();
    started = true;
    return true;
  }
  if (units.empty()) {
    ModrvAddImage(kDefaultImage, error);
    units.back().defaultUnit = true;
  }
  if (!AssignLetters(error)) {
    Forget();
    return false;
  }
  if (!OpenAll(error)) {
    CloseAll(true);
    Forget();
    return false;
  }
  for (const ModrvUnit& unit : units) {
    std::string asOpened = ServedLine(unit, false);
    signalLines.push_back(SignalLines{asOpened, ModrvExtensionPending(unit) ? ServedLine(unit, true) : asOpened});
  }
  started = true;
  return true;
}

namespace {
// What the drives reported that the screen could not show (a failed format's sense bytes).
std::string NotesText() {
  std::string text;
  for (const ModrvUnit& unit : units) text += unit.notes;
  return text;
}
}  // namespace

void ModrvStop(bool report) {
  signalLines.clear();
  CloseAll(false);
  if (report) std::fputs((ServedText() + NotesText()).c_str(), stderr);
  Forget();
}

void ModrvReleaseOnSignal() {
  if (!started) return;
  // Only what a signal handler may call: the ioctl that lets a drive's door go, fsync, close
  // and write.
  for (ModrvUnit& unit : units) {
    ModrvScsiReleaseOnSignal(unit);
    // As at a normal end: the kernel drops what it cached of the drive's disk and reads its
    // partition table again, so that the system sees what the cut format left.
    if (unit.fd >= 0 && unit.scsi) {
      ioctl(unit.fd, BLKFLSBUF, 0);
      ioctl(unit.fd, BLKRRPART, 0);
    }
    if (unit.fd >= 0 && unit.isDevice && !unit.readOnly && !unit.scsi) fsync(unit.fd);
    if (unit.fd >= 0) close(unit.fd);
    unit.fd = -1;
  }
  for (size_t i = 0; i < units.size() && i < signalLines.size(); ++i) {
    const std::string& line = units[i].extended ? signalLines[i].asExtended : signalLines[i].asOpened;
    size_t done = 0;
    while (done < line.size()) {
      ssize_t written = write(STDERR_FILENO, line.data() + done, line.size() - done);
      if (written <= 0) break;
      done += static_cast<size_t>(written);
    }
  }
}

size_t ModrvUnitCount() { return started ? units.size() : 0; }

ModrvUnit* ModrvUnitAt(size_t index) { return started && index < units.size() ? &units[index] : nullptr; }

ModrvUnit* ModrvUnitForDrive(uint8_t drive) {
  if (!started) return nullptr;
  for (ModrvUnit& unit : units) {
    if (unit.firstLetter != 0 && unit.refusal.empty() && drive >= DriveNumber(unit.firstLetter) && drive <= DriveNumber(unit.lastLetter)) return &unit;
  }
  return nullptr;
}

bool ModrvSetUnitKey(ModrvUnit* unit, const char* keyValue, std::string* error) {
  return ModrvApplyUnitKey(unit, keyValue, unit->fd >= 0, error);
}
