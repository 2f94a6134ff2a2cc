// The pager: types a text file on the screen and pauses after every screenful.
#pragma once

#include "pc/dos/stream.h"

// Types `FilePointer` unchanged (no escapes, no images), pausing with "PauseReadMe"/"More"
// after every 22 lines, and with "EndWait" at the end when 19 or more lines stand on the last
// page. A read error shows `SectionName`/`SubSectionName` with `InsrtMessage` as insert.
void TextType(DosStream* FilePointer, const char* SectionName, const char* SubSectionName, const char* InsrtMessage);

// Shows subsection `SubSectionName` of "PauseReadMe", waits for one key without echo, and
// drops the keys typed ahead, so that they do not run through the following pages.
void PutMoreImage(const char* SubSectionName);
