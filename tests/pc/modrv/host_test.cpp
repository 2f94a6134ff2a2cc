// Setting up the MO driver from host options: unit specs, letters, addresses, the default
// unit, image files (created sparse, extended, locked, read-only) and block devices, and
// every refusal leaving the images as they were.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <climits>
#include <fstream>

#include "support/host_tools.h"
#include "support/modrv_fixture.h"

namespace {

using ModrvHost = ModrvTest;

std::string Ident(uint8_t drive) {
  Reply reply = Receive(drive, 1, 38);
  return reply.error != 0 ? "" : std::string(reinterpret_cast<const char*>(reply.bytes.data()), 5);
}

TEST_F(ModrvHost, MalformedSpecsAreRefusedWithOneLineNamingTheFault) {
  struct Case {
    const char* spec;
    const char* names;
  };
  const Case cases[] = {
      {"", "empty"},
      {"kind=scsi", "path=FILE is missing"},
      {"path=a.img,,block=512", "empty item"},
      {"path=a.img,colour=red", "\"colour=red\": unknown key"},
      {"path=a.img,frobnicate", "unknown key"},
      {"path=a.img,block", "a value is missing"},
      {"path=", "path is empty"},
      {"path=a.img,kind=usb", "scsi, ide or slot"},
      {"path=a.img,block=8192", "512, 1024, 2048 or 4096"},
      {"path=a.img,block=0x800x", "512, 1024, 2048 or 4096"},
      {"path=a.img,blocks=0", "blocks must be"},
      {"path=a.img,blocks=4294967296", "blocks must be"},
      {"path=a.img,blocks=-5", "blocks must be"},
      {"path=a.img,letters=F-D", "letters"},
      {"path=a.img,letters=Y-AB", "letters"},
      {"path=a.img,letters=Z", "within A to Y"},
      {"path=a.img,letters=X-Z", "within A to Y"},
      {"path=a.img,letters=[", "letters"},
      {"path=a.img,id=16", "SCSI ID must be 0 to 15"},
      {"path=a.img,kind=ide,pos=4", "IDE position must be 0 to 3"},
      {"path=a.img,kind=ide,id=3", "ha and id are for kind=scsi"},
      {"path=a.img,pos=1", "pos is for kind=ide"},
      {"path=a.img,slot=2,kind=scsi", "slot is for kind=slot"},
      {"path=a.img,type=0x10000", "medium type"},
      {"path=a.img,wp=maybe", "wp"},
      {"path=a.img,fixed=yes", "fixed=1"},
      {"path=a.img,name=0123456789012345678901234567890123456789012345678901", "longer than 51"},
      {"path=a.img,format-seconds=x", "seconds"},
      {"path=a.img,format-seconds=1.2345", "seconds"},
      {"path=a.img,version=one", "X.Y"},
      {"path=a.img,ident=MOD545", "1 to 5 characters"},
      {"path=a.img,read-error=9-3", "block range"},
      {"path=a.img,dos-error=7:5", "r or s"},
      {"path=a.img,dos-error=r7:0", "r or s"},
      {"path=a.img,reply-length=7", "length"},
      {"path=a.img,format-state=0", "1 to 255"},
      {"path=a.img,critical=on-fire", "not-ready or read-fault"},
      {"path=a.img,fail-request=0", "N+"},
      {"path=a.img,path=b.img", "given twice"},
      {"path=a.img,block=512,blocks=64,block=2048", "given twice"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ModrvAddUnitSpec(c.spec, &error)) << c.spec;
    EXPECT_NE(error.find(c.names), std::string::npos) << c.spec << " -> " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  std::string error;
  EXPECT_TRUE(StartInTestDirectory(&error)) << "nothing was added, so the default unit is served: " << error;
  EXPECT_EQ(ModrvUnitCount(), 1u);
}

TEST_F(ModrvHost, WithNoUnitMOIMGInTheCurrentDirectoryIsA640MBMediumOnD) {
  std::string error;
  ASSERT_TRUE(StartInTestDirectory(&error)) << error;
  EXPECT_EQ(FileSize(Path("MO.IMG")), off_t{310352} * 2048);
  struct stat info {};
  ASSERT_EQ(stat(Path("MO.IMG").c_str(), &info), 0);
  EXPECT_EQ(info.st_blocks, 0) << "created sparse";
  EXPECT_EQ(Ident(kDriveD), "MOD01");
  Reply unit = Receive(kDriveD, 4, 26);
  EXPECT_EQ(unit.bytes[6 + 1], 0) << "host adapter 0";
  EXPECT_EQ(unit.bytes[6 + 2], 5) << "SCSI ID 5";
  Reply medium = Receive(kDriveD, 7, 16);
  EXPECT_EQ(ReadLe16(&medium.bytes[6]), 1);
  EXPECT_EQ(ReadLe32(&medium.bytes[8]), 310352u);
  EXPECT_EQ(ReadLe32(&medium.bytes[12]), 2048u);

  testing::internal::CaptureStderr();
  ModrvStop(true);
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("D: served from MO.IMG"), std::string::npos) << report;
  EXPECT_NE(report.find("created"), std::string::npos) << report;
  EXPECT_EQ(Ident(kDriveD), "") << "stopped: D: answers no more";
}

TEST_F(ModrvHost, BareImagesAndNoDriver) {
  for (const char* name : {"one.img", "two,with,commas.img"}) {
    ASSERT_EQ(truncate((std::ofstream(Path(name)), Path(name).c_str()), 64 * 2048), 0) << name;
  }
  std::string error;
  ASSERT_TRUE(ModrvAddImage(Path("one.img").c_str(), &error)) << error;
  ASSERT_TRUE(ModrvAddImage(Path("two,with,commas.img").c_str(), &error)) << error;
  ASSERT_TRUE(ModrvStart(&error)) << error;
  EXPECT_EQ(Ident(kDriveD), "MOD01");
  EXPECT_EQ(Ident(kDriveE), "MOD01");
  ModrvStop(false);

  ASSERT_TRUE(ModrvAddImage(Path("one.img").c_str(), &error));
  ModrvSetNoDriver();
  ASSERT_TRUE(ModrvStart(&error)) << error;
  for (uint8_t drive = 0; drive <= 26; ++drive) EXPECT_EQ(Receive(drive, 3, 28).error, 1) << int(drive);
  int other = open(Path("one.img").c_str(), O_RDWR);
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0) << "a driver that is not loaded opens nothing";
  close(other);
}

