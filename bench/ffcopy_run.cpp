// One FFCopy for the copy benchmark (bench/ffcopy_bench.sh): maps A: to the source's host
// directory and C: to the destination's, copies A:\NAME onto C:\NAME and exits with 0, or
// prints the result code and exits with 1. Only the copy itself is timed this way, without
// the installer's questions and message file around it.
#include <cstdio>
#include <string>

#include "installer/src/lib/ffcopy.h"
#include "pc/dos/drives.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: ffcopy_run SOURCE_DIR DESTINATION_DIR NAME\n");
    return 2;
  }
  std::string error;
  if (!DosMapDrive('A', argv[1], &error) || !DosMapDrive('C', argv[2], &error)) {
    std::fprintf(stderr, "ffcopy_run: %s\n", error.c_str());
    return 2;
  }
  std::string source = std::string("A:\\") + argv[3];
  std::string destination = std::string("C:\\") + argv[3];
  uint16_t result = FFCopy(destination.c_str(), source.c_str());
  if (result != kFFCopyDone) {
    std::fprintf(stderr, "ffcopy_run: FFCopy gave 0x%04X\n", result);
    return 1;
  }
  return 0;
}
