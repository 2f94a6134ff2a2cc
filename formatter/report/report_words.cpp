// Words both faces of the report show alike: labels, serials and a drive's defect counts.
#include <cstdio>
#include <string>

#include "formatter/report/report_output.h"
#include "pc/bios/cp437.h"

std::string ReportLabelUtf8(const char* label) {
  std::string text;
  // The cast keeps bytes from 0x80 up as codes 128 to 255 where char is signed.
  for (const char* p = label; *p != '\0'; ++p) AppendCp437AsUtf8(static_cast<uint8_t>(*p), &text);
  return text;
}

std::string ReportDefectText(const DefectCounts& defects) {
  // This looks only at the two counts; PrintReportText asks for the line only when the unit is a
  // drive.
  if (!defects.primaryGiven && !defects.grownGiven) return "defect lists: not given by the drive";
  auto count = [](bool given, uint32_t n) { return given ? std::to_string(n) : std::string("not given by the drive"); };
  return "primary defects: " + count(defects.primaryGiven, defects.primary) +
         ", grown defects: " + count(defects.grownGiven, defects.grown);
}

std::string ReportSerialText(uint32_t serial) {
  // Exactly two groups of four digits, the hyphen and the null; zeros are kept, so serial 15 reads
  // 0000-000F.
  char text[10];
  std::snprintf(text, sizeof text, "%04X-%04X", static_cast<unsigned>(serial >> 16), static_cast<unsigned>(serial & 0xFFFF));
  return text;
}
