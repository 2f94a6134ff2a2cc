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
