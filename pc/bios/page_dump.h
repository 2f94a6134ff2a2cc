// The text page as text: 25 lines of 80 glyphs (code page 437 shown as UTF-8), for
// "--dump-screen" and for tests that show what was on screen when they fail.
#pragma once
#include <string>

#include "pc/bios/text_page.h"

// 25 lines, each of 80 glyphs and a line feed.
std::string PageAsText(const TextPage& page);

// 25 lines, each of 80 attributes as two hex digits and a line feed.
std::string PageAttributesAsHex(const TextPage& page);

// Whether DumpPage will be able to write `path`, asked before a run so that a dump that
// cannot be written is refused at once rather than after the whole run. The file is left
// as it was (one that did not exist is not left behind). False with a line naming the
// file and why.
bool CheckDumpPath(const char* path, std::string* error);

// Writes PageAsText to `path`; false with a line naming the file and why.
bool DumpPage(const TextPage& page, const char* path, std::string* error);
