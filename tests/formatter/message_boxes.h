// The texts of the message boxes that the tests of several flows look for on the text page,
// written out here once as the user sees them.
#pragma once
#include <string>
#include <vector>

inline const std::vector<std::string> kMessage7 = {"Error at READ disk.", "This disk needs low level format.",
                                                   "Push any Key."};
inline const std::vector<std::string> kMessage8 = {"Error at WRITE disk.", "Push any Key, and Quit."};
inline const std::vector<std::string> kMessage13 = {"Not enough space to allocate", "Push any Key."};
inline const std::vector<std::string> kMessage17 = {"This disk is out of this specification.",
                                                    "Cannot treat the disk.", "Push any Key."};
