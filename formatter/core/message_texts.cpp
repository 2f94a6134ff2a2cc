// The message and notice tables.
#include "formatter/core/message_texts.h"

namespace {
// Messages are kept without the blanks that would pad their lines to one length: the
// window pads every row to its widest line anyway.
const char* const kM0[] = {"Unknown Error!!", "Push any Key.", "", ""};
const char* const kM1[] = {"Can not format this disk.", "Push any key.", "", ""};
const char* const kM2[] = {"Faled writing the Volume Label.", "Push any key.", "", ""};
const char* const kM3[] = {"Faled Transference of the system files.", "Push any key.", "", ""};
const char* const kM4[] = {
    "Not found the corect Device Driver.",
    "It is not probably loaded the KORVANE device driver",
    "or deffernt version of device driver.",
    "Push any key and quit.",
    "",
    "",
};
const char* const kM5[] = {"Drive Not Ready.", "Push any key.", "", ""};
const char* const kM6[] = {"Drive Not Ready.", "Push any key.", "", ""};
const char* const kM7[] = {"Error at READ disk.", "This disk needs low level format.", "Push any Key.", "", ""};
const char* const kM8[] = {"Error at WRITE disk.", "Push any Key, and Quit.", "", ""};
const char* const kM9[] = {"The disk is write protected.", "Push any Key, and Quit.", "", ""};
const char* const kM10[] = {"Something wrong in the disk.", "Push any Key, and Quit.", "", ""};
const char* const kM11[] = {"Error at FORMAT UNIT", "This disk is not available.", "Push any Key, and Quit.", "", ""};
const char* const kM12[] = {"Some error occured on formatting.", "Push any key.", "", ""};
const char* const kM13[] = {"Not enough space to allocate", "Push any Key.", "", ""};
const char* const kM14[] = {"Too many NSR Partitions.", "Cannot treat this disk.", "Push any Key.", "", ""};
const char* const kM15[] = {"Different level of NSR format.", "Cannot treat the disk.", "Push any Key.", "", ""};
const char* const kM16[] = {
    "Illegal NSR Partiiton Information.", "The disk needs low level format.", "Push any key and quit.", "", ""};
const char* const kM17[] = {
    "This disk is out of this specification.", "Cannot treat the disk.", "Push any Key.", "", ""};
const char* const kM18[] = {
    "Different DOS version.", "More than DOS Ver5.0 is required.", "Push any Key, and Quit.", "", ""};
const char* const kM19[] = {"Too many drive to display all present.", "Push any Key.", "", ""};
const char* const kM20[] = {
    "The block length is not 512 or 1024 or 2048 bytes.", "Cannot treat the disk.", "Push any Key.", "", ""};
const char* const kM21[] = {"No Drive Connected.", "Push any Key.", "", ""};
const char* const kM22[] = {
    "Inconsistent partition allocation.", "This disk needs low level format.", "Push any Key.", "", ""};
const char* const kM23[] = {"Can not format this disk.", "Push any key.", "", ""};
const char* const kM24[] = {"Cannot make Super FD more than a 512MB-media.", "Push any Key.", "", ""};
const char* const kM25[] = {"The disk is alrady formatted in another type.", "Push any Key.", "", ""};
const char* const kM26[] = {"This disk needs low level format.", "Push any Key.", "", ""};
const char* const kM27[] = {"Cannot add more than a partition.", "Push any Key.", "", ""};
const char* const kM28[] = {"Cannot change the selected partition.", "Push any Key.", "", ""};
const char* const kM30[] = {"Not enough memory", "Push any Key.", "", ""};
// After the table: the capacity window refuses a figure past what one FAT volume can be with
// its reason, where "Not enough space to allocate" would contradict the free space it shows.
const char* const kM31[] = {"A partition must be smaller than 1024MB.", "Push any Key.", "", ""};
// A medium that holds a table or a volume, opened without its block length and with no sign
// of it in its bytes: writing at a guessed length would put the new layout across the old.
const char* const kM32[] = {
    "The block length of this disk is not known.", "Give block= with the unit to choose it.", "Push any Key.", "", ""};

// Notices are kept exactly, blanks included.
const char* const kN0[] = {
    " Have to reboot the system to save the changes ",
    "        after quiting all programs.            ",
    "              Push any key.                    ",
    "",
    "",
};
const char* const kN1[] = {" AT HDD type format was successful! ", " Push any Key.                      ", "", ""};
const char* const kN2[] = {" NSR Format was successful! ", " Push any key.              ", "", ""};
const char* const kN3[] = {" Low level format was successful! ", " Push any Key.                    ", "", ""};

// Entries no flow shows are kept too, so that the table reads as the numbers do; 29 has
// the lines of 28.
}  // namespace

const char* const* const kMessages[kMessageCount] = {
    kM0,  kM1,  kM2,  kM3,  kM4,  kM5,  kM6,  kM7,  kM8,  kM9,  kM10, kM11, kM12, kM13, kM14, kM15,
    kM16, kM17, kM18, kM19, kM20, kM21, kM22, kM23, kM24, kM25, kM26, kM27, kM28, kM28, kM30, kM31, kM32,
};
const char* const* const kNotices[kNoticeCount] = {kN0, kN1, kN2, kN3};
