// The AT hard-disk type image boots: QEMU starts the master boot record, which loads the
// primary partition's boot sector, whose boot code (copied from the boot drive: the built-in
// one, or one of this test's own given as the boot drive's image) runs and shows its text.
#include <fstream>
#include <string>
#include <vector>

#include "formatter/formats/at_fixture.h"
#include "formatter/formats/at_hdd_format.h"
#include "pc/dos/absolute_disk.h"
#include "support/boot_code.h"
#include "support/qemu_boot.h"

namespace {
// A FAT16 boot sector whose code at 0x3E prints its text through the BIOS, for the boot
// drive's image (only the code of a FAT12 or FAT16 boot sector is copied).
const char kOwnBootCode[] = R"(%include "boot_start.inc"
        bits 16
        org 0x7C00
        jmp short start
        nop
        db "TESTBOOT"
        times 0x26 - ($ - $$) db 0
        db 0x29                 ; extended boot signature
        times 0x36 - ($ - $$) db 0
        db "FAT16   "
        times 0x3E - ($ - $$) db 0
start:  real_mode_start
        mov si, text
next:   lodsb
        test al, al
        jz halt
        mov ah, 0x0E
        mov bx, 0x0007
        int 0x10
        jmp short next
halt:   hlt
        jmp short halt
text:   db "Started from the copied boot code of this test.", 0
        times 510 - ($ - $$) db 0
        dw 0xAA55
)";

class AtHddBoot : public AtTest {
 protected:
  void TearDown() override {
    std::string error;
    DosSetBootImage(nullptr, &error);
    AtTest::TearDown();
  }
  // Two partitions on an IDE unit of 512-byte blocks, made through the editor.
  void MakeLayout() {
    StartUnit(102400, 512, "ide");
    ScriptKeys("Enter \"8\" Enter Enter Down Enter \"4\" Enter Enter Down Down Down Down Down Down Down Down Down "
               "Enter Enter Enter");
    ASSERT_EQ(AtHddFormat(kDriveD, 0), 0);
    ModrvStop(false);
  }
};

TEST_F(AtHddBoot, BuiltInBootCodeRunsFromThePrimaryPartition) {
  if (!HaveQemu()) GTEST_SKIP() << "qemu-system-i386 or socat is not installed";
  MakeLayout();
  const std::string text = "Non-system disk: there is no operating system on it.";
  BootResult boot = Boot({{image_, ""}}, {"--wait", text});
  EXPECT_TRUE(boot.seen) << boot.screen;
}

TEST_F(AtHddBoot, BootCodeOfTheBootDrivesImageRunsFromThePrimaryPartition) {
  if (!HaveQemu() || !HaveTool("nasm")) GTEST_SKIP() << "qemu-system-i386, socat or nasm is not installed";
  std::string complaint;
  std::vector<uint8_t> code = AssembleBootCode(Path(""), kOwnBootCode, "", &complaint);
  ASSERT_FALSE(code.empty()) << complaint;
  std::ofstream(Path("own.bin"), std::ios::binary).write(reinterpret_cast<const char*>(code.data()), code.size());
  std::string error;
  ASSERT_TRUE(DosSetBootImage(Path("own.bin").c_str(), &error)) << error;
  MakeLayout();
  BootResult boot = Boot({{image_, ""}}, {"--wait", "Started from the copied boot code of this test."});
  EXPECT_TRUE(boot.seen) << boot.screen;
}
}  // namespace
