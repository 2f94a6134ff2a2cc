// Boot code that a test writes as nasm source: assembled in the test's directory, with
// tests/support/boot_print.inc on the include path for its printing routines.
#pragma once
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/host_tools.h"

// The bytes nasm makes of `source` (flat binary), or an empty vector with the complaint in
// *complaint. `define` is one -D option ("-DMARK=\"P1\"") or empty.
inline std::vector<uint8_t> AssembleBootCode(const std::string& dir, const std::string& source,
                                             const std::string& define, std::string* complaint) {
  std::string in = dir + "/boot_code.asm", out = dir + "/boot_code.bin";
  std::ofstream(in, std::ios::trunc) << source;
  std::string options = "-I " + ShellQuoted(std::string(TEST_SOURCE_DIR) + "/tests/support/");
  if (!define.empty()) options += " " + ShellQuoted(define);
  CommandResult nasm = RunCommand("nasm -f bin " + options + " -o " + ShellQuoted(out) + " " + ShellQuoted(in));
  *complaint = nasm.output;
  if (nasm.status != 0) return {};
  std::ifstream binary(out, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(binary)), std::istreambuf_iterator<char>());
}
