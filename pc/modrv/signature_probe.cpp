// Probing a unit's medium with libblkid, the way wipefs and sfdisk read it.
#include "pc/modrv/signature_probe.h"

#include <blkid/blkid.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "pc/bytes/le_bytes.h"
#include "pc/bytes/signature_table.h"
#include "pc/modrv/medium.h"

namespace {
using R = SignatureTableRecord;

// Each found magic is hidden and the probe stepped back, so that what lay behind it (a GPT's
// backup header behind its primary one) is found next; a bound keeps a prober that keeps
// answering from holding the request.
constexpr int kMostRounds = 64;
constexpr uint32_t kToolSector = 512;

void PutText(uint8_t* place, size_t room, const char* text) {
  if (text == nullptr) return;
  size_t n = std::strlen(text);
  if (n >= room) n = room - 1;  // a NUL always ends it
  std::memcpy(place, text, n);
}

const char* Value(blkid_probe probe, const char* name, size_t* length = nullptr) {
  const char* data = nullptr;
  size_t size = 0;
  if (blkid_probe_lookup_value(probe, name, &data, &size) != 0) return nullptr;
  if (length != nullptr) *length = size;
  return data;
}

blkid_probe OpenProbe(int fd, uint64_t bytes, uint32_t sector) {
  blkid_probe probe = blkid_new_probe();
  if (probe == nullptr) return nullptr;
  if (blkid_probe_set_device(probe, fd, 0, static_cast<blkid_loff_t>(bytes)) != 0) {
    blkid_free_probe(probe);
    return nullptr;
  }
  blkid_probe_set_sectorsize(probe, sector);
  return probe;
}

bool HoldsOffset(const uint8_t* table, uint64_t offset) {
  for (size_t i = 0; i < table[R::kSignatureCount]; ++i) {
    if (ReadLe64(table + R::kSignatures + i * R::kSignatureSize + R::kOffset) == offset) return true;
  }
  return false;
}

// The signature the probe stands on, added unless one at the same offset is there already
// (the second probe, at 512, finds the first one's again). Its magic's offset and length,
// for hiding it, in *offset and *length (length 0: no magic told).
void AddSignature(blkid_probe probe, uint8_t* table, uint64_t* offset, size_t* length) {
  bool partitionTable = Value(probe, "PTTYPE") != nullptr && Value(probe, "TYPE") == nullptr;
  const char* offsetText = Value(probe, partitionTable ? "PTMAGIC_OFFSET" : "SBMAGIC_OFFSET");
  *length = 0;
  if (offsetText == nullptr || Value(probe, partitionTable ? "PTMAGIC" : "SBMAGIC", length) == nullptr) {
    *length = 0;
    return;
  }
  *offset = std::strtoull(offsetText, nullptr, 10);
  if (HoldsOffset(table, *offset)) return;
  if (table[R::kSignatureCount] == R::kSignaturePlaces) {
    table[R::kFlags] |= kTableMoreSignatures;
    return;
  }
  uint8_t* place = table + R::kSignatures + table[R::kSignatureCount]++ * R::kSignatureSize;
  PutText(place + R::kType, R::kTypeLength, Value(probe, partitionTable ? "PTTYPE" : "TYPE"));
  PutText(place + R::kUsage, R::kUsageLength, partitionTable ? "partition table" : Value(probe, "USAGE"));
  WriteLe64(place + R::kOffset, *offset);
  WriteLe32(place + R::kLength, static_cast<uint32_t>(*length));
  PutText(place + R::kLabel, R::kLabelLength, Value(probe, "LABEL"));
  PutText(place + R::kUuid, R::kUuidLength, Value(probe, partitionTable ? "PTUUID" : "UUID"));
}

// Every signature, as `wipefs --no-act` lists them: superblocks and partition tables with
// their magic, each hidden once listed so that the next one shows.
void ProbeSignatures(int fd, uint64_t bytes, uint32_t sector, uint8_t* table) {
  blkid_probe probe = OpenProbe(fd, bytes, sector);
  if (probe == nullptr) return;
  blkid_probe_enable_superblocks(probe, 1);
  blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_MAGIC | BLKID_SUBLKS_TYPE | BLKID_SUBLKS_USAGE |
                                               BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID | BLKID_SUBLKS_BADCSUM);
  blkid_probe_enable_partitions(probe, 1);
  blkid_probe_set_partitions_flags(probe, BLKID_PARTS_MAGIC | BLKID_PARTS_FORCE_GPT);
  table[R::kFlags] |= kTableProbed;
  for (int round = 0; round < kMostRounds && blkid_do_probe(probe) == 0; ++round) {
    uint64_t offset = 0;
    size_t length = 0;
    AddSignature(probe, table, &offset, &length);
    if (length > 0 && blkid_probe_hide_range(probe, offset, length) == 0) blkid_probe_step_back(probe);
  }
  blkid_free_probe(probe);
}

