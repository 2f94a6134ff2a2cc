// int 25h for the boot drive: the built-in volume checked by the real FAT tools, its boot
// code against its assembly and booted in QEMU, and a --boot-image file read sector by sector.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "pc/dos/absolute_disk.h"
#include "pc/dos/boot_volume.h"
#include "pc/dos/dos_system.h"
#include "support/fat_check.h"
#include "support/host_tools.h"
#include "support/qemu_boot.h"

namespace {

// Reads the boot drive through DosAbsoluteRead and checks the bytes against outside judges: FAT
// tools, nasm, an emulated PC, and image files written by the tests. Boot drive and boot image are
// process-wide settings, so SetUp and TearDown both put back drive 3 and the built-in volume.
// DosSetBootDrive counts from 1 (3 is C:), while DosAbsoluteRead counts from 0, so the same drive
// is 2 there. Each test works in its own temporary directory, which TearDown removes.
class AbsoluteDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/absdisk-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    DosSetBootDrive(3);
    std::string error;
    DosSetBootImage(nullptr, &error);
  }
  void TearDown() override {
    std::string error;
    DosSetBootImage(nullptr, &error);
    DosSetBootDrive(3);
    RunCommand("rm -rf '" + dir_ + "'");
  }

  // The whole boot drive as int 25h reads it, written to a file.
  std::string DumpBootDrive(uint32_t sectors) {
    std::string path = dir_ + "/boot.img";
    std::ofstream out(path, std::ios::binary);
    std::vector<uint8_t> chunk(64 * 512);
    // Each read asks for 64 full sectors, or 32768 bytes, so the sector count has to be a multiple
    // of 64. With 100, the second read would cover sectors 64 to 127 and reach past the end.
    for (uint32_t first = 0; first < sectors; first += 64) {
      EXPECT_EQ(DosAbsoluteRead(2, first, 64, chunk.data()), 0) << "sector " << first;
      out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
    }
    // Leaving the function closes the stream, so the file is complete before a tool opens it.
    return path;
  }

  std::string dir_;
};

TEST_F(AbsoluteDisk, TheBuiltInVolumeIsAnEmptyFatVolumeTheToolsAccept) {
  std::string image = DumpBootDrive(kBootVolumeSectors);
  std::vector<uint8_t> boot(512);
  ASSERT_EQ(DosAbsoluteRead(2, 0, 1, boot.data()), 0);
  // EB is a short jump counted from the byte after its two bytes: 2 + 0x3C = 0x3E, past the
  // volume's parameter fields. 55 AA at the end is the boot signature.
  EXPECT_EQ(boot[0], 0xEB);
  EXPECT_EQ(boot[1], 0x3C) << "the jump lands on the boot code at 0x3E";
  EXPECT_EQ(boot[2], 0x90);
  EXPECT_EQ(boot[510], 0x55);
  EXPECT_EQ(boot[511], 0xAA);

  FatToolReport tools = CheckFatTools(image, 0, 0);
  EXPECT_EQ(tools.fsckStatus, 0) << tools.fsck;
  ASSERT_EQ(tools.minfoStatus, 0) << tools.minfo;
  EXPECT_NE(tools.minfo.find("sector size: 512 bytes"), std::string::npos) << tools.minfo;
  EXPECT_NE(tools.minfo.find("cluster size: 4 sectors"), std::string::npos) << tools.minfo;
  EXPECT_NE(tools.minfo.find("disk type=\"FAT12   \""), std::string::npos) << tools.minfo;
  // An extra judge that is used only where it is installed; the checks above do not depend on it.
  if (HaveTool("7zz")) {
    CommandResult list = RunCommand("7zz l '" + image + "'");
    EXPECT_EQ(list.status, 0) << list.output;
  }
}

TEST_F(AbsoluteDisk, TheBootCodeIsWhatItsAssemblyMakes) {
  if (!HaveTool("nasm")) GTEST_SKIP() << "nasm is not installed";
  // The assembly stands in a comment beside the byte table, between two marker lines.
  std::ifstream source(std::string(TEST_SOURCE_DIR) + "/pc/dos/boot_volume.cpp");
  ASSERT_TRUE(source) << "boot_volume.cpp not found";
  std::ostringstream assembly;
  std::string line;
  bool inside = false;
  while (std::getline(source, line)) {
    // The markers must match the whole line exactly. Lines between them lose their first three
    // characters, the comment sign and a blank; a line of three characters or fewer becomes an
    // empty one.
    if (line == "// ---- boot code") inside = true;
    else if (line == "// ----") inside = false;
    else if (inside) assembly << (line.size() > 3 ? line.substr(3) : "") << "\n";
  }
  // Without this, a renamed marker would leave an empty program to assemble.
  ASSERT_FALSE(assembly.str().empty());
  std::string asmPath = dir_ + "/boot.asm";
  std::ofstream(asmPath) << assembly.str();
  CommandResult nasm = RunCommand("nasm -f bin -o '" + dir_ + "/boot.bin' '" + asmPath + "'");
  ASSERT_EQ(nasm.status, 0) << nasm.output;
  std::ifstream binary(dir_ + "/boot.bin", std::ios::binary);
  std::vector<uint8_t> code((std::istreambuf_iterator<char>(binary)), std::istreambuf_iterator<char>());
  ASSERT_GT(code.size(), 40u);

  std::vector<uint8_t> boot(512);
  ASSERT_EQ(DosAbsoluteRead(2, 0, 1, boot.data()), 0);
  // Compares just as many bytes as nasm made, starting where the boot code begins in the sector.
  std::vector<uint8_t> inSector(boot.begin() + kFatBootCode, boot.begin() + kFatBootCode + code.size());
  EXPECT_EQ(inSector, code);
  // The room left after the code must be zero up to 510, where the two signature bytes begin.
  for (size_t i = kFatBootCode + code.size(); i < 510; ++i) ASSERT_EQ(boot[i], 0) << "offset " << i;
}

