// The report as JSON. The shape (README, "A report of what a medium holds") is kept stable:
// every key is always there, null where it does not apply.
#include <cstdio>
#include <string>

#include "formatter/report/report_output.h"

namespace {
// The length of the UTF-8 character at text[at], or 0 when the bytes there are none (a
// stray continuation byte, a cut or overlong sequence, a surrogate, past U+10FFFF).
size_t Utf8Length(const std::string& text, size_t at) {
  unsigned char lead = static_cast<unsigned char>(text[at]);
  // Leads 0xC0 and 0xC1 could only begin overlong forms and 0xF5 upward only codes past U+10FFFF,
  // so they get length 0 together with stray continuation bytes. ASCII gets 0 too; Quoted handles
  // it before calling here.
  size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  // The shift leaves just the payload bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07
  // for four. For E2 82 AC the code grows from 0x2 to 0x82 to 0x20AC.
  uint32_t code = lead & (0x7Fu >> length);
  for (size_t i = 1; i < length; ++i) {
    unsigned char byte = static_cast<unsigned char>(text[at + i]);
    if ((byte & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte & 0x3Fu);
  }
  // The smallest code that needs each length, indexed by the length itself, so the first two
  // entries are only fillers. E0 80 80 decodes to 0, below 0x800, and is refused as overlong.
  const uint32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < lowest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

// A JSON string of `text`: quotes, backslashes and control characters escaped. A JSON text
// is UTF-8, so a byte of `text` that is no UTF-8 character (a file name in another encoding)
// becomes U+FFFD rather than making the whole document unreadable.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (size_t at = 0; at < text.size(); ++at) {
    unsigned char c = static_cast<unsigned char>(text[at]);
    if (c >= 0x80) {
      size_t length = Utf8Length(text, at);
      if (length == 0) {
        out += "\\ufffd";
      } else {
        out.append(text, at, length);
        // The loop's own increment steps over the last byte of the character.
        at += length - 1;
      }
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}


// The value goes out as it stands, so it must already be JSON: a number, or text passed through
// Quoted. Callers compute it even when it is absent, because arguments are evaluated before the
// call.
std::string OrNull(bool present, const std::string& value) { return present ? value : "null"; }

std::string Number(uint64_t value) { return std::to_string(value); }


void PrintVolume(const MediumReport& report, const ReportVolume& v, bool last, FILE* out) {
  bool at = report.format == kReportAtHdd;
  std::string text = "        {";
  // A negative partition stands for none. The 0 put in its place keeps the cast from wrapping and
  // is dropped by OrNull.
  text += "\"partition\": " + OrNull(v.partition >= 0, Number(static_cast<uint64_t>(v.partition < 0 ? 0 : v.partition)));
  text += ", \"type\": " + OrNull(at, Number(v.systemType));
  text += ", \"start\": " + Number(v.start);
  text += ", \"offset\": " + Number(ReportVolumeOffset(report, v));
  text += ", \"blocks\": " + Number(v.blocks);
  text += ", \"megabytes\": " + Number(ReportMegabytes(v.blocks, report.blockLength));
  text += ", \"label\": " + OrNull(v.fat, Quoted(ReportLabelUtf8(v.label)));
  // The quotes are written by hand, as FAT and digits hold nothing to escape.
  text += ", \"fatType\": " + OrNull(v.fat, "\"FAT" + Number(v.fatBits) + "\"");
  text += ", \"clusterBytes\": " + OrNull(v.fat, Number(v.clusterBytes));
  text += ", \"clusters\": " + OrNull(v.fat, Number(v.clusters));
  text += ", \"freeClusters\": " + OrNull(v.fat, Number(v.freeClusters));
  // One factor is widened first so that the product is taken in 64 bits: 200000 free clusters of
  // 32768 bytes make 6553600000, more than 32 bits hold.
  text += ", \"freeBytes\": " + OrNull(v.fat, Number(uint64_t{v.freeClusters} * v.clusterBytes));
  text += ", \"serial\": " + OrNull(v.fat && v.hasSerial, Quoted(ReportSerialText(v.serial)));
  // The FAT figures and the problem exclude each other: a volume with FAT has null here, and one
  // without has null for label, sizes and serial.
  text += ", \"problem\": " + OrNull(!v.fat, Quoted(v.problem));
  text += last ? "}\n" : "},\n";
  std::fputs(text.c_str(), out);
}

// An empty string counts as absent and becomes null, not "". The pointer itself must not be null,
// since its first character is read.
std::string TextOrNull(const char* text) { return OrNull(text[0] != '\0', Quoted(text)); }

// What libblkid found, one object per signature, as wipefs lists them.
void PrintSignatures(const MediumReport& r, FILE* out) {
  const MediumSignatures& found = r.found;
  if (found.count == 0) {
    // Both endings of the signature list carry a comma, because PrintUnit always writes the
    // partitionTable key after it.
    std::fprintf(out, "      \"signatures\": [],\n");
    return;
  }
  std::fprintf(out, "      \"signatures\": [\n");
  for (uint16_t i = 0; i < found.count; ++i) {
    const FoundSignature& s = found.signatures[i];
    std::string text = "        {\"type\": " + Quoted(s.type);
    text += ", \"usage\": " + TextOrNull(s.usage);
    text += ", \"offset\": " + Number(s.offset);
    text += ", \"length\": " + Number(s.length);
    text += ", \"label\": " + TextOrNull(s.label);
    text += ", \"uuid\": " + TextOrNull(s.uuid);
    text += i + 1 == found.count ? "}\n" : "},\n";
    std::fputs(text.c_str(), out);
  }
  std::fprintf(out, "      ],\n");
}

// A partition table's entries as sfdisk --json lists them: starts and sizes in the table's
// own sectors.
void PrintPartitionTable(const MediumReport& r, FILE* out) {
  const MediumSignatures& found = r.found;
  // A sector size below 512 would make perSector 0 and the divisions below impossible, so such a
  // table is given as null.
  if (found.tableType[0] == '\0' || found.tableSectorBytes < 512) {
    std::fprintf(out, "      \"partitionTable\": null\n");
    return;
  }
  // Starts and sizes are held in units of 512 bytes. With sectors of 4096 bytes perSector is 8,
  // and a start of 2048 is printed as 256.
  const uint64_t perSector = found.tableSectorBytes / 512;
  std::fprintf(out, "      \"partitionTable\": {\"type\": %s, \"id\": %s, \"sectorSize\": %u, \"partitions\": [",
               Quoted(found.tableType).c_str(), TextOrNull(found.tableId).c_str(),
               static_cast<unsigned>(found.tableSectorBytes));
  for (uint16_t i = 0; i < found.partitionCount; ++i) {
    const FoundPartition& p = found.partitions[i];
    // The header line is left open after its bracket, so each entry brings the line break before
    // it, and from the second on the comma as well.
    std::string text = i == 0 ? "\n" : ",\n";
    text += "        {\"number\": " + Number(p.number);
    text += ", \"start\": " + Number(p.start / perSector);
    text += ", \"size\": " + Number(p.size / perSector);
    text += ", \"type\": " + Quoted(p.type);
    text += ", \"uuid\": " + TextOrNull(p.uuid);
    text += ", \"name\": " + TextOrNull(p.name);
    text += std::string(", \"bootable\": ") + (p.bootable ? "true" : "false") + "}";
    std::fputs(text.c_str(), out);
  }
  // With no entries the brackets close on the same line as []. No comma follows, since this is the
  // unit's last key.
  std::fprintf(out, found.partitionCount == 0 ? "]}\n" : "\n      ]}\n");
}

void PrintUnit(const MediumReport& r, bool last, FILE* out) {
  std::fprintf(out, "    {\n");
  std::fprintf(out, "      \"drive\": \"%c:\",\n", r.letter);
  std::fprintf(out, "      \"path\": %s,\n", Quoted(r.path).c_str());
  std::fprintf(out, "      \"blockLength\": %u,\n", static_cast<unsigned>(r.blockLength));
  std::fprintf(out, "      \"blocks\": %u,\n", static_cast<unsigned>(r.blockCount));
  std::fprintf(out, "      \"megabytes\": %u,\n", static_cast<unsigned>(ReportMegabytes(r.blockCount, r.blockLength)));
  std::fprintf(out, "      \"format\": \"%s\",\n", ReportFormatKey(r.format));
  std::fprintf(out, "      \"problem\": %s,\n", OrNull(r.problem[0] != '\0', Quoted(r.problem)).c_str());
  // An unreadable medium or one of no blocks has no layout to draw, the same condition under which
  // the text report stops before its picture.
  bool drawn = r.format != kReportUnreadable && r.blockCount != 0;
  std::fprintf(out, "      \"layout\": %s,\n", OrNull(drawn, Quoted(LayoutPicture(r, 60))).c_str());
  // The result is already an object or null and must not be quoted again.
  std::fprintf(out, "      \"defects\": %s,\n", ReportDefectsJson(r.defects).c_str());
  if (r.volumeCount == 0) {
    std::fprintf(out, "      \"volumes\": [],\n");
  } else {
    std::fprintf(out, "      \"volumes\": [\n");
    for (uint16_t v = 0; v < r.volumeCount; ++v) PrintVolume(r, r.volumes[v], v + 1 == r.volumeCount, out);
    std::fprintf(out, "      ],\n");
  }
  PrintSignatures(r, out);
  PrintPartitionTable(r, out);
  std::fprintf(out, last ? "    }\n" : "    },\n");
}
}  // namespace

const char* ReportFormatKey(ReportFormat format) {
  switch (format) {
    case kReportNone: return "none";
    case kReportSuperFloppy: return "super-floppy";
    case kReportAtHdd: return "at";
    case kReportNsr: return "nsr";
    case kReportForeign: return "foreign";
    case kReportUnreadable: return "unreadable";
  }
  // Reached only by a value outside the cases above; a new format needs its own case, or its key
  // comes out empty.
  return "";
}

std::string ReportJsonString(const std::string& text) { return Quoted(text); }

std::string ReportDefectsJson(const DefectCounts& defects) {
  // A unit that is no drive gives a single null; for a drive each count is null on its own, as in
  // {"primary": 1021, "grown": null}.
  if (!defects.drive) return "null";
  return "{\"primary\": " + OrNull(defects.primaryGiven, Number(defects.primary)) +
         ", \"grown\": " + OrNull(defects.grownGiven, Number(defects.grown)) + "}";
}

void PrintReportJson(const MediumReport* reports, size_t count, FILE* out) {
  std::fprintf(out, "{\n  \"units\": [\n");
  // JSON allows no comma after the last element, so each unit is told whether it is the last. A
  // count of 0 leaves an empty but valid array.
  for (size_t i = 0; i < count; ++i) PrintUnit(reports[i], i + 1 == count, out);
  std::fprintf(out, "  ]\n}\n");
}
