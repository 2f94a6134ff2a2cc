// Directory and drive calls over the DOS services.
#include "installer/src/zepset/dos_runtime.h"

#include <cstring>
#include <string>

#include "pc/dos/dos_errors.h"
#include "pc/dos/drive_letter.h"
#include "pc/dos/drives.h"

bool GetCurrentPath(char* buffer, size_t size) {
  std::string directory;
  if (DosGetCurrentDirectory(0, &directory) != kDosOk) return false;
  std::string path = std::string(1, DriveLetter(DosGetCurrentDrive() + 1u)) + ":\\" + directory;
  if (path.size() + 1 > size) return false;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return true;
}

bool ChangeDirectory(const char* path) { return DosChangeDirectory(path) == kDosOk; }

int GetCurrentDriveNumber() { return DosGetCurrentDrive() + 1; }

bool ChangeDrive(int drive) {
  // Checked before the narrowing cast: 0 would otherwise wrap to 255, and 257 would select A:.
  if (drive < 1 || drive > kDosDriveCount) return false;
  return DosSetCurrentDrive(static_cast<uint8_t>(drive - 1)) == kDosOk;
}

bool SamePlace(const char* first, const char* second) {
  if (std::strcmp(first, second) == 0) return true;
  std::string firstName, secondName;
  // If either name cannot be resolved, the places count as different, and FileTransfer then goes
  // on to copy.
  return DosTrueName(first, &firstName) == kDosOk && DosTrueName(second, &secondName) == kDosOk &&
         firstName == secondName;
}

void TakeFullName(char* path, size_t size) {
  std::string full;
  if (DosTrueName(path, &full) != kDosOk) return;
  size_t length = std::strlen(path);
  // A root such as "A:\" already ends in a backslash and must not get a second.
  if (length > 0 && path[length - 1] == '\\' && full.back() != '\\') full += '\\';
  if (full.size() + 1 > size) return;
  std::memcpy(path, full.c_str(), full.size() + 1);
}
