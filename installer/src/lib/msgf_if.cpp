// The message file: opening and indexing, parameter walks, and message display.
#include "installer/src/lib/msgf_if.h"

#include <cstring>

#include "installer/src/lib/cnvesc.h"
#include "pc/dos/stream.h"

MessageTableEntry MessageTable[kMessageTableEntries];

namespace {
DosStream* FilePointer = nullptr;
char MessageFileFullName[kMessageFileNameSize];

// The parameter walk.
char GetParOldSectionName[kRememberedNameSize];
int32_t NextParameterLineLocation = -1;

// The last display that was not a repeat.
char OldSectionName[kRememberedNameSize];
char OldSubSectionName[kRememberedNameSize];
char OldFileBuffer[kMessageLineSize];
size_t OldDelimiterPosition = 0;  // the "=" in OldFileBuffer after a subsection display
bool OldDisplayWrote = false;     // whether OldFileBuffer holds a line of that display

bool IsHeader(const char* line) { return line[0] == '*' && line[1] == '['; }

bool IsBlankLine(const char* line) { return line[std::strspn(line, " \t\r\n")] == '\0'; }

bool FitsRemembered(const char* name) { return std::strlen(name) < kRememberedNameSize; }

// The message file's name: the program's path cut before its first ".", then ".MSG". A path
// without any "." (DOS always gives one) keeps all of it. False when the name would not fit.
bool FormMessageFileName(const char* EXEfileName) {
  size_t cut = std::strcspn(EXEfileName, ".");
  if (cut + 4 >= sizeof MessageFileFullName) {
    MessageFileFullName[0] = '\0';
    return false;
  }
  std::memcpy(MessageFileFullName, EXEfileName, cut);
  std::memcpy(MessageFileFullName + cut, ".MSG", 5);
  return true;
}

// Reads the file from its start and fills MessageTable; 0, or 1 as MessageFileOpen.
uint16_t IndexSections() {
  char line[kMessageLineSize];
  int index = 0;
  MessageTable[0].SectionName[0] = '\0';
  while (DosStreamGets(line, kMessageLineSize - 1, FilePointer) != nullptr) {
    if (!IsHeader(line)) continue;
    if (index == kMessageTableEntries) return 1;
    size_t length = std::strlen(line);
    size_t nameLength = length >= 4 ? length - 4 : 0;
    std::memcpy(MessageTable[index].SectionName, line + 2, nameLength);
    MessageTable[index].SectionName[nameLength] = '\0';
    MessageTable[index].MessageStartLocation = DosStreamTell(FilePointer);
    if (MessageTable[index].MessageStartLocation < 0) return 1;
    ++index;
    if (index < kMessageTableEntries) MessageTable[index].SectionName[0] = '\0';
  }
  return DosStreamError(FilePointer) ? 1 : 0;
}

// The entry of `SectionName`, searched from the first up to the end mark; -1 when absent.
int FindSection(const char* SectionName) {
  for (int i = 0; i < kMessageTableEntries && MessageTable[i].SectionName[0] != '\0'; ++i) {
    if (std::strcmp(MessageTable[i].SectionName, SectionName) == 0) return i;
  }
  return -1;
}

void CopyName(char* to, const char* from) {
  std::strncpy(to, from, kRememberedNameSize - 1);
  to[kRememberedNameSize - 1] = '\0';
}

void RememberWrittenLine(const char* line, const char* delimiter) {
  std::strncpy(OldFileBuffer, line, sizeof OldFileBuffer - 1);
  OldFileBuffer[sizeof OldFileBuffer - 1] = '\0';
  OldDelimiterPosition = delimiter != nullptr ? static_cast<size_t>(delimiter - line) : 0;
  OldDisplayWrote = true;
}
}  // namespace

uint16_t MessageFileOpen(const char* EXEfileName) {
  OldSectionName[0] = '\0';
  OldSubSectionName[0] = '\0';
  OldDisplayWrote = false;
  GetParOldSectionName[0] = '\0';
  NextParameterLineLocation = -1;
  for (MessageTableEntry& entry : MessageTable) entry = MessageTableEntry{};
  MessageFileClose();
  if (!FormMessageFileName(EXEfileName)) return 1;
  FilePointer = DosStreamOpen(MessageFileFullName, "r");
  if (FilePointer == nullptr) return 1;
  if (IndexSections() != 0) {
    MessageFileClose();
    for (MessageTableEntry& entry : MessageTable) entry = MessageTableEntry{};
    return 1;
  }
  return 0;
}

const char* MessageFileName() { return MessageFileFullName; }

void MessageFileClose() {
  if (FilePointer != nullptr) DosStreamClose(FilePointer);
  FilePointer = nullptr;
}

int32_t GetFileLocation(const char* SectionName) {
  if (!FitsRemembered(SectionName)) {
    // A name longer than the walk can remember cannot be walked: it is not found, and the
    // walk state no longer names any section.
    GetParOldSectionName[0] = '\0';
    NextParameterLineLocation = -1;
    return -1;
  }
  if (std::strcmp(SectionName, GetParOldSectionName) == 0) return NextParameterLineLocation;
  CopyName(GetParOldSectionName, SectionName);
  int entry = FindSection(SectionName);
  // A repeated lookup of a missing section must find nothing again, not the position that
  // an earlier walk left behind.
  NextParameterLineLocation = -1;
  return entry < 0 ? -1 : MessageTable[entry].MessageStartLocation;
}

