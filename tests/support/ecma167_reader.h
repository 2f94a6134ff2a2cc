// A small ECMA-167 reader for the tests, written from the standard's layout tables and
// independent of the formatter's NSR code: it reads an image file, follows the recognition
// sequence, both anchors and the main volume descriptor sequence, and checks every tag
// (identifier, version, checksum, CRC over its declared length, serial number, location),
// every extent and the order of the sequence numbers. What it finds goes into a plain
// record; every fault it meets goes into `faults`, so a test asserts that list is empty and
// then compares the record with the layout it expects.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc/bytes/le_bytes.h"

namespace ecma167 {

// Reads a volume image into a plain Volume record and collects what is wrong with it as text. Read
// runs the stages in a fixed order: the recognition sequence, the anchors, the main sequence whose
// extent the first anchor gives, and last the check that regions keep clear of one another. The
// stages share the open descriptor and the one record, each using what earlier ones stored. A
// fault does not throw; most checks carry on after one, so a single run can report several. Faults
// joins the list for a test's failure message.
struct Extent {
  uint32_t length = 0;  // bytes
  uint32_t location = 0;
};

// Values are kept as they stand in the descriptor; CheckRegions judges start and length later.
struct Partition {
  uint32_t block = 0;  // where its descriptor stands
  uint32_t sequenceNumber = 0;
  uint16_t flags = 0;
  uint16_t number = 0;
  uint8_t contentsFlags = 0;
  std::string contents;  // the identifier, trailing NULs dropped
  uint32_t accessType = 0;
  uint32_t start = 0;
  uint32_t length = 0;  // blocks
  std::vector<uint8_t> bytes;  // the whole block
};

// The twelve recorded bytes in their order, neither range-checked nor converted to a time zone.
struct Timestamp {
  uint16_t typeAndZone = 0;
  uint16_t year = 0;
  uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
  uint8_t centiseconds = 0, hundredsOfMicroseconds = 0, microseconds = 0;
};

// Fields that a stage did not reach keep their defaults, so a zero means something only once
// `faults` is known to be empty.
struct Volume {
  uint32_t blockLength = 0;
  // File size divided by the block length; a partial block at the end is not counted.
  uint32_t blockCount = 0;
  std::vector<std::string> recognition;  // identifiers from byte 32768, up to "TEA01"
  Extent mainSequence, reserveSequence;
  std::vector<uint8_t> firstAnchor, secondAnchor;  // the whole blocks 256 and N - 257
  std::vector<uint16_t> sequenceTags;              // tag identifiers of the main sequence, in order
  uint32_t primarySequenceNumber = 0;
  Timestamp recorded;
  std::vector<uint8_t> primary;
  uint32_t unallocatedBlock = 0;
  uint32_t unallocatedSequenceNumber = 0;
  std::vector<Extent> unallocated;
  std::vector<Partition> partitions;
  uint32_t terminatorBlock = 0;
  std::vector<std::string> faults;
};

// Polynomial 0x1021, start value 0, high bit first, no final inversion. For the single byte 0x01
// the register starts at 0x0100, reaches 0x8000 after seven shifts, and the eighth drops the top
// bit and leaves 0x1021.
inline uint16_t Crc16Ccitt(const uint8_t* data, size_t length) {
  uint16_t crc = 0;
  for (size_t i = 0; i < length; ++i) {
    crc = static_cast<uint16_t>(crc ^ data[i] << 8);
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint16_t>(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
  }
  return crc;
}

// Good for one Read: the record and its faults are appended to and never cleared, so a second call
// would add everything again.
class Reader {
 public:
  // The block length is the caller's word and is not checked against the image. It must not be 0,
  // as Read divides by it.
  Reader(const std::string& path, uint32_t blockLength) : path_(path) {
    volume_.blockLength = blockLength;
  }

  Volume Read() {
    fd_ = open(path_.c_str(), O_RDONLY);
    if (fd_ < 0) {
      Fault("cannot open " + path_);
      return volume_;
    }
    off_t size = lseek(fd_, 0, SEEK_END);
    volume_.blockCount = static_cast<uint32_t>(size / volume_.blockLength);
    ReadRecognition();
    ReadAnchors();
    ReadMainSequence();
    CheckRegions();
    close(fd_);
    return volume_;
  }

 private:
  void Fault(const std::string& text) { volume_.faults.push_back(text); }

  // The result has the full length even when the read fails or comes up short, with zeros where
  // nothing was read, so callers can index it without a check.
  std::vector<uint8_t> Bytes(uint64_t offset, size_t length) {
    std::vector<uint8_t> bytes(length, 0);
    if (pread(fd_, bytes.data(), length, static_cast<off_t>(offset)) != static_cast<ssize_t>(length)) {
      Fault("cannot read " + std::to_string(length) + " bytes at byte " + std::to_string(offset));
    }
    return bytes;
  }
  // Widened before multiplying: block 2097152 of 2048 bytes starts at 2^32, which 32 bits cannot
  // hold.
  std::vector<uint8_t> Block(uint32_t block) { return Bytes(uint64_t{block} * volume_.blockLength, volume_.blockLength); }

  // Looks at bytes from `from` up to but not including `to`, and reports only the first that is
  // set, so one stray area gives one fault.
  bool AllZero(const std::vector<uint8_t>& bytes, size_t from, size_t to, const std::string& what) {
    for (size_t i = from; i < to && i < bytes.size(); ++i) {
      if (bytes[i] != 0) {
        Fault(what + ": byte " + std::to_string(i) + " is not zero");
        return false;
      }
    }
    return true;
  }

  // Volume structure descriptors are 2048 bytes each from byte 32768, whatever the block.
  void ReadRecognition() {
    // The limit of 32 ends the scan at byte 98304 if no TEA01 ever comes.
    for (int i = 0; i < 32; ++i) {
      std::vector<uint8_t> d = Bytes(32768 + 2048ull * i, 2048);
      std::string id(d.begin() + 1, d.begin() + 6);
      std::string what = "recognition descriptor " + std::to_string(i) + " (" + id + ")";
      if (d[0] != 0) Fault(what + ": structure type " + std::to_string(d[0]));
      if (d[6] != 1) Fault(what + ": structure version " + std::to_string(d[6]));
      AllZero(d, 7, d.size(), what);
      volume_.recognition.push_back(id);
      if (id == "TEA01") break;
      // A wrong start ends the scan at once; otherwise a blank image would add faults for every
      // descriptor.
      if (i == 0 && id != "BEA01") {
        Fault("the recognition sequence starts with " + id);
        break;
      }
    }
    if (volume_.recognition.empty() || volume_.recognition.back() != "TEA01") Fault("no TEA01");
  }

  // The tag of the descriptor in `d`, read from block `block`, with identifier `identifier`.
  bool CheckTag(const std::vector<uint8_t>& d, uint32_t block, uint16_t identifier, const std::string& what) {
    // Every check below runs whatever the earlier ones found, so one bad tag can give several
    // faults.
    bool good = true;
    auto fault = [&](const std::string& text) {
      Fault(what + " at block " + std::to_string(block) + ": " + text);
      good = false;
    };
    uint16_t found = ReadLe16(&d[0]);
    if (found != identifier) fault("tag identifier " + std::to_string(found));
    if (ReadLe16(&d[2]) != 2) fault("descriptor version " + std::to_string(ReadLe16(&d[2])));
    uint8_t sum = 0;
    // The checksum is the sum modulo 256 of the 16 tag bytes without byte 4, which holds the
    // checksum itself.
    for (int i = 0; i < 16; ++i) {
      if (i != 4) sum = static_cast<uint8_t>(sum + d[i]);
    }
    if (d[4] != sum) fault("tag checksum " + std::to_string(d[4]) + ", the bytes sum to " + std::to_string(sum));
    if (d[5] != 0) fault("reserved tag byte " + std::to_string(d[5]));
    if (ReadLe16(&d[6]) != 1) fault("tag serial number " + std::to_string(ReadLe16(&d[6])));
    uint16_t crcLength = ReadLe16(&d[10]);
    // This comes first because the CRC would otherwise read past the vector. In a 512-byte block
    // the CRC can cover at most 496 bytes.
    if (16u + crcLength > d.size()) {
      fault("CRC length " + std::to_string(crcLength) + " runs past the block");
    } else if (Crc16Ccitt(&d[16], crcLength) != ReadLe16(&d[8])) {
      fault("CRC " + std::to_string(ReadLe16(&d[8])) + " over " + std::to_string(crcLength) + " bytes is wrong");
    }
    // The tag names its own block, so a descriptor copied elsewhere unchanged is caught here even
    // with a correct checksum and CRC.
    if (ReadLe32(&d[12]) != block) fault("tag location " + std::to_string(ReadLe32(&d[12])));
    return good;
  }

  void ReadAnchors() {
    const uint32_t n = volume_.blockCount;
    // Also keeps n - 257 below from wrapping. After this return both extents stay empty, so the
    // main sequence then reports a missing terminator as well.
    if (n < 1024) {
      Fault("the medium has only " + std::to_string(n) + " blocks");
      return;
    }
    volume_.firstAnchor = Block(256);
    volume_.secondAnchor = Block(n - 257);
    CheckTag(volume_.firstAnchor, 256, 2, "first anchor");
    CheckTag(volume_.secondAnchor, n - 257, 2, "second anchor");
    for (const auto* anchor : {&volume_.firstAnchor, &volume_.secondAnchor}) AllZero(*anchor, 32, anchor->size(), "anchor");
    const std::vector<uint8_t>& a = volume_.firstAnchor;
    // The extents come from the first anchor alone; the second is only compared with it.
    volume_.mainSequence = Extent{ReadLe32(&a[16]), ReadLe32(&a[20])};
    volume_.reserveSequence = Extent{ReadLe32(&a[24]), ReadLe32(&a[28])};
    // The two anchors say the same but for where they stand.
    for (size_t i = 16; i < a.size(); ++i) {
      if (a[i] != volume_.secondAnchor[i]) {
        Fault("the anchors differ at byte " + std::to_string(i));
        break;
      }
    }
    for (const Extent& e : {volume_.mainSequence, volume_.reserveSequence}) {
      if (e.length % volume_.blockLength != 0) Fault("a sequence extent length is not whole blocks");
      if (e.length < 16 * volume_.blockLength) Fault("a sequence extent is shorter than 16 blocks");
      // Added in 64 bits, so a location near 2^32 cannot wrap round to a small sum and pass.
      if (uint64_t{e.location} + e.length / volume_.blockLength > n) Fault("a sequence extent runs past the medium");
    }
  }

  // Walks the main extent block by block until a terminator, an unknown tag or the end of the
  // extent. Only the main sequence is read; the reserve one is checked for its place alone.
  void ReadMainSequence() {
    const uint32_t first = volume_.mainSequence.location;
    const uint32_t blocks = volume_.mainSequence.length / volume_.blockLength;
    // Starting from 0 means the first number must be at least 1. Numbers have to rise strictly
    // across all descriptor types, but gaps are allowed.
    uint32_t lastSequenceNumber = 0;
    auto sequenceNumber = [&](uint32_t value, uint32_t block) {
      if (value <= lastSequenceNumber) {
        Fault("sequence number " + std::to_string(value) + " at block " + std::to_string(block) +
              " does not follow " + std::to_string(lastSequenceNumber));
      }
      // Taken over even after a fault, so the next descriptor is compared with its direct
      // predecessor.
      lastSequenceNumber = value;
    };
    for (uint32_t k = 0; k < blocks; ++k) {
      const uint32_t block = first + k;
      std::vector<uint8_t> d = Block(block);
      uint16_t tag = ReadLe16(&d[0]);
      volume_.sequenceTags.push_back(tag);
      switch (tag) {
        case 1: {
          CheckTag(d, block, 1, "primary descriptor");
          volume_.primary = d;
          volume_.primarySequenceNumber = ReadLe32(&d[16]);
          sequenceNumber(volume_.primarySequenceNumber, block);
          // The recording time takes 12 bytes at offset 376, the first four as two 16-bit values.
          const uint8_t* t = &d[376];
          volume_.recorded = Timestamp{ReadLe16(t), ReadLe16(t + 2), t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11]};
          AllZero(d, 512, d.size(), "primary descriptor block");
          break;
        }
        case 5: {
          CheckTag(d, block, 5, "partition descriptor");
          Partition p;
          p.block = block;
          p.sequenceNumber = ReadLe32(&d[16]);
          sequenceNumber(p.sequenceNumber, block);
          p.flags = ReadLe16(&d[20]);
          p.number = ReadLe16(&d[22]);
          p.contentsFlags = d[24];
          p.contents.assign(reinterpret_cast<const char*>(&d[25]), 23);
          // If all 23 bytes are NUL, find_last_not_of gives npos, and npos + 1 is 0, so the whole
          // string is erased.
          p.contents.erase(p.contents.find_last_not_of('\0') + 1);
          p.accessType = ReadLe32(&d[184]);
          p.start = ReadLe32(&d[188]);
          p.length = ReadLe32(&d[192]);
          p.bytes = d;
          AllZero(d, 356, d.size(), "partition descriptor " + std::to_string(p.number));
          volume_.partitions.push_back(p);
          break;
        }
        case 7: {
          CheckTag(d, block, 7, "unallocated space descriptor");
          volume_.unallocatedBlock = block;
          volume_.unallocatedSequenceNumber = ReadLe32(&d[16]);
          sequenceNumber(volume_.unallocatedSequenceNumber, block);
          uint32_t count = ReadLe32(&d[20]);
          // Computed in 64 bits: a count of 0x20000000 times 8 would wrap to 0 in 32 and pass. A
          // 512-byte block holds at most (512 - 24) / 8 = 61 extents.
          if (24 + uint64_t{count} * 8 > d.size()) {
            Fault("the unallocated space descriptor claims " + std::to_string(count) + " extents");
            // Leaves only the switch; the walk goes on with the next block, and no extents are
            // stored from this one.
            break;
          }
          for (uint32_t i = 0; i < count; ++i) volume_.unallocated.push_back(Extent{ReadLe32(&d[24 + 8 * i]), ReadLe32(&d[28 + 8 * i])});
          AllZero(d, 24 + 8 * count, d.size(), "unallocated space descriptor");
          break;
        }
        case 8:
          CheckTag(d, block, 8, "terminating descriptor");
          AllZero(d, 16, d.size(), "terminating descriptor");
          volume_.terminatorBlock = block;
          return;
        default:
          // An unreadable block arrives here as zeros with tag 0, so a wrong extent stops the walk
          // instead of adding faults for each of its blocks.
          Fault("tag identifier " + std::to_string(tag) + " at block " + std::to_string(block));
          return;
      }
    }
    Fault("the main sequence has no terminating descriptor");
  }

  // Partitions and free extents: whole blocks inside the medium, clear of the descriptors,
  // the anchors, both sequence extents and one another.
  void CheckRegions() {
    // Half-open, in blocks: `end` is the first block after the region, and 64 bits keep start plus
    // length from wrapping.
    struct Region {
      uint64_t first, end;
      std::string what;
    };
    const uint32_t n = volume_.blockCount;
    std::vector<Region> fixed = {{0, 257, "the blocks up to the first anchor"},
                                 {n - 257, n - 256, "the second anchor"}};
    for (const Extent& e : {volume_.mainSequence, volume_.reserveSequence}) {
      fixed.push_back({e.location, e.location + uint64_t{e.length / volume_.blockLength}, "a sequence extent"});
    }
    std::vector<Region> regions;
    for (const Partition& p : volume_.partitions) {
      regions.push_back({p.start, uint64_t{p.start} + p.length, "partition " + std::to_string(p.number)});
    }
    for (const Extent& e : volume_.unallocated) {
      if (e.length % volume_.blockLength != 0) Fault("a free extent length is not whole blocks");
      regions.push_back({e.location, e.location + uint64_t{e.length / volume_.blockLength},
                         "free extent at " + std::to_string(e.location)});
    }
    // Regions that merely touch do not overlap: 257 to 300 and 300 to 400 fail the second
    // comparison, 300 < 300.
    auto overlap = [](const Region& a, const Region& b) { return a.first < b.end && b.first < a.end; };
    for (size_t i = 0; i < regions.size(); ++i) {
      if (regions[i].end > n) Fault(regions[i].what + " runs past the medium");
      for (const Region& f : fixed) {
        if (overlap(regions[i], f)) Fault(regions[i].what + " overlaps " + f.what);
      }
      // Comparing only with earlier regions takes each pair once and never a region with itself.
      for (size_t j = 0; j < i; ++j) {
        if (overlap(regions[i], regions[j])) Fault(regions[i].what + " overlaps " + regions[j].what);
      }
    }
    for (size_t i = 0; i < volume_.partitions.size(); ++i) {
      for (size_t j = 0; j < i; ++j) {
        if (volume_.partitions[i].number == volume_.partitions[j].number) Fault("two partitions have one number");
      }
    }
  }

  std::string path_;
  int fd_ = -1;
  Volume volume_;
};

// Makes a new Reader for each call, so results do not mix.
inline Volume Read(const std::string& path, uint32_t blockLength) { return Reader(path, blockLength).Read(); }

// Empty when there are no faults; otherwise each stands on a line of its own, ready to follow a
// failure message.
inline std::string Faults(const Volume& volume) {
  std::string text;
  for (const std::string& fault : volume.faults) text += "\n  " + fault;
  return text;
}

}  // namespace ecma167
