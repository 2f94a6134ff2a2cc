// Placing blocks in the layout, block by block, merging neighbours of one place.
#include "formatter/check/block_place.h"

#include <cstdio>

#include "formatter/formats/nsr_layout.h"
#include "formatter/formats/nsr_volume.h"

namespace {
// Classifies blocks of a medium by the layout structure that holds them, working from the already
// read report alone. PlaceBlocks walks a range and asks PlaceOf about each block separately;
// PlaceOf tries the volumes first, then the free extents, then falls back on the format as a
// whole. Neighbours that SamePlace finds equal grow into one entry. DescribePlace and PlaceKey
// then turn an entry into words for people or a fixed key for JSON. An entry holds an index into
// report.volumes, so it must be described with the same report that placed it.
constexpr uint32_t kFirstCluster = 2;

// The range is half-open, and the 64-bit sum keeps an extent that ends at the top of the 32-bit
// block numbers from wrapping.
bool Within(uint64_t block, uint64_t start, uint64_t blocks) { return block >= start && block < start + blocks; }

// The NSR structure `block` belongs to, by where the format keeps each.
const char* NsrDescriptor(const MediumReport& report, uint32_t block) {
  uint32_t length = report.blockLength;
  uint32_t recognition = kNsrRecognitionByte / length;
  // Rounded up, so a block that the sequence fills only partly still counts as part of it.
  uint32_t recognitionBlocks = (kNsrRecognitionPlaces * kNsrDescriptorBytes + length - 1) / length;
  if (Within(block, recognition, recognitionBlocks)) return "volume recognition sequence";
  if (block == kNsrAnchorBlock || block == NsrSecondAnchorBlock(report.blockCount)) return "anchor";
  auto inExtent = [&](const NsrExtent& extent) {
    // The extent's length is in bytes and its location in blocks: 5000 bytes on 2048-byte blocks
    // cover (5000 + 2047) / 2048 = 3 blocks.
    return extent.length != 0 && Within(block, extent.location, (uint64_t{extent.length} + length - 1) / length);
  };
  if (inExtent(mainVdsExtent)) return "main descriptor sequence";
  if (inExtent(reserveVdsExtent)) return "reserve descriptor sequence";
  return nullptr;
}

// Inside a volume's FAT layout, `rel` blocks from its boot sector.
void PlaceInVolume(const ReportVolume& volume, uint32_t rel, CheckPlace* place) {
  // Without a geometry only the first block can be named; the rest stays a volume with no further
  // detail.
  if (!volume.geometry) {
    place->structure = rel == 0 ? kPlaceBootSector : kPlaceVolume;
    return;
  }
  // Both bounds count from the boot sector. With 1 reserved sector, 2 FATs of 9 and 14 root
  // sectors, the FATs end at 19 and the data starts at 33.
  uint64_t fatsEnd = uint64_t{volume.reservedSectors} + uint64_t{volume.fatCount} * volume.fatSectors;
  uint64_t dataStart = fatsEnd + volume.rootSectors;
  if (rel == 0) {
    place->structure = kPlaceBootSector;
  } else if (rel < volume.reservedSectors) {
    place->structure = kPlaceReservedSectors;
  } else if (rel < fatsEnd) {
    place->structure = kPlaceFat;
    // Copies count from 1: in that layout rel 10 gives (10 - 1) / 9 + 1 = FAT 2. The division is
    // reached only when the FATs have a size, as otherwise no rel lies between the two bounds.
    place->fatCopy = static_cast<uint8_t>((rel - volume.reservedSectors) / volume.fatSectors + 1);
  } else if (rel < dataStart) {
    place->structure = kPlaceRootDirectory;
  } else {
    // Data clusters are numbered from 2: with 2 sectors a cluster and data at 33, rel 35 gives 2 /
    // 2 + 2 = cluster 3.
    uint64_t cluster = (rel - dataStart) / volume.sectorsPerCluster + kFirstCluster;
    // The highest valid cluster is clusters + 1, hence the same offset on the limit; sectors after
    // it belong to no cluster.
    if (cluster < uint64_t{volume.clusters} + kFirstCluster) {
      place->structure = kPlaceDataClusters;
      place->firstCluster = place->lastCluster = static_cast<uint32_t>(cluster);
    } else {
      place->structure = kPlacePastClusters;
    }
  }
}

CheckPlace PlaceOf(const MediumReport& report, uint32_t block) {
  // Starts as a single block without a volume; this stands if nothing below recognises it.
  CheckPlace place{block, block, -1, kPlaceMedium, 0, 0, 0, nullptr};
  for (uint16_t v = 0; v < report.volumeCount; ++v) {
    const ReportVolume& volume = report.volumes[v];
    const ReportExtent& region = report.regions[v];
    bool inVolume = volume.blocks != 0 && Within(block, volume.start, volume.blocks);
    // A region can hold blocks outside its volume, so either match makes the block this entry's.
    // The first match in report order wins.
    if (!inVolume && !Within(block, region.start, region.blocks)) continue;
    place.volume = static_cast<int16_t>(v);
    // The volume is tested before the partition structures, so block 0 of a volume that starts
    // there is a boot sector, not a master boot record.
    if (inVolume) {
      PlaceInVolume(volume, block - volume.start, &place);
    } else if (block == 0) {
      // Must come before the region.start test, or a region beginning at block 0 would report an
      // extended boot record.
      place.structure = kPlaceMasterBootRecord;
    } else if (block == region.start && block < volume.start) {
      place.structure = kPlaceExtendedBootRecord;
    } else {
      place.structure = kPlacePartitionGap;
    }
    return place;
  }
  for (uint16_t k = 0; k < report.freeCount; ++k) {
    if (Within(block, report.freeSpace[k].start, report.freeSpace[k].blocks)) {
      place.structure = kPlaceFreeSpace;
      return place;
    }
  }
  // Neither a volume nor a listed free extent holds the block, so only the format can say what it
  // is.
  switch (report.format) {
    case kReportAtHdd: place.structure = block == 0 ? kPlaceMasterBootRecord : kPlaceFreeSpace; break;
    case kReportSuperFloppy: place.structure = kPlaceOutside; break;
    case kReportNsr:
      place.structure = kPlaceNsrDescriptors;
      place.descriptor = NsrDescriptor(report, block);
      break;
    default: break;
  }
  return place;
}

// Cluster numbers are left out on purpose: blocks of different clusters in one volume still merge,
// and the entry carries their span.
bool SamePlace(const CheckPlace& a, const CheckPlace& b) {
  return a.volume == b.volume && a.structure == b.structure && a.fatCopy == b.fatCopy && a.descriptor == b.descriptor;
}
}  // namespace

