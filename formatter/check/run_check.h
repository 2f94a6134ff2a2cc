// `formatter --check [--json] [--read] UNIT...`: every block of each unit's medium read (or
// verified by the drive), the unreadable ones found, placed in the layout and told: a line on
// stderr per range as it is found, the figures of each unit on stdout at the end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct CheckUnit {
  uint16_t drive;    // the unit's first DOS drive (1 = A:)
  const char* path;  // what serves it, as given
};

struct CheckOptions {
  bool json;    // one JSON document on stdout instead of text
  bool verify;  // let a drive verify the runs itself (VERIFY) where it can
  bool bar;     // a moving bar on stderr (a terminal)
};

// Exit statuses of a check; of several units, the highest.
enum : int {
  kCheckExitReadable = 0,   // every block was read
  kCheckExitUnreadable = 1, // unreadable blocks were found
  kCheckExitUnusable = 4,   // a medium is or became unusable (not ready, changed, no answer)
};

// Checks the media of `units` (at most 26) in turn; after a stop (AskCheckStop) the unit being
// checked ends with its figures so far and the others are left. Returns the exit status.
int RunCheck(const CheckUnit* units, size_t count, const CheckOptions& options, FILE* out);

// From a signal handler (Ctrl-C): the check ends before its next request.
void AskCheckStop();
bool CheckStopAsked();
