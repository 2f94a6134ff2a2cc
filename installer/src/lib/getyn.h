// The yes/no question: asked from the message file until the answer is one letter.
#pragma once
#include <cstdint>

#include "installer/src/lib/msg_image.h"

using AnswerYN = int16_t;  // 1 = yes, 0 = no

// Shows `Section` (and `SubSection`) with two images and reads a line: "Y"/"y" is yes,
// "N"/"n" no, an empty line takes `DefaultKey` (0 = none: asked again; "Y" or "y" = yes; any
// other = no). Anything else rings BEL and asks again.
AnswerYN GetYesNo(char DefaultKey, const char* Section, const char* SubSection, MsgImage InsertImage1,
                  MsgImage InsertImage2);