// Letters and addresses not given are the next free ones.
TEST_F(ModrvHost, DefaultLettersAndAddressesAreTheNextFreeOnes) {
  DosSetBootDrive(5);  // E:
  Start({"path=a.img,blocks=8,letters=F-G", "path=b.img,blocks=8", "path=c.img,blocks=8,id=6", "path=d.img,blocks=8",
         "path=e.img,blocks=8,kind=ide,pos=0", "path=f.img,blocks=8,kind=ide", "path=g.img,blocks=8,kind=slot"});
  struct Case {
    uint8_t drive;
    const char* file;
    uint8_t target;
  };
  // D: first, E: is the boot drive, F: and G: are taken.
  const Case cases[] = {{6, "a.img", 5}, {7, "a.img", 5}, {kDriveD, "b.img", 7}, {8, "c.img", 6},
                        {9, "d.img", 8}, {10, "e.img", 0}, {11, "f.img", 1},     {12, "g.img", 0}};
  for (const Case& c : cases) {
    ModrvUnit* unit = ModrvUnitForDrive(c.drive);
    ASSERT_NE(unit, nullptr) << int(c.drive);
    EXPECT_EQ(unit->path, Path(c.file)) << int(c.drive);
    Reply info = Receive(c.drive, 4, 26);
    EXPECT_EQ(info.bytes[6 + 2], c.target) << c.file;
  }
  EXPECT_EQ(ModrvUnitForDrive(5), nullptr);
  EXPECT_EQ(Receive(5, 1, 38).error, 1) << "the boot drive is not the driver's";
}

