// The locks that say "in use" to every program that asks: a whole-file flock, as disk tools
// take (util-linux, mtools), and an open file description lock over the whole file, which
// QEMU takes on its images (and which conflicts with POSIX record locks as well). Each kind
// refuses the other program's; neither kind sees the other.
#pragma once
#include <string>

// Takes both locks on `fd`: exclusive for a unit that may write (`shared` false), shared for
// a run that only reads, which other readers may share. A write lock needs a descriptor open
// for writing, so a read-only one takes a read lock over the file instead, which still keeps
// any writer out. False with the reason ("the image is in use by another program (it is
// locked)"); the locks go with the descriptor's last close. A block device is probed by udev,
// which holds a shared flock on it for a moment after every change (such as a close after
// writing): `patient` tries again for a second before it calls the device in use.
bool ModrvLockMedium(int fd, bool shared, bool patient, const char* what, std::string* why);
