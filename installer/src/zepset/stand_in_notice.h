// The shipped package holds short text files in place of the MO device driver and its
// programs. Installed into a DOS tree that a real PC (or an emulator) starts from, its
// CONFIG.SYS would load a text file as a device driver at the next boot: zepset's start says
// so in one line when A: holds that package and a drive it serves looks like a real system.
#pragma once
#include <string>

#include "installer/src/zepset/host_options.h"

// Whether the host directory `directory` holds the stand-in package: a .SYS file in it that
// says in its first line that it is a stand-in file, not a device driver.
bool HoldsStandInPackage(const std::string& directory);

// The name of the file that makes the root of `directory` look like a real DOS system
// (IO.SYS, MSDOS.SYS or COMMAND.COM, in any case), or empty.
std::string RealSystemSign(const std::string& directory);

// The one-line note on standard error, when the options install the stand-in package (A:,
// given or the default) and another drive they map looks like a real system.
void NoteStandInPackage(const HostOptions& options);
