// What the AT hard-disk type tests share: a unit served from an image of the test's own,
// CurrentUnit filled as the main flow fills it, the writes the unit received, and the
// message boxes of the flow.
#pragma once
#include <string>
#include <vector>

#include "formatter/message_boxes.h"
#include "formatter/served_unit_fixture.h"
#include "formatter/shell/main_flow.h"
#include "pc/modrv/modrv_unit.h"

class AtTest : public ServedUnitTest {
 protected:
  // One unit on D: of `kind` ("scsi" or "ide") with `blocks` blocks of `blockLength` bytes.
  std::string StartUnit(uint32_t blocks, uint32_t blockLength = 512, const std::string& kind = "scsi",
                        const std::string& extra = "") {
    image_ = Path("at.img");
    Start({"path=at.img,blocks=" + std::to_string(blocks) + ",block=" + std::to_string(blockLength) +
           ",kind=" + kind + (extra.empty() ? "" : "," + extra)});
    bootDrive = 3;  // C:, as the main flow reads it at start
    CurrentUnit = UnitRecord{kDriveD, 0, static_cast<uint16_t>(kind == "ide" ? 2 : 1), blocks, blockLength, 1, 1};
    return image_;
  }

  ModrvUnit* Unit() { return ModrvUnitForDrive(kDriveD); }

  // Block writes the unit received, and their first sectors in order.
  size_t Writes() { return BlockWriteSectors(kDriveD).size(); }
  std::vector<uint32_t> WrittenSectors() { return BlockWriteSectors(kDriveD); }

  std::string image_;
};

inline const std::vector<std::string> kMessage27 = {"Cannot add more than a partition.", "Push any Key."};
inline const std::vector<std::string> kNotice1 = {" AT HDD type format was successful! ",
                                                  " Push any Key.                      "};