// The partition table's entries, as sfdisk numbers and types them. False when the probe at
// this sector length finds no table.
bool ProbePartitions(int fd, uint64_t bytes, uint32_t sector, uint8_t* table) {
  blkid_probe probe = OpenProbe(fd, bytes, sector);
  if (probe == nullptr) return false;
  blkid_probe_enable_superblocks(probe, 0);
  blkid_probe_enable_partitions(probe, 1);
  blkid_probe_set_partitions_flags(probe, BLKID_PARTS_ENTRY_DETAILS);
  blkid_partlist list = blkid_probe_get_partitions(probe);
  blkid_parttable parttable = list != nullptr ? blkid_partlist_get_table(list) : nullptr;
  if (parttable == nullptr) {
    blkid_free_probe(probe);
    return false;
  }
  PutText(table + R::kTableType, R::kTableTypeLength, blkid_parttable_get_type(parttable));
  PutText(table + R::kTableId, R::kTableIdLength, blkid_parttable_get_id(parttable));
  WriteLe16(table + R::kTableSectorBytes, static_cast<uint16_t>(sector));
  bool dos = std::strcmp(blkid_parttable_get_type(parttable), "dos") == 0;
  int count = blkid_partlist_numof_partitions(list);
  for (int i = 0; i < count && table[R::kPartitionCount] < R::kPartitionPlaces; ++i) {
    blkid_partition partition = blkid_partlist_get_partition(list, i);
    if (partition == nullptr) continue;
    uint8_t* place = table + R::kPartitions + table[R::kPartitionCount]++ * R::kPartitionSize;
    WriteLe16(place + R::kNumber, static_cast<uint16_t>(blkid_partition_get_partno(partition)));
    place[R::kBootable] = dos && (blkid_partition_get_flags(partition) & 0x80) != 0 ? 1 : 0;
    WriteLe64(place + R::kStart, static_cast<uint64_t>(blkid_partition_get_start(partition)));
    WriteLe64(place + R::kSize, static_cast<uint64_t>(blkid_partition_get_size(partition)));
    if (dos) {
      char type[8];
      std::snprintf(type, sizeof type, "%x", static_cast<unsigned>(blkid_partition_get_type(partition)));
      PutText(place + R::kPartType, R::kPartTypeLength, type);
    } else {
      PutText(place + R::kPartType, R::kPartTypeLength, blkid_partition_get_type_string(partition));
    }
    PutText(place + R::kPartUuid, R::kPartUuidLength, blkid_partition_get_uuid(partition));
    PutText(place + R::kPartName, R::kPartNameLength, blkid_partition_get_name(partition));
  }
  blkid_free_probe(probe);
  return true;
}

void ProbeAll(int fd, uint64_t bytes, uint32_t length, uint8_t* table) {
  ProbeSignatures(fd, bytes, length, table);
  if (length != kToolSector) ProbeSignatures(fd, bytes, kToolSector, table);
  if (!ProbePartitions(fd, bytes, length, table) && length != kToolSector) {
    ProbePartitions(fd, bytes, kToolSector, table);
  }
}

// The disk node of a drive reached through an sg node, opened for reading: the one sysfs
// lists under the sg node's device. -1 when there is none.
int OpenDiskOfSgNode(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) return -1;
  std::string dir = "/sys/dev/char/" + std::to_string(major(info.st_rdev)) + ":" +
                    std::to_string(minor(info.st_rdev)) + "/device/block/";
  int disk = -1;
  if (DIR* blocks = opendir(dir.c_str())) {
    while (dirent* entry = readdir(blocks)) {
      if (entry->d_name[0] == '.') continue;
      disk = open(("/dev/" + std::string(entry->d_name)).c_str(), O_RDONLY | O_CLOEXEC);
      if (disk >= 0) break;
    }
    closedir(blocks);
  }
  return disk;
}
}  // namespace

// A drive's blocks go to it through SG_IO, past the kernel's cache of its disk node, so the
// probe reads that node only after the cache is dropped: the unit's own descriptor when it is
// the disk node, else the disk node sysfs names beside the sg node. A drive without one is
// not probed (kTableProbed stays clear), and the formatter keeps to its own checks.
void ModrvProbeSignatures(const ModrvUnit& unit, uint8_t* table) {
  std::memset(table, 0, kSignatureTableBytes);
  if (unit.fd < 0 || unit.blockLength < kToolSector) return;
  if (unit.lengthUnsure) table[R::kFlags] |= kTableLengthUnsure;
  int fd = unit.fd;
  if (unit.scsi) {
    struct stat info {};
    if (!unit.mediumPresent || fstat(unit.fd, &info) != 0) return;
    if (!S_ISBLK(info.st_mode)) fd = OpenDiskOfSgNode(unit.fd);
    if (fd < 0) return;
    ioctl(fd, BLKFLSBUF, 0);  // needs root; without it the probe may see what the cache kept
  }
  ProbeAll(fd, ModrvMediumBytes(unit), unit.blockLength, table);
  if (fd != unit.fd) close(fd);
}

bool ModrvFindsSignature(int fd, uint64_t bytes, uint32_t length) {
  uint8_t table[kSignatureTableBytes] = {};
  ProbeSignatures(fd, bytes, kToolSector, table);
  if (length != kToolSector) ProbeSignatures(fd, bytes, length, table);
  return table[R::kSignatureCount] != 0;
}
