// The host options of zepset: the stand-in PC it runs in (which host directories its DOS
// drives are, the program's own path, the current directory at start, the DOS version).
// The program itself takes none; the installer's run modes (--dry-run, --yes, --answers)
// are given to it from here.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "pc/dos/dos_system.h"

struct HostOptions {
  std::vector<std::pair<char, std::string>> drives;  // --drive L=DIR
  std::string program = "A:\\ZEPSET.EXE";             // --program
  std::string cwd;                                    // --cwd; empty: C:\ when mapped, else the program's root
  DosVersion version{6, 22};                          // --dos-version
  bool dryRun = false;                                // --dry-run
  bool takeDefaults = false;                          // --yes
  std::string answers;                                // --answers FILE; empty: standard input
  bool help = false;
  bool showVersion = false;
};

// False with a one-line reason for an option that cannot be used.
bool ParseHostOptions(int argc, char** argv, HostOptions* options, std::string* error);

// Maps the drives (A: the package directory unless given), selects the current drive and
// directory and sets the DOS version. False with a one-line reason.
bool ApplyHostOptions(const HostOptions& options, std::string* error);

// The package directory that A: maps when no --drive names A:: the one below the prefix the
// program lies in (PREFIX/bin/zepset), which may not exist; empty when the program's own
// place is unknown.
std::string PackageDirectory();

const char* HostUsage();
