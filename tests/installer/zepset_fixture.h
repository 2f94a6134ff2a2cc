// A DOS tree for runs of the real zepset: A: holds the program's directory with a message
// file written per test, C: is the system drive. Message files are written as DOS text.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_tree.h"
#include "zepset_runner.h"

// The exit statuses a script reads after the menu's end: the last installation was refused or
// declined before anything was written, or its copy failed.
constexpr int kNotInstalledStatus = 11;
constexpr int kInstallFailedStatus = 12;

// What the run lists before the update question for a system file, where the message file
// gives no heading of its own: the installer's heading, then the changed lines.
inline std::string Preview(const std::string& file, const std::string& lines) {
  return "\nChanges to " + file + " (- old line, + new line, with its number):\n" + lines;
}

// The error messages every test message file carries, so a quit shows which code it was.
inline const char* kErrorMessages =
    "*[ErrorMessage]\n"
    "ParSecNotFound=missing section %s\\n\n"
    "InvalidParSec=invalid section %s\\n\n"
    "FileReadError=cannot read %s\\n\n"
    "FileWriteError=cannot write %s\\n\n"
    "WorkFileCreatError=cannot create a work file\\n\n"
    "getcwdRequestError=no current directory\\n\n"
    "chdirRequestError=cannot change directory\\n\n"
    "ReadMeNotFound=no read-me %s\\n\n";

// Enough for the main menu and an installation pass up to the earlier-installation question.
inline std::string BaseMessages() {
  return std::string(kErrorMessages) +
         "*[ReadMeFileName]\n"
         "README.TXT\n"
         "*[StartMessage]\n"
         "START %s\\n\n"
         "*[MainMenu]\n"
         "MENU\\n\n"
         "*[InputInstallPath]\n"
         "PATH [%s]: \n"
         "*[SystemFileDrive]\n"
         "DefaultDrive=C\n"
         "InputPrompt=DRIVE [%c]: \n"
         "*[DeviceEquPrototype]\n"
         "DEVICE=KVMODRV.SYS /V\n"
         "*[InstallConfirm]\n"
         "INSTALL TO %s? \n"
         "*[CancelMessage]\n"
         "CANCELLED\\n\n";
}

// Enough for a whole installation pass: the backup suffix and the update question too.
inline std::string WholePassMessages() {
  return BaseMessages() +
         "*[SaveFileSuffixName]\n"
         "ZEP\n"
         "*[ConfigUpdateConfirm]\n"
         "UPDATE? \n";
}

class ZepsetTree : public ::testing::Test {
 protected:
  TempTree tree;
  void SetUp() override {
    tree.Dir("a");
    tree.Dir("c");
  }
  void WriteMessages(const std::string& text, const std::string& name = "a/ZEPSET.MSG") {
    tree.Write(name, DosText(text));
  }
  std::vector<std::string> DriveArgs() const {
    return {"--drive", "A=" + tree.Path("a"), "--drive", "C=" + tree.Path("c")};
  }
  ZepsetRun Run(const std::string& input, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = DriveArgs();
    args.insert(args.end(), extra.begin(), extra.end());
    ZepsetRun run = RunZepset(args, input);
    EXPECT_FALSE(run.timedOut) << "zepset did not end; output so far:\n" << run.out;
    return run;
  }
};
