// The message file: every text the installer shows and every installation parameter.
//
// The file lies beside the program and is named after it: the program's path cut before its
// first "." with ".MSG" appended. It is a DOS text file of sections; a line beginning with
// "*[" starts one, and its name is that line less its first two and last two characters (the
// "]" and the line end). The file is indexed once at opening and read line by line through
// one shared stream afterwards, each reader seeking first, so walks of parameter lines and
// message displays can interleave freely.
#pragma once
#include <cstdint>

#include "installer/src/lib/msg_image.h"

constexpr int kMessageTableEntries = 100;
constexpr int kSectionNameSize = 253;
constexpr int kRememberedNameSize = 80;  // names that displays and walks remember: 79 characters
constexpr int kMessageFileNameSize = 80;
constexpr int kMessageLineSize = 257;  // a read takes at most 255 characters, the line end included

struct MessageTableEntry {
  char SectionName[kSectionNameSize];
  int32_t MessageStartLocation;  // where the section's first body line begins
};

extern MessageTableEntry MessageTable[kMessageTableEntries];

// Opens and indexes the message file named after `EXEfileName`. 0 = open, 1 = failure (no
// file, a read error, more than 100 sections, or a name that does not fit).
uint16_t MessageFileOpen(const char* EXEfileName);
void MessageFileClose();

// The name MessageFileOpen formed last (empty when it could not form one).
const char* MessageFileName();

// Where reading for `SectionName` goes on: the position after the last line the walk of that
// section read when the previous lookup named it too, else its first body line; -1 when the
// section is not in the index.
int32_t GetFileLocation(const char* SectionName);

// The section's next non-blank line, whole, without its line end, in `ParameterBuffer`
// (257 bytes); null when the section has no further line. A call naming another section than
// the previous call starts that section from its first line.
char* ParameterGet(const char* SectionName, char* ParameterBuffer);

// Cuts `Buffer` at its first LF.
void ConvertLFtoNULL(char* Buffer);

// Shows a whole section (`SubSectionName` null or empty) or the lines of one subsection,
// with up to eight insert images. The same section and subsection again, with a subsection
// given, writes only the last line again, with the new images. 0 = shown, 1 = not in full.
uint16_t MessageDisplay(const char* SectionName, const char* SubSectionName, MsgImage IMG1 = {},
                        MsgImage IMG2 = {}, MsgImage IMG3 = {}, MsgImage IMG4 = {}, MsgImage IMG5 = {},
                        MsgImage IMG6 = {}, MsgImage IMG7 = {}, MsgImage IMG8 = {});

// Shows a subsection as MessageDisplay does; when the message file lacks it, writes the text
// `BuiltIn` (printf conversions, real line ends) with the same images, so that a message file
// written before the subsection came still tells what it says. The whole subsection is
// shown each time.
void MessageDisplayOr(const char* BuiltIn, const char* SectionName, const char* SubSectionName, MsgImage IMG1 = {},
                      MsgImage IMG2 = {});

// Writes the last line of the remembered display again with new images.
void OldMessageDisplay(const MsgImage IMG[kImageCount]);

// Shows entry `TableIndex` of the index, whole or by subsection, as MessageDisplay does.
uint8_t MessageImageDisplay(uint16_t TableIndex, const char* SubSectionName, const MsgImage IMG[kImageCount]);
