// The preview of a system-file update, shown before the question that decides it: the lines
// the new text adds, replaces, remarks or removes, as a short listing in the manner of a
// unified diff. Each changed line stands on a line of its own: "-" and its number in the old
// text for a line that goes, "+" and its number in the new text for a line that comes, then
// two blanks and the line. Within a change the old lines come first.
#pragma once

struct PageCount;

// Shows what `newTextName` changes against `oldTextName` (null: the file is not there yet,
// every line is new), under a heading naming `systemName` ("UpdatePreview"/"Heading", or one
// of the installer's own when the message file has none). An unchanged text says so
// ("UpdatePreview"/"NoChange"). A text that cannot be read ends the run with quit code 4.
// True when a line changes; the commit leaves a file whose lines do not change as it is.
// With `pages`, the listing pauses by pages of the screen as the read-me does (texttype.h),
// counting on from the rows already in `pages`.
bool ShowUpdatePreview(const char* systemName, const char* oldTextName, const char* newTextName,
                       PageCount* pages = nullptr);

// Whether a preview pauses by pages: on a terminal where the user types the answers, not
// with --yes and not when the answers come from a pipe or a file (a pause would take a byte
// of them).
bool PreviewPausesByPages();

// After the last preview: makes room on the page for the update question that follows, so
// that it does not push the listed lines off the screen.
void EndUpdatePreview(PageCount* pages);