size_t PlaceBlocks(const MediumReport& report, uint32_t first, uint32_t last, CheckPlace* places, size_t room,
                   bool* more) {
  size_t count = 0;
  *more = false;
  // A 64-bit counter ends the loop even when last is the highest 32-bit number, where a 32-bit one
  // would wrap to 0.
  for (uint64_t block = first; block <= last; ++block) {
    CheckPlace place = PlaceOf(report, static_cast<uint32_t>(block));
    if (count > 0 && SamePlace(places[count - 1], place)) {
      // Only the end moves; first and firstCluster keep the values of the entry's first block.
      places[count - 1].last = place.last;
      places[count - 1].lastCluster = place.lastCluster;
      continue;
    }
    // Tested after the merge, so a full array can still extend its last entry; more is set only
    // when a further place begins.
    if (count == room) {
      *more = true;
      break;
    }
    places[count++] = place;
  }
  return count;
}

void DescribePlace(const MediumReport& report, const CheckPlace& place, char* text, size_t size) {
  char owner[48] = "";
  if (place.volume >= 0) {
    const ReportVolume& volume = report.volumes[place.volume];
    // A negative partition number marks a volume that fills no partition.
    if (volume.partition < 0) std::snprintf(owner, sizeof owner, "Super Floppy volume");
    else std::snprintf(owner, sizeof owner, "partition %d", volume.partition);
  }
  switch (place.structure) {
    case kPlaceMedium: std::snprintf(text, size, "no layout this program reads"); return;
    case kPlaceFreeSpace: std::snprintf(text, size, "free space"); return;
    case kPlaceOutside: std::snprintf(text, size, "past the end of the volume"); return;
    case kPlaceMasterBootRecord: std::snprintf(text, size, "master boot record (the partition table)"); return;
    case kPlaceExtendedBootRecord: std::snprintf(text, size, "%s, its extended boot record", owner); return;
    case kPlacePartitionGap: std::snprintf(text, size, "%s, before its volume", owner); return;
    case kPlaceNsrDescriptors:
      std::snprintf(text, size, "NSR descriptors%s%s%s", place.descriptor ? " (" : "", place.descriptor ? place.descriptor : "",
                    place.descriptor ? ")" : "");
      return;
    case kPlaceVolume: std::snprintf(text, size, "%s, its volume (no FAT layout read)", owner); return;
    case kPlaceBootSector: std::snprintf(text, size, "%s, boot sector", owner); return;
    case kPlaceReservedSectors: std::snprintf(text, size, "%s, reserved sectors", owner); return;
    case kPlaceFat: std::snprintf(text, size, "%s, FAT %u", owner, static_cast<unsigned>(place.fatCopy)); return;
    case kPlaceRootDirectory: std::snprintf(text, size, "%s, root directory", owner); return;
    case kPlaceDataClusters:
      if (place.firstCluster == place.lastCluster) {
        std::snprintf(text, size, "%s, data cluster %u", owner, static_cast<unsigned>(place.firstCluster));
      } else {
        std::snprintf(text, size, "%s, data clusters %u-%u", owner, static_cast<unsigned>(place.firstCluster),
                      static_cast<unsigned>(place.lastCluster));
      }
      return;
    case kPlacePastClusters: std::snprintf(text, size, "%s, past its last cluster", owner); return;
  }
}

// These words are part of the JSON shape, so renaming one breaks scripts that read it.
const char* PlaceKey(CheckStructure structure) {
  switch (structure) {
    case kPlaceMedium: return "medium";
    case kPlaceFreeSpace: return "free-space";
    case kPlaceOutside: return "past-volume";
    case kPlaceMasterBootRecord: return "master-boot-record";
    case kPlaceExtendedBootRecord: return "extended-boot-record";
    case kPlacePartitionGap: return "partition-gap";
    case kPlaceNsrDescriptors: return "nsr-descriptors";
    case kPlaceVolume: return "volume";
    case kPlaceBootSector: return "boot-sector";
    case kPlaceReservedSectors: return "reserved-sectors";
    case kPlaceFat: return "fat";
    case kPlaceRootDirectory: return "root-directory";
    case kPlaceDataClusters: return "data-clusters";
    case kPlacePastClusters: return "past-clusters";
  }
  return "";
}
