// Writing the partition tables of the edited list. A new layout: one EBR per partition after
// the first, each linked to the next, then the master boot record image with the first
// partition and the extended partition. An existing layout: cut the chain after the kept
// partitions when some of the medium's were deleted or replaced, then the new partitions'
// EBRs, the links that lead to the last table grown so they reach the end of the medium,
// and the link to the new EBRs. Kept partitions' table entries, boot sectors and data are
// never rewritten otherwise. The order is what a power cut leaves whole: every table is on
// the medium (synced) before the table that leads to it is written, so a table on the
// medium never leads into unwritten sectors or into an EBR of the layout before.
#include <cstring>

#include "formatter/core/current_unit.h"
#include "formatter/core/format_codes.h"
#include "formatter/core/format_ui.h"
#include "formatter/core/heap.h"
#include "formatter/core/status.h"
#include "formatter/formats/block_io.h"
#include "formatter/formats/master_boot.h"
#include "formatter/formats/partition_list.h"
#include "formatter/formats/partition_tables.h"
#include "pc/bytes/le_bytes.h"

namespace {

// The rows of the edited list, in row order.
struct RowSet {
  int rows[kPartitionRows];
  int count;
};

bool InUse(const PartitionInfo& record) { return record.number != -1; }

uint8_t* Table(uint8_t* sector) { return sector + TableSectorRecord::kTable; }

// A link (or the extended entry) from the extended partition's `extBase` to the table sector
// at absolute block `target`, reaching the end of the medium.
void MakeLinkTo(uint32_t target, uint32_t extBase, uint8_t* entry) {
  uint32_t start = target - extBase;
  MakeLinkEntry(start, CurrentUnit.blockCount - extBase - start, target, entry);
}

// The EBR of row `set.rows[i]` in `buffer`: its partition, and the link to the next row's
// EBR when there is one.
void MakeEbr(const RowSet& set, int i, uint32_t extBase, uint8_t* buffer) {
  const PartitionInfo& row = partitions[set.rows[i]];
  MakeEmptyTableSector(buffer, CurrentUnit.blockLength);
  MakePartitionEntry(0, row.start, row.size, TableEntry(Table(buffer), 0));
  if (i + 1 < set.count) MakeLinkTo(partitions[set.rows[i + 1]].start, extBase, TableEntry(Table(buffer), 1));
}

// The EBRs of rows `set.rows[from]` onwards, the last first, so that each is written before
// the EBR whose link points to it; then a sync. Nothing leads to the first of them yet (the
// MBR or the last kept table that will is written after), so a cut in between leaves them
// unreached, and none needs a sync of its own.
uint16_t WriteChainFrom(uint16_t drive, const RowSet& set, int from, uint32_t extBase) {
  uint8_t* buffer = HeapAllocate(CurrentUnit.blockLength);
  if (buffer == nullptr) return kStatusNoMemory;
  uint16_t status = kStatusOk;
  for (int i = set.count - 1; i >= from && status == kStatusOk; --i) {
    MakeEbr(set, i, extBase, buffer);
    status = WriteOneBlock(drive, partitions[set.rows[i]].start, buffer);
    if (status == kStatusOk) StepProgress();
  }
  HeapRelease(buffer);
  return status == kStatusOk ? SyncMedium(drive) : status;
}

// The MBR in `buffer` (from the image, or as read from the medium) gets the first row's
// partition and, with more rows, the extended partition. The EBRs of the others go first;
// the MBR, which makes the layout visible, is the last table written.
uint16_t WriteWholeLayout(uint16_t drive, const RowSet& set, uint8_t* buffer) {
  const PartitionInfo& first = partitions[set.rows[0]];
  MakePartitionEntry(kBootFlagActive, first.start, first.size, TableEntry(Table(buffer), 0));
  std::memcpy(buffer + TableSectorRecord::kSignature, kTableSignature, sizeof kTableSignature);
  if (set.count > 1) {
    const uint32_t extBase = partitions[set.rows[1]].start;
    MakeLinkTo(extBase, 0, TableEntry(Table(buffer), 1));  // the MBR's start is absolute
    uint16_t status = WriteChainFrom(drive, set, 1, extBase);
    if (status != kStatusOk) return status;
  }
  uint16_t status = WriteOneBlock(drive, 0, buffer);
  if (status == kStatusOk) StepProgress();
  return status;
}

// A new layout. Over an NSR volume its marks were taken off before (at_hdd_format.cpp), with
// the other signatures the new layout clears.
uint16_t WriteNewLayout(uint16_t drive, const RowSet& set, uint8_t* buffer) {
  StepProgress();
  if (set.count == 0) return kStatusOk;
  std::memset(buffer, 0, CurrentUnit.blockLength);
  std::memcpy(buffer, MasterBootImage, sizeof MasterBootImage);
  return WriteWholeLayout(drive, set, buffer);
}

// Rows of the edited list against what was read: kept (in use and unchanged), new (in use
// and to be formatted), and whether any partition of the medium was deleted or replaced.
struct Classified {
  RowSet kept;
  RowSet fresh;
  bool changed;
};

void Classify(Classified* c) {
  *c = Classified{};
  for (int row = 0; row < kPartitionRows; ++row) {
    const PartitionInfo& record = partitions[row];
    if (InUse(record)) {
      RowSet& set = record.isNew == 1 ? c->fresh : c->kept;
      set.rows[set.count++] = row;
    }
    if (record.diskNumber != -1 && (!InUse(record) || record.isNew == 1)) c->changed = true;
  }
}

RowSet RowsInUse() {
  RowSet set{};
  for (int row = 0; row < kPartitionRows; ++row) {
    if (InUse(partitions[row])) set.rows[set.count++] = row;
  }
  return set;
}

// The entry (searched from entry 3 down) of type 0x05 in `table`, or -1.
int FindLink(const uint8_t* table) {
  for (int e = static_cast<int>(TableSectorRecord::kEntryCount) - 1; e >= 0; --e) {
    if (EntryType(TableEntry(table, e)) == kSystemExtended) return e;
  }
  return -1;
}

// Reads the image's sector, puts the image's entries into it and writes it back.
uint16_t RewriteTable(uint16_t drive, const TableImage& image, uint8_t* buffer) {
  uint16_t status = ReadOneBlock(drive, image.sector, buffer);
  if (status != kStatusOk) return status;
  std::memcpy(Table(buffer), image.entries, TableSectorRecord::kTableSize);
  return WriteOneBlock(drive, image.sector, buffer);
}

// Drops the medium's partitions after the first `kept`: with none kept the MBR's table is
// emptied; else the chain ends at the table that holds the last kept partition, cut at the
// link to the first dropped EBR (or at the dropped entry itself).
uint16_t CutChain(uint16_t drive, int kept, uint8_t* buffer) {
  if (kept == 0) {
    uint16_t status = ReadOneBlock(drive, 0, buffer);
    if (status != kStatusOk) return status;
    std::memset(Table(buffer), 0, TableSectorRecord::kTableSize);
    ClearTableImages();
    return WriteOneBlock(drive, 0, buffer);
  }
  int seen = 0;
  int image = -1;
  int entry = -1;
  for (int i = 0; i < tableCount && image < 0; ++i) {
    for (int e = 0; e < static_cast<int>(TableSectorRecord::kEntryCount) && image < 0; ++e) {
      if (!IsFatSystemType(EntryType(TableEntry(tableImages[i].entries, e)))) continue;
      if (seen++ == kept) {
        image = i;
        entry = e;
      }
    }
  }
  if (image < 0) return kStatusOk;
  if (image > 0 && entry == 0) {
    entry = tableImages[image].parentEntry;
    image = tableImages[image].parentTable;
  }
  TableImage& cut = tableImages[image];
  const size_t entriesAfter = TableSectorRecord::kEntryCount - entry;
  std::memset(TableEntry(cut.entries, entry), 0, entriesAfter * PartitionEntryRecord::kSize);
  tableCount = static_cast<uint16_t>(image + 1);
  return RewriteTable(drive, cut, buffer);
}

// The links from the MBR's extended entry down to the last table grow by what the extended
// partition lacks to reach the end of the medium, each table rewritten from its image.
uint16_t GrowChain(uint16_t drive, uint8_t* buffer) {
  int extended = FindLink(tableImages[0].entries);
  if (extended < 0) return kStatusOk;
  const uint8_t* extEntry = TableEntry(tableImages[0].entries, extended);
  const uint32_t extBase = EntryStart(extEntry);
  const uint32_t growth = CurrentUnit.blockCount - extBase - EntryBlocks(extEntry);
  int image = tableCount - 1;
  int entry = FindLink(tableImages[image].entries);
  if (entry < 0) {
    entry = tableImages[image].parentEntry;
    image = tableImages[image].parentTable;
  }
  while (image >= 0) {
    uint8_t* link = TableEntry(tableImages[image].entries, entry);
    WriteLe32(link + PartitionEntryRecord::kBlocks, EntryBlocks(link) + growth);
    SetEntryEndChs(image == 0 ? EntryStart(link) : extBase + EntryStart(link), link);
    uint16_t status = RewriteTable(drive, tableImages[image], buffer);
    if (status != kStatusOk) return status;
    StepProgress();
    if (image == 0) break;
    entry = tableImages[image].parentEntry;
    image = tableImages[image].parentTable;
  }
  return kStatusOk;
}

// Where the new rows after the kept ones hang: the last table's free entry that gets the
// entry leading to the first of them (the extended entry when it is the MBR, a link when it
// is an EBR), and the extended partition's start their links count from.
struct AppendPlace {
  int freeEntry;
  uint32_t extBase;
};

// Finds the place from the table images, before anything is written. Result 0, 0xF201 or
// 0xF203.
uint16_t FindAppendPlace(const RowSet& fresh, AppendPlace* place) {
  const uint8_t* table = tableImages[tableCount - 1].entries;
  int fatEntries = 0;
  place->freeEntry = -1;
  for (int e = 0; e < static_cast<int>(TableSectorRecord::kEntryCount); ++e) {
    const uint8_t* entry = TableEntry(table, e);
    fatEntries += IsFatSystemType(EntryType(entry));
    if (place->freeEntry < 0 && IsFreeEntry(entry)) place->freeEntry = e;
  }
  // The reader accepts no EBR without its partition; one here would be a fault of ours.
  if (tableCount > 1 && fatEntries == 0) return kStatusPartitionTableInvalid;
  if (place->freeEntry < 0) return kStatusNoPartitionRoom;
  place->extBase = partitions[fresh.rows[0]].start;
  if (tableCount > 1) {
    int extended = FindLink(tableImages[0].entries);
    if (extended < 0) return kStatusPartitionTableInvalid;
    place->extBase = EntryStart(TableEntry(tableImages[0].entries, extended));
  }
  return kStatusOk;
}

// The last table gets the entry that leads to the first new row: written last, once the new
// EBRs and the grown links are on the medium, it is what makes the new rows visible. The new
// EBR is where the first new region starts, which the editor took from the free extent that
// begins where the last kept region ends: the link points right there (the MBR's extended
// entry with an absolute start).
uint16_t WriteAppendLink(uint16_t drive, const RowSet& fresh, const AppendPlace& place, uint8_t* buffer) {
  TableImage& last = tableImages[tableCount - 1];
  uint16_t status = ReadOneBlock(drive, last.sector, buffer);
  if (status != kStatusOk) return status;
  uint8_t* table = Table(buffer);
  MakeLinkTo(partitions[fresh.rows[0]].start, tableCount > 1 ? place.extBase : 0, TableEntry(table, place.freeEntry));
  std::memcpy(last.entries, table, TableSectorRecord::kTableSize);
  status = WriteOneBlock(drive, last.sector, buffer);
  if (status == kStatusOk) StepProgress();
  return status;
}

// The new rows after the kept ones: their EBRs, the links that must reach the end of the
// medium grown, then the link to the first new EBR; a sync before each step that the next
// relies on.
uint16_t AppendRows(uint16_t drive, const RowSet& fresh, uint8_t* buffer) {
  AppendPlace place{};
  uint16_t status = FindAppendPlace(fresh, &place);
  if (status == kStatusOk) status = WriteChainFrom(drive, fresh, 0, place.extBase);
  if (status == kStatusOk) status = GrowChain(drive, buffer);
  if (status == kStatusOk) status = SyncMedium(drive);
  if (status == kStatusOk) status = WriteAppendLink(drive, fresh, place, buffer);
  return status;
}

uint16_t WriteChanges(uint16_t drive, uint8_t* buffer) {
  Classified rows;
  Classify(&rows);
  if (rows.changed) {
    // The dropped partitions' tables are unreached on the medium before any new table is
    // written where they were.
    uint16_t status = CutChain(drive, rows.kept.count, buffer);
    if (status == kStatusOk) status = SyncMedium(drive);
    if (status != kStatusOk) return status;
  }
  StepProgress();
  if (rows.fresh.count == 0) return kStatusOk;
  if (rows.kept.count == 0) {
    // The MBR keeps its boot program and whatever else it holds; only its entries change.
    uint16_t status = ReadOneBlock(drive, 0, buffer);
    if (status != kStatusOk) return status;
    return WriteWholeLayout(drive, rows.fresh, buffer);
  }
  return AppendRows(drive, rows.fresh, buffer);
}
}  // namespace

// Every table sector stands at the start of its own region, whose first track holds nothing
// else: no two are ever neighbours, so each goes to the drive as one request of its own.
uint16_t WritePartitionTables(uint16_t drive, uint16_t existing) {
  uint8_t* buffer = HeapAllocate(CurrentUnit.blockLength);
  if (buffer == nullptr) return kStatusNoMemory;
  std::memset(buffer, 0, CurrentUnit.blockLength);
  uint16_t status = existing == kFormatAtHdd ? WriteChanges(drive, buffer) : WriteNewLayout(drive, RowsInUse(), buffer);
  HeapRelease(buffer);
  return status;
}
