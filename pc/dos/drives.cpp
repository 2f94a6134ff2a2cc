// The drive table, current drive and directories, and DOS path resolution over host
// directories.
#include "pc/dos/drives.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>

#include "pc/dos/console.h"
#include "pc/dos/dos_errors.h"
#include "pc/dos/drive_letter.h"
#include "pc/dos/listings.h"

namespace {
struct DriveEntry {
  bool mapped = false;
  std::string root;                        // real path of the mapped directory
  std::vector<std::string> currentDirectory;  // components below the root
};

std::array<DriveEntry, kDosDriveCount + 1> drives{};  // index 1 = A:
uint8_t currentDrive = 3;                              // 1 = A:

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameNameIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (AsciiUpper(*a) != AsciiUpper(*b)) return false;
  }
  return *a == *b;
}

// Characters DOS never accepts in a file or directory name.
bool ValidNameCharacters(const std::string& name) {
  for (unsigned char c : name) {
    if (c < 0x20 || std::strchr("\"*<>?|:", c) != nullptr) return false;
  }
  return true;
}

void DropTrailingBlanksAndDots(std::string* text) {
  while (!text->empty() && (text->back() == ' ' || text->back() == '.')) text->pop_back();
}

void DropTrailingBlanks(std::string* text) {
  while (!text->empty() && text->back() == ' ') text->pop_back();
}

// The names DOS keeps for its character devices, with or without an extension.
bool IsDeviceName(const std::string& base) {
  static const char* const kDevices[] = {"CON",  "NUL",  "AUX",  "PRN",  "COM1", "COM2",
                                         "COM3", "COM4", "LPT1", "LPT2", "LPT3"};
  for (const char* device : kDevices) {
    if (SameNameIgnoringCase(base.c_str(), device)) return true;
  }
  return false;
}

// Host entries that DOS does not see. A Linux directory may hold names that differ only in
// case (CONFIG.SYS and config.sys); a DOS directory holds one entry per name. Of such twins
// DOS sees the first in byte order (upper case before lower case, so CONFIG.SYS before
// Config.sys before config.sys), whatever spelling the program gives; the others stay
// unseen for the rest of the run, also once the one seen is renamed or deleted, so that a
// file renamed away and back always reaches the same host file, and a new file of that name
// is created beside them. Standard error says so once for each, in a line.
std::set<std::string> unseenTwins;  // host paths

// The entry of `directory` that `name` means, matched without regard to case; empty when
// there is none. The names come from the directory's kept listing (pc/dos/listings.h), so a
// directory is read once however many names are looked up in it.
std::string MatchEntry(const std::string& directory, const std::string& name) {
  std::vector<std::string> found;
  for (const std::string& entry : DosEntriesNamed(directory, name)) {
    if (unseenTwins.count(directory + "/" + entry) == 0) found.push_back(entry);
  }
  if (found.empty()) return {};
  std::sort(found.begin(), found.end());
  for (size_t i = 1; i < found.size(); ++i) {
    unseenTwins.insert(directory + "/" + found[i]);
    DosHostNote((directory + " holds " + found[0] + " and " + found[i] +
                 ", one name to DOS: DOS sees " + found[0] + ", and " + found[i] + " is left as it is")
                    .c_str());
  }
  return found[0];
}

bool InsideRoot(const std::string& root, const std::string& realPath) {
  if (root == "/") return true;
  return realPath == root ||
         (realPath.size() > root.size() && realPath.compare(0, root.size(), root) == 0 &&
          realPath[root.size()] == '/');
}

std::string HostPath(const std::string& root, const std::vector<std::string>& components) {
  std::string path = root;
  for (const std::string& component : components) {
    if (path.empty() || path.back() != '/') path += '/';
    path += component;
  }
  return path;
}

