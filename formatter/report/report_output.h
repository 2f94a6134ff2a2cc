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
// structure (table tracks, NSR descriptors).
std::string LayoutPicture(const MediumReport& report, size_t width);

// A label of code page 437 as UTF-8.
std::string ReportLabelUtf8(const char* label);

// A volume serial as DOS and blkid show it: "1A2B-3C4D".
std::string ReportSerialText(uint32_t serial);

// The report of one medium as text.
void PrintReportText(const MediumReport& report, FILE* out);

// The reports of all media as one JSON document.
void PrintReportJson(const MediumReport* reports, size_t count, FILE* out);
