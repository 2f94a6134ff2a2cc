// The commit of the system files. Each new text, once its pass chain is finished, is kept
// apart on the work drive until both are made; after the user's one answer each system file
// is replaced (its old text kept under the backup suffix, both files or neither, under a
// commit record the next run completes) or left as it is with the new text written as an
// example file into the install directory. The work files of the update go whatever way the
// run ends.
#pragma once

struct DosStream;

// A system file that is there must read to its end before the first package file is copied:
// a directory, a link out of the drive, an entry that is no file or one whose reading fails
// ends the run now with quit 4 naming it, the quit its reading would end in later. One that
// is not there is fine: it is read as an empty text.
void CheckSystemFileReadable(const char* FileName);

// No system file's new text is waiting.
void ForgetPendingFiles();

// Removes the work files an earlier run left behind (and, but in a dry run, the backups it
// moved aside and FFCopy's leftovers in the root of the system drive), and has Quit remove
// this run's from here on.
void DiscardLeftWorkFiles();

// Keeps what the system file `name` holds as its new text is made from it, to be looked at
// again just before the commit.
void TakeSystemFilePrint(const char* name);

// A new empty work text that stands in for a system file that is not there.
DosStream* OpenEmptyText();

// Takes the finished text of WorkFile1Name as the new text of SystemFileName (with its
// backup and example names as they are formed now); `existed` says whether there was a
// system file. Ends the run through Quit when the text cannot be kept apart.
void KeepNewText(bool existed);

// Before the question: shows what each new text changes, against the file as it stands,
// by pages where the user types on a terminal.
void PreviewSystemFiles();

// Every system file would take the very text it holds, as PreviewSystemFiles judged it.
bool NothingChanges();

// Puts the new texts in place, as SystemFileUpdate says: on 1 each system file is replaced
// and its old text kept under the backup name (both files or neither; a file that was not
// there is created, with no backup); on 0 the example files are written. Tells the user which
// file holds what and deletes the work files.
void CommitSystemFiles();
