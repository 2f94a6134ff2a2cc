// Reading the arguments of a batch format.
#include "formatter/batch/batch_options.h"

#include <cstring>

#include "formatter/core/format_codes.h"
#include "formatter/core/label_characters.h"
#include "formatter/formats/fat_layout.h"
#include "formatter/formats/partition_list.h"

namespace {
// Turns the text of --format, --label and --partition into fields of one BatchOptions, then judges
// the combination. Each parser takes a single value and returns false with one line in the error
// string; ParseBatchLabel and ParseBatchPartition share TakeLabel, so both accept the same labels.
// CheckBatchOptions needs the finished options, since its rules compare fields that different
// arguments fill.
constexpr size_t kLabelLength = kBatchLabelSize - 1;

struct FormatName {
  const char* name;
  uint16_t format;
};
constexpr FormatName kFormatNames[] = {
    {"super-floppy", kFormatSuperFloppy},
    {"nsr", kFormatNsr},
    {"at", kFormatAtHdd},
    {"low-level", kFormatLowLevel},
};

// The label as the screens' field would take it typed: letters become capitals; digits and
// "_" stand; anything else the field refuses, so it is refused here rather than dropped.
bool TakeLabel(const std::string& text, char* label, std::string* error) {
  // The length is checked before anything is written, so the loop below stays inside the 11
  // characters and leaves the NUL alone.
  if (text.size() > kLabelLength) {
    *error = "a volume label has at most 11 characters, not \"" + text + "\"";
    return false;
  }
  // Blanks go in first, so a short label is already padded: "ab" becomes "AB" and nine blanks, and
  // an empty text gives an all-blank label.
  std::memset(label, ' ', kLabelLength);
  label[kLabelLength] = '\0';
  for (size_t i = 0; i < text.size(); ++i) {
    char c = LabelCharacter(text[i]);
    if (c == 0) {
      *error = "a volume label takes letters, digits and _ only, not \"" + text + "\"";
      return false;
    }
    label[i] = c;
  }
  return true;
}

bool AllDigits(const std::string& text) {
  // The empty test is needed because find_first_not_of also returns npos for an empty text, as in
  // ":DATA", where no size stands before the colon.
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}
}  // namespace

bool ParseBatchFormat(const std::string& value, BatchOptions* batch, std::string* error) {
  for (const FormatName& entry : kFormatNames) {
    if (value == entry.name) {
      batch->format = entry.format;
      return true;
    }
  }
  *error = "--format takes super-floppy, nsr, at or low-level, not \"" + value + "\"";
  return false;
}

bool ParseBatchLabel(const std::string& value, BatchOptions* batch, std::string* error) {
  batch->labelGiven = true;
  return TakeLabel(value, batch->label, error);
}

bool ParseBatchPartition(const std::string& value, BatchOptions* batch, std::string* error) {
  size_t colon = value.find(':');
  // Without a colon, npos makes substr take the whole value; "100:DATA" splits into "100" and
  // "DATA".
  std::string size = value.substr(0, colon);
  BatchPartition partition{0, false, ""};
  if (!TakeLabel(colon == std::string::npos ? "" : value.substr(colon + 1), partition.label, error)) return false;
  // AllDigits has to run before stoul, which throws on text that is no number, and the limit of
  // four digits keeps it from overflowing. "0512" gives 512; "00512" is refused for its length.
  if (size == "max") {
    partition.largest = true;
  } else if (AllDigits(size) && size.size() <= 4 && std::stoul(size) > 0 &&
             std::stoul(size) < kFatVolumeMegabyteLimit) {
    // The capacity window's rules decide what the figure gives; only what can never be
    // one partition's size (0, or 1024 MB and more) is a bad argument.
    partition.megabytes = static_cast<uint32_t>(std::stoul(size));
  } else {
    *error = "--partition takes SIZE[:LABEL] with SIZE in MB (1 to " + std::to_string(kFatVolumeMegabyteLimit - 1) +
             ") or max, not \"" + value + "\"";
    return false;
  }
  // Reached only when label and size both hold, so a refused value adds no partition.
  batch->partitions.push_back(partition);
  return true;
}

bool CheckBatchOptions(const BatchOptions& batch, size_t units, bool screenOptions, bool noDriver,
                       std::string* error) {
  bool partitioned = batch.format == kFormatAtHdd || batch.format == kFormatNsr;
  if (batch.format == 0) {
    if (batch.labelGiven || !batch.partitions.empty() || batch.newLayout || batch.yes) {
      *error = "--label, --partition, --new and --yes go with --format";
    }
  } else if (units == 0) {
    *error = "--format needs the units to format (IMAGE or --unit SPEC)";
  } else if (screenOptions) {
    *error = "--format shows no screen: leave out --keys and --dump-screen";
  } else if (noDriver) {
    *error = "--format formats the units of the driver, which --no-driver leaves out";
  } else if (batch.labelGiven && batch.format != kFormatSuperFloppy) {
    *error = "--label names the Super Floppy volume; a partition's label goes in --partition SIZE:LABEL";
  } else if (!batch.partitions.empty() && !partitioned) {
    *error = "--partition goes with --format at or nsr";
  } else if (batch.newLayout && !partitioned) {
    *error = "--new goes with --format at or nsr";
  } else if (batch.partitions.size() > static_cast<size_t>(kPartitionRows)) {
    *error = "at most " + std::to_string(kPartitionRows) + " --partition (the partition table has ten rows)";
  }
  // No branch clears the string, so the result is true only if the caller passed it in empty and
  // no rule wrote to it.
  return error->empty();
}
