// DOS file services over host directories: file handles (int 21h AH=3Ch-42h, 5700h/5701h),
// attributes (4300h/4301h), deletion (41h), renaming (56h) and directories (39h, 3Ah). Paths go through the
// drive table (pc/dos/drives.h); results are 0 or a DOS error code (pc/dos/dos_errors.h).
//
// Attributes: read-only is the host's write permission bits; hidden, system and archive are
// kept in the extended attribute "user.dos.attrib" (one byte) where the host file system
// allows it, and read as clear where it does not. A file without write bits is read-only
// for DOS even to root: opening it for writing, creating over it or deleting it fails with 5.
// A host entry that is neither a file nor a directory (a pipe, a socket, a device) is no
// file to DOS: opening it or creating over it fails with 5 at once.
#pragma once
#include <cstdint>

enum : uint8_t {
  kDosOpenRead = 0,
  kDosOpenWrite = 1,
  kDosOpenReadWrite = 2,
};

enum : uint16_t {
  kDosAttributeReadOnly = 0x01,
  kDosAttributeHidden = 0x02,
  kDosAttributeSystem = 0x04,
  kDosAttributeVolumeLabel = 0x08,
  kDosAttributeDirectory = 0x10,
  kDosAttributeArchive = 0x20,
};

enum : uint8_t {
  kDosSeekFromStart = 0,
  kDosSeekFromCurrent = 1,
  kDosSeekFromEnd = 2,
};

// AH=3Dh: opens an existing file; `access` is kDosOpenRead/Write/ReadWrite.
uint16_t DosOpenFile(const char* path, uint8_t access, uint16_t* handle);

// AH=3Ch: creates a file, or empties an existing one, open for reading and writing, with
// `attributes` (read-only, hidden, system, archive).
uint16_t DosCreateFile(const char* path, uint16_t attributes, uint16_t* handle);

uint16_t DosCloseFile(uint16_t handle);

// AH=3Fh / 40h: *done is the count moved; 0 from a read is the end of the file, and a write
// that moves fewer bytes than asked means the disk is full. A write of no bytes sets the
// file's length to the position, cutting it or lengthening it with zeros; a lengthened file
// gets its space on the host disk where the disk has it (else a later write comes up short).
uint16_t DosReadFile(uint16_t handle, void* buffer, uint16_t count, uint16_t* done);
uint16_t DosWriteFile(uint16_t handle, const void* buffer, uint16_t count, uint16_t* done);

// AH=42h: moves the file position; *position receives the new one.
uint16_t DosSeekFile(uint16_t handle, int32_t offset, uint8_t origin, uint32_t* position);

// AX=5700h / 5701h: the file's date and time words (pc/dos/file_time.h). Words that are set
// are kept when the file is closed, whatever is written in between, as DOS keeps them.
uint16_t DosGetFileTime(uint16_t handle, uint16_t* date, uint16_t* time);
uint16_t DosSetFileTime(uint16_t handle, uint16_t date, uint16_t time);

// AX=4300h / 4301h. Setting the volume-label or directory bit is refused with 5, as DOS does.
uint16_t DosGetAttributes(const char* path, uint16_t* attributes);
uint16_t DosSetAttributes(const char* path, uint16_t attributes);

// AH=68h (DOS 3.3 and later), "commit file": writes out everything of the file that the
// system still holds (the host's fsync), so that its data outlives a power cut.
uint16_t DosCommitFile(uint16_t handle);

// Stand-in only, no DOS call: writes out the directory `path` names (a drive's root "C:\" or
// a directory), so that the names renames, creations and deletions gave or took there outlive
// a power cut. DOS writes a directory's sectors as it changes them; a host file system may
// keep them in memory until asked (fsync of the directory).
uint16_t DosCommitDirectory(const char* path);

// AH=41h: deletes a file (not a directory, not a read-only file).
uint16_t DosDeleteFile(const char* path);

// AH=56h: gives a file or directory a new name on the same drive (else 17); the new name
// must not exist yet (else 5), as in DOS, which never replaces a file by renaming.
uint16_t DosRenameFile(const char* oldPath, const char* newPath);

// AH=39h: makes one directory level; its parent must exist. Any entry of that name already
// there gives access denied (5), which is how DOS reports an existing directory.
uint16_t DosMakeDirectory(const char* path);

// AH=3Ah: removes an empty directory; not a drive's root nor a drive's current directory.
uint16_t DosRemoveDirectory(const char* path);

// A fault setting for tests of cuts: with PC_DOS_CUT_BEFORE_CHANGE=N in the environment the
// process is killed (SIGKILL, as a power cut or a kill leaves it) just before the Nth call of
// this file service that changes a disk: a create, a write, a close of a written file, a
// change of time, attributes or host permissions, a delete, a rename, a directory made or
// removed.
// Counting starts at 1 with the process; 0 or no setting never cuts.

// Stand-in only, no DOS call: gives `path` the host permission bits of `modelPath`. DOS knows
// no such bits; a program that puts a new file in the place of an old one by renaming calls
// this so that the host's users may read the new file as they could the old one.
uint16_t DosTakeHostPermissions(const char* path, const char* modelPath);
