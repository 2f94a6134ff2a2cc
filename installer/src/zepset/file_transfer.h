// The file transfer: the package's files, as the message file lists them, copied from the
// installer's directory into the install directory with their dates, times and attributes,
// one progress line per file, stopping at the first failure.
#pragma once
#include <cstdint>

// 0 = every file copied, or none needed (the install directory is the installer's own);
// 1 = stopped by a failure, already shown.
int16_t FileTransfer();

// Sets InstallFromName to `FileName` and InstallToName to the install directory and the
// base name of `FileName` (after its last separator).
void FileNameEdit(const char* FileName);

// Copies InstallFromName onto InstallToName with its progress line. 0 = copied; 1 = failed,
// message shown.
int16_t OneFileCopy();