TEST_F(ModrvHost, RefusedStartsNameTheFaultAndWriteNothing) {
  std::string locked = Path("locked.img");
  std::ofstream(locked).put('x');
  int holder = open(locked.c_str(), O_RDONLY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  std::string readOnly = Path("ro.img");
  std::ofstream(readOnly) << std::string(4096, 'r');
  chmod(readOnly.c_str(), 0444);
  // What looks like a file but holds no medium: opened, a FIFO would block and a socket
  // fails; a kernel file "takes" any size and holds none.
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
  int socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string socketPath = Path("sock");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(symlink(Path("gone.img").c_str(), Path("dangling").c_str()), 0);
  struct Case {
    std::vector<std::string> specs;
    std::string names;
  };
  const std::vector<Case> cases = {
      {{"path=new.img,blocks=8", "path=other.img,blocks=8,letters=D-E", "path=third.img,blocks=8,letters=E"},
       "E: is claimed by two units"},
      {{"path=new.img,blocks=8,letters=C"}, "takes C:, the boot drive"},
      {{"path=other.img,blocks=8,letters=D-Y", "path=new.img,blocks=8"}, "no drive letter is left"},
      {{"path=new.img,blocks=8", "path=locked.img"}, "locked.img: the image is in use by another program"},
      {{"path=new.img,blocks=8", "path=" + dir_}, ": not an image file or a block device"},
      {{"path=new.img,blocks=8", "path=ro.img,block=512,blocks=9"}, "ro.img: the image is read-only and shorter"},
      {{"path=new.img,blocks=8", "path=tiny.img,block=2048"}, "tiny.img: the image is smaller than one block"},
      {{"path=new.img,blocks=8", "path=nodir/x.img,blocks=8"}, "x.img: cannot create the image"},
      {{"path=new.img,blocks=8", "path=huge.img,block=2048,blocks=4294967295"}, "more than the 2^32 sectors"},
      {{"path=new.img,blocks=8", "path=other.img,blocks=8", "path=new.img,blocks=8"}, "new.img: given for two units"},
      {{"path=tiny.img,block=512", "path=" + dir_ + "/./tiny.img,block=512"}, "tiny.img: given for two units"},
      // A word given by mistake is no image, nor is an empty file of any size.
      {{"path=new.img,blocks=8", "path=Esc"}, "Esc: no such image; give its size to make it a new medium: --unit path="},
      {{"path=new.img,blocks=8", "path=empty.img,block=512"}, "empty.img: the image is empty; give its size"},
      {{"path=new.img,blocks=8", "path=fifo"}, "fifo: not an image file or a block device"},
      {{"path=new.img,blocks=8", "path=sock"}, "sock: not an image file or a block device"},
      {{"path=new.img,blocks=8", "path=dangling,blocks=8"}, "dangling: a symbolic link that leads to no file"},
      {{"path=new.img,blocks=8", "path=/proc/version,blocks=64"}, "/proc/version: not an image: a file of proc"},
      {{"path=new.img,blocks=8", "path=/sys/kernel/address_bits"}, "address_bits: not an image: a file of sysfs"},
      // The unit list makes one row of the drives of one kind and address.
      {{"path=new.img,blocks=8,ha=1,id=3", "path=other.img,blocks=8,id=3,ha=1"},
       "other.img: ha=1,id=3 is given for two units (" + dir_ + "/new.img has it too)"},
      {{"path=new.img,blocks=8,id=6", "path=other.img,blocks=8,ha=0,id=6"}, "ha=0,id=6 is given for two units"},
      {{"path=new.img,blocks=8,kind=ide,pos=2", "path=other.img,blocks=8,kind=ide,pos=2"}, "pos=2 is given for two units"},
      {{"path=new.img,blocks=8,kind=slot,slot=9", "path=other.img,blocks=8,kind=slot,slot=9"}, "slot=9 is given for two"},
  };
  std::ofstream(Path("tiny.img")) << "tiny";
  std::ofstream(Path("empty.img")).flush();
  for (const Case& c : cases) {
    std::string error = StartRefused(c.specs);
    EXPECT_NE(error.find(c.names), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_FALSE(Exists(Path("new.img"))) << c.names << ": a refused start creates no image";
    EXPECT_FALSE(Exists(Path("other.img"))) << c.names;
    EXPECT_EQ(FileSize(readOnly), 4096) << c.names;
    EXPECT_EQ(FileSize(Path("tiny.img")), 4) << c.names;
    EXPECT_EQ(FileSize(Path("empty.img")), 0) << c.names;
    EXPECT_FALSE(Exists(Path("Esc"))) << c.names;
    EXPECT_EQ(Receive(kDriveD, 3, 28).error, 1) << c.names << ": nothing is served";
    ModrvStop(false);
  }
  close(holder);
  close(socketFd);
}

// blocks= beyond an image's end: the image grows (sparse) at the first write and only then,
// so that a refused start, or a run that writes nothing, leaves its bytes as they were.
TEST_F(ModrvHost, AnImageIsExtendedSparseAtItsFirstWriteAndOnlyThen) {
  std::string image = Path("short.img");
  const std::string before(10000, 'a');
  std::ofstream(image) << before;
  auto contents = [&image] {
    std::ifstream in(image);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  std::string error = StartRefused({"path=short.img,block=512,blocks=100000", "path=b.img,letters=C"});
  EXPECT_NE(error.find("boot drive"), std::string::npos) << error;
  EXPECT_EQ(contents(), before) << "refused before anything is opened";

  // A refusal found while opening, after the first image was opened.
  std::string locked = Path("locked.img");
  std::ofstream(locked).put('x');
  int holder = open(locked.c_str(), O_RDONLY);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  ModrvStop(false);
  error = StartRefused({"path=short.img,block=512,blocks=100000", "path=locked.img"});
  EXPECT_NE(error.find("locked.img"), std::string::npos) << error;
  EXPECT_EQ(contents(), before);
  close(holder);
  ModrvStop(false);

  // Served and read, never written: the medium reads as the extension would make it, and
  // the file is left as it was, which the end of the run says (also from a signal).
  Start({"path=short.img,block=512,blocks=100000"});
  EXPECT_EQ(ReadLe32(&Receive(kDriveD, 7, 16).bytes[8]), 100000u);
  std::vector<uint8_t> data;
  ASSERT_EQ(ReadSectors(kDriveD, 19, 2, &data), 0) << "a read across the file's end";
  std::vector<uint8_t> across(1024, 0);
  std::fill(across.begin(), across.begin() + (10000 - 19 * 512), 'a');
  EXPECT_EQ(data, across);
  ASSERT_EQ(ReadSectors(kDriveD, 99999, 1, &data), 0);
  EXPECT_EQ(data, std::vector<uint8_t>(512, 0));
  testing::internal::CaptureStderr();
  ModrvReleaseOnSignal();
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("(100000 blocks of 512 bytes, left at 19 blocks, as nothing was written)"), std::string::npos)
      << report;
  ModrvStop(false);
  EXPECT_EQ(contents(), before);

  // The first write extends it: a hole, what was there kept, and the end of the run says
  // from how many blocks it grew.
  Start({"path=short.img,block=512,blocks=100000"});
  ASSERT_EQ(WriteSectors(kDriveD, 50000, Pattern(512, 1)), 0);
  EXPECT_EQ(FileSize(image), 512 * 100000);
  struct stat info {};
  ASSERT_EQ(stat(image.c_str(), &info), 0);
  EXPECT_LE(info.st_blocks * 512, 64 * 1024) << "the extension is a hole";
  ASSERT_EQ(ReadSectors(kDriveD, 0, 1, &data), 0);
  EXPECT_EQ(data[0], 'a') << "what was there stays";
  testing::internal::CaptureStderr();
  ModrvReleaseOnSignal();
  report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("(100000 blocks of 512 bytes, extended from 19 to 100000 blocks)"), std::string::npos)
      << "said from a signal: " << report;
  ModrvStop(false);
  ASSERT_EQ(truncate(image.c_str(), 10000), 0);
  Start({"path=short.img,block=512,blocks=100000"});
  testing::internal::CaptureStderr();
  ModrvStop(true);
  report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("left at 19 blocks"), std::string::npos) << report;

  // The unit's low-level format is a write too.
  Start({"path=short.img,block=512,blocks=100000,format-seconds=0"});
  ASSERT_EQ(Send(kDriveD, 2), 0);
  EXPECT_EQ(FileSize(image), 512 * 100000);
  ASSERT_EQ(ReadSectors(kDriveD, 0, 1, &data), 0);
  EXPECT_EQ(data, std::vector<uint8_t>(512, 0));
  testing::internal::CaptureStderr();
  ModrvStop(true);
  report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("(100000 blocks of 512 bytes, extended from 19 to 100000 blocks)"), std::string::npos)
      << report;

  Start({"path=short.img,block=512"});
  testing::internal::CaptureStderr();
  ModrvStop(true);
  report = testing::internal::GetCapturedStderr();
  EXPECT_EQ(report.find("extended"), std::string::npos) << "served at its size: " << report;
  EXPECT_EQ(report.find("left at"), std::string::npos) << report;
}

