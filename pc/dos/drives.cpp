// The drive table, current drive and directories, and DOS path resolution over host
// directories.
#include "pc/dos/drives.h"

#include <dirent.h>
#include <sys/stat.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "pc/dos/dos_errors.h"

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

// The entry of `directory` that `name` means: an exact match first, else the first that
// differs only in case. Empty when there is none.
std::string MatchEntry(const std::string& directory, const std::string& name) {
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return {};
  std::string found;
  while (dirent* entry = readdir(listing)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (name == entry->d_name) {
      found = entry->d_name;
      break;
    }
    if (found.empty() && SameNameIgnoringCase(name.c_str(), entry->d_name)) found = entry->d_name;
  }
  closedir(listing);
  return found;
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
  DriveEntry& entry = drives[static_cast<size_t>(upper - 'A' + 1)];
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
  currentDrive = 3;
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
    drive = static_cast<uint8_t>(first - 'A' + 1);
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
    if (!ValidNameCharacters(part)) return kDosPathNotFound;
    std::string parent = HostPath(entry.root, components);
    std::string name = MatchEntry(parent, part);
    if (name.empty()) {
      if (!last) return kDosPathNotFound;
      if (!mayBeNew) return kDosFileNotFound;
      components.push_back(part);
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