char* ParameterGet(const char* SectionName, char* ParameterBuffer) {
  int32_t location = GetFileLocation(SectionName);
  if (location < 0 || FilePointer == nullptr) return nullptr;
  if (DosStreamSeek(FilePointer, location, 0) != 0) {
    NextParameterLineLocation = -1;
    return nullptr;
  }
  for (;;) {
    // Once the section has ended, further calls for it keep answering that it has ended.
    NextParameterLineLocation = -1;
    if (DosStreamGets(ParameterBuffer, kMessageLineSize - 1, FilePointer) == nullptr) return nullptr;
    int32_t after = DosStreamTell(FilePointer);
    if (after < 0 || IsHeader(ParameterBuffer)) return nullptr;
    NextParameterLineLocation = after;
    ConvertLFtoNULL(ParameterBuffer);
    if (!IsBlankLine(ParameterBuffer)) return ParameterBuffer;
  }
}

void ConvertLFtoNULL(char* Buffer) {
  char* lineFeed = std::strchr(Buffer, '\n');
  if (lineFeed != nullptr) *lineFeed = '\0';
}

uint16_t MessageDisplay(const char* SectionName, const char* SubSectionName, MsgImage IMG1, MsgImage IMG2,
                        MsgImage IMG3, MsgImage IMG4, MsgImage IMG5, MsgImage IMG6, MsgImage IMG7,
                        MsgImage IMG8) {
  const MsgImage IMG[kImageCount] = {IMG1, IMG2, IMG3, IMG4, IMG5, IMG6, IMG7, IMG8};
  if (!FitsRemembered(SectionName) || (SubSectionName != nullptr && !FitsRemembered(SubSectionName))) {
    // Too long to remember: refused, and remembered as a display that wrote nothing.
    OldSectionName[0] = '\0';
    OldSubSectionName[0] = '\0';
    OldDisplayWrote = false;
    return 1;
  }
  if (SubSectionName != nullptr && std::strcmp(SectionName, OldSectionName) == 0 &&
      std::strcmp(SubSectionName, OldSubSectionName) == 0) {
    OldMessageDisplay(IMG);
    return 0;
  }
  CopyName(OldSectionName, SectionName);
  CopyName(OldSubSectionName, SubSectionName != nullptr ? SubSectionName : "");
  OldDisplayWrote = false;
  int entry = FindSection(SectionName);
  if (entry < 0) return 1;
  return MessageImageDisplay(static_cast<uint16_t>(entry), SubSectionName, IMG);
}

void OldMessageDisplay(const MsgImage IMG[kImageCount]) {
  // A remembered display that wrote nothing (its section or subsection was missing) has
  // nothing to repeat; writing the line of some earlier display would be wrong.
  if (!OldDisplayWrote) return;
  if (OldSubSectionName[0] == '\0') {
    WriteWithImages(OldFileBuffer, IMG);
  } else {
    WriteWithImages(OldFileBuffer + OldDelimiterPosition + 1, IMG);
  }
}

uint8_t MessageImageDisplay(uint16_t TableIndex, const char* SubSectionName, const MsgImage IMG[kImageCount]) {
  if (FilePointer == nullptr || TableIndex >= kMessageTableEntries ||
      DosStreamSeek(FilePointer, MessageTable[TableIndex].MessageStartLocation, 0) != 0) {
    return 1;
  }
  bool whole = SubSectionName == nullptr || SubSectionName[0] == '\0';
  bool matched = false;
  char line[kMessageLineSize];
  for (;;) {
    if (DosStreamGets(line, kMessageLineSize - 1, FilePointer) == nullptr) {
      if (DosStreamError(FilePointer)) return 1;
      break;
    }
    if (IsHeader(line)) break;
    ConvertLFtoNULL(line);
    if (IsBlankLine(line)) continue;
    ConvertEscChar(line);
    char* delimiter = std::strchr(line, '=');
    if (whole) {
      if (delimiter != nullptr) return 1;
      WriteWithImages(line, IMG);
      RememberWrittenLine(line, nullptr);
      continue;
    }
    if (delimiter == nullptr) return 1;
    // The key runs up to the "=" or to a blank or tab before it; the line is shown for
    // every subsection whose name begins with the key.
    size_t keyLength = std::strcspn(line, " \t=");
    if (std::strncmp(SubSectionName, line, keyLength) == 0) {
      matched = true;
      WriteWithImages(delimiter + 1, IMG);
      RememberWrittenLine(line, delimiter);
    }
  }
  return (whole || matched) ? 0 : 1;
}

void MessageDisplayOr(const char* BuiltIn, const char* SectionName, const char* SubSectionName, MsgImage IMG1,
                      MsgImage IMG2) {
  // Shown afresh each time, so that a subsection the file lacks is told so every time.
  OldSectionName[0] = '\0';
  if (MessageDisplay(SectionName, SubSectionName, IMG1, IMG2) == 0) return;
  const MsgImage IMG[kImageCount] = {IMG1, IMG2};
  WriteWithImages(BuiltIn, IMG);
}
