// The report's two faces: aligned text for people, with a one-line picture of the medium's
// layout, and JSON for scripts, whose shape README describes and keeps stable.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

#include "formatter/report/medium_report.h"

// The medium's layout as `width` characters between brackets, each stretch in proportion
// to its blocks: "[P1=====|P5==|free.....]". Partitions are named P and their number (V for
// a Super Floppy volume), free space "free" with dots, the rest ('#') is the format's own
// structure (table tracks, NSR descriptors). A column whose share of the medium holds a block
// of one of the `markCount` extents of `marks` is drawn 'X' (a medium check's unreadable
// blocks).
std::string LayoutPicture(const MediumReport& report, size_t width, const ReportExtent* marks = nullptr,
                          size_t markCount = 0);

// What a drive's defect lists hold: "primary defects: 1021, grown defects: 12", a count the
// drive did not give as "not given by the drive".
std::string ReportDefectText(const DefectCounts& defects);

// A label of code page 437 as UTF-8.
std::string ReportLabelUtf8(const char* label);

// A volume serial as DOS and blkid show it: "1A2B-3C4D".
std::string ReportSerialText(uint32_t serial);

// The report of one medium as text.
void PrintReportText(const MediumReport& report, FILE* out);

// The key of a format in the JSON documents: "none", "super-floppy", "at", "nsr", "foreign",
// "unreadable".
const char* ReportFormatKey(ReportFormat format);

// A JSON string of `text` (UTF-8 kept, any other byte U+FFFD), and a drive's defect counts
// as JSON: null for a unit that is no drive, else {"primary": N or null, "grown": N or null}.
std::string ReportJsonString(const std::string& text);
std::string ReportDefectsJson(const DefectCounts& defects);

// The reports of all media as one JSON document.
void PrintReportJson(const MediumReport* reports, size_t count, FILE* out);
