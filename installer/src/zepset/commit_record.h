// The record of a commit of the system files, so that a cut at any point of it loses no text.
//
// CONFIG.SYS and AUTOEXEC.BAT are put in place by renames (an earlier backup aside, the system
// file to its backup, the new text to the system file) and the asides deleted after. Before
// the first rename the plan of them is written into the root of the system drive as the text
// file $ZP_RC$$.$$$ and committed to the disk with the directory; the record is deleted last.
// Its lines:
//
//     ZEPSET COMMIT 1
//     RENAME C:\CONFIG.ZEP C:\$ZP_B1$$.$$$
//     RENAME C:\CONFIG.SYS C:\CONFIG.ZEP
//     RENAME C:\$ZP_N1$$.$$$ C:\CONFIG.SYS
//     DELETE C:\$ZP_B1$$.$$$
//     END
//
// A record without its END line was cut while it was written, before any rename. A run that
// finds a whole one completes the commit first (each rename whose new name is there was done;
// the new texts were whole and committed before the record), or, when a rename cannot be
// done, puts every renamed file back; it says which in a line.
#pragma once

#include "installer/src/zepset/zepset_state.h"

constexpr const char* kCommitRecordName = "\\$ZP_RC$$.$$$";  // in the root of the system drive
constexpr int kCommitSteps = 16;

struct CommitStep {
  bool rename = false;  // else a deletion of `from`
  char from[kPathBufferSize] = {};
  char to[kPathBufferSize] = {};
};

struct CommitPlan {
  CommitStep steps[kCommitSteps];
  int count = 0;
};

void PlanRename(CommitPlan* plan, const char* from, const char* to);
void PlanDelete(CommitPlan* plan, const char* name);

constexpr int kCommitDone = -1;
constexpr int kCommitNoRecord = -2;  // the record could not be written: nothing was renamed

// Carries out `plan` under its record on the system drive: record written and committed,
// renames, the directory committed, deletions, the record deleted. A rename that fails puts
// back every file renamed before it and removes the record; when one cannot be put back the
// user is told which and where its text is, and the record stays for the next run.
// kCommitDone, kCommitNoRecord, or the index of the rename that failed.
int CarryOutCommit(const CommitPlan& plan);

// True while a record stands that the run could not settle: the files it names are kept.
bool CommitRecordStands();

// At the start of an installation, once the system drive is known: a record that an earlier
// run left is settled before anything else (a dry run only says that it is there). A record
// that cannot be settled ends the run with quit code 5 and the record's name.
void SettleEarlierCommit();
