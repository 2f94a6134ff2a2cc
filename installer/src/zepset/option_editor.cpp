// The driver option editor.
#include "installer/src/zepset/option_editor.h"

#include <cstring>

#include "installer/src/lib/answers.h"
#include "installer/src/lib/getyn.h"
#include "installer/src/lib/msgf_if.h"
#include "installer/src/lib/quit.h"
#include "installer/src/zepset/string_helpers.h"
#include "installer/src/zepset/zepset_state.h"
#include "installer/src/zepset/system_lines.h"
#include "pc/dos/console.h"
#include "pc/dos/stream.h"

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

// Whether the entry `entry` (`length` characters as typed) is accepted. A numeric entry is
// compared by its full value, so that no figure count can make it wrap.
bool EntryAccepted(const char* entry, size_t length, int16_t OptionValueFigures, const char* OptionValueMinStr,
                   const char* OptionValueMaxStr, int16_t OptionValueMinNum, int16_t OptionValueMaxNum) {
  bool numeric = IsAsciiDigit(OptionValueMinStr[0]);
  if (length > static_cast<size_t>(OptionValueFigures) || (!numeric && length > 1)) return false;
  if (!numeric) {
    char letter = entry[0];
    if (!IsAsciiLetter(letter)) return false;
    letter = AsciiUpper(letter);
    return letter >= AsciiUpper(OptionValueMinStr[0]) && letter <= AsciiUpper(OptionValueMaxStr[0]);
  }
  long value = 0;
  for (size_t i = 0; i < length; ++i) {
    if (!IsAsciiDigit(entry[i])) return false;
    value = value * 10 + (entry[i] - '0');
  }
  return value >= OptionValueMinNum && value <= OptionValueMaxNum;
}
bool StandsBeforeName(char c) { return c == '\\' || c == ':' || c == '=' || c == ' ' || c == '\t'; }
bool StandsAfterName(char c) { return c == '\0' || c == '/' || c == ' ' || c == '\t' || c == '\r'; }

// The option words of the driver line in use: the first line of the system drive's CONFIG.SYS
// that loads the driver of prototype line `TableIndex` (comments do not count), from just
// after the driver's file name. False when CONFIG.SYS has no such line.
bool DriverLineInUse(int16_t TableIndex, char* words) {
  if (InstallToDrive[0] == '\0') return false;
  char name[kPathBufferSize];
  std::strcpy(name, InstallToDrive);
  std::strcat(name, "\\CONFIG.SYS");
  DosStream* config = DosStreamOpen(name, "r");
  if (config == nullptr) return false;
  ScanKeys keys;
  keys.key[keys.count++] = DeviceDriverFileName[TableIndex];
  LineScan scan;
  bool found = false;
  while (!found && ScanLine(config, name, keys, kConfigSysFile, &scan)) {
    found = scan.matched != 0 && !scan.remLine && scan.headLength > 0;
  }
  DosStreamClose(config);
  if (!found) return false;
  char upper[kLineBufferSize];
  std::memcpy(upper, scan.text, scan.textLength);
  upper[scan.textLength] = '\0';
  ConvertUpper(upper);
  const char* driver = DeviceDriverFileName[TableIndex];
  size_t length = std::strlen(driver);
  for (const char* at = std::strstr(upper, driver); at != nullptr; at = std::strstr(at + 1, driver)) {
    if ((at == upper || StandsBeforeName(at[-1])) && StandsAfterName(at[length])) {
      std::strcpy(words, scan.text + (at - upper) + length);
      return true;
    }
  }
  return false;
}

// Where the option that begins at `at` ends. A DOS driver reads its command tail switch by
// switch: a "/" begins the next option whether or not a blank stands before it, so
// "/L:E/B:8" holds the two options /L:E and /B:8.
const char* OptionWordEnd(const char* at) {
  const char* end = at + 1;
  while (*end != '\0' && *end != ' ' && *end != '\t' && *end != '\r' && *end != '/') ++end;
  return end;
}

// How the driver line in use gives option `OptionName`: absent (false), or present with the
// text after its ":" in `value` (empty when it has none; *valued tells whether a ":" stood
// there). Option words are compared without regard to case, as the driver reads them.
bool KeptOption(const char* words, const char* OptionName, bool* valued, char* value) {
  size_t nameLength = std::strlen(OptionName);
  const char* at = words;
  for (;;) {
    while (*at == ' ' || *at == '\t') ++at;
    if (*at == '\0' || *at == '\r') return false;
    const char* end = OptionWordEnd(at);
    const char* colon = static_cast<const char*>(std::memchr(at, ':', static_cast<size_t>(end - at)));
    const char* nameEnd = colon != nullptr ? colon : end;
    bool same = static_cast<size_t>(nameEnd - at) == nameLength;
    for (size_t i = 0; same && i < nameLength; ++i) same = AsciiUpper(at[i]) == AsciiUpper(OptionName[i]);
    if (same) {
      *valued = colon != nullptr;
      size_t valueLength = colon != nullptr ? static_cast<size_t>(end - colon - 1) : 0;
      std::memcpy(value, colon != nullptr ? colon + 1 : end, valueLength);
      value[valueLength] = '\0';
      return true;
    }
    at = end;
  }
}

