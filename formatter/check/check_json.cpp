// The checks of all units as one JSON document. Its shape (README, "A check of every block")
// stays stable: every key is always there, null where it does not apply.
#include <cstdio>
#include <string>

#include "formatter/check/block_place.h"
#include "formatter/check/check_output.h"
#include "formatter/report/report_output.h"

namespace {
// Writes the checks as one JSON object with a "units" array, straight to the stream.
// PrintCheckJson calls PrintUnit for each unit, which calls PrintRange for each kept range, which
// places the blocks through PlaceBlocks and has Place write each entry. A unit that was not
// scanned gets the same keys, with null, zero or an empty list in place of figures. Each level is
// told whether its element is the last, because JSON allows no trailing comma.
constexpr size_t kPlacesPerRange = 16;

const char* EndKey(const UnitCheck& check) {
  // Tested first, since the scan's own end says nothing about a unit that was never scanned.
  if (!check.scanned) return "unusable";
  switch (check.scan.end) {
    case kCheckDone: return "done";
    case kCheckInterrupted: return "interrupted";
    case kCheckNotReady: return "not-ready";
    case kCheckChanged: return "changed";
    case kCheckNoAnswer: return "no-answer";
    case kCheckNoMemory: return "no-memory";
  }
  return "";
}

std::string Number(uint64_t value) { return std::to_string(value); }
// Both arguments are built before the call, even when null is the result, so callers must pass an
// expression that is valid for an absent value too.
std::string OrNull(bool present, const std::string& value) { return present ? value : "null"; }

std::string Place(const MediumReport& report, const CheckPlace& place) {
  // A block outside the volumes and a Super Floppy volume both end up with -1 here, and so with a
  // null partition.
  int16_t partition = place.volume >= 0 ? report.volumes[place.volume].partition : -1;
  std::string text = "{\"first\": " + Number(place.first) + ", \"last\": " + Number(place.last);
  // The 0 only keeps the cast from turning -1 into a huge number; OrNull drops it.
  text += ", \"partition\": " + OrNull(partition >= 0, Number(static_cast<uint64_t>(partition < 0 ? 0 : partition)));
  text += ", \"structure\": \"" + std::string(PlaceKey(place.structure)) + "\"";
  text += ", \"fat\": " + OrNull(place.structure == kPlaceFat, Number(place.fatCopy));
  bool clusters = place.structure == kPlaceDataClusters;
  text += ", \"clusters\": " + OrNull(clusters, "[" + Number(place.firstCluster) + ", " + Number(place.lastCluster) + "]");
  // A null pointer cannot become a std::string, so an empty one stands in and is then dropped.
  text += ", \"descriptor\": " + OrNull(place.descriptor != nullptr, ReportJsonString(place.descriptor ? place.descriptor : ""));
  return text + "}";
}

void PrintRange(const UnitCheck& check, const CheckRange& range, bool last, FILE* out) {
  CheckPlace places[kPlacesPerRange];
  bool more = false;
  size_t count = PlaceBlocks(check.report, range.first, range.last, places, kPlacesPerRange, &more);
  std::string sense = CheckSenseText(range.why);
  // Widened before the + 1, so a range over all 32-bit block numbers counts 4294967296 blocks
  // instead of wrapping to 0.
  std::string text = "        {\"first\": " + Number(range.first) + ", \"last\": " + Number(range.last) +
                     ", \"blocks\": " + Number(uint64_t{range.last} - range.first + 1) +
                     ", \"dosError\": " + OrNull(range.why.dosError != 0, Number(range.why.dosError)) +
                     ", \"sense\": " + OrNull(!sense.empty(), ReportJsonString(sense)) + ", \"places\": [";
  for (size_t p = 0; p < count; ++p) text += (p == 0 ? "" : ", ") + Place(check.report, places[p]);
  // True when the range reached more than kPlacesPerRange places; first and last above still give
  // its full extent.
  text += "], \"morePlaces\": " + std::string(more ? "true" : "false") + "}";
  std::fprintf(out, "%s%s\n", text.c_str(), last ? "" : ",");
}

void PrintUnit(const UnitCheck& check, bool last, FILE* out) {
  const MediumReport& r = check.report;
  const CheckScan& scan = check.scan;
  bool scanned = check.scanned;
  std::fprintf(out, "    {\n");
  std::fprintf(out, "      \"drive\": \"%c:\",\n", r.letter);
  std::fprintf(out, "      \"path\": %s,\n", ReportJsonString(r.path).c_str());
  std::fprintf(out, "      \"blockLength\": %s,\n", OrNull(scanned, Number(r.blockLength)).c_str());
  std::fprintf(out, "      \"blocks\": %s,\n", OrNull(scanned, Number(r.blockCount)).c_str());
  std::fprintf(out, "      \"format\": %s,\n", OrNull(scanned, std::string("\"") + ReportFormatKey(r.format) + "\"").c_str());
  // Static keeps the array off the stack. CheckMarks writes the entries anew for each unit, and
  // markCount bounds what is read.
  static ReportExtent marks[kCheckRangePlaces];
  // Runs for an unscanned unit too, so its scan.rangeCount must hold a valid count even then.
  size_t markCount = CheckMarks(scan, marks);
  std::fprintf(out, "      \"layout\": %s,\n",
               OrNull(scanned, ReportJsonString(LayoutPicture(r, 60, marks, markCount))).c_str());
  std::fprintf(out, "      \"defects\": %s,\n", ReportDefectsJson(r.defects).c_str());
  std::fprintf(out, "      \"method\": %s,\n",
               OrNull(scanned, scan.verified ? "\"verify\"" : "\"read\"").c_str());
  std::fprintf(out, "      \"end\": \"%s\",\n", EndKey(check));
  // An interrupted or broken-off scan is a problem as well, though its partial figures are still
  // printed below.
  bool problem = !scanned || scan.end != kCheckDone;
  std::string why = scanned ? CheckEndText(scan.end) : check.problem;
  std::fprintf(out, "      \"problem\": %s,\n", OrNull(problem, ReportJsonString(why)).c_str());
  std::fprintf(out, "      \"blocksChecked\": %u,\n", static_cast<unsigned>(scanned ? scan.checked : 0));
  std::fprintf(out, "      \"unreadableBlocks\": %u,\n", static_cast<unsigned>(scanned ? scan.unreadable : 0));
  std::fprintf(out, "      \"unreadableRanges\": %u,\n", static_cast<unsigned>(scanned ? scan.rangeTotal : 0));
  uint32_t hundredths = scanned ? scan.elapsedHundredths : 0;
  // The fraction is padded to two digits: 1205 hundredths print as 12.05, not 12.5.
  std::fprintf(out, "      \"seconds\": %u.%02u,\n", static_cast<unsigned>(hundredths / 100), static_cast<unsigned>(hundredths % 100));
  // A rate of 0 means that no time was measured or nothing was checked, and prints as null.
  uint64_t rate = scanned ? CheckBytesPerSecond(scan) : 0;
  std::fprintf(out, "      \"bytesPerSecond\": %s,\n", OrNull(rate > 0, Number(rate)).c_str());
  uint32_t kept = scanned ? scan.rangeCount : 0;
  if (kept == 0) {
    std::fprintf(out, "      \"unreadable\": [],\n");
  } else {
    std::fprintf(out, "      \"unreadable\": [\n");
    for (uint32_t i = 0; i < kept; ++i) PrintRange(check, scan.ranges[i], i + 1 == kept, out);
    std::fprintf(out, "      ],\n");
  }
  // rangeTotal counts every closed range, while the list stops growing at kCheckRangePlaces; the
  // difference is what the array above leaves out.
  std::fprintf(out, "      \"rangesNotListed\": %u\n", static_cast<unsigned>(scanned ? scan.rangeTotal - kept : 0));
  std::fprintf(out, last ? "    }\n" : "    },\n");
}
}  // namespace

void PrintCheckJson(const UnitCheck* checks, size_t count, FILE* out) {
  std::fprintf(out, "{\n  \"units\": [\n");
  // With no units the loop writes nothing and the array stays empty, which is still valid JSON.
  for (size_t i = 0; i < count; ++i) PrintUnit(checks[i], i + 1 == count, out);
  std::fprintf(out, "  ]\n}\n");
}