// An empty file is a medium of the size blocks= gives, and of no size without it; the
// default unit's empty MO.IMG too.
TEST_F(ModrvHost, AnEmptyImageNeedsItsSize) {
  std::ofstream(Path("empty.img")).flush();
  Start({"path=empty.img,blocks=300,block=1024"});
  EXPECT_EQ(ReadLe32(&Receive(kDriveD, 7, 16).bytes[8]), 300u);
  EXPECT_EQ(FileSize(Path("empty.img")), 0) << "nothing written yet";
  ASSERT_EQ(WriteSectors(kDriveD, 0, Pattern(1024, 2)), 0);
  EXPECT_EQ(FileSize(Path("empty.img")), 300 * 1024);
  ModrvStop(false);

  std::ofstream(Path("MO.IMG")).flush();
  std::string error;
  EXPECT_FALSE(StartInTestDirectory(&error));
  EXPECT_NE(error.find("MO.IMG: the image is empty; give its size"), std::string::npos) << error;
  EXPECT_EQ(FileSize(Path("MO.IMG")), 0);
}

TEST_F(ModrvHost, BlocksDefaultToTheFileSizeAndAShorterCountServesPartOfIt) {
  std::string image = Path("sized.img");
  ASSERT_EQ(truncate((std::ofstream(image), image.c_str()), 3 * 1024 * 1024 + 1000), 0);
  Start({"path=sized.img,block=1024", "path=sized2.img,blocks=10,block=512"});
  EXPECT_EQ(ReadLe32(&Receive(kDriveD, 7, 16).bytes[8]), 3072u) << "a partial last block is not served";
  EXPECT_EQ(FileSize(image), 3 * 1024 * 1024 + 1000) << "the file is not cut";
  std::vector<uint8_t> data;
  EXPECT_EQ(ReadSectors(kDriveE, 9, 1, &data), 0);
  EXPECT_EQ(ReadSectors(kDriveE, 10, 1, &data), 27);
}

TEST_F(ModrvHost, AnImageInUseIsLockedAgainstASecondOpen) {
  Start({"path=served.img,blocks=16"});
  std::string image = Path("served.img");
  int other = open(image.c_str(), O_RDWR);
  ASSERT_GE(other, 0);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0) << "the served image is locked";
  close(other);

  std::string error;
  EXPECT_FALSE(ModrvStart(&error)) << "already started";
  ModrvStop(false);
  other = open(image.c_str(), O_RDWR);
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0) << "stopping drops the lock";
  EXPECT_NE(StartRefused({"path=served.img"}).find("in use by another program"), std::string::npos);
  close(other);
}

