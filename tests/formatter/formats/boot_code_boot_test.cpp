// A boot sector whose code CopyBootCode took from the boot drive really starts that code: the
// medium gets our master boot record with the volume as its active partition and is booted in
// QEMU, once with the built-in boot drive and once with a boot image whose code is the test's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fat_fixture.h"
#include "formatter/device/requests.h"
#include "formatter/formats/fat_volume.h"
#include "formatter/formats/master_boot.h"
#include "pc/bytes/le_bytes.h"
#include "pc/dos/absolute_disk.h"
#include "support/boot_code.h"
#include "support/qemu_boot.h"

namespace {

// Boot code for 0x3E of a FAT boot sector: prints its drive number, sectors per track and
// heads as the parameter block holds them when it runs. With -DDATA it begins with two data
// bytes that halt the machine when run (cli, hlt), and its code at 0x40.
constexpr char kOwnCodeSource[] = R"(
%include "boot_start.inc"
        bits 16
        org 0x7C3E
%ifdef DATA
        cli
        hlt
%endif
start:  real_mode_start
        mov si, ownText
        call puts
        mov al, [0x7C24]
        call hex8
        mov si, sptText
        call puts
        mov ax, [0x7C18]
        call hex16
        mov si, headsText
        call puts
        mov ax, [0x7C1A]
        call hex16
halt:   hlt
        jmp short halt
%include "boot_print.inc"
ownText:   db "OWN BOOT CODE drive=", 0
sptText:   db " spt=", 0
headsText: db " heads=", 0
)";

constexpr uint32_t kVolumeStart = 63;
constexpr uint32_t kVolumeBlocks = 90000;
constexpr uint32_t kMediumBlocks = 100000;

class BootCodeBoot : public FormatsTest {
 protected:
  void SetUp() override {
    FormatsTest::SetUp();
    if (!HaveTool("nasm") || !HaveQemu()) GTEST_SKIP() << "nasm, qemu-system-i386 or socat is not installed";
  }
  void TearDown() override {
    std::string ignored;
    DosSetBootImage(nullptr, &ignored);
    bootDrive = 0;
    FormatsTest::TearDown();
  }

  // A 512-byte medium laid out as the AT flow lays it: our master boot record with one active
  // entry and a FAT16 volume at block 63 written with the SCSI geometry (64 heads, 32 sectors)
  // and drive number 0, whose boot code then comes from the boot drive C:.
  void CopiedMedium() {
    Unit("c.img", kMediumBlocks, 512);
    uint8_t block[512];
    std::copy(MasterBootImage, MasterBootImage + 512, block);
    uint8_t* entry = block + 0x1BE;
    entry[0] = 0x80;
    entry[4] = 0x06;
    WriteLe32(entry + 8, kVolumeStart);
    WriteLe32(entry + 12, kVolumeBlocks);
    uint16_t transferred = 0;
    ASSERT_EQ(WriteBlocks(kDriveD, 0, 1, block, 512, &transferred), 0);
    uint16_t freeMegabytes = 0;
    ASSERT_EQ(BuildFatVolume(kDriveD, kVolumeStart, kVolumeBlocks, 1, 4, "NO NAME    ", &freeMegabytes, 64, 32), 0);
    bootDrive = 3;
    ASSERT_EQ(CopyBootCode(kDriveD, kVolumeStart), 0);
    ModrvStop(false);
  }
};

TEST_F(BootCodeBoot, TheBuiltInBootDrivesCodeRunsFromTheCopy) {
  CopiedMedium();
  const std::string text = "Non-system disk: there is no operating system on it.";
  BootResult boot = Boot({{Path("c.img"), ""}}, {"--wait", text});
  ASSERT_TRUE(boot.seen) << boot.screen;
  EXPECT_EQ(CountOnScreen(boot.screen, "Replace the disk and press any key to start again."), 1u) << boot.screen;
  for (const char* other : {"Invalid PartitionTable", "ReadError", "Not a SystemDisk"})
    EXPECT_EQ(CountOnScreen(boot.screen, other), 0u) << other << "\n" << boot.screen;
}

// The boot image's code finds the parameter block as the master boot record patched it: the
// BIOS drive 0x80 and QEMU's 63 sectors and 16 heads in place of 0, 32 and 64. A boot drive
// whose jump is EB 3E 90 keeps data at 0x3E: the copy is entered where its code begins.
TEST_F(BootCodeBoot, ABootImagesOwnCodeRunsFromTheCopy) {
  struct Case {
    const char* define;
    std::vector<uint8_t> jump;
  };
  const Case cases[] = {{"", {0xEB, 0x3C, 0x90}}, {"-DDATA", {0xEB, 0x3E, 0x90}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.define);
    std::string complaint;
    std::vector<uint8_t> code = AssembleBootCode(Path(""), kOwnCodeSource, c.define, &complaint);
    ASSERT_FALSE(code.empty()) << complaint;
    ASSERT_LE(code.size(), 0x1FEu - 0x3E);
    code.resize(0x1FE - 0x3E, 0);
    // A FAT16 boot drive of mkfs.fat's making, its jump and code replaced by ours.
    std::string own = Path("own.img");
    CommandResult mkfs = RunCommand("rm -f '" + own + "' && truncate -s 20M '" + own + "' && mkfs.fat -F 16 '" + own + "'");
    ASSERT_EQ(mkfs.status, 0) << mkfs.output;
    Put("own.img", 0, c.jump);
    Put("own.img", 0x3E, code);
    std::string error;
    ASSERT_TRUE(DosSetBootImage(own.c_str(), &error)) << error;

    CopiedMedium();
    const std::string text = "OWN BOOT CODE drive=80 spt=003F heads=0010";
    BootResult boot = Boot({{Path("c.img"), ""}}, {"--wait", text});
    ASSERT_TRUE(boot.seen) << boot.screen;
    EXPECT_EQ(CountOnScreen(boot.screen, "Non-system disk"), 0u) << boot.screen;
    std::remove(Path("c.img").c_str());
  }
}

}  // namespace