TEST_F(AbsoluteDisk, TheBootCodeSaysNonSystemDiskAndRestartsOnAKey) {
  if (!HaveQemu()) GTEST_SKIP() << "qemu-system-i386 or socat is not installed";
  std::string image = DumpBootDrive(kBootVolumeSectors);
  const std::string message = "Non-system disk: there is no operating system on it.";
  // A key restarts the machine, which boots the same sector and says it again.
  BootResult boot = Boot({{image, ""}}, {"--wait", message, "--key", "ret", "--wait-count", "2", message});
  ASSERT_TRUE(boot.seen) << boot.screen;
  EXPECT_GE(CountOnScreen(boot.screen, message), 2u) << boot.screen;
  EXPECT_GE(CountOnScreen(boot.screen, "Replace the disk and press any key to start again."), 2u) << boot.screen;
}

TEST_F(AbsoluteDisk, OtherDrivesAndSectorsBeyondTheVolumeFail) {
  std::vector<uint8_t> buffer(4 * 512);
  EXPECT_EQ(DosAbsoluteRead(2, kBootVolumeSectors - 1, 1, buffer.data()), 0);
  // The first sector of this read exists and the second does not; the whole read fails.
  EXPECT_EQ(DosAbsoluteRead(2, kBootVolumeSectors - 1, 2, buffer.data()), 0x08) << "sector not found";
  // In 32 bits 0xFFFFFFFF + 2 wraps round to 1, so a range check on the plain sum would take this
  // read for one inside the volume.
  EXPECT_EQ(DosAbsoluteRead(2, 0xFFFFFFFF, 2, buffer.data()), 0x08);
  EXPECT_EQ(DosAbsoluteRead(3, 0, 1, buffer.data()), 0x02) << "D: is not the boot drive";
  EXPECT_EQ(DosAbsoluteRead(0, 0, 1, buffer.data()), 0x02);
  // The boot drive becomes A:, and drive 0, refused just before, now reads the volume.
  DosSetBootDrive(1);
  EXPECT_EQ(DosAbsoluteRead(0, 0, 1, buffer.data()), 0) << "the boot drive A: is drive 0 of int 25h";
  EXPECT_EQ(buffer[511], 0xAA);
}

TEST_F(AbsoluteDisk, ABootImageIsReadSectorBySector) {
  std::string path = dir_ + "/mbr.img";
  // Three full sectors and 100 bytes of a fourth. Every byte holds its sector number plus 1, so
  // sector 1 reads as 2 and a read from the wrong offset shows at once.
  std::vector<uint8_t> content(3 * 512 + 100);
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i / 512 + 1);
  // The temporary stream closes at the end of this statement, so the image is on disk before it is
  // opened below.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(content.data()),
                                              static_cast<std::streamsize>(content.size()));
  std::string error;
  ASSERT_TRUE(DosSetBootImage(path.c_str(), &error)) << error;
  std::vector<uint8_t> buffer(2 * 512, 0);
  ASSERT_EQ(DosAbsoluteRead(2, 1, 2, buffer.data()), 0);
  EXPECT_EQ(buffer[0], 2);
  EXPECT_EQ(buffer[511], 2);
  EXPECT_EQ(buffer[512], 3);
  EXPECT_EQ(buffer[1023], 3);
  EXPECT_EQ(DosAbsoluteRead(2, 3, 1, buffer.data()), 0x08) << "a partial last sector is not a sector";

  // A null path drops the image and brings the built-in volume back.
  ASSERT_TRUE(DosSetBootImage(nullptr, &error));
  ASSERT_EQ(DosAbsoluteRead(2, 0, 1, buffer.data()), 0);
  EXPECT_EQ(buffer[0], 0xEB) << "back to the built-in volume";
}

TEST_F(AbsoluteDisk, AnUnusableBootImageIsRefusedByName) {
  struct Case {
    std::string path;
    std::string why;
  };
  std::string shortFile = dir_ + "/short.img";
  std::ofstream(shortFile) << "too short";
  const Case cases[] = {{dir_ + "/missing.img", "No such file"},
                        {dir_, "not a regular file"},
                        {shortFile, "shorter than one 512-byte sector"}};
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(DosSetBootImage(c.path.c_str(), &error)) << c.path;
    // rfind with position 0 can match only at the start, so the message must begin with the path.
    EXPECT_EQ(error.rfind(c.path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
  std::vector<uint8_t> buffer(512);
  // SetUp chose the built-in volume, and three refused images later sector 0 still begins with its
  // jump.
  ASSERT_EQ(DosAbsoluteRead(2, 0, 1, buffer.data()), 0);
  EXPECT_EQ(buffer[0], 0xEB) << "a refused image leaves the boot drive as it was";
}

}  // namespace
