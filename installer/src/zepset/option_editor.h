// The driver option editor: the option words of each driver prototype line, the option
// sections that describe them in the message file, and the dialogue that settles them. It
// leaves the option text of driver line i in OptionList[i] (zepset_state.h): the kept
// option words in their order, each after one blank, a valued option as word ":" value.
// The CONFIG.SYS update writes each driver line as the prototype's head, the install path,
// the driver file name and that text.
#pragma once
#include <cstdint>

using GetOptType = int16_t;
enum : int16_t {
  kGetOptStart = 0,  // start a new line at HeadPostion
  kGetOptNext = 1,   // go on after the word found last
};

using CharType = int16_t;
enum : int16_t {
  kCharDigits = 0,
  kCharLetters = 1,
  kCharNumberOrLetter = 2,  // digits only, or one letter
};

// The longest option text of a driver line, the 256 characters it is built in. A text that
// would grow past it ends the run (quit code 3, "DeviceEquPrototype"): cut, it would corrupt
// the driver line.
constexpr int kOptionTextLength = 256;

// Fills OptionList[TableIndex] from prototype line TableIndex, asking the user where the
// option sections say so. When the system drive's CONFIG.SYS already loads the driver, the
// questions offer the options of that line as their defaults. An invalid option section ends the run with quit code 3 naming it.
void GetOptionList(int16_t TableIndex);

// The next option word of `String` (words part at blanks and tabs), from HeadPostion when
// `Function` is kGetOptStart. Points into a static buffer valid until the next call; null
// when the line has no further word.
char* GetOptionName(GetOptType Function, const char* String, int16_t HeadPostion);

// Takes one line of an option section from ParameterBuffer into the settings. 1 when it is
// an "ApplyDeviceDriver" line naming the driver of line TableIndex, else 0.
int16_t EffectiveOptionGet(const char* OptionName, int16_t TableIndex, char* OptionConfirmDefault,
                           int16_t* ValueGetMsgNotFound, int16_t* OptionValueFigures, char* OptionValueMinStr,
                           char* OptionValueMaxStr, int16_t* OptionValueMinNum, int16_t* OptionValueMaxNum);

// The dialogue for one option that applies to this driver; appends what is kept to
// OptionList[TableIndex]. `KeptValue`: the value of the driver line in use, which Enter at the
// value prompt takes (null or empty: none).
void EditOptionString(const char* OptionName, int16_t TableIndex, char OptionConfirmDefault,
                      int16_t ValueGetMsgNotFound, int16_t OptionValueFigures, const char* OptionValueMinStr,
                      const char* OptionValueMaxStr, const int16_t* OptionValueMinNum,
                      const int16_t* OptionValueMaxNum, const char* KeptValue = nullptr);

// 0 when `Sting` is a valid text of `StringType` no longer than `LimitFigures`, with its
// decimal value (0 for a letter) in *ConvertValue; 1 when it is invalid.
int16_t ValueCheck(const char* Sting, CharType StringType, int16_t LimitFigures, int16_t* ConvertValue);
