// What other Linux tools find on the medium: the driver stand-in asks libblkid (the library
// blkid, wipefs and mount use) and answers its own request with a table of it. The engine
// reads it through the request set like any reply: the probe needs the host file or device
// behind the unit, which only the stand-in holds, and the engine keeps to the requests. A
// driver without the request leaves `probed` false, and the formats keep to their own checks.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t kFoundSignaturePlaces = 16;
constexpr size_t kFoundPartitionPlaces = 16;

// One signature, as wipefs lists it.
struct FoundSignature {
  char type[24];   // "swap", "ext4", "gpt", "PMBR", "dos", "vfat", "udf", ...
  char usage[16];  // "filesystem", "other", "partition table", ...
  uint64_t offset;  // of its magic on the medium, in bytes
  uint32_t length;  // of its magic, in bytes
  char label[56];
  char uuid[40];
};

// One partition of the table, as sfdisk lists it.
struct FoundPartition {
  uint16_t number;
  bool bootable;
  uint64_t start;  // in 512-byte sectors
  uint64_t size;
  char type[40];   // "c", "83" on a dos table; the type GUID on a gpt one
  char uuid[40];
  char name[28];
};

struct MediumSignatures {
  bool probed;
  bool lengthUnsure;    // the unit's block length was not read from the medium
  bool moreSignatures;  // more than the places hold
  uint16_t count;
  FoundSignature signatures[kFoundSignaturePlaces];
  char tableType[16];   // empty when no partition table was found
  char tableId[40];
  uint16_t tableSectorBytes;  // the sector length the table was found at
  uint16_t partitionCount;
  FoundPartition partitions[kFoundPartitionPlaces];
};

// Asks the driver. Result 0 (also when it does not take the request: then `probed` is
// false), or 0xF001.
uint16_t ReadMediumSignatures(uint16_t drive, MediumSignatures* found);

// Whether anything was found: a signature or a partition table.
bool FoundAnything(const MediumSignatures& found);

// The signature in words for a line that says what the medium holds: "a swap area", "an
// ext4 file system", "a GUID partition table (GPT)".
void SignatureWords(const FoundSignature& signature, char* text, size_t size);

// What the medium holds in words, the first signature found (the partition table before
// the others), with its label when it has one; empty when nothing was found.
void FoundWords(const MediumSignatures& found, char* text, size_t size);