// Programs lock an image in one of three ways: flock (util-linux, mtools), an open file
// description lock (QEMU takes read locks on single bytes from 100 on), a POSIX record lock.
// Each keeps a format out, and a writer's keeps out a run that only reads; while the driver
// serves an image, its own locks keep out each kind that would write.
TEST_F(ModrvHost, EveryKindOfLockOnAnImageKeepsTheOtherProgramOut) {
  std::string image = Path("held.img");
  ASSERT_EQ(truncate((std::ofstream(image), image.c_str()), 64 * 2048), 0);
  struct Lock {
    const char* what;
    int command;  // F_OFD_SETLK or F_SETLK; 0 for flock
    short type;   // F_RDLCK or F_WRLCK; for flock, LOCK_SH or LOCK_EX
    off_t start;
    off_t length;
    bool keepsReaderOut;
  };
  const Lock locks[] = {
      {"flock exclusive", 0, LOCK_EX, 0, 0, true},
      {"flock shared", 0, LOCK_SH, 0, 0, false},
      {"QEMU's read lock on byte 100", F_OFD_SETLK, F_RDLCK, 100, 1, false},
      {"an OFD write lock over the file", F_OFD_SETLK, F_WRLCK, 0, 0, true},
      {"a POSIX write lock on block 1", F_SETLK, F_WRLCK, 2048, 2048, true},
  };
  // Takes `lock` for as long as the returned holder lives (an fd; for a POSIX lock, a child
  // process, since any close of the file in this process would let a POSIX lock go), or
  // returns an empty holder when the lock cannot be taken.
  struct Holder {
    int fd = -1;
    pid_t child = -1;
    bool held() const { return fd >= 0 || child > 0; }
    void Release() {
      if (fd >= 0) close(fd);
      if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
      }
      fd = -1;
      child = -1;
    }
  };
  auto hold = [&image](const Lock& lock) {
    Holder holder;
    struct flock range {};
    range.l_type = lock.type;
    range.l_whence = SEEK_SET;
    range.l_start = lock.start;
    range.l_len = lock.length;
    if (lock.command == F_SETLK) {
      int ready[2];
      if (pipe(ready) != 0) return holder;
      pid_t child = fork();
      if (child == 0) {
        int fd = open(image.c_str(), O_RDWR);
        char taken = fcntl(fd, F_SETLK, &range) == 0 ? 'y' : 'n';
        if (write(ready[1], &taken, 1) != 1) _exit(1);
        pause();
        _exit(0);
      }
      char taken = 'n';
      close(ready[1]);
      if (read(ready[0], &taken, 1) != 1) taken = 'n';
      close(ready[0]);
      holder.child = child;
      if (taken != 'y') holder.Release();
      return holder;
    }
    holder.fd = open(image.c_str(), O_RDWR);
    bool taken = lock.command == 0 ? flock(holder.fd, lock.type | LOCK_NB) == 0 : fcntl(holder.fd, lock.command, &range) == 0;
    if (!taken) holder.Release();
    return holder;
  };
  auto isReader = [](const Lock& lock) { return lock.command == 0 ? lock.type == LOCK_SH : lock.type == F_RDLCK; };
  for (const Lock& lock : locks) {
    Holder holder = hold(lock);
    ASSERT_TRUE(holder.held()) << lock.what;
    std::string error = StartRefused({"path=held.img"});
    EXPECT_EQ(error, image + ": the image is in use by another program (it is locked)") << lock.what;
    ModrvStop(false);
    std::string spec = "path=" + image;
    ModrvSetReadOnlyRun();
    ASSERT_TRUE(ModrvAddUnitSpec(spec.c_str(), &error));
    // A report goes on past a unit it cannot open: the unit is kept with its refusal.
    ASSERT_TRUE(ModrvStart(&error)) << lock.what << ": " << error;
    EXPECT_EQ(ModrvUnitAt(0)->refusal.empty(), !lock.keepsReaderOut) << lock.what << ": " << ModrvUnitAt(0)->refusal;
    ModrvStop(false);
    holder.Release();
  }

  Start({"path=held.img"});
  for (const Lock& lock : locks) {
    Holder holder = hold(lock);
    EXPECT_FALSE(holder.held()) << lock.what << " was taken on a served image";
    holder.Release();
  }
  ModrvStop(false);
  // A run that only reads shares the image with readers, and keeps writers out.
  ModrvSetReadOnlyRun();
  Start({"path=held.img"});
  for (const Lock& lock : locks) {
    Holder holder = hold(lock);
    EXPECT_EQ(holder.held(), isReader(lock)) << lock.what;
    holder.Release();
  }
}

// Another program cuts the image while it is served (before or after this run extended
// it): every write from then on fails as a write fault, none grows the file back over the
// cut, and the end of the run says what happened.
TEST_F(ModrvHost, AnImageCutByAnotherProgramFailsEveryWriteAfterTheCut) {
  struct Case {
    const char* what;
    off_t fileBlocks;  // before the run
    bool writeFirst;   // a write reaches the image before the cut
  };
  const Case cases[] = {
      {"an image served at its size", 64, true},
      {"an image this run extended", 16, true},
      {"an image not yet extended", 16, false},
  };
  for (const Case& c : cases) {
    std::string image = Path("cut.img");
    unlink(image.c_str());
    ASSERT_EQ(truncate((std::ofstream(image), image.c_str()), c.fileBlocks * 2048), 0);
    Start({"path=cut.img,blocks=64,format-seconds=0"});
    if (c.writeFirst) {
      ASSERT_EQ(WriteSectors(kDriveD, 40 * 4, Pattern(2048, 1)), 0) << c.what;
    }
    ASSERT_EQ(truncate(image.c_str(), 8 * 2048), 0);
    EXPECT_EQ(WriteSectors(kDriveD, 2 * 4, Pattern(2048, 2)), 29) << c.what << ": a write inside what is left";
    EXPECT_EQ(WriteSectors(kDriveD, 60 * 4, Pattern(2048, 3)), 29) << c.what << ": a write past the cut";
    EXPECT_EQ(Send(kDriveD, 2), 31) << c.what << ": the low-level format";
    EXPECT_EQ(FileSize(image), 8 * 2048) << c.what;
    testing::internal::CaptureStderr();
    ModrvStop(true);
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("MO unit D: " + image + " was cut to 16384 bytes by another program while it was served"),
              std::string::npos)
        << c.what << ": " << report;
  }
  // Cut while the unit's low-level format runs: the format ends failed.
  ASSERT_EQ(truncate(Path("cut.img").c_str(), 64 * 2048), 0);
  Start({"path=cut.img,blocks=64,format-seconds=0.2"});
  ASSERT_EQ(Send(kDriveD, 2), 0);
  ASSERT_EQ(truncate(Path("cut.img").c_str(), 8 * 2048), 0);
  uint8_t state = 0;
  for (int poll = 0; poll < 200 && state == 0; ++poll) state = Receive(kDriveD, 9, 256).bytes[6];
  EXPECT_EQ(state, 2) << "the format over the cut image";
  ModrvStop(false);

  // Growing it is no cut.
  Start({"path=cut.img,blocks=8"});
  ASSERT_EQ(truncate(Path("cut.img").c_str(), 64 * 2048), 0);
  EXPECT_EQ(WriteSectors(kDriveD, 0, Pattern(2048, 4)), 0);
}

