// Escape sequences of message texts.
#include "installer/src/lib/cnvesc.h"

const EscapeEntry SupportEscTable[TableCellCount] = {
    {"\\n", '\n'}, {"\\t", '\t'}, {"\\r", '\r'}, {"\\a", '\a'}, {"\\\\", '\\'},
};

void ConvertEscChar(char* String) {
  // Message lines hold at most 255 characters, the reach of DOS's 8-bit index; a wider index
  // gives the same result on them and cannot wrap on a longer text.
  for (unsigned Position = 0; String[Position] != '\0'; ++Position) {
    if (String[Position] != '\\') continue;
    int8_t Index = CheckEscChar(&String[Position]);
    if (Index >= 0) ReplaceEscChar(&String[Position], static_cast<uint8_t>(SupportEscTable[Index].ReplaceChar));
  }
}

int8_t CheckEscChar(const char* Position) {
  for (int8_t Index = 0; Index < TableCellCount; ++Index) {
    if (Position[1] == SupportEscTable[Index].EscText[1]) return Index;
  }
  return -1;
}

void ReplaceEscChar(char* Position, uint16_t ReplaceChar) {
  Position[0] = static_cast<char>(ReplaceChar);
  for (char* p = Position + 1;; ++p) {
    p[0] = p[1];
    if (p[0] == '\0') break;
  }
}
