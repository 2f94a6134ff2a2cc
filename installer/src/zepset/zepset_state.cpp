// The installation state tables.
#include "installer/src/zepset/zepset_state.h"

// Storage the installer's steps share instead of passing values along; being static, it starts
// zeroed, so texts are empty and numbers 0 until a step fills them.
char ParameterBuffer[kLineBufferSize];
int16_t OriginalDrive;
char OriginalPath[kPathBufferSize];
int16_t ExcuteDrive;
char ExcutePath[kPathBufferSize];
char ReadMeFileFullName[kPathBufferSize];
char PathInputFiles[kPathInputFileEntries][kLineBufferSize];
char OptionList[kPrototypeEntries][kLineBufferSize];
char InstallToPath[kPathBufferSize];
char InstallToDrive[3];
char InstallToName[kPathBufferSize];
char InstallFromName[kPathBufferSize];
// InstExcute stops at the first empty entry, so a gap would hide the ones after it.
char DeviceDriverProttype[kPrototypeEntries][kLineBufferSize];
char DeviceDriverFileName[kPrototypeEntries][kDriverFileNameSize];
int16_t DeviceDriverTable[kPrototypeEntries][2];
char SystemFileName[kPathBufferSize];
char BackUpFileExtName[kSuffixSize];
char BackUpSystemFileName[kPathBufferSize];
char ExampleSystemFileName[kPathBufferSize];
char WorkFile1Name[kPathBufferSize];
char WorkFile2Name[kPathBufferSize];
int16_t SystemFileUpdate;
bool DryRun = false;
char DryRunWorkDrive[3];
char EditDirectionTable[kEditDirectionEntries][2][kEditKeySize];

// Chosen anew at each call and returned as a pointer into the table itself, so a later change to
// that drive shows through it.
const char* WorkFileDrive() { return DryRun ? DryRunWorkDrive : InstallToDrive; }