// The path is followed once, to the file it names then; the mode, the lock and every byte
// are that file's.
TEST_F(ModrvHost, ASymbolicLinkServesTheFileItLeadsTo) {
  std::ofstream(Path("ro.img")) << std::string(16 * 2048, 'r');
  ASSERT_EQ(chmod(Path("ro.img").c_str(), 0444), 0);
  ASSERT_EQ(truncate((std::ofstream(Path("rw.img")), Path("rw.img").c_str()), 16 * 2048), 0);
  ASSERT_EQ(symlink("ro.img", Path("to-ro").c_str()), 0);
  ASSERT_EQ(symlink("rw.img", Path("to-rw").c_str()), 0);
  Start({"path=to-ro", "path=to-rw"});
  EXPECT_EQ(ReadLe16(&Receive(kDriveD, 7, 16).bytes[6]), 0x8001) << "the link to a read-only image";
  EXPECT_EQ(WriteSectors(kDriveD, 0, Pattern(2048, 1)), 19);
  EXPECT_EQ(ReadLe16(&Receive(kDriveE, 7, 16).bytes[6]), 1);
  ASSERT_EQ(WriteSectors(kDriveE, 4, Pattern(2048, 2)), 0);
  EXPECT_EQ(FileBytes(Path("rw.img"), 2048, 2048), Pattern(2048, 2));
  int other = open(Path("rw.img").c_str(), O_RDWR);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0) << "the lock is on the file the link leads to";
  close(other);
}

// An image on a read-only mount cannot be opened for writing, even by root: it is served
// write-protected, so that the report and the unit list show what it holds.
TEST_F(ModrvHost, AnImageOnAReadOnlyMountIsWriteProtected) {
  std::string mountPoint = Path("ro-mount");
  ASSERT_EQ(mkdir(mountPoint.c_str(), 0755), 0);
  if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
  struct Unmount {
    std::string point;
    ~Unmount() { umount2(point.c_str(), MNT_DETACH); }
  } unmount{mountPoint};
  std::string image = mountPoint + "/mo.img";
  std::ofstream(image) << std::string(16 * 2048, 'm');
  ASSERT_EQ(mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  for (bool report : {false, true}) {
    if (report) ModrvSetReadOnlyRun();
    Start({"path=" + image});
    EXPECT_EQ(ReadLe16(&Receive(kDriveD, 7, 16).bytes[6]), 0x8001) << report;
    std::vector<uint8_t> data;
    ASSERT_EQ(ReadSectors(kDriveD, 0, 4, &data), 0);
    EXPECT_EQ(data, std::vector<uint8_t>(2048, 'm'));
    EXPECT_EQ(WriteSectors(kDriveD, 0, Pattern(2048, 1)), 19);
    testing::internal::CaptureStderr();
    ModrvStop(true);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(report ? ", read only)" : ", write-protected)"), std::string::npos) << said;
  }
  // blocks= past its end cannot be kept: refused as for a 0444 file.
  std::string error = StartRefused({"path=" + image + ",blocks=64"});
  EXPECT_NE(error.find("the image is read-only and shorter than 64 blocks"), std::string::npos) << error;
}

// A name may hold a newline or an escape sequence: every line naming it shows them escaped,
// so that no line of its own can be forged ("MO unit E: served from ...").
TEST_F(ModrvHost, ControlCharactersInANameAreShownEscaped) {
  std::string name = "evil\nMO unit E: served from forged.img (64 blocks\x1b[2J.img";
  std::string shown = "evil\\nMO unit E: served from forged.img (64 blocks\\x1B[2J.img";
  ASSERT_EQ(truncate((std::ofstream(Path(name)), Path(name).c_str()), 64 * 512), 0);
  Start({"path=" + name + ",block=2048"});
  testing::internal::CaptureStderr();
  ModrvStop(true);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "MO unit D: served from " + dir_ + "/" + shown + " (16 blocks of 2048 bytes)\n");
  EXPECT_EQ(StartRefused({"path=" + name + ",letters=C"}), dir_ + "/" + shown + ": letters=C: takes C:, the boot drive");
  ModrvStop(false);
  EXPECT_EQ(StartRefused({"path=" + name + "-missing"}).find('\n'), std::string::npos);
}

TEST_F(ModrvHost, AReadOnlyImageIsAWriteProtectedMedium) {
  std::string image = Path("ro.img");
  std::ofstream(image) << std::string(16 * 2048, 'p');
  ASSERT_EQ(chmod(image.c_str(), 0444), 0);
  Start({"path=ro.img,type=4"});
  EXPECT_EQ(ReadLe16(&Receive(kDriveD, 7, 16).bytes[6]), 0x8004);
  EXPECT_EQ(WriteSectors(kDriveD, 0, Pattern(2048, 9)), 19) << "write protected";
  EXPECT_EQ(Send(kDriveD, 2), 19) << "no low-level format either";
  std::vector<uint8_t> data;
  ASSERT_EQ(ReadSectors(kDriveD, 0, 4, &data), 0);
  EXPECT_EQ(data, std::vector<uint8_t>(2048, 'p'));
  std::ifstream in(image);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
            std::string(16 * 2048, 'p'));
}

