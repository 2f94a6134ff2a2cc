// Reading the driver's table of signatures into plain records, and naming them.
#include "formatter/formats/medium_signatures.h"

#include <cstdio>
#include <cstring>

#include "formatter/core/heap.h"
#include "formatter/core/status.h"
#include "formatter/device/requests.h"
#include "pc/bytes/le_bytes.h"
#include "pc/bytes/signature_table.h"

namespace {
using R = SignatureTableRecord;

// A NUL-padded text of `room` bytes into `to` (of `size`), always ended.
void TakeText(char* to, size_t size, const uint8_t* from, size_t room) {
  // The copy stops at the first NUL, at the end of the table's field or one short of `size`,
  // whichever comes first. A field that fills its room without a NUL is thus never read past its
  // end, and the terminator has a place: a 16-byte `to` takes at most 15 characters. `size` must
  // be at least 1.
  size_t n = 0;
  while (n < room && n + 1 < size && from[n] != 0) ++n;
  std::memcpy(to, from, n);
  to[n] = '\0';
}

// `place` is the start of one entry, and the offsets count from there. Numbers are read as
// little-endian bytes, so the entry needs no alignment.
void TakeSignature(const uint8_t* place, FoundSignature* s) {
  TakeText(s->type, sizeof s->type, place + R::kType, R::kTypeLength);
  TakeText(s->usage, sizeof s->usage, place + R::kUsage, R::kUsageLength);
  s->offset = ReadLe64(place + R::kOffset);
  s->length = ReadLe32(place + R::kLength);
  TakeText(s->label, sizeof s->label, place + R::kLabel, R::kLabelLength);
  TakeText(s->uuid, sizeof s->uuid, place + R::kUuid, R::kUuidLength);
}

void TakePartition(const uint8_t* place, FoundPartition* p) {
  p->number = ReadLe16(place + R::kNumber);
  p->bootable = place[R::kBootable] != 0;
  p->start = ReadLe64(place + R::kStart);
  p->size = ReadLe64(place + R::kSize);
  TakeText(p->type, sizeof p->type, place + R::kPartType, R::kPartTypeLength);
  TakeText(p->uuid, sizeof p->uuid, place + R::kPartUuid, R::kPartUuidLength);
  TakeText(p->name, sizeof p->name, place + R::kPartName, R::kPartNameLength);
}

// Names of the signatures a user knows by another word than their type.
struct Named {
  const char* type;
  const char* words;
};
// Matched by exact type, case included, before the usage is looked at. Without its row "vfat"
// would read "a vfat file system".
const Named kNamed[] = {
    {"swap", "a swap area"},
    {"gpt", "a GUID partition table (GPT)"},
    {"PMBR", "the protective MBR of a GPT"},
    {"dos", "a DOS partition table"},
    {"vfat", "a FAT file system"},
    {"udf", "a UDF file system"},
    {"iso9660", "an ISO 9660 file system"},
};

// Goes by the first letter alone: "ext4" takes "an". The letter u is left out, so that "udf" or
// "ufs" takes "a".
const char* Article(const char* word) { return std::strchr("aeioAEIO", word[0]) != nullptr ? "an" : "a"; }
}  // namespace

