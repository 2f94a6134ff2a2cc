// The report as text: a heading line per medium, the layout picture, and the volumes in
// aligned columns.
#include <cstdio>
#include <cstring>
#include <string>

#include "formatter/report/report_output.h"
#include "pc/modrv/shown_name.h"

namespace {
constexpr size_t kPictureWidth = 60;
constexpr int kColumns = 11;
constexpr int kRowPlaces = kReportVolumePlaces + 1;
// The label column, where a volume without FAT figures says why, and the FAT figures after it.
constexpr int kLabelColumn = 6;
constexpr int kFatColumn = 7;

// "offset" is the start in bytes, what mdir -i IMAGE@@OFFSET and mount -o offset= take.
const char* const kHeadings[kColumns] = {"part", "type",  "start", "offset", "blocks", "MB",
                                         "label", "FAT", "cluster", "free", "serial"};
// Figures are set right, words left.
const bool kRight[kColumns] = {false, false, true, true, true, true, false, false, true, true, false};

const char* FormatName(ReportFormat format) {
  switch (format) {
    case kReportNone: return "no format";
    case kReportSuperFloppy: return "Super Floppy";
    case kReportAtHdd: return "AT HDD Type";
    case kReportNsr: return "NSR";
    case kReportForeign: return "foreign layout";
    case kReportUnreadable: return "unreadable";
  }
  return "";
}

std::string Number(uint64_t value) { return std::to_string(value); }


// Megabytes with one decimal, for free space that may be less than one.
std::string TenthsOfMegabytes(uint64_t bytes) {
  // Multiplying before the shift keeps one decimal, and the shift divides by 1048576 and rounds
  // down: 1572864 bytes give 15 tenths, shown as "1.5 MB".
  uint64_t tenths = bytes * 10 >> 20;
  return Number(tenths / 10) + "." + Number(tenths % 10) + " MB";
}


void VolumeCells(const MediumReport& report, const ReportVolume& v, std::string* cells) {
  cells[0] = v.partition < 0 ? "-" : Number(static_cast<uint64_t>(v.partition));
  if (report.format == kReportAtHdd) {
    char type[8];
    std::snprintf(type, sizeof type, "0x%02X", v.systemType);
    cells[1] = type;
  } else {
    cells[1] = "-";
  }
  cells[2] = Number(v.start);
  cells[3] = Number(ReportVolumeOffset(report, v));
  cells[4] = Number(v.blocks);
  cells[5] = Number(ReportMegabytes(v.blocks, report.blockLength));
  if (!v.fat) {
    cells[kLabelColumn] = v.problem;
    for (int c = kFatColumn; c < kColumns; ++c) cells[c] = "";
    return;
  }
  cells[kLabelColumn] = v.label[0] == '\0' ? "-" : ReportLabelUtf8(v.label);
  cells[kFatColumn] = "FAT" + Number(v.fatBits);
  cells[8] = Number(v.clusterBytes);
  cells[9] = TenthsOfMegabytes(uint64_t{v.freeClusters} * v.clusterBytes);
  cells[10] = v.hasSerial ? ReportSerialText(v.serial) : "-";
}

// The columns as wide as their widest cell, two blanks apart; a problem in the label
// column runs on to the end of the line.
void PrintTable(std::string (*rows)[kColumns], int rowCount, FILE* out) {
  size_t widths[kColumns] = {};
  for (int r = 0; r < rowCount; ++r) {
    bool runsOn = r > 0 && rows[r][kFatColumn].empty();
    for (int c = 0; c < kColumns; ++c) {
      if (runsOn && c == kLabelColumn) continue;
      if (rows[r][c].size() > widths[c]) widths[c] = rows[r][c].size();
    }
  }
  for (int r = 0; r < rowCount; ++r) {
    std::string line = " ";
    bool runsOn = r > 0 && rows[r][kFatColumn].empty();
    for (int c = 0; c < kColumns; ++c) {
      const std::string& cell = rows[r][c];
      if (runsOn && c == kLabelColumn) {
        line += "  " + cell;
        break;
      }
      std::string pad(widths[c] - cell.size(), ' ');
      line += "  " + (kRight[c] ? pad + cell : cell + pad);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::fprintf(out, "%s\n", line.c_str());
  }
}
// What libblkid found on a foreign medium: a line per signature, as wipefs lists them, and
// a partition table's entries, as sfdisk numbers them, in the table's own sectors.
void PrintFound(const MediumSignatures& found, FILE* out) {
  for (uint16_t i = 0; i < found.count; ++i) {
    const FoundSignature& s = found.signatures[i];
    std::string line = "  " + std::string(s.type) + " at byte " + Number(s.offset);
    if (s.label[0] != '\0') line += ", label " + std::string(s.label);
    if (s.uuid[0] != '\0') line += ", UUID " + std::string(s.uuid);
    std::fprintf(out, "%s\n", line.c_str());
  }
  if (found.tableType[0] == '\0' || found.tableSectorBytes < 512) return;
  const uint64_t perSector = found.tableSectorBytes / 512;
  std::fprintf(out, "  %s partition table%s%s, sectors of %u bytes\n", found.tableType, found.tableId[0] != '\0' ? ", id " : "",
               found.tableId, static_cast<unsigned>(found.tableSectorBytes));
  for (uint16_t i = 0; i < found.partitionCount; ++i) {
    const FoundPartition& p = found.partitions[i];
    std::string line = "   " + Number(p.number) + "  start " + Number(p.start / perSector) + "  size " +
                       Number(p.size / perSector) + "  type " + p.type;
    if (p.bootable) line += "  bootable";
    if (p.uuid[0] != '\0') line += "  UUID " + std::string(p.uuid);
    if (p.name[0] != '\0') line += "  name " + std::string(p.name);
    std::fprintf(out, "%s\n", line.c_str());
  }
}
}  // namespace

void PrintReportText(const MediumReport& report, FILE* out) {
  // The name as every line shows it: a newline in it cannot start a line of its own.
  std::fprintf(out, "%c: %s\n", report.letter, ModrvShownName(report.path).c_str());
  std::fprintf(out, "  %u blocks of %u bytes, %u MB: %s", static_cast<unsigned>(report.blockCount),
               static_cast<unsigned>(report.blockLength),
               static_cast<unsigned>(ReportMegabytes(report.blockCount, report.blockLength)), FormatName(report.format));
  if (report.problem[0] != '\0') std::fprintf(out, ": %s", report.problem);
  std::fprintf(out, "\n");
  if (report.defects.drive) std::fprintf(out, "  %s\n", ReportDefectText(report.defects).c_str());
  if (report.format == kReportUnreadable || report.blockCount == 0) return;
  std::fprintf(out, "  %s\n", LayoutPicture(report, kPictureWidth).c_str());
  if (report.format == kReportForeign) PrintFound(report.found, out);
  if (report.volumeCount == 0) return;
  std::string rows[kRowPlaces][kColumns];
  for (int c = 0; c < kColumns; ++c) rows[0][c] = kHeadings[c];
  for (uint16_t v = 0; v < report.volumeCount; ++v) VolumeCells(report, report.volumes[v], rows[v + 1]);
  PrintTable(rows, report.volumeCount + 1, out);
  // What a cut format left is said in words of its own, with what finishes it.
  for (uint16_t v = 0; v < report.volumeCount; ++v) {
    const ReportVolume& volume = report.volumes[v];
    if (volume.partition < 0 || std::strcmp(volume.problem, kReportNoVolume) != 0) continue;
    std::fprintf(out, "  partition %d has %s (--new lays the medium out anew)\n", volume.partition, kReportNoVolume);
  }
}