// A loop device stands for a real MO drive: 2048-byte logical blocks (or the fixture's
// sectorSize_).
class ModrvBlockDevice : public ModrvTest {
 protected:
  void SetUp() override {
    ModrvTest::SetUp();
    if (getuid() != 0 || !HaveTool("losetup")) GTEST_SKIP() << "losetup needs root";
    backing_ = Path("backing.img");
    ASSERT_EQ(truncate((std::ofstream(backing_), backing_.c_str()), 4 * 1024 * 1024), 0);
    CommandResult attach =
        RunCommand("losetup -b " + std::to_string(sectorSize_) + " -f --show '" + backing_ + "'");
    if (attach.status != 0) GTEST_SKIP() << "losetup is not usable here: " << attach.output;
    // Only the device this test attached is ever detached.
    device_ = attach.output.substr(0, attach.output.find('\n'));
    // The read-only flag of a loop device outlives its detaching; start writable.
    RunCommand("blockdev --setrw " + device_);
  }
  void TearDown() override {
    ModrvStop(false);
    if (!device_.empty()) RunCommand("blockdev --setrw " + device_ + "; losetup -d " + device_);
    ModrvTest::TearDown();
  }
  std::string backing_;
  std::string device_;
  int sectorSize_ = 2048;
};

TEST_F(ModrvBlockDevice, SizeAndBlockLengthComeFromTheDevice) {
  Start({"path=" + device_});
  Reply medium = Receive(kDriveD, 7, 16);
  EXPECT_EQ(ReadLe32(&medium.bytes[8]), 2048u);
  EXPECT_EQ(ReadLe32(&medium.bytes[12]), 2048u);
  std::vector<uint8_t> data = Pattern(8 * 2048, 3);
  ASSERT_EQ(WriteSectors(kDriveD, 100 * 4, data), 0);
  std::vector<uint8_t> back;
  ASSERT_EQ(ReadSectors(kDriveD, 400, 32, &back), 0);
  EXPECT_EQ(back, data);

  // The device is held exclusively while served.
  int other = open(device_.c_str(), O_RDONLY | O_EXCL);
  EXPECT_LT(other, 0) << "a second exclusive open must fail";
  if (other >= 0) close(other);
  ModrvStop(false);
  std::ifstream in(backing_, std::ios::binary);
  in.seekg(100 * 2048);
  std::vector<uint8_t> stored(data.size());
  in.read(reinterpret_cast<char*>(stored.data()), static_cast<std::streamsize>(stored.size()));
  EXPECT_EQ(stored, data) << "written through the device into its backing file";
}

// Blocks written go through the device's page cache; while another program holds the
// device open, only the driver's own flush puts them in the backing file before it lets
// the device go.
TEST_F(ModrvBlockDevice, WritesAreInTheBackingFileOnceTheDeviceIsLetGo) {
  int holder = open(device_.c_str(), O_RDONLY);
  ASSERT_GE(holder, 0);
  Start({"path=" + device_});
  std::vector<uint8_t> data = Pattern(16 * 2048, 0x5A);
  ASSERT_EQ(WriteSectors(kDriveD, 300 * 4, data), 0);
  ModrvStop(false);
  EXPECT_EQ(FileBytes(backing_, 300 * 2048, data.size()), data) << "the written blocks are not in the backing file";
  close(holder);
}

// The kernel writes a loop device's backing file behind the driver's back and takes no lock
// on it: the image is refused by name while the device is attached, and served after.
TEST_F(ModrvBlockDevice, AnImageAttachedToALoopDeviceIsRefused) {
  std::string error = StartRefused({"path=backing.img"});
  EXPECT_EQ(error, backing_ + ": the image is in use: " + device_ + " is attached to it (losetup -d " + device_ +
                       " lets it go)");
  ModrvStop(false);
  // Under another name (a hard link) it is the same file.
  std::string link = Path("other-name.img");
  ASSERT_EQ(::link(backing_.c_str(), link.c_str()), 0);
  error = StartRefused({"path=other-name.img"});
  EXPECT_NE(error.find("is attached to it"), std::string::npos) << error;
  ModrvStop(false);

  // The kernel lets the file go once nothing holds the device (udev may still be probing
  // it just after it was attached).
  ASSERT_EQ(RunCommand("losetup -d " + device_).status, 0);
  std::string attached = "/sys/block/" + device_.substr(device_.rfind('/') + 1) + "/loop";
  for (int i = 0; i < 200 && access(attached.c_str(), F_OK) == 0; ++i) usleep(25000);
  ASSERT_NE(access(attached.c_str(), F_OK), 0) << device_ << " stays attached";
  device_.clear();
  Start({"path=backing.img"});
  EXPECT_EQ(ReadLe32(&Receive(kDriveD, 7, 16).bytes[8]), 2048u);
}

// Two loop devices over one file (a whole image, and an offset loop over one of its
// partitions) see each other's blocks, and the exclusive open of one says nothing of the
// other: a loop device is refused while another over its backing file is mounted or is held
// by another unit of the run, and served beside one that is only attached.
TEST_F(ModrvBlockDevice, ALoopDeviceIsRefusedWhileAnotherOverItsFileIsMountedOrServed) {
  CommandResult attach = RunCommand("losetup -o 1048576 --sizelimit 2097152 -f --show '" + backing_ + "'");
  if (attach.status != 0) GTEST_SKIP() << "no second loop device: " << attach.output;
  std::string mountPoint = Path("mnt");
  struct Detach {
    std::string device;
    std::string mountPoint;
    ~Detach() { RunCommand("umount '" + mountPoint + "' 2>/dev/null; losetup -d " + device); }
  } offset{attach.output.substr(0, attach.output.find('\n')), mountPoint};

  Start({"path=" + device_});
  ModrvStop(false);
  std::string error = StartRefused({"path=" + device_, "path=" + offset.device});
  EXPECT_EQ(error, offset.device + ": the loop device is in use: its backing file also backs " + device_ +
                       ", which is in use (mounted or opened by another program)");
  ModrvStop(false);
  error = StartRefused({"path=" + offset.device, "path=" + device_});
  EXPECT_NE(error.find(device_ + ": the loop device is in use: its backing file also backs " + offset.device),
            std::string::npos)
      << error;
  ModrvStop(false);

  ASSERT_EQ(mkdir(mountPoint.c_str(), 0755), 0);
  if (RunCommand("mkfs.ext2 -q " + offset.device + " && mount " + offset.device + " '" + mountPoint + "'").status != 0) {
    GTEST_SKIP() << "cannot mount an ext2 volume here";
  }
  error = StartRefused({"path=" + device_});
  EXPECT_EQ(error, device_ + ": the loop device is in use: its backing file also backs " + offset.device +
                       ", which is mounted on " + mountPoint);
}

