// The boot program of the volumes this program makes: its bytes against its nasm source, the
// boot sector that carries it accepted by fsck.fat, mtools and 7zz, and a PC started in QEMU
// from a Super Floppy medium that says it holds no system, waits for a key and goes on to the
// next boot device.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fat_fixture.h"
#include "formatter/formats/detect_format.h"
#include "formatter/formats/super_floppy.h"
#include "formatter/formats/volume_boot.h"
#include "support/boot_code.h"
#include "support/qemu_boot.h"

namespace {
const char kNotSystemLine[] = "This is not a system disk. Press any key to start the next boot device.";

class VolumeBoot : public FormatsTest {
 protected:
  // A blank medium of `blocks` blocks of `length` bytes formatted by the Super Floppy flow
  // (Execute, no label, the done notice).
  void SuperFloppyMedium(const std::string& image, uint32_t blocks, uint32_t length) {
    Unit(image, blocks, length);
    ScriptKeys("Enter Enter Enter");
    ASSERT_EQ(SuperFloppyFormat(kDriveD, 0), 0);
    ASSERT_EQ(KeysLeft(), 0u);
    ModrvStop(false);
  }
};

TEST_F(VolumeBoot, TheProgramIsWhatItsAssemblyMakes) {
  if (!HaveTool("nasm")) GTEST_SKIP() << "nasm is not installed";
  std::ifstream source(std::string(TEST_SOURCE_DIR) + "/formatter/formats/volume_boot.asm");
  ASSERT_TRUE(source) << "volume_boot.asm not found";
  std::string text((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
  std::string complaint;
  std::vector<uint8_t> assembled = AssembleBootCode(Path(""), text, "", &complaint);
  ASSERT_FALSE(assembled.empty()) << complaint;
  EXPECT_EQ(std::vector<uint8_t>(VolumeBootProgram, VolumeBootProgram + sizeof VolumeBootProgram), assembled);
  std::string program(VolumeBootProgram, VolumeBootProgram + sizeof VolumeBootProgram);
  EXPECT_NE(program.find(std::string(kNotSystemLine) + "\r\n"), std::string::npos);
}

// The boot sector with its jump to the program: the checkers take it at each block length,
// and detection takes the volume for a Super Floppy, as it takes one with EB 00 90.
TEST_F(VolumeBoot, CheckersAndDetectionAcceptTheBootSector) {
  for (uint32_t length : {512u, 2048u}) {
    SCOPED_TRACE(length);
    const std::string image = "sf" + std::to_string(length) + ".img";
    const uint32_t blocks = 40000;
    SuperFloppyMedium(image, blocks, length);
    std::vector<uint8_t> boot = Block(image, 0, length);
    EXPECT_EQ(std::vector<uint8_t>(boot.begin(), boot.begin() + 3), (std::vector<uint8_t>{0xEB, 0x3C, 0x90}));

    FatToolReport tools = CheckFatTools(Path(image), 0, uint64_t{blocks} / 25 * 25 * length);
    EXPECT_TRUE(FsckAccepts(tools));
    EXPECT_EQ(tools.minfoStatus, 0) << tools.minfo;
    if (HaveTool("7zz")) {
      CommandResult list = RunCommand("7zz l '" + Path(image) + "'");
      EXPECT_EQ(list.status, 0) << list.output;
    }
    Unit(image, blocks, length);
    uint16_t existing = 0;
    EXPECT_EQ(DetectExistingFormat(kDriveD, &existing), 0);
    EXPECT_EQ(existing, 1);
    ModrvStop(false);

    // As earlier versions made it: EB 00 90 and an empty code area. Still a Super Floppy.
    Put(image, 0, {0xEB, 0x00, 0x90});
    Put(image, 0x3E, std::vector<uint8_t>(sizeof VolumeBootProgram, 0));
    Unit(image, blocks, length);
    existing = 0;
    EXPECT_EQ(DetectExistingFormat(kDriveD, &existing), 0);
    EXPECT_EQ(existing, 1) << "EB 00 90";
    ModrvStop(false);
  }
}

// Only 512-byte media boot. The line stands alone on the screen, nothing more comes before a
// key; after it the BIOS goes on to the next boot device, of which QEMU has none here.
TEST_F(VolumeBoot, ASuperFloppyMediumSaysItHoldsNoSystemAndGoesOnAfterAKey) {
  if (!HaveQemu()) GTEST_SKIP() << "qemu-system-i386 or socat is not installed";
  SuperFloppyMedium("boot.img", 20000, 512);
  const std::string nextDevice = "No bootable device";
  BootResult waiting = Boot({{Path("boot.img"), ""}}, {"--wait", kNotSystemLine});
  ASSERT_TRUE(waiting.seen) << waiting.screen;
  EXPECT_EQ(CountOnScreen(waiting.screen, kNotSystemLine), 1u) << waiting.screen;
  EXPECT_EQ(CountOnScreen(waiting.screen, nextDevice), 0u) << "it waits for a key\n" << waiting.screen;

  BootResult after = Boot({{Path("boot.img"), ""}}, {"--wait", kNotSystemLine, "--key", "spc", "--wait", nextDevice});
  EXPECT_TRUE(after.seen) << after.screen;
}
}  // namespace
