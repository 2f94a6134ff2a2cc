// The master boot record image: its bytes against its nasm source, and its boot program booted
// in QEMU from disk images made here, whose partitions start with a marker sector that prints
// which one it is and the geometry and drive number it was handed.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "formatter/formats/master_boot.h"
#include "pc/bytes/le_bytes.h"
#include "support/boot_code.h"
#include "support/host_tools.h"
#include "support/qemu_boot.h"
#include "support/temp_tree.h"

namespace {

// A boot sector that prints "BOOTED <MARK>", then the words at 0x18 and 0x1A, the byte at 0x24
// and DL as it got them. The three fields start as BEEF, CAFE and 5A, so a sector that the boot
// program did not patch shows it.
constexpr char kMarkerSource[] = R"(
%include "boot_start.inc"
        bits 16
        org 0x7C00
        jmp short start
        nop
        times 0x18 - ($ - $$) db 0
        dw 0xBEEF
        dw 0xCAFE
        times 0x24 - ($ - $$) db 0
        db 0x5A
        times 0x3E - ($ - $$) db 0
start:  real_mode_start
        push dx
        mov si, booted
        call puts
        mov ax, [0x7C18]
        call hex16
        mov si, heads
        call puts
        mov ax, [0x7C1A]
        call hex16
        mov si, drive
        call puts
        mov al, [0x7C24]
        call hex8
        mov si, inDl
        call puts
        pop ax
        call hex8
        mov si, done
        call puts
halt:   hlt
        jmp short halt
%include "boot_print.inc"
booted: db "BOOTED ", MARK, " spt=", 0
heads:  db " heads=", 0
drive:  db " drive=", 0
inDl:   db " dl=", 0
done:   db " END", 0
        times 510 - ($ - $$) db 0
        db 0x55, 0xAA
)";

// BIOSes that QEMU's cannot be made to play: this boot sector hooks int 13h and then starts the
// master boot record from sector 1. The geometry call: MODE 1 reports 4 cylinders, 256 heads
// (DH 255) and 63 sectors; MODE 2 fails with CX and DX 0; MODE 4 fails with the registers of
// MODE 1; MODE 5 succeeds with 0 sectors per track. Reads in that geometry become LBA reads,
// except in MODE 3, where every read fails. Reads in MODE 3 print "[read]", resets "[reset]".
constexpr char kShimSource[] = R"(
        bits 16
        cpu 386
        org 0x9000
start:  cli
        xor ax, ax
        mov ds, ax
        mov es, ax
        mov ss, ax
        mov sp, 0x7C00
        cld
        mov si, 0x7C00
        mov di, 0x9000
        mov cx, 256
        rep movsw
        jmp 0:moved
moved:  mov [drive], dl
        mov eax, [0x13 * 4]
        mov [old13], eax
        mov word [0x13 * 4], hook
        mov word [0x13 * 4 + 2], 0
        sti
        mov ax, 0x0201
        mov cx, 0x0002
        xor dh, dh
        mov bx, 0x7C00
        pushf
        call far [old13]
        jc $
        mov dl, [drive]
        jmp 0:0x7C00

hook:   test ah, ah
        jnz .other
        push si
        mov si, resetText
        call say
        pop si
        jmp far [cs:old13]
.other: cmp ah, 0x08
        je geometry
        cmp ah, 0x02
        je read
        jmp far [cs:old13]

geometry:
%if MODE == 1
        mov cx, 0x033F
        mov dx, 0xFF01
        xor ax, ax
        clc
        retf 2
%elif MODE == 2
        xor cx, cx
        xor dx, dx
        mov ax, 0x0100
        stc
        retf 2
%elif MODE == 4
        mov cx, 0x033F
        mov dx, 0xFF01
        mov ax, 0x0100
        stc
        retf 2
%elif MODE == 5
        xor cx, cx
        mov dx, 0xFF01
        xor ax, ax
        clc
        retf 2
%else
        jmp far [cs:old13]
%endif

read:
%if MODE == 3
        push si
        mov si, readText
        call say
        pop si
        mov ax, 0x0400
        stc
        retf 2
