// DOS drives over host directories: the drive table ("--drive L=DIR"), the current drive,
// each drive's current directory, and the resolution of DOS paths to host paths.
//
// A DOS path names a drive (or the current one), then components separated by "\" or "/".
// Each component is taken as DOS takes a name: trailing blanks and dots dropped, the name cut
// to 8 characters and the extension to 3. Components are matched case-insensitively against
// what exists; a name that does not exist yet keeps the spelling it was given (so cut). Of host
// names that differ only in case DOS sees one, the first in byte order (upper case first),
// and not the others for the rest of the run. The
// device names (CON, NUL, AUX, PRN, COM1-COM4, LPT1-LPT3, with or without an extension) are
// no files: the stand-in has no character devices, so a path ending in one is refused with
// access denied and never becomes a host file, and one used as a directory is not found. ".." never climbs above a drive's root, and nothing a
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

// Forgets every mapping, every current directory and which host names DOS did not see; the
// current drive becomes C:.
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

// int 21h AH=60h: the full name of the place `dosPath` reaches, in upper case ("C:\DIR\FILE.EXT",
// a root as "C:\"), as DOS forms it for a program that wants to know whether two names are
// one file. Links inside a mapping are followed, and where several drives map the same host
// directory the name is given on the first of them, as DOS names a substituted drive's files
// on the drive beneath. The place need not exist, its directory must (else 3, as resolving).
uint16_t DosTrueName(const char* dosPath, std::string* fullName);
