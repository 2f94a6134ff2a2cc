// The driver option editor.
#include "installer/src/zepset/option_editor.h"

#include <cstring>

#include "installer/src/lib/getyn.h"
#include "installer/src/lib/msgf_if.h"
#include "installer/src/lib/quit.h"
#include "installer/src/zepset/string_helpers.h"
#include "installer/src/zepset/zepset_state.h"
#include "pc/dos/console.h"

namespace {
constexpr const char* kPrototypes = "DeviceEquPrototype";
constexpr int kBoundSize = 3;  // a bound of at most two characters and its NUL

int16_t CurrentPosition = 0;
char OptionString[kLineBufferSize];

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

bool BeginsWith(const char* line, const char* key) { return std::strncmp(line, key, std::strlen(key)) == 0; }

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Appends `text` to the option text of line `TableIndex`; a text that no longer fits ends the
// run rather than being cut.
void AppendOption(int16_t TableIndex, const char* text) {
  char* entry = OptionList[TableIndex];
  if (std::strlen(entry) + std::strlen(text) > static_cast<size_t>(kOptionTextLength)) Quit(3, kPrototypes);
  std::strcat(entry, text);
}

// The value of a key line, which must have one.
const char* RequiredValue(const char* OptionName) {
  const char* value = SplitRValue(kSplitValueOnly, 0, ParameterBuffer);
  if (value == nullptr) Quit(3, OptionName);
  return value;
}

// A bound line: one or two digits, or one letter.
void TakeBound(const char* OptionName, char* OptionValueStr, int16_t* OptionValueNum) {
  const char* value = RequiredValue(OptionName);
  if (ValueCheck(value, kCharNumberOrLetter, 2, OptionValueNum) != 0) Quit(3, OptionName);
  std::strcpy(OptionValueStr, value);
}

// Whether some entry can meet the bounds of an option that takes a value. Figures against
// letters, or a minimum above the maximum, would give a prompt that can never be left.
bool BoundsCanBeMet(const char* OptionValueMinStr, const char* OptionValueMaxStr, int16_t OptionValueMinNum,
                    int16_t OptionValueMaxNum) {
  bool numeric = IsAsciiDigit(OptionValueMinStr[0]);
  if (numeric != IsAsciiDigit(OptionValueMaxStr[0])) return false;
  if (numeric) return OptionValueMinNum <= OptionValueMaxNum;
  return AsciiUpper(OptionValueMinStr[0]) <= AsciiUpper(OptionValueMaxStr[0]);
}

// Step 6 of the walk: the settings an option word leaves must describe a value that can be
// typed. Checked for every word, whether it applies to this driver or not.
void CheckSettings(const char* OptionName, int16_t OptionValueFigures, const char* OptionValueMinStr,
                   const char* OptionValueMaxStr) {
  if (static_cast<int16_t>(std::strlen(OptionValueMinStr)) > OptionValueFigures) Quit(3, OptionName);
  if (static_cast<int16_t>(std::strlen(OptionValueMaxStr)) > OptionValueFigures) Quit(3, OptionName);
  if ((!IsAsciiDigit(OptionValueMinStr[0]) || !IsAsciiDigit(OptionValueMaxStr[0])) && OptionValueFigures > 1) {
    Quit(3, OptionName);
  }
}

// Whether the typed entry in ParameterBuffer (`length` characters as typed) is accepted.
// A numeric entry is compared by its full value, so that no figure count can make it wrap.
bool EntryAccepted(size_t length, int16_t OptionValueFigures, const char* OptionValueMinStr,
                   const char* OptionValueMaxStr, int16_t OptionValueMinNum, int16_t OptionValueMaxNum) {
  bool numeric = IsAsciiDigit(OptionValueMinStr[0]);
  if (length > static_cast<size_t>(OptionValueFigures) || (!numeric && length > 1)) return false;
  if (!numeric) {
    char letter = ParameterBuffer[0];
    if (!IsAsciiLetter(letter)) return false;
    letter = AsciiUpper(letter);
    return letter >= AsciiUpper(OptionValueMinStr[0]) && letter <= AsciiUpper(OptionValueMaxStr[0]);
  }
  long value = 0;
  for (size_t i = 0; i < length; ++i) {
    if (!IsAsciiDigit(ParameterBuffer[i])) return false;
    value = value * 10 + (ParameterBuffer[i] - '0');
  }
  return value >= OptionValueMinNum && value <= OptionValueMaxNum;
}
}  // namespace

void GetOptionList(int16_t TableIndex) {
  char OptionConfirmDefault = 'N';
  int16_t OptionValueFigures = 1;
  char OptionValueMinStr[kBoundSize] = "0";
  char OptionValueMaxStr[kBoundSize] = "9";
  int16_t OptionValueMinNum = 0;
  int16_t OptionValueMaxNum = 9;
  OptionList[TableIndex][0] = '\0';

  GetOptType Function = kGetOptStart;
  while (const char* word = GetOptionName(Function, DeviceDriverProttype[TableIndex], DeviceDriverTable[TableIndex][1])) {
    Function = kGetOptNext;
    // The word names the section of every lookup below; it is kept apart from the
    // scanner's buffer, which holds it only until the next call.
    char OptionName[kLineBufferSize];
    std::strcpy(OptionName, word);
    int16_t EffectiveOption = 0;
    int16_t ValueGetMsgNotFound = 1;
    // A lookup of another section first, so that the same word twice is read from the start.
    ParameterGet("Dummy", ParameterBuffer);
    while (ParameterGet(OptionName, ParameterBuffer) != nullptr) {
      if (EffectiveOptionGet(OptionName, TableIndex, &OptionConfirmDefault, &ValueGetMsgNotFound, &OptionValueFigures,
                             OptionValueMinStr, OptionValueMaxStr, &OptionValueMinNum, &OptionValueMaxNum) == 1) {
        EffectiveOption = 1;
      }
    }
    CheckSettings(OptionName, OptionValueFigures, OptionValueMinStr, OptionValueMaxStr);
    if (EffectiveOption == 0) {
      AppendOption(TableIndex, " ");
      AppendOption(TableIndex, OptionName);
      continue;
    }
    if (ValueGetMsgNotFound == 0 &&
        !BoundsCanBeMet(OptionValueMinStr, OptionValueMaxStr, OptionValueMinNum, OptionValueMaxNum)) {
      Quit(3, OptionName);
    }
    EditOptionString(OptionName, TableIndex, OptionConfirmDefault, ValueGetMsgNotFound, OptionValueFigures,
                     OptionValueMinStr, OptionValueMaxStr, &OptionValueMinNum, &OptionValueMaxNum);
  }
}

