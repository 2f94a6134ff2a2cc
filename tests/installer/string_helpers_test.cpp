// The string routines that take parameter lines apart, as tables of cases.
#include "installer/src/zepset/string_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "installer/src/zepset/zepset_state.h"

namespace {
// Each test runs a table of literal cases, or one long line, through SplitRValue, ConvertUpper,
// PathCheck or GetFromTo and prints the input when a case fails. SplitRValue returns the value
// and, in record mode, also fills DeviceDriverFileName and DeviceDriverTable at the given index.
// Those tables are global, so entries written by one call stay there for later checks.
TEST(SplitRValue, TakesTheFirstWordAfterTheFirstEquals) {
  struct Case {
    const char* line;
    const char* value;  // null: no value
  } cases[] = {
      {"DefaultDrive=  D", "D"},
      {"DefaultDrive=", nullptr},
      {"DefaultDrive=   \t ", nullptr},
      {"=first second", "first"},
      {"no equals sign", nullptr},
      {"Key=\tTab", "Tab"},
      {"Key=a=b c", "a=b"},
      {"Key = spaced", "spaced"},
      {"   ApplyExeFile=mocache", "mocache"},
  };
  for (const Case& c : cases) {
    const char* got = SplitRValue(kSplitValueOnly, 0, c.line);
    if (c.value == nullptr) {
      EXPECT_EQ(got, nullptr) << c.line;
    } else {
      // ASSERT rather than EXPECT: a null result ends the test here, before the string comparison.
      ASSERT_NE(got, nullptr) << c.line;
      EXPECT_STREQ(got, c.value) << c.line;
    }
  }
}

TEST(SplitRValue, RecordsTheDriverFileNameOfAPrototypeLine) {
  struct Case {
    uint16_t index;
    const char* line;
    const char* name;
    // Offsets of the file name within the line, with end one past its last character: "DEVICE="
    // takes 7, and the 11 characters of kvmodrv.sys bring end to 18.
    int16_t start, end;
  } cases[] = {
      {0, "DEVICE=kvmodrv.sys /L:E /V", "KVMODRV.SYS", 7, 18},
      {3, "DEVICEHIGH =  Mo.Sys", "MO.SYS", 14, 20},
      {9, "INSTALL=\tc:\\dos\\x.exe", "C:\\DOS\\X.EXE", 9, 21},
  };
  for (const Case& c : cases) {
    ASSERT_NE(SplitRValue(kSplitRecordPrototype, c.index, c.line), nullptr) << c.line;
    EXPECT_STREQ(DeviceDriverFileName[c.index], c.name) << c.line;
    EXPECT_EQ(DeviceDriverTable[c.index][0], c.start) << c.line;
    EXPECT_EQ(DeviceDriverTable[c.index][1], c.end) << c.line;
  }
  // Value-only mode leaves the tables alone.
  SplitRValue(kSplitValueOnly, 0, "DEVICE=OTHER.SYS");
  // Index 0 still holds the first case's name; a write in value-only mode would have replaced it
  // with OTHER.SYS.
  EXPECT_STREQ(DeviceDriverFileName[0], "KVMODRV.SYS");
}

TEST(SplitRValue, ALineLongerThanTheBufferIsCutNotOverrun) {
  std::string line = "Key=" + std::string(400, 'v');
  const char* got = SplitRValue(kSplitRecordPrototype, 1, line.c_str());
  ASSERT_NE(got, nullptr);
  // The limit counts the value alone: cutting the whole line at 256 would leave 252 after "Key=".
  EXPECT_EQ(std::strlen(got), 256u);
}

TEST(ConvertUpper, RaisesAsciiLettersOnly) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"c:\\motools\\kvmodrv.sys", "C:\\MOTOOLS\\KVMODRV.SYS"},
      {"\x81\x84\xa4 mixed Case 123", "\x81\x84\xa4 MIXED CASE 123"},  // 437 letters stay
      {"", ""},
      {"{|}~`@[", "{|}~`@["},
  };
  for (const Case& c : cases) {
    // ConvertUpper works in place, so each literal is copied to writable memory; a new case may
    // have at most 63 characters.
    char buffer[64];
    std::strcpy(buffer, c.in);
    EXPECT_EQ(ConvertUpper(buffer), buffer);
    EXPECT_STREQ(buffer, c.out) << c.in;
  }
}

TEST(PathCheck, WantsDriveLetterColonAndABackslash) {
  struct Case {
    const char* path;
    // 1 for a usable path, 0 otherwise. The backslash may come anywhere after the colon, so
    // D:TOOLS\MO passes while C: alone fails.
    int16_t valid;
  } cases[] = {
      {"C:\\", 1},         {"c:\\mo", 1},   {"D:TOOLS\\MO", 1}, {"C:\\MO\\", 1}, {"C:", 0},
      {"\\MOTOOLS", 0},    {"1:\\MO", 0},   {"MOTOOLS", 0},     {"", 0},        {"C\\:", 0},
      {"\x84:\\MO", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(PathCheck(c.path), c.valid) << c.path;
}

TEST(GetFromTo, ReadsRangesOfSingleDigits) {
  struct Case {
    const char* text;
    // A result of 0 means the range was read, 1 that it was malformed. An open start becomes 0 and
    // an open end 9, so "-5" gives 0 to 5 and "5-" gives 5 to 9.
    int16_t result, from, to;
  } cases[] = {
      {"5", 0, 5, 5}, {"-5", 0, 0, 5}, {"5-", 0, 5, 9}, {"3-5", 0, 3, 5}, {"3x5", 0, 3, 5},
      {"7-2", 0, 7, 2},  // accepted as it stands: it covers no version
      {"x", 1, -1, -1}, {"10", 1, -1, -1}, {"--", 1, -1, -1}, {"", 1, -1, -1}, {"x-5", 1, -1, -1},
      {"3-x", 1, -1, -1}, {"1-2-", 1, -1, -1}, {"12345", 1, -1, -1},
  };
  for (const Case& c : cases) {
    // No digit yields -1, so a value still at -1 afterwards was not written.
    int16_t from = -1, to = -1;
    EXPECT_EQ(GetFromTo(&from, &to, c.text), c.result) << c.text;
    EXPECT_EQ(from, c.from) << c.text;  // malformed text leaves both unwritten
    EXPECT_EQ(to, c.to) << c.text;
  }
}
}  // namespace