// The device shrinks under the run (its backing file cut, the new capacity read): writes
// fail from then on, as for a cut image.
TEST_F(ModrvBlockDevice, ADeviceThatShrinksFailsEveryWriteAfter) {
  Start({"path=" + device_});
  ASSERT_EQ(WriteSectors(kDriveD, 0, Pattern(2048, 1)), 0);
  ASSERT_EQ(truncate(backing_.c_str(), 1024 * 1024), 0);
  if (RunCommand("losetup -c " + device_).status != 0) GTEST_SKIP() << "losetup cannot read the capacity again";
  EXPECT_EQ(WriteSectors(kDriveD, 4, Pattern(2048, 2)), 29);
  EXPECT_EQ(Send(kDriveD, 2), 31) << "the low-level format";
}

// A device of 4096-byte sectors is served at that length, so that the formatter's own
// refusal of it is what the user sees.
class ModrvLargeSectorDevice : public ModrvBlockDevice {
 protected:
  void SetUp() override {
    sectorSize_ = 4096;
    ModrvBlockDevice::SetUp();
  }
};

TEST_F(ModrvLargeSectorDevice, IsServedWithItsBlockLength) {
  Start({"path=" + device_ + ",type=0x81"});
  Reply medium = Receive(kDriveD, 7, 16);
  EXPECT_EQ(ReadLe16(&medium.bytes[6]), 0x81);
  EXPECT_EQ(ReadLe32(&medium.bytes[8]), 1024u);
  EXPECT_EQ(ReadLe32(&medium.bytes[12]), 4096u);
  // Block 10 is sectors 80 to 87.
  std::vector<uint8_t> data = Pattern(4096, 0x33);
  ASSERT_EQ(WriteSectors(kDriveD, 80, data), 0);
  ModrvStop(false);
  EXPECT_EQ(FileBytes(backing_, 10 * 4096, 4096), data);
}

TEST_F(ModrvBlockDevice, TheLowLevelFormatClearsTheDevice) {
  Start({"path=" + device_ + ",type=0x81,format-seconds=0"});
  ASSERT_EQ(WriteSectors(kDriveD, 0, Pattern(64 * 2048, 4)), 0);
  ASSERT_EQ(WriteSectors(kDriveD, 2047 * 4, Pattern(2048, 5)), 0);
  ASSERT_EQ(Send(kDriveD, 2), 0);
  Reply state = Receive(kDriveD, 9, 256);
  EXPECT_EQ(state.bytes[6], 1);
  std::vector<uint8_t> data;
  ASSERT_EQ(ReadSectors(kDriveD, 0, 64 * 4, &data), 0);
  EXPECT_EQ(data, std::vector<uint8_t>(64 * 2048, 0));
  ASSERT_EQ(ReadSectors(kDriveD, 2047 * 4, 4, &data), 0);
  EXPECT_EQ(data, std::vector<uint8_t>(2048, 0));
  EXPECT_EQ(ReadLe16(&Receive(kDriveD, 7, 16).bytes[6]), 1);
}

TEST_F(ModrvBlockDevice, WhatTheDeviceDoesNotHaveIsRefused) {
  struct Case {
    std::string spec;
    const char* names;
  };
  const Case cases[] = {
      {"path=" + device_ + ",blocks=2049", "is beyond the device's size (2048 blocks of 2048 bytes)"},
      {"path=" + device_ + ",block=512", "the device's block length is 2048, not 512"},
  };
  for (const Case& c : cases) {
    std::string error = StartRefused({c.spec});
    EXPECT_EQ(error.rfind(device_ + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.names), std::string::npos) << error;
    ModrvStop(false);
  }
  int holder = open(device_.c_str(), O_RDONLY | O_EXCL);
  ASSERT_GE(holder, 0);
  std::string error = StartRefused({"path=" + device_});
  EXPECT_NE(error.find("in use"), std::string::npos) << error;
  close(holder);

  // The same device under a second node is one medium for two units, not one held by
  // another program.
  struct stat info {};
  ASSERT_EQ(stat(device_.c_str(), &info), 0);
  std::string alias = Path("alias");
  ASSERT_EQ(mknod(alias.c_str(), S_IFBLK | 0600, info.st_rdev), 0) << alias;
  error = StartRefused({"path=" + device_, "path=" + alias});
  EXPECT_NE(error.find("alias: given for two units"), std::string::npos) << error;
}

TEST_F(ModrvBlockDevice, AReadOnlyDeviceIsWriteProtected) {
  ASSERT_EQ(RunCommand("blockdev --setro " + device_).status, 0);
  Start({"path=" + device_});
  EXPECT_EQ(ReadLe16(&Receive(kDriveD, 7, 16).bytes[6]), 0x8001);
  EXPECT_EQ(WriteSectors(kDriveD, 0, Pattern(2048, 1)), 19);
}

}  // namespace
