// The drive scan on the real driver stand-in: which drives become list entries, and the
// lines they make.
#include <string>

#include "formatter/device/unit_list.h"
#include "support/modrv_fixture.h"

namespace {
using UnitScanTest = ModrvTest;

std::vector<uint16_t> ScannedDrives(uint16_t bootDrive) {
  UnitScan scan{};
  ScanUnits(bootDrive, &scan);
  std::vector<uint16_t> drives;
  for (uint16_t i = 0; i < scan.count; ++i) drives.push_back(scan.entries[i].drive);
  return drives;
}

TEST_F(UnitScanTest, UnitsTheFormatterCannotTreatAreLeftOut) {
  Start({"path=d.img,blocks=64,version=1.23",        // D: the oldest driver known
         "path=e.img,blocks=64,version=1.22",        // E: too old
         "path=f.img,blocks=64,version=2.0",         // F:
         "path=g.img,blocks=64,version=0.99",        // G: too old
         "path=h.img,blocks=64,ident=MOD54",         // H: a foreign interface type
         "path=i.img,blocks=64,ident=MOD03",         // I: type 3 is not one of 1, 2, 4
         "path=j.img,blocks=64,dos-error=r17:31",    // J: no unit identification
         "path=k.img,blocks=64,dos-error=r4:5",      // K: no unit address
         "path=l.img,blocks=64,dos-error=r1:1",      // L: no driver identification
         "path=m.img,blocks=64,kind=slot,slot=2"});  // M:
  EXPECT_EQ(ScannedDrives(3), (std::vector<uint16_t>{4, 6, 13}));
}

// Started from E:, which the driver serves: neither E: nor the default drive standing for
// it is offered.
TEST_F(UnitScanTest, BootDriveIsNeverListed) {
  Start({"path=d.img,blocks=64", "path=e.img,blocks=64", "path=f.img,blocks=64"});
  DosSetBootDrive(5);
  EXPECT_EQ(ScannedDrives(5), (std::vector<uint16_t>{4, 6}));
}

TEST_F(UnitScanTest, RealUnitsMakeTheirLines) {
  Start({"path=a.img,blocks=64,ha=1,id=3,letters=D-E,name=KORVANE MO-640 INTERNAL DRIVE",
         "path=b.img,blocks=64,kind=ide,pos=1,letters=F-I,name=ATAPI MO",
         "path=c.img,blocks=64,kind=slot,slot=4,letters=K,name=CARD"});
  UnitScan scan{};
  ScanUnits(3, &scan);
  ASSERT_EQ(scan.count, 7);
  EXPECT_EQ(scan.entries[0].address, 0x0103);
  UnitList list{};
  BuildUnitLines(scan, &list);
  ASSERT_EQ(list.count, 3);
  // Blank, 17-character label, two blanks, 24 for the name, 13 blanks, the letters.
  const std::string gap(13, ' ');
  EXPECT_EQ(std::string(list.lines[0]),
            " HA#1 - SCSI ID 3:  KORVANE MO-640 INTERNAL " + gap + "D:,E: ");
  EXPECT_EQ(std::string(list.lines[1]),
            " PS              :  ATAPI MO                " + gap + "F:~I: ");
  EXPECT_EQ(std::string(list.lines[2]),
            " Slot 4          :  CARD                    " + gap + "K:    ");
  EXPECT_EQ(list.firstEntry[1], 2);
  EXPECT_EQ(list.firstEntry[2], 6);
}
}  // namespace
