// The lines of the format outcomes, as the front ends print them.
#include "formatter/batch/outcome_lines.h"

#include <cstring>

#include "formatter/core/format_codes.h"
#include "pc/dos/drive_letter.h"

namespace {
// Prints format outcomes as plain lines on the stream the caller picks. PrintFormatOutcomes walks
// the drives and hands each kept outcome to PrintFormatOutcome, which stays silent, passes a
// success to PrintDone or builds one failure line from several pieces. A batch run calls
// PrintFormatOutcome directly, with stdout for a finished format and stderr for a failed one.
constexpr uint16_t kLastDrive = 26;  // Z:

const char* TypeName(uint16_t type) {
  switch (type) {
    case kFormatSuperFloppy: return "Super Floppy";
    case kFormatNsr: return "NSR";
    case kFormatAtHdd: return "AT hard-disk type";
    case kFormatLowLevel: return "low-level format";
    default: return "format";
  }
}

// A label without the blanks that pad it; "no label" for a blank one.
void PrintLabel(const char* label, FILE* out) {
  // The bound of 11 keeps the scan inside a label that fills its field without a NUL.
  size_t length = strnlen(label, 11);
  while (length > 0 && label[length - 1] == ' ') --length;
  if (length == 0) {
    std::fputs("no label", out);
  } else {
    std::fprintf(out, "label %.*s", static_cast<int>(length), label);
  }
}

void PrintDone(const FormatOutcome& outcome, FILE* out) {
  char letter = DriveLetter(outcome.drive);
  const char* name = TypeName(outcome.type);
  switch (outcome.type) {
    case kFormatSuperFloppy:
      std::fprintf(out, "%c: %s, %u MB free\n", letter, name, static_cast<unsigned>(outcome.freeMegabytes));
      return;
    case kFormatLowLevel: std::fprintf(out, "%c: %s done\n", letter, name); return;
    default: break;
  }
  // A partitioned format may end well with nothing made; this line then stands alone, as the loop
  // below does not run.
  if (outcome.madeCount == 0) std::fprintf(out, "%c: %s, no partition made\n", letter, name);
  for (uint16_t i = 0; i < outcome.madeCount; ++i) {
    const MadePartition& made = outcome.made[i];
    std::fprintf(out, "%c: %s, partition %d: %u MB, ", letter, name, made.number,
                 static_cast<unsigned>(made.megabytes));
    PrintLabel(made.label, out);
    std::fputc('\n', out);
  }
}
}  // namespace

void PrintFormatOutcome(const FormatOutcome& outcome, FILE* out) {
  // This result is neither success nor failure here; the batch run prints its own line for it.
  if (outcome.result == kFlowLeftAtFirstQuestion) return;
  if (!FormatOutcomeFailed(outcome)) {
    PrintDone(outcome, out);
    return;
  }
  char text[256] = "";
  if (outcome.message != kNoOutcomeMessage) MessageLine(outcome.message, text, sizeof text);
  // The low-level type name already ends in "format", so the word is added for the other types
  // only: "NSR format failed", but "low-level format failed".
  std::fprintf(out, "%c: %s%s failed", DriveLetter(outcome.drive), TypeName(outcome.type),
               outcome.type == kFormatLowLevel ? "" : " format");
  // Tested before the message text is used, so a changed medium replaces that text and ends the
  // line here.
  if (outcome.mediumChanged) {
    // The flow's message was about the failed request; what failed it is the change.
    const char* written = outcome.wroteMedium
                              ? "The medium taken out may be partly written; the one now in the drive was not written."
                              : "Nothing was written.";
    std::fprintf(out, ": The medium was changed while the unit was in use (the driver reports an invalid disk change). %s\n",
                 written);
    return;
  }
  if (text[0] != '\0') {
    std::fprintf(out, ": %s", text);
  } else {
    // Without a message the sentence is closed here, giving "failed. Nothing was written."
    std::fputc('.', out);
  }
  std::fprintf(out, " %s\n", outcome.wroteMedium ? "The medium may be partly written." : "Nothing was written.");
}

void PrintFormatOutcomes(FILE* out) {
  for (uint16_t drive = 1; drive <= kLastDrive; ++drive) {
    const FormatOutcome* kept = KeptFormatOutcome(drive);
    if (kept != nullptr) PrintFormatOutcome(*kept, out);
  }
}
