// The pager: types a text file on the screen and pauses after every screenful.
#pragma once
#include <cstdint>

#include "pc/dos/stream.h"

// Types `FilePointer` unchanged (no escapes, no images), pausing with "PauseReadMe"/"More"
// after every 22 lines, and with "EndWait" at the end when 19 or more lines stand on the last
// page. A read error shows `SectionName`/`SubSectionName` with `InsrtMessage` as insert.
void TextType(DosStream* FilePointer, const char* SectionName, const char* SubSectionName, const char* InsrtMessage);

// Shows subsection `SubSectionName` of "PauseReadMe", waits for one key without echo, and
// drops the keys typed ahead, so that they do not run through the following pages.
void PutMoreImage(const char* SubSectionName);

// The screen rows a caller has written since the last pause, for a text that it writes line
// by line itself and that pauses as TextType does, on the same page of 22 rows.
struct PageCount {
  int16_t LineCount = 0;
};

// Called before `Rows` more rows are written: when they would not fit on the page any more,
// pauses with "PauseReadMe"/"More" first, so that no row scrolls away unread.
void MakeRoomOnPage(PageCount* Count, int16_t Rows);
