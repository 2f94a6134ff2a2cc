// Host names as the lines on stderr and stdout show them: control characters escaped, so
// that no name breaks a line or steers the terminal, and no two names look alike.
#include <gtest/gtest.h>

#include <string>

#include "pc/modrv/shown_name.h"

namespace {

TEST(ModrvShownName, ControlCharactersAreEscapedAndEverythingElseKept) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"mo.img", "mo.img"},
      {"two\nlines", "two\\nlines"},
      {"tab\there\rcr", "tab\\there\\rcr"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"\x1b[2Jclear", "\\x1B[2Jclear"},
      {"del\x7f", "del\\x7F"},
      // A backslash is doubled, so a name holding "\n" itself is not the one with a newline.
      {"back\\nslash", "back\\\\nslash"},
      // UTF-8 stays, but its C1 controls (CSI is U+009B) do not.
      {"caf\xc3\xa9 \xe2\x94\x80", "caf\xc3\xa9 \xe2\x94\x80"},
      {"csi\xc2\x9b" "2J", "csi\\xC2\\x9B2J"},
      {"nbsp\xc2\xa0", "nbsp\xc2\xa0"},
      {"cut\xc2", "cut\xc2"},
  };
  for (const Case& c : cases) EXPECT_EQ(ModrvShownName(c.name), c.shown) << c.shown;
}

}  // namespace
