// The questions that open an installation pass: the installation directory, the system
// drive, and the go-ahead, asked as a re-installation when the driver files are already there.
#pragma once
#include <cstdint>

// Leaves a valid InstallToPath (drive letter, ":", a backslash somewhere), in upper case.
void GetInstallPathName();

// Leaves a valid InstallToDrive: a letter, in the case typed or given, and ":".
void GetSystemDrive();

// Reads the driver prototype lines and asks for the go-ahead. 0 = go on, 1 = cancelled.
int16_t CheckAlreadyInstalled();
