// How the host sets up the MO device driver stand-in from the formatter's options:
// units from "--unit SPEC" and bare IMAGE arguments, "--no-driver", then start (open,
// lock and size every image or device) and stop (release them, say which were served).
#pragma once
#include <string>

// Adds one unit from a "key=value,..." spec (path, kind, ha, id, pos, slot, letters,
// block, blocks, type, wp, name, format-seconds). False with a one-line reason.
bool ModrvAddUnitSpec(const char* spec, std::string* error);

// IMAGE on the command line: the same as "--unit path=IMAGE".
bool ModrvAddImage(const char* path, std::string* error);

// "--no-driver": the driver is not loaded; no drive number answers.
void ModrvSetNoDriver();

// A run that only reads the media (a report): every image is opened read-only and shared
// with other readers, and is never created or extended; a missing one is refused.
void ModrvSetReadOnlyRun();

// Opens every unit (with no unit given: MO.IMG in the current directory), checks
// letters against the boot drive and each other, and registers the units' drives
// with DOS. False with a message naming the file and why; nothing is written then. In a run
// that only reads, a unit that cannot be opened keeps its letters but is not served: its
// record's `refusal` says why, and the others are served.
bool ModrvStart(std::string* error);

// After a start, the lines that say what chose a unit's block length when its image's own
// bytes did ("MO unit D: disk.img served as 512-byte blocks, as its boot sector says"), or
// contradict the block= given, and that name other processes that have a device open
// ("MO unit D: /dev/sdb is also open in process 812 (sh) ..."); empty when there is nothing
// to say.
std::string ModrvStartText();

// Releases every unit and forgets the set-up (so the host can set up and start again);
// when `report` is set, tells on stderr which files were served, one line per unit
// ("MO unit D: served from MO.IMG (310352 blocks of 2048 bytes, created)"), saying when
// the run created an image or extended it ("extended from 1000 to 4000 blocks").
void ModrvStop(bool report);

// For a signal that ends the program: flushes and closes what backs the units and writes
// the same lines as ModrvStop(true), with nothing but calls a signal handler may make.
void ModrvReleaseOnSignal();

// Every key of a unit spec with its meaning (faults for tests included), for --help.
const char* ModrvUnitUsage();