%else
        pushad
        push ds
        xor si, si
        mov ds, si
        xor ah, ah
        mov [dapCount], ax
        mov [dapOffset], bx
        mov [dapSegment], es
        movzx eax, cl
        and al, 0xC0
        shl eax, 2
        mov al, ch
        shl eax, 8
        movzx edi, dh
        add eax, edi
        imul eax, eax, 63
        movzx edi, cl
        and di, 0x3F
        dec di
        add eax, edi
        mov [dapLba], eax
        mov ah, 0x42
        mov si, dap
        pushf
        call far [old13]
        mov [result], ah
        pop ds
        popad
        mov ah, [cs:result]
        test ah, ah
        jz .ok
        stc
        retf 2
.ok:    clc
        retf 2
%endif

say:    pusha
        push ds
        push cs
        pop ds
.next:  lodsb
        test al, al
        jz .end
        mov ah, 0x0E
        mov bx, 0x0007
        int 0x10
        jmp short .next
.end:   pop ds
        popa
        ret

resetText: db "[reset]", 0
readText:  db "[read]", 0
drive:  db 0
result: db 0
        align 4
old13:  dd 0
dap:    db 0x10, 0
dapCount:   dw 0
dapOffset:  dw 0
dapSegment: dw 0
dapLba:     dd 0, 0
        times 510 - ($ - $$) db 0
        db 0x55, 0xAA
)";

using Sector = std::vector<uint8_t>;

struct Entry {
  uint8_t flag;
  uint32_t start;
};

// Block 0 as the AT flow writes it: the image, then the entries at 0x1BE (type 0x06, 100
// blocks; the boot program reads only the flag and the start).
Sector MasterBootSector(const std::vector<Entry>& entries) {
  Sector sector(MasterBootImage, MasterBootImage + 512);
  for (size_t i = 0; i < entries.size(); ++i) {
    uint8_t* entry = sector.data() + 0x1BE + 16 * i;
    entry[0] = entries[i].flag;
    entry[4] = 0x06;
    WriteLe32(entry + 8, entries[i].start);
    WriteLe32(entry + 12, 100);
  }
  return sector;
}

class MasterBoot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("nasm")) GTEST_SKIP() << "nasm is not installed";
  }

  Sector Assemble(const std::string& source, const std::string& define) {
    std::string complaint;
    Sector bytes = AssembleBootCode(tree_.root.string(), source, define, &complaint);
    EXPECT_EQ(bytes.size(), 512u) << complaint;
    return bytes;
  }
  Sector Marker(const std::string& mark) { return Assemble(kMarkerSource, "-DMARK=\"" + mark + "\""); }
  Sector Shim(int mode) { return Assemble(kShimSource, "-DMODE=" + std::to_string(mode)); }

  // A sparse disk image of `sectors` 512-byte sectors holding `content` at the given sectors.
  std::string Disk(const std::string& name, uint32_t sectors, const std::vector<std::pair<uint32_t, Sector>>& content) {
    std::string path = tree_.Path(name);
    { std::ofstream create(path, std::ios::binary | std::ios::trunc); }
    std::filesystem::resize_file(path, uint64_t{sectors} * 512);
    std::fstream disk(path, std::ios::binary | std::ios::in | std::ios::out);
    for (const auto& [at, sector] : content) {
      disk.seekp(static_cast<std::streamoff>(uint64_t{at} * 512));
      disk.write(reinterpret_cast<const char*>(sector.data()), static_cast<std::streamsize>(sector.size()));
    }
    return path;
  }

  TempTree tree_;
};

// Each outcome's text, so a case can check that nothing else came up.
const char* const kOutcomes[] = {"BOOTED", "Invalid PartitionTable", "ReadError", "Not a SystemDisk"};

void ExpectOnly(const BootResult& boot, const std::string& expected, const std::string& what) {
  ASSERT_TRUE(boot.seen) << what << "\n" << boot.screen;
  EXPECT_EQ(CountOnScreen(boot.screen, expected), 1u) << what << "\n" << boot.screen;
  for (const char* outcome : kOutcomes)
    if (expected.find(outcome) == std::string::npos) {
      EXPECT_EQ(CountOnScreen(boot.screen, outcome), 0u) << what << ": " << outcome << "\n" << boot.screen;
    }
}

