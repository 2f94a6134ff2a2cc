// libFuzzer target: the medium report, and the block length an image says, over a medium
// whose first bytes come from the input. The medium is outside input: no boot sector, FAT,
// partition table or NSR sequence may crash, overflow or hang the report's readers or its
// text and JSON faces. The input picks the block length and the block count; the rest is
// the medium from byte 0 on (boot sector, FATs, partition tables at small starts), and the
// rest of the medium reads as zero.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "formatter/report/medium_report.h"
#include "formatter/report/report_output.h"
#include "pc/modrv/block_length_guess.h"
#include "pc/modrv/modrv_host.h"
#include "support/fuzz_medium.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& image = FuzzImagePath("report-fuzz");
  if (size < 3) return 0;
  const uint32_t lengths[] = {512, 1024, 2048};
  uint32_t length = lengths[data[0] % 3];
  uint32_t blocks = 1 + ((data[1] | data[2] << 8) & 0x3FFF);
  data += 3;
  size -= 3;
  uint64_t bytes = uint64_t{blocks} * length;
  if (size > bytes) size = static_cast<size_t>(bytes);

  int fd = open(image.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) std::abort();
  if (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
  BlockLengthGuess guess = GuessBlockLength(fd, bytes);
  if (guess.length != 0 && guess.length != 512 && guess.length != 1024 && guess.length != 2048) std::abort();
  close(fd);

  ServeFuzzMedium(image, blocks, length);
  static MediumReport report;
  ReadMediumReport(kFuzzDrive, image.c_str(), &report);
  if (report.volumeCount > kReportVolumePlaces) std::abort();
  FILE* sink = fopen("/dev/null", "w");
  if (sink == nullptr) std::abort();
  PrintReportText(report, sink);
  PrintReportJson(&report, 1, sink);
  fclose(sink);
  ModrvStop(false);
  return 0;
}
