// The arguments of a batch format: which format, the Super Floppy's label, the partitions to
// make, whether an AT or NSR layout is made anew, and whether a medium that holds something
// may be written. They are the answers a batch run gives the format flows in place of the
// screens.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A volume label as the label field leaves it: 11 characters (capitals, digits, "_",
// blank-padded) and a NUL.
constexpr size_t kBatchLabelSize = 12;

// One --partition SIZE[:LABEL]: whole megabytes, or the largest figure the free space gives
// (what 'A' in the capacity window offers).
struct BatchPartition {
  uint32_t megabytes;  // 0 with `largest`
  bool largest;
  char label[kBatchLabelSize];
};

struct BatchOptions {
  uint16_t format = 0;  // a format-type code (format_codes.h); 0 when --format is not given
  bool labelGiven = false;
  char label[kBatchLabelSize] = "           ";
  std::vector<BatchPartition> partitions;  // in the order given
  bool newLayout = false;  // --new
  bool yes = false;        // --yes
};

// The values of --format, --label and --partition. False with one line naming the fault.
bool ParseBatchFormat(const std::string& value, BatchOptions* batch, std::string* error);
bool ParseBatchLabel(const std::string& value, BatchOptions* batch, std::string* error);
bool ParseBatchPartition(const std::string& value, BatchOptions* batch, std::string* error);

// The options taken together: what goes with which format, and at least one unit. `units` is
// the count of units given; `screenOptions` is set when --keys or --dump-screen was given;
// `noDriver` for --no-driver.
bool CheckBatchOptions(const BatchOptions& batch, size_t units, bool screenOptions, bool noDriver,
                       std::string* error);