// `found` is cleared before anything can fail, so each return leaves a valid, empty record at
// least. A result of 0 does not mean the medium was examined: look at `probed` to tell "nothing
// found" from "not asked".
uint16_t ReadMediumSignatures(uint16_t drive, MediumSignatures* found) {
  std::memset(found, 0, sizeof *found);
  uint8_t* table = HeapAllocate(kSignatureTableBytes);
  if (table == nullptr) return kStatusNoMemory;
  // Bytes the driver leaves unfilled then read as zero: no flags, no entries, empty texts.
  std::memset(table, 0, kSignatureTableBytes);
  // A driver that fails the request (a DOS driver has none such) has told nothing.
  if (GetSignatureTable(drive, table) == kStatusOk && (table[R::kFlags] & kTableProbed) != 0) {
    found->probed = true;
    found->lengthUnsure = (table[R::kFlags] & kTableLengthUnsure) != 0;
    found->moreSignatures = (table[R::kFlags] & kTableMoreSignatures) != 0;
    // The count comes from the reply and is cut to the array's places: 20 reported gives 16 read,
    // and the loop cannot run past `signatures`.
    found->count = table[R::kSignatureCount] < kFoundSignaturePlaces ? table[R::kSignatureCount] : kFoundSignaturePlaces;
    for (uint16_t i = 0; i < found->count; ++i) {
      TakeSignature(table + R::kSignatures + i * R::kSignatureSize, &found->signatures[i]);
    }
    TakeText(found->tableType, sizeof found->tableType, table + R::kTableType, R::kTableTypeLength);
    TakeText(found->tableId, sizeof found->tableId, table + R::kTableId, R::kTableIdLength);
    found->tableSectorBytes = ReadLe16(table + R::kTableSectorBytes);
    uint8_t partitions = table[R::kPartitionCount];
    // Cut in the same way, for the loop over `partitions`.
    found->partitionCount = partitions < kFoundPartitionPlaces ? partitions : kFoundPartitionPlaces;
    for (uint16_t i = 0; i < found->partitionCount; ++i) {
      TakePartition(table + R::kPartitions + i * R::kPartitionSize, &found->partitions[i]);
    }
  }
  HeapRelease(table);
  return kStatusOk;
}

// Both are tested because a table type can be present with no signature listed. An unprobed record
// is all zero and gives false.
bool FoundAnything(const MediumSignatures& found) { return found.count != 0 || found.tableType[0] != '\0'; }

void SignatureWords(const FoundSignature& signature, char* text, size_t size) {
  for (const Named& named : kNamed) {
    if (std::strcmp(named.type, signature.type) == 0) {
      std::snprintf(text, size, "%s", named.words);
      return;
    }
  }
  if (std::strcmp(signature.usage, "filesystem") == 0) {
    std::snprintf(text, size, "%s %s file system", Article(signature.type), signature.type);
  } else if (std::strcmp(signature.usage, "partition table") == 0) {
    std::snprintf(text, size, "%s %s partition table", Article(signature.type), signature.type);
  } else {
    // Any other usage is named by its type only: type "abc" with usage "other" gives "an abc
    // signature".
    std::snprintf(text, size, "%s %s signature", Article(signature.type), signature.type);
  }
}

void FoundWords(const MediumSignatures& found, char* text, size_t size) {
  text[0] = '\0';
  if (found.count == 0) {
    if (found.tableType[0] == '\0') return;
    // With a table but no signatures, a temporary signature carries the table's type, so that
    // SignatureWords chooses the wording: "dos" still becomes "a DOS partition table".
    FoundSignature table{};
    std::snprintf(table.type, sizeof table.type, "%s", found.tableType);
    std::snprintf(table.usage, sizeof table.usage, "partition table");
    SignatureWords(table, text, size);
    return;
  }
  // The table first: it is what the other tools show of a partitioned medium.
  const FoundSignature* first = &found.signatures[0];
  // A GPT medium also carries a protective MBR, which is passed over here so that the GPT gets
  // named even when "PMBR" is listed before it. If no other table is listed, `first` stays at
  // entry 0.
  for (uint16_t i = 0; i < found.count; ++i) {
    if (std::strcmp(found.signatures[i].usage, "partition table") == 0 && std::strcmp(found.signatures[i].type, "PMBR") != 0) {
      first = &found.signatures[i];
      break;
    }
  }
  // Large enough for the longest wording: "an ", a type of 23 characters and " partition table"
  // make 42 characters and the NUL.
  char words[64];
  SignatureWords(*first, words, sizeof words);
  if (first->label[0] != '\0') std::snprintf(text, size, "%s labelled \"%s\"", words, first->label);
  else std::snprintf(text, size, "%s", words);
}
