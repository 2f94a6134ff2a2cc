// A host file name as the lines on stderr and stdout show it. A name may hold any byte but
// '/' and NUL; shown as it is, a newline in it ends the line and the rest of the name reads
// as a line of its own ("MO unit E: served from ..."), and an escape sequence would steer
// the terminal.
#pragma once
#include <string>

// `name` with every control character (below 0x20, 0x7F, and the C1 controls U+0080 to
// U+009F as UTF-8 writes them) shown as \n, \t, \r or \xHH, and a backslash doubled so that
// no name reads as another's escaped form. Any other byte stays as it is.
std::string ModrvShownName(const std::string& name);