// A component that is a symbolic link must lead to a place inside the drive's directory;
// one that leads nowhere is refused as well, since creating through it would write outside.
bool LinkStaysInside(const std::string& root, const std::string& hostPath) {
  struct stat info{};
  if (lstat(hostPath.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
  char real[PATH_MAX];
  if (realpath(hostPath.c_str(), real) == nullptr) return false;
  return InsideRoot(root, real);
}

enum class NamePart { kFile, kDevice, kInvalid };

// One part of a path as DOS takes it: trailing blanks and dots dropped, the name cut to 8
// characters and the extension (after the first dot) to 3. A part left empty, one with no
// name before its dot or with a second dot is no DOS name.
NamePart DosNamePart(const std::string& given, std::string* name) {
  std::string part = given;
  DropTrailingBlanksAndDots(&part);
  if (part.empty() || !ValidNameCharacters(part)) return NamePart::kInvalid;
  size_t dot = part.find('.');
  std::string base = part.substr(0, dot);
  std::string extension = dot == std::string::npos ? std::string() : part.substr(dot + 1);
  if (base.empty() || extension.find('.') != std::string::npos) return NamePart::kInvalid;
  if (base.size() > 8) base.resize(8);
  if (extension.size() > 3) extension.resize(3);
  DropTrailingBlanks(&base);
  DropTrailingBlanks(&extension);
  *name = extension.empty() ? base : base + "." + extension;
  return IsDeviceName(base) ? NamePart::kDevice : NamePart::kFile;
}

std::vector<std::string> SplitComponents(const char* text) {
  std::vector<std::string> parts;
  std::string part;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += *p;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}
}  // namespace

bool DosMapDrive(char letter, const char* hostDirectory, std::string* error) {
  char upper = AsciiUpper(letter);
  if (upper < 'A' || upper > 'Z') {
    *error = std::string("drive letter '") + letter + "' is not A to Z";
    return false;
  }
  DriveEntry& entry = drives[DriveNumber(upper)];
  if (entry.mapped) {
    *error = std::string("drive ") + upper + ": is mapped twice";
    return false;
  }
  char real[PATH_MAX];
  struct stat info{};
  if (realpath(hostDirectory, real) == nullptr || stat(real, &info) != 0 || !S_ISDIR(info.st_mode)) {
    *error = std::string("drive ") + upper + ": " + hostDirectory + " is not an existing directory";
    return false;
  }
  entry.mapped = true;
  entry.root = real;
  entry.currentDirectory.clear();
  return true;
}

void DosUnmapDrives() {
  for (DriveEntry& entry : drives) entry = DriveEntry{};
  DosForgetListings();
  currentDrive = 3;
  unseenTwins.clear();
}

bool DosDriveMapped(uint8_t drive) { return drive >= 1 && drive <= kDosDriveCount && drives[drive].mapped; }

const char* DosDriveHostRoot(uint8_t drive) {
  return DosDriveMapped(drive) ? drives[drive].root.c_str() : nullptr;
}

uint8_t DosGetCurrentDrive() { return static_cast<uint8_t>(currentDrive - 1); }

uint16_t DosSetCurrentDrive(uint8_t drive) {
  if (!DosDriveMapped(static_cast<uint8_t>(drive + 1))) return kDosInvalidDrive;
  currentDrive = static_cast<uint8_t>(drive + 1);
  return kDosOk;
}

uint16_t DosGetCurrentDirectory(uint8_t drive, std::string* directory) {
  uint8_t number = drive == 0 ? currentDrive : drive;
  if (!DosDriveMapped(number)) return kDosInvalidDrive;
  directory->clear();
  for (const std::string& component : drives[number].currentDirectory) {
    if (!directory->empty()) *directory += '\\';
    *directory += component;
  }
  return kDosOk;
}

uint16_t DosChangeDirectory(const char* path) {
  DosResolvedPath resolved;
  uint16_t status = DosResolvePath(path, false, &resolved);
  if (status == kDosFileNotFound) return kDosPathNotFound;
  if (status != kDosOk) return status;
  if (!resolved.isDirectory) return kDosPathNotFound;
  drives[resolved.drive].currentDirectory = resolved.components;
  return kDosOk;
}

uint16_t DosResolvePath(const char* dosPath, bool mayBeNew, DosResolvedPath* resolved) {
  if (dosPath == nullptr || *dosPath == '\0') return kDosPathNotFound;
  uint8_t drive = currentDrive;
  const char* rest = dosPath;
  char first = AsciiUpper(dosPath[0]);
  if (first >= 'A' && first <= 'Z' && dosPath[1] == ':') {
    drive = DriveNumber(first);
    rest = dosPath + 2;
  }
  if (!DosDriveMapped(drive)) return kDosPathNotFound;
  const DriveEntry& entry = drives[drive];

  std::vector<std::string> components;
  if (*rest != '\\' && *rest != '/') components = entry.currentDirectory;
  std::vector<std::string> parts = SplitComponents(rest);
  bool exists = true;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    bool last = i + 1 == parts.size();
    if (part == ".") continue;
    if (part == "..") {
      // Held at the root, as DOS holds it there.
      if (!components.empty()) components.pop_back();
      continue;
    }
    std::string dosName;
    NamePart kind = DosNamePart(part, &dosName);
    if (kind == NamePart::kInvalid) return kDosPathNotFound;
    // A device is no directory, and never becomes a host file of that name.
    if (kind == NamePart::kDevice) return last ? kDosAccessDenied : kDosPathNotFound;
    std::string parent = HostPath(entry.root, components);
    std::string name = MatchEntry(parent, dosName);
    if (name.empty()) {
      if (!last) return kDosPathNotFound;
      if (!mayBeNew) return kDosFileNotFound;
      components.push_back(dosName);
      exists = false;
      break;
    }
    components.push_back(name);
    std::string host = HostPath(entry.root, components);
    if (!LinkStaysInside(entry.root, host)) return kDosAccessDenied;
    struct stat info{};
    if (!last && (stat(host.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) return kDosPathNotFound;
  }

  resolved->drive = drive;
  resolved->components = components;
  resolved->host = HostPath(entry.root, components);
  resolved->exists = exists;
  struct stat info{};
  resolved->isDirectory = exists && stat(resolved->host.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  return kDosOk;
}

namespace {
// The host path of what `resolved` names with every link followed: the parent directory made
// real and the last name added when it does not exist yet.
bool RealHostPath(const DosResolvedPath& resolved, std::string* real) {
  char buffer[PATH_MAX];
  if (resolved.exists) {
    if (realpath(resolved.host.c_str(), buffer) == nullptr) return false;
    *real = buffer;
    return true;
  }
  std::string host = resolved.host;
  size_t slash = host.rfind('/');
  std::string parent = slash == 0 ? "/" : host.substr(0, slash);
  if (realpath(parent.c_str(), buffer) == nullptr) return false;
  *real = buffer;
  if (real->back() != '/') *real += '/';
  *real += host.substr(slash + 1);
  return true;
}
}  // namespace

uint16_t DosTrueName(const char* dosPath, std::string* fullName) {
  DosResolvedPath resolved;
  uint16_t status = DosResolvePath(dosPath, true, &resolved);
  if (status != kDosOk) return status;
  std::string real;
  if (!RealHostPath(resolved, &real)) return kDosPathNotFound;
  for (uint8_t drive = 1; drive <= kDosDriveCount; ++drive) {
    const DriveEntry& entry = drives[drive];
    if (!entry.mapped || !InsideRoot(entry.root, real)) continue;
    std::string name = std::string(1, DriveLetter(drive)) + ":\\";
    std::string rest = real.substr(entry.root == "/" ? 1 : entry.root.size());
    if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    for (char c : rest) name += c == '/' ? '\\' : AsciiUpper(c);
    *fullName = name;
    return kDosOk;
  }
  return kDosPathNotFound;
}
