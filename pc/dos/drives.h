// DOS drives over host directories: the drive table ("--drive L=DIR"), the current drive,
// each drive's current directory, and the resolution of DOS paths to host paths.
//
// A DOS path names a drive (or the current one), then components separated by "\" or "/".
// Components are matched case-insensitively against what exists; a name that does not exist
// yet keeps the spelling it was given. ".." never climbs above a drive's root, and nothing a
// path names may lie outside the directory its drive maps: a symbolic link that leads out
// is refused with access denied.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Drive numbers: 1 = A: ... 26 = Z: unless a call says otherwise.
constexpr uint8_t kDosDriveCount = 26;

// Maps drive `letter` (either case) to the existing directory `hostDirectory`. False with a
// one-line reason when the letter or the directory is unusable or the drive is already mapped.
bool DosMapDrive(char letter, const char* hostDirectory, std::string* error);

// Forgets every mapping and every current directory; the current drive becomes C:.
void DosUnmapDrives();

bool DosDriveMapped(uint8_t drive);

// The host directory behind `drive` (its real path), or null when it is not mapped.
const char* DosDriveHostRoot(uint8_t drive);

// int 21h AH=19h: the current drive, 0 = A:.
uint8_t DosGetCurrentDrive();

// int 21h AH=0Eh: selects the current drive, 0 = A:. DOS itself ignores a drive that does not
// exist; the stand-in leaves the current drive unchanged then and says so with error 15, which
// is what a program learns from DOS by asking for the current drive again.
uint16_t DosSetCurrentDrive(uint8_t drive);

// int 21h AH=47h: the current directory of `drive` (0 = the current drive, 1 = A:), without
// drive and leading backslash, as DOS reports it: empty for the root, else "DIR\SUB".
uint16_t DosGetCurrentDirectory(uint8_t drive, std::string* directory);

// int 21h AH=3Bh: makes `path` the current directory of the drive it names (not the current
// drive). Error 3 when it is not an existing directory.
uint16_t DosChangeDirectory(const char* path);

// What a DOS path resolves to.
struct DosResolvedPath {
  uint8_t drive;                        // 1 = A:
  std::vector<std::string> components;  // from the drive's root, host spelling where they exist
  std::string host;                     // the host path
  bool exists;                          // the last component exists (the root always does)
  bool isDirectory;
};

// Resolves `dosPath`. Every component but the last must be an existing directory (else 3);
// the last must exist unless `mayBeNew` (else 2). A drive that is not mapped, an empty path,
// or a name with characters DOS does not allow gives 3; a way out of the mapping gives 5.
uint16_t DosResolvePath(const char* dosPath, bool mayBeNew, DosResolvedPath* resolved);
