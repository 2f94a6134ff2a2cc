// Code page 437 as Unicode and the page written out as 25 lines of UTF-8.
#include "pc/bios/page_dump.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "pc/bios/cp437.h"
#include "pc/bios/video.h"
#include "support/screen_test.h"

namespace {
using PageDumpTest = ScreenTest;

// Compares the text page's contents with what comes out as text: single code page 437 glyphs as
// Unicode and UTF-8, the whole page as a file, and the attributes as hex digits. The page tests
// write cells through the BIOS calls first, then dump BiosPage and read the result back line by
// line.
TEST(Cp437Test, GlyphsAsUnicodeAndUtf8) {
  struct Case {
    uint8_t character;
    char32_t unicode;
    const char* utf8;
  } cases[] = {
      {0x00, 0x0020, " "},          {0x01, 0x263A, "\u263A"}, {0x07, 0x2022, "\u2022"},
      {'A', 0x0041, "A"},           {0x7F, 0x2302, "\u2302"}, {0x80, 0x00C7, "\u00C7"},
      {0xB1, 0x2592, "\u2592"},     {0xBA, 0x2551, "\u2551"}, {0xC9, 0x2554, "\u2554"},
      {0xCD, 0x2550, "\u2550"},     {0xCC, 0x2560, "\u2560"}, {0xB9, 0x2563, "\u2563"},
      {0xDB, 0x2588, "\u2588"},     {0xE1, 0x00DF, "\u00DF"}, {0xFE, 0x25A0, "\u25A0"},
      {0xFF, 0x00A0, "\u00A0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToUnicode(c.character), c.unicode) << std::hex << int(c.character);
    std::string utf8;
    AppendCp437AsUtf8(c.character, &utf8);
    EXPECT_EQ(utf8, c.utf8) << std::hex << int(c.character);
  }
}

TEST_F(PageDumpTest, DumpIsTwentyFiveLinesOfEightyGlyphs) {
  const uint8_t frame[] = {0xC9, 0xCD, 0xBB};
  // Row 24, columns 77 to 79: the three frame glyphs end exactly in the last cell of the page, so
  // a lost or shifted cell shows in the last line.
  BiosWriteString(0, 0, 0x70, 24, 77, frame, 3);
  BiosWriteString(0, 0, 0x70, 0, 0, reinterpret_cast<const uint8_t*>("Top"), 3);
  std::string path = std::string(TEST_BINARY_DIR) + "/page_dump_test.txt";
  std::string error;
  ASSERT_TRUE(DumpPage(BiosPage(), path.c_str(), &error)) << error;

  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 25u);
  // Blank cells are written too, so trailing spaces stay: 3 letters and 77 spaces make 80.
  EXPECT_EQ(lines[0], "Top" + Repeat(77, ' '));
  EXPECT_EQ(lines[24], Repeat(77, ' ') + "\u2554\u2550\u2557");
  std::remove(path.c_str());
}

TEST_F(PageDumpTest, UnwritableDumpIsReported) {
  // The directory does not exist, so the file cannot be created.
  std::string path = std::string(TEST_BINARY_DIR) + "/no-such-dir/dump.txt";
  std::string error;
  EXPECT_FALSE(DumpPage(BiosPage(), path.c_str(), &error));
  EXPECT_NE(error.find(path), std::string::npos) << error;
}

TEST_F(PageDumpTest, AttributesAsHex) {
  BiosSetCursorPosition(0, 1, 0);
  BiosWriteCell(0, ' ', 0x4E, 2);
  std::istringstream hex(PageAttributesAsHex(BiosPage()));
  std::string first, second;
  std::getline(hex, first);
  std::getline(hex, second);
  std::string blankRow;
  // Each cell gives two hex digits, so an untouched row is 07 eighty times. In the second row two
  // cells were written, giving 4E4E before the next 07.
  for (int i = 0; i < 80; ++i) blankRow += "07";
  EXPECT_EQ(first, blankRow);
  EXPECT_EQ(second.substr(0, 6), "4E4E07");
}
}  // namespace
