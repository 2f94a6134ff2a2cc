// What the host directories hold, as the case-insensitive lookup of DOS names reads it: each
// directory's entries indexed by their names folded to upper case, kept between calls, so
// that a program that opens, creates and renames files in one directory reads that directory
// once rather than at every call. An installation makes some two hundred calls in the system
// drive's root; read at each, its cost grew with every entry there.
//
// A kept listing is used while the directory's stamp (device, inode, modification and change
// times) is the one it was read under; a change made through the stand-in is applied to it in
// place. A change another program makes shows in the stamp. Where the host file system's
// timestamps are coarser than its clock, such a change made within the same clock tick as the
// directory's last change cannot be told from the stamp; a name the listing gives is checked
// against the directory before it is used, so only a name that another program created in
// that tick can go unseen until the directory changes again. DOS itself runs one program.
#pragma once
#include <string>
#include <vector>

// The entries of host directory `directory` whose names equal `name` but for the case of ASCII
// letters, in the directory's order, each checked to exist; empty when there is none or the
// directory cannot be read.
std::vector<std::string> DosEntriesNamed(const std::string& directory, const std::string& name);

// A change the stand-in makes to the entry at `hostPath`: creating, deleting or renaming it (a
// rename is a change of both of its paths). DosListingBeforeChange is called just before it,
// DosListingAfterChange just after, whether it succeeded or not.
struct DosListingChange {
  std::string directory;
  std::string name;
  bool current = false;  // the kept listing of `directory` was up to date before the change
};
DosListingChange DosListingBeforeChange(const std::string& hostPath);
void DosListingAfterChange(const DosListingChange& change);

// Forgets every kept listing (when the drives are mapped anew).
void DosForgetListings();