bool HasKeptValuePrompt(const char* OptionName) {
  bool found = false;
  ParameterGet("Dummy", ParameterBuffer);
  while (ParameterGet(OptionName, ParameterBuffer) != nullptr) found = found || BeginsWith(ParameterBuffer, "OptionValueKept");
  return found;
}

// An upgrade keeps the options in use: when CONFIG.SYS already loads the driver, an option
// on its line is offered with yes and its value, one missing from it with no. A value the
// option's bounds refuse is not offered: that option is asked as the message file says.
void OfferKeptOption(const char* words, const char* OptionName, int16_t ValueGetMsgNotFound,
                     int16_t OptionValueFigures, const char* OptionValueMinStr, const char* OptionValueMaxStr,
                     int16_t OptionValueMinNum, int16_t OptionValueMaxNum, char* confirmDefault, char* keptValue) {
  keptValue[0] = '\0';
  bool valued = false;
  char value[kLineBufferSize];
  if (!KeptOption(words, OptionName, &valued, value)) {
    *confirmDefault = 'N';
    return;
  }
  if (ValueGetMsgNotFound != 0) {
    *confirmDefault = 'Y';
    return;
  }
  size_t length = std::strlen(value);
  if (!valued || length == 0 ||
      !EntryAccepted(value, length, OptionValueFigures, OptionValueMinStr, OptionValueMaxStr, OptionValueMinNum,
                     OptionValueMaxNum)) {
    return;
  }
  *confirmDefault = 'Y';
  std::strcpy(keptValue, value);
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
  char wordsInUse[kLineBufferSize];
  bool upgrade = DriverLineInUse(TableIndex, wordsInUse);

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
    // The default an upgrade offers holds for this word only: the next word starts from the
    // message file's settings as they stand.
    char confirmDefault = OptionConfirmDefault;
    char keptValue[kLineBufferSize] = "";
    if (upgrade) {
      OfferKeptOption(wordsInUse, OptionName, ValueGetMsgNotFound, OptionValueFigures, OptionValueMinStr,
                      OptionValueMaxStr, OptionValueMinNum, OptionValueMaxNum, &confirmDefault, keptValue);
    }
    EditOptionString(OptionName, TableIndex, confirmDefault, ValueGetMsgNotFound, OptionValueFigures,
                     OptionValueMinStr, OptionValueMaxStr, &OptionValueMinNum, &OptionValueMaxNum, keptValue);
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
                      const int16_t* OptionValueMaxNum, const char* KeptValue) {
  DosConsoleWrite("\n", 1);
  // The question may show the answer that Enter takes, its first insert, since an upgrade
  // changes it.
  const char* shownDefault = OptionConfirmDefault == 'Y' || OptionConfirmDefault == 'y' ? "Y" : "N";
  if (GetYesNo(OptionConfirmDefault, OptionName, "OptionConfirm", TextImage(shownDefault), MsgImage{}) == 0) return;
  AppendOption(TableIndex, " ");
  AppendOption(TableIndex, OptionName);
  if (ValueGetMsgNotFound != 0) return;
  bool kept = KeptValue != nullptr && KeptValue[0] != '\0';
  // A value in use is offered by the prompt "OptionValueKept" (its third insert), or by the
  // ordinary one where the option section has no such prompt.
  const char* prompt = kept && HasKeptValuePrompt(OptionName) ? "OptionValueKept" : "OptionValueGet";
  for (;;) {
    MessageDisplay(OptionName, prompt, TextImage(OptionValueMinStr), TextImage(OptionValueMaxStr),
                   TextImage(kept ? KeptValue : ""));
    size_t length = ReadAnswerLine(ParameterBuffer, sizeof ParameterBuffer, "");
    // Enter keeps the value in use exactly as it was written.
    if (length == 0 && kept) {
      std::strcpy(ParameterBuffer, KeptValue);
      break;
    }
    if (EntryAccepted(ParameterBuffer, length, OptionValueFigures, OptionValueMinStr, OptionValueMaxStr,
                      *OptionValueMinNum, *OptionValueMaxNum)) {
      break;
    }
    AnswerRefused();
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