TEST_F(MasterBoot, TheImageIsWhatItsAssemblyMakes) {
  std::ifstream source(std::string(TEST_SOURCE_DIR) + "/formatter/formats/master_boot.asm");
  ASSERT_TRUE(source) << "master_boot.asm not found";
  std::string text((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
  Sector assembled = Assemble(text, "");
  Sector image(MasterBootImage, MasterBootImage + 512);
  EXPECT_EQ(image, assembled);

  const std::pair<size_t, std::string> texts[] = {{0x00C, "MasterBootRecordV1.1"},
                                                  {0x13E, std::string("Invalid PartitionTable", 23)},
                                                  {0x155, std::string("ReadError", 10)},
                                                  {0x15F, std::string("Not a SystemDisk", 17)}};
  for (const auto& [offset, expected] : texts)
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(MasterBootImage) + offset, expected.size()), expected)
        << "at " << offset;
  EXPECT_EQ(image[0], 0xFA) << "interrupts off first";
  EXPECT_EQ(image[9], 0xEB);
  EXPECT_EQ(11 + image[10], 0x3C) << "the start-up code jumps to the boot program";
  EXPECT_EQ(image[0x0B], 0x90) << "a NOP pads the start-up code, so byte 0x0B is never 0";
  for (size_t i = 0x170; i < 0x1FE; ++i) ASSERT_EQ(image[i], 0) << "offset " << i;
  EXPECT_EQ(image[0x1FE], 0x55);
  EXPECT_EQ(image[0x1FF], 0xAA);
}

TEST_F(MasterBoot, TheActiveEntryIsStartedOrTheTableRefused) {
  if (!HaveQemu()) GTEST_SKIP() << "qemu-system-i386 or socat is not installed";
  // Entry i starts at kStarts[i]; disk 0 has marker Pi there, disk 1 marker Qi. QEMU gives a
  // disk of 8192 sectors 8 cylinders of 16 heads and 63 sectors (8064 sectors).
  const uint32_t kStarts[4] = {63, 1063, 2063, 3063};
  const std::string kBiosView = " spt=003F heads=0010 drive=";
  struct Case {
    const char* what;
    uint8_t flags[4];
    std::string expected;
    bool secondDisk = false;
    bool unsignedP0 = false;   // P0 without 0x55 0xAA
    uint32_t start0 = 63;      // where entry 0 starts
  };
  const Case cases[] = {
      {"entry 0 active", {0x80, 0, 0, 0}, "BOOTED P0" + kBiosView + "80 dl=80 END"},
      {"entry 2 active, the others 0", {0, 0, 0x80, 0}, "BOOTED P2" + kBiosView + "80 dl=80 END"},
      {"entry 3 active", {0, 0, 0, 0x80}, "BOOTED P3" + kBiosView + "80 dl=80 END"},
      {"flag 0x81 reads the second disk", {0, 0x81, 0, 0}, "BOOTED Q1" + kBiosView + "81 dl=81 END", true},
      {"flag 0x81 without a second disk: its geometry call fails", {0x81, 0, 0, 0}, "ReadError"},
      {"flag 0x8F is active: drive 0x8F has no geometry", {0, 0, 0x8F, 0}, "ReadError"},
      {"two entries flagged 0x80", {0x80, 0, 0x80, 0}, "Invalid PartitionTable"},
      {"entry 3 flagged 0x80 after entry 1", {0, 0x80, 0, 0x80}, "Invalid PartitionTable"},
      {"a flag neither 0 nor 0x8n before the active entry", {0, 0x01, 0x80, 0}, "Invalid PartitionTable"},
      {"a flag neither 0 nor 0x8n after the active entry", {0x80, 0, 0, 0x7F}, "Invalid PartitionTable"},
      {"no active entry", {0, 0, 0, 0}, "Not a SystemDisk"},
      {"the active sector lacks 0x55 0xAA", {0x80, 0, 0, 0}, "Not a SystemDisk", false, true},
      {"the active entry starts past the last cylinder", {0x80, 0, 0, 0}, "ReadError", false, false, 8100},
  };
  std::vector<std::pair<uint32_t, Sector>> markersP, markersQ;
  for (int i = 0; i < 4; ++i) {
    markersP.push_back({kStarts[i], Marker("P" + std::to_string(i))});
    markersQ.push_back({kStarts[i], Marker("Q" + std::to_string(i))});
  }
  for (const Case& c : cases) {
    std::vector<Entry> entries;
    for (int i = 0; i < 4; ++i) entries.push_back({c.flags[i], i == 0 ? c.start0 : kStarts[i]});
    std::vector<std::pair<uint32_t, Sector>> first = markersP, second = markersQ;
    if (c.unsignedP0) first[0].second[510] = first[0].second[511] = 0;
    first.push_back({0, MasterBootSector(entries)});
    std::vector<BootDisk> disks = {{Disk("first.img", 8192, first), ""}};
    if (c.secondDisk) disks.push_back({Disk("second.img", 8192, second), ""});
    ExpectOnly(Boot(disks, {"--wait", c.expected}), c.expected, c.what);
  }
}

