// The installation state: static tables of the main module, alive for the whole run and
// shared by every step of the installer.
#pragma once
#include <cstdint>

constexpr int kLineBufferSize = 257;  // a line of at most 255 characters, its line end and a NUL
constexpr int kPathBufferSize = 578;  // at most 577 characters and a NUL
constexpr int kPathInputFileEntries = 20;
constexpr int kPrototypeEntries = 10;  // at most 9 prototype lines and the empty entry after them
constexpr int kDriverFileNameSize = 511;

extern char ParameterBuffer[kLineBufferSize];  // parameter lines and keyboard lines
extern int16_t OriginalDrive;                  // 1 = A:
extern char OriginalPath[kPathBufferSize];
// ExcuteDrive, ExcutePath and DeviceDriverProttype keep the original program's spelling on
// purpose, as its other names do: do not mend them.
extern int16_t ExcuteDrive;                    // 1 = A:
extern char ExcutePath[kPathBufferSize];       // no closing backslash unless a root
extern char ReadMeFileFullName[kPathBufferSize];
extern char PathInputFiles[kPathInputFileEntries][kLineBufferSize];
extern char OptionList[kPrototypeEntries][kLineBufferSize];
extern char InstallToPath[kPathBufferSize];
extern char InstallToDrive[3];
extern char InstallToName[kPathBufferSize];
extern char InstallFromName[kPathBufferSize];  // the source of the copy under way, as listed
extern char DeviceDriverProttype[kPrototypeEntries][kLineBufferSize];
extern char DeviceDriverFileName[kPrototypeEntries][kDriverFileNameSize];
extern int16_t DeviceDriverTable[kPrototypeEntries][2];  // file name start, and the first character after it

// The system-file editing: the file under edit, its backup and example names, the two work
// files in the root of the system drive, the user's one answer and the edit directions.
constexpr int kSuffixSize = 4;             // at most 3 characters and a NUL
constexpr int kEditDirectionEntries = 10;
constexpr int kEditKeySize = 512;          // a file name cut at its "." (at most 510) and the "."

extern char SystemFileName[kPathBufferSize];
extern char BackUpFileExtName[kSuffixSize];
extern char BackUpSystemFileName[kPathBufferSize];
extern char ExampleSystemFileName[kPathBufferSize];
extern char WorkFile1Name[kPathBufferSize];
extern char WorkFile2Name[kPathBufferSize];
extern int16_t SystemFileUpdate;  // 1 = replace the real files, 0 = write example files
// A dry run (--dry-run) asks every question and shows what the installation would copy and
// change, and writes nothing on any drive of the user's: its work files go to a drive of its
// own, DryRunWorkDrive (a letter and ":"), which the host maps to a private scratch directory
// and which no answer may name.
extern bool DryRun;
extern char DryRunWorkDrive[3];

// Entry i: the i-th PrePositive key, the i-th PostPositive key; each list ends at its first
// empty text.
extern char EditDirectionTable[kEditDirectionEntries][2][kEditKeySize];

// The drive of the work files: the system drive, or in a dry run its own drive.
const char* WorkFileDrive();