char* GetOptionName(GetOptType Function, const char* String, int16_t HeadPostion) {
  if (Function == kGetOptStart) CurrentPosition = HeadPostion;
  while (String[CurrentPosition] != '\0' && IsBlankOrTab(String[CurrentPosition])) ++CurrentPosition;
  if (String[CurrentPosition] == '\0') return nullptr;
  size_t length = 0;
  while (String[CurrentPosition] != '\0' && !IsBlankOrTab(String[CurrentPosition]) &&
         length < sizeof OptionString - 1) {
    OptionString[length++] = String[CurrentPosition++];
  }
  OptionString[length] = '\0';
  return OptionString;
}

int16_t EffectiveOptionGet(const char* OptionName, int16_t TableIndex, char* OptionConfirmDefault,
                           int16_t* ValueGetMsgNotFound, int16_t* OptionValueFigures, char* OptionValueMinStr,
                           char* OptionValueMaxStr, int16_t* OptionValueMinNum, int16_t* OptionValueMaxNum) {
  const char* line = ParameterBuffer;
  int16_t result = 0;
  if (BeginsWith(line, "OptionValueGet")) {
    *ValueGetMsgNotFound = 0;
  } else if (BeginsWith(line, "ApplyDeviceDriver")) {
    char value[kLineBufferSize];
    std::strcpy(value, RequiredValue(OptionName));
    if (std::strcmp(ConvertUpper(value), DeviceDriverFileName[TableIndex]) == 0) result = 1;
  } else if (BeginsWith(line, "OptionValueFigures")) {
    if (ValueCheck(RequiredValue(OptionName), kCharDigits, 1, OptionValueFigures) != 0) Quit(3, OptionName);
  } else if (BeginsWith(line, "OptionMinValue")) {
    TakeBound(OptionName, OptionValueMinStr, OptionValueMinNum);
  } else if (BeginsWith(line, "OptionMaxValue")) {
    TakeBound(OptionName, OptionValueMaxStr, OptionValueMaxNum);
  } else if (BeginsWith(line, "OptionConfirmDefault")) {
    const char* value = RequiredValue(OptionName);
    if (std::strlen(value) != 1) Quit(3, OptionName);
    *OptionConfirmDefault = value[0];
    if (std::strchr("YyNn", value[0]) == nullptr) Quit(3, OptionName);
  }
  return result;
}

void EditOptionString(const char* OptionName, int16_t TableIndex, char OptionConfirmDefault,
                      int16_t ValueGetMsgNotFound, int16_t OptionValueFigures, const char* OptionValueMinStr,
                      const char* OptionValueMaxStr, const int16_t* OptionValueMinNum,
                      const int16_t* OptionValueMaxNum) {
  DosConsoleWrite("\n", 1);
  if (GetYesNo(OptionConfirmDefault, OptionName, "OptionConfirm", MsgImage{}, MsgImage{}) == 0) return;
  AppendOption(TableIndex, " ");
  AppendOption(TableIndex, OptionName);
  if (ValueGetMsgNotFound != 0) return;
  for (;;) {
    MessageDisplay(OptionName, "OptionValueGet", TextImage(OptionValueMinStr), TextImage(OptionValueMaxStr));
    size_t length = DosReadConsoleLine(ParameterBuffer, sizeof ParameterBuffer);
    if (EntryAccepted(length, OptionValueFigures, OptionValueMinStr, OptionValueMaxStr, *OptionValueMinNum,
                      *OptionValueMaxNum)) {
      break;
    }
    DosConsoleWrite("\a", 1);
  }
  AppendOption(TableIndex, ":");
  AppendOption(TableIndex, ParameterBuffer);
}

int16_t ValueCheck(const char* Sting, CharType StringType, int16_t LimitFigures, int16_t* ConvertValue) {
  *ConvertValue = 0;
  bool number = IsAsciiDigit(Sting[0]);
  int16_t value = 0;
  for (int16_t position = 0; Sting[position] != '\0'; ++position) {
    char c = Sting[position];
    if (position >= LimitFigures) return 1;
    switch (StringType) {
      case kCharDigits:
        if (!IsAsciiDigit(c)) return 1;
        break;
      case kCharLetters:
        if (!IsAsciiLetter(c)) return 1;
        break;
      default:
        if (number ? !IsAsciiDigit(c) : (!IsAsciiLetter(c) || position > 0)) return 1;
        break;
    }
    // LimitFigures keeps the figures few (the callers allow one or two): no overflow.
    if (IsAsciiDigit(c) && StringType != kCharLetters) value = static_cast<int16_t>(value * 10 + (c - '0'));
  }
  *ConvertValue = value;
  return 0;
}
