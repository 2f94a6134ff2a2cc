// The run-time library's directory and drive calls as the installer uses them, over the
// DOS services: the current directory with its drive, change of directory and of drive.
#pragma once
#include <cstddef>

// The current directory with its drive ("C:\DIR\SUB", the root as "C:\"). False when it
// cannot be had or does not fit in `size` bytes with its NUL.
bool GetCurrentPath(char* buffer, size_t size);

// Changes the current directory of the drive the path names. False on failure.
bool ChangeDirectory(const char* path);

// 1 = A:. The current drive, and its change; false when the drive cannot be selected.
int GetCurrentDriveNumber();
bool ChangeDrive(int drive);

// Whether two directory or file names reach the same place: equal as texts, or with the same
// full name as DOS forms it (so "A:\." and "a:\" are the installer's own "A:\").
bool SamePlace(const char* first, const char* second);

// The full name DOS's own service (int 21h AH=60h) gives for the place `path` reaches: "." and
// ".." taken, doubled backslashes and trailing dots dropped, each name cut to 8 and 3
// characters, in upper case. A closing backslash as written is kept. A path that cannot be
// resolved yet (its parent directory missing, its drive not mapped) is left as written, as is
// one whose full name would not fit `size` bytes with its NUL.
void TakeFullName(char* path, size_t size);