TEST_F(MasterBoot, TheBootSectorIsFoundAndPatchedWithTheBiosGeometry) {
  if (!HaveQemu()) GTEST_SKIP() << "qemu-system-i386 or socat is not installed";
  // The marker stands only at its start, so a cylinder, head or sector computed wrong reads
  // a zero sector and ends in "Not a SystemDisk".
  struct Case {
    const char* geometry;
    uint32_t cylinders, heads, sectors;
    uint32_t start;
    const char* seen;
  };
  const Sector marker = Marker("G");
  const Case cases[] = {
      {"400,16,63", 400, 16, 63, (300 * 16 + 7) * 63 + 10, "spt=003F heads=0010"},  // cylinder bits 8-9
      {"20,4,17", 20, 4, 17, (3 * 4 + 2) * 17 + 9, "spt=0011 heads=0004"},
      {"4,255,63", 4, 255, 63, (1 * 255 + 254) * 63 + 5, "spt=003F heads=00FF"},  // DH 254
  };
  for (const Case& c : cases) {
    std::string disk = Disk("geometry.img", c.cylinders * c.heads * c.sectors,
                            {{0, MasterBootSector({{0, 0}, {0x80, c.start}})}, {c.start, marker}});
    std::string expected = std::string("BOOTED G ") + c.seen + " drive=80 dl=80 END";
    ExpectOnly(Boot({{disk, c.geometry}}, {"--wait", expected}), expected, c.geometry);
  }
}

TEST_F(MasterBoot, AHeadCountOf256AndFailedBiosCallsAreMet) {
  if (!HaveQemu()) GTEST_SKIP() << "qemu-system-i386 or socat is not installed";
  // Sector 0 holds the hooking boot sector, sector 1 the master boot record; cylinder 1,
  // head 255, sector 6 of the 256-head geometry holds the marker.
  const uint32_t start = (1 * 256 + 255) * 63 + 5;
  struct Case {
    int mode;
    const char* expected;
    const char* what;
  };
  const Sector marker = Marker("S");
  const Case cases[] = {
      {1, "BOOTED S spt=003F heads=0100 drive=80 dl=80 END", "a BIOS whose last head is 255"},
      {2, "ReadError", "a geometry call that fails with CX and DX 0"},
      {4, "ReadError", "a geometry call that fails with registers that look sound"},
      {5, "ReadError", "a geometry call that gives 0 sectors per track"},
      {3, "[read][reset]ReadError", "a read that fails: one reset, no retry"},
  };
  for (const Case& c : cases) {
    std::string disk = Disk("hooked.img", 4 * 256 * 63,
                            {{0, Shim(c.mode)}, {1, MasterBootSector({{0x80, start}})}, {start, marker}});
    ExpectOnly(Boot({{disk, ""}}, {"--wait", c.expected}), c.expected, c.what);
  }
}

}  // namespace
