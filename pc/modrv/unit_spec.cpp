// The unit spec of --unit: parsing of every set-up and fault key, and their usage text.
#include "pc/modrv/unit_spec.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "pc/dos/dos_system.h"
#include "pc/modrv/modrv_host.h"
#include "pc/modrv/shown_name.h"

namespace {
constexpr size_t kMaxNameLength = 51;  // the identification block has 52 bytes from offset 3

// Decimal, or hexadecimal after 0x; no sign, no blanks, at most `max`.
bool ParseNumber(std::string_view text, uint64_t max, uint64_t* value) {
  int base = 10;
  // Needs at least one character after the prefix: "0x" alone stays decimal and is refused at its
  // x. Leading zeros do not mean octal, so "010" is ten.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // Callers rely on this to refuse a missing half, such as the empty text after the dash in "100-"
  // or before the colon in ":300".
  if (text.empty()) return false;
  uint64_t result = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    result = result * base + digit;
    // Checked after each digit, not at the end, so a long string of digits cannot wrap round. With
    // max 255, "256" goes 2, 25, 256 and stops there. The largest max passed in this file is
    // UINT32_MAX, so result times 16 plus 15 still fits in 64 bits. On failure *value is left as
    // it was.
    if (result > max) return false;
  }
  *value = result;
  return true;
}

// "3", "0.5", "1.25": seconds to milliseconds, at most a day.
bool ParseSeconds(std::string_view text, uint32_t* millis) {
  size_t dot = text.find('.');
  std::string_view whole = text.substr(0, dot);
  // The two cases without fraction digits, "3" and "3.", both give an empty view here. The check
  // on dot below tells them apart and refuses the second.
  std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  auto digitsOnly = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // The digit test on the whole part keeps out hexadecimal, which ParseNumber would accept after
  // 0x. Three fraction digits are the limit because the result is in whole milliseconds.
  if (whole.empty() || !digitsOnly(whole) || !digitsOnly(fraction) || fraction.size() > 3) return false;
  if (dot != std::string_view::npos && fraction.empty()) return false;
  uint64_t seconds = 0;
  uint64_t thousandths = 0;
  if (!ParseNumber(whole, 86400, &seconds)) return false;
  // The result needs no check: one to three decimal digits are known to be there, and they cannot
  // exceed 999.
  if (!fraction.empty()) ParseNumber(fraction, 999, &thousandths);
  // Scales by the number of digits written, leading zeros included. "0.5" reads as 5 and is
  // multiplied twice to 500; "0.05" also reads as 5 but has two digits, so it is multiplied once
  // to 50.
  for (size_t i = fraction.size(); i < 3; ++i) thousandths *= 10;
  *millis = static_cast<uint32_t>(seconds * 1000 + thousandths);
  return true;
}

// A flag key: bare, or =0 / =1.
bool ParseFlag(std::string_view value, bool hasValue, bool* flag) {
  // hasValue separates a bare "wp" from "wp=". The first turns the flag on, the second has an
  // empty value and falls through to false.
  if (!hasValue || value == "1") {
    *flag = true;
    return true;
  }
  if (value == "0") {
    *flag = false;
    return true;
  }
  return false;
}

// A to Y: the formatter asks drive numbers 1 to 25 for the driver, so a unit on Z: would
// never be seen.
bool ParseLetter(char c, char* letter) {
  // Folds lower case first so that one range test serves both; 'z' becomes 'Z' and is refused with
  // it.
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c < 'A' || c > 'Y') return false;
  *letter = c;
  return true;
}

// "D" or "D-F" (a colon after each letter is allowed).
bool ParseLetters(std::string_view text, char* first, char* last) {
  // Takes one end of the range, with or without its colon, so "D:-F:" and "d-f" both give D and F.
  // An empty end has size 0 and fails.
  auto one = [](std::string_view part, char* letter) {
    if (part.size() == 2 && part[1] == ':') part.remove_suffix(1);
    return part.size() == 1 && ParseLetter(part[0], letter);
  };
  size_t dash = text.find('-');
  if (dash == std::string_view::npos) {
    if (!one(text, first)) return false;
    *last = *first;
    return true;
  }
  // The order matters: the comparison is reached when both letters have been stored. "F-D" is
  // refused by it, and "D-E-F" by the second part "E-F" being no single letter. The outputs may
  // have been written even when this returns false, so use them after true alone.
  return one(text.substr(0, dash), first) && one(text.substr(dash + 1), last) && *first <= *last;
}

// "100" or "100-107", blocks of the unit's block length.
bool ParseBlockRange(std::string_view text, ModrvBlockRange* range) {
  size_t dash = text.find('-');
  uint64_t first = 0;
  uint64_t last = 0;
  // Without a dash, substr takes npos as the length and yields the whole text, so "100" becomes
  // the range 100 to 100.
  if (!ParseNumber(text.substr(0, dash), UINT32_MAX, &first)) return false;
  last = first;
  if (dash != std::string_view::npos && !ParseNumber(text.substr(dash + 1), UINT32_MAX, &last)) return false;
  // Both ends belong to the range, so equal ends are one block. A reversed range such as "107-100"
  // is refused and not swapped.
  if (last < first) return false;
  *range = ModrvBlockRange{static_cast<uint32_t>(first), static_cast<uint32_t>(last)};
  return true;
}

// "r7:5" (receive request 7 fails with DOS error 5) or "s5:29".
bool ParseRequestError(std::string_view text, ModrvRequestError* fault) {
  // Four characters is the shortest valid form: letter, one digit, colon, one digit.
  if (text.size() < 4 || (text[0] != 'r' && text[0] != 's')) return false;
  size_t colon = text.find(':');
  uint64_t code = 0;
  uint64_t dosError = 0;
  // The first character is already known to be r or s, so a colon found is at index 1 or later and
  // colon - 1 cannot wrap. For "s5:29" the code is the one character at index 1. With "r::5" the
  // code is empty and ParseNumber refuses it. Error 0 is refused too.
  if (colon == std::string_view::npos || !ParseNumber(text.substr(1, colon - 1), 255, &code) ||
      !ParseNumber(text.substr(colon + 1), 0xFFFF, &dosError) || dosError == 0) {
    return false;
  }
  *fault = ModrvRequestError{text[0] == 's', static_cast<uint8_t>(code), static_cast<uint16_t>(dosError)};
  return true;
}

// "7:300": the reply-length request for receive request 7 answers 300.
bool ParseReplyLength(std::string_view text, ModrvReplyLength* fault) {
  size_t colon = text.find(':');
  uint64_t code = 0;
  uint64_t length = 0;
  // Unlike the error number of dos-error, the length may be 0.
  if (colon == std::string_view::npos || !ParseNumber(text.substr(0, colon), 255, &code) ||
      !ParseNumber(text.substr(colon + 1), 0xFFFF, &length)) {
    return false;
  }
  *fault = ModrvReplyLength{static_cast<uint8_t>(code), static_cast<uint16_t>(length)};
  return true;
}

// "not-ready" or "read-fault", then ":TIMES" optionally.
bool ParseCritical(std::string_view text, ModrvFaults* faults) {
  size_t colon = text.find(':');
  std::string_view kind = text.substr(0, colon);
  uint8_t code;
  if (kind == "not-ready") code = 0x02;
  else if (kind == "read-fault") code = 0x0B;
  else return false;
  // Zero stays in criticalTimes when no count is given and stands for every time. That is why an
  // explicit ":0" is refused: it would otherwise read as no limit.
  uint64_t times = 0;
  if (colon != std::string_view::npos && (!ParseNumber(text.substr(colon + 1), UINT32_MAX, &times) || times == 0)) {
    return false;
  }
  // Nothing is stored before the whole value has parsed, so a bad item leaves an earlier critical
  // setting intact.
  faults->critical = true;
  faults->criticalCode = code;
  faults->criticalTimes = static_cast<uint32_t>(times);
  return true;
}

// "N", "N+", "N:E" or "N+:E".
bool ParseFailRequest(std::string_view text, ModrvFaults* faults) {
  size_t colon = text.find(':');
  std::string_view count = text.substr(0, colon);
  // The plus belongs to the count, before the colon, and must be cut off since ParseNumber takes
  // digits alone. "3+:5" gives n 3, onward true and error 5; "3:5+" is refused.
  bool onward = !count.empty() && count.back() == '+';
  if (onward) count.remove_suffix(1);
  uint64_t n = 0;
  // Used when the value has no colon. The usage text names the same number as the default, so the
  // two must change together.
  uint64_t dosError = 31;
  if (!ParseNumber(count, UINT32_MAX, &n) || n == 0) return false;
  if (colon != std::string_view::npos && (!ParseNumber(text.substr(colon + 1), 0xFFFF, &dosError) || dosError == 0)) {
    return false;
  }
  faults->failRequest = static_cast<uint32_t>(n);
  faults->failOnward = onward;
  faults->failError = static_cast<uint16_t>(dosError);
  return true;
}

// Returns false so that a caller can store the reason and give up in one statement, as in return
// Fail(...). The whole item is quoted in the message, not just its key.
bool Fail(std::string* error, std::string_view item, const char* reason) {
  *error = "bad unit key \"" + ModrvShownName(std::string(item)) + "\": " + reason;
  return false;
}

// These are the keys refused while the unit is served. "fixed" is listed here but handled in
// ModrvApplyUnitKey; the others go to ApplySetUpKey. A new key needs its own branch there as well
// as its name here.
bool IsSetUpKey(std::string_view key) {
  return key == "path" || key == "kind" || key == "letters" || key == "block" || key == "blocks" || key == "fixed";
}

// Expects a key that passed IsAddressKey, as the last branch takes whatever is left for slot.
// Whether the key suits the unit's kind is not tested here but by AddressMismatch, which treats a
// negative field as not given.
bool ApplyAddressKey(ModrvUnit* unit, std::string_view key, std::string_view value, std::string_view item,
                     std::string* error) {
  uint64_t n = 0;
  if (key == "ha") {
    if (!ParseNumber(value, 255, &n)) return Fail(error, item, "the host adapter must be 0 to 255");
    unit->hostAdapter = static_cast<int>(n);
  } else if (key == "id") {
    if (!ParseNumber(value, 15, &n)) return Fail(error, item, "the SCSI ID must be 0 to 15");
    unit->scsiId = static_cast<int>(n);
  } else if (key == "pos") {
    if (!ParseNumber(value, 3, &n)) return Fail(error, item, "the IDE position must be 0 to 3");
    unit->idePosition = static_cast<int>(n);
  } else {
    if (!ParseNumber(value, 255, &n)) return Fail(error, item, "the slot must be 0 to 255");
    unit->slot = static_cast<int>(n);
  }
  return true;
}

// Expects a key that passed IsSetUpKey, other than "fixed": the last branch would parse any
// unlisted key as a block count.
bool ApplySetUpKey(ModrvUnit* unit, std::string_view key, std::string_view value, std::string_view item,
                   std::string* error) {
  uint64_t n = 0;
  if (key == "path") {
    if (value.empty()) return Fail(error, item, "the path is empty");
    unit->path = std::string(value);
  } else if (key == "kind") {
    if (value == "scsi") unit->kind = kModrvScsi;
    else if (value == "ide") unit->kind = kModrvIde;
    else if (value == "slot") unit->kind = kModrvSlot;
    else return Fail(error, item, "the kind must be scsi, ide or slot");
  } else if (key == "letters") {
    // A bad value may still have changed one or both letters by the time this fails, so the unit
    // is not to be used after a false return.
    if (!ParseLetters(value, &unit->firstLetter, &unit->lastLetter)) {
      return Fail(error, item, "letters must be one drive letter (D) or a range (D-F) within A to Y");
    }
  } else if (key == "block") {
    // 4096 is served so that the formatter's own refusal of that length can be seen.
    if (!ParseNumber(value, 4096, &n) || (n != 512 && n != 1024 && n != 2048 && n != 4096)) {
      return Fail(error, item, "the block length must be 512, 1024, 2048 or 4096");
    }
    unit->blockLength = static_cast<uint32_t>(n);
  } else {
    // The count must fit the 32-bit field, and zero blocks is refused.
    if (!ParseNumber(value, UINT32_MAX, &n) || n == 0) return Fail(error, item, "blocks must be 1 to 4294967295");
    unit->blockCount = static_cast<uint32_t>(n);
  }
  return true;
}

// Expects a key that passed IsFaultKey; the last branch treats the rest as fail-request.
// read-error, write-error, dos-error and reply-length append to lists, while the other keys hold
// one setting that a later item replaces.
bool ApplyFaultKey(ModrvUnit* unit, std::string_view key, std::string_view value, bool hasValue,
                   std::string_view item, std::string* error) {
  ModrvFaults& faults = unit->faults;
  uint64_t n = 0;
  if (key == "read-error" || key == "write-error") {
    ModrvBlockRange range{};
    // Parsed into a local first, so the list grows by nothing when the value is bad. Both keys
    // share the parser and differ in the list they fill.
    if (!ParseBlockRange(value, &range)) return Fail(error, item, "give a block (100) or a block range (100-107)");
    (key == "read-error" ? faults.readErrors : faults.writeErrors).push_back(range);
  } else if (key == "not-ready") {
    if (!ParseFlag(value, hasValue, &faults.notReady)) return Fail(error, item, "give not-ready, not-ready=1 or not-ready=0");
  } else if (key == "dos-error") {
    ModrvRequestError fault{};
    if (!ParseRequestError(value, &fault)) {
      return Fail(error, item, "give r or s, the request code, a colon and the DOS error (r7:5)");
    }
    faults.requestErrors.push_back(fault);
  } else if (key == "reply-length") {
    ModrvReplyLength fault{};
    if (!ParseReplyLength(value, &fault)) return Fail(error, item, "give the request code, a colon and the length (7:300)");
    faults.replyLengths.push_back(fault);
  } else if (key == "format-state") {
    if (!ParseNumber(value, 255, &n) || n == 0) return Fail(error, item, "the format state must be 1 to 255");
    faults.formatEndState = static_cast<uint8_t>(n);
  } else if (key == "critical") {
    if (!ParseCritical(value, &faults)) return Fail(error, item, "give not-ready or read-fault, and :TIMES optionally");
  } else if (key == "power-cut") {
    // Zero is refused because powerCut of 0 means no cut, and ModrvCacheModelled turns the write
    // cache on for any other value. With 3, ModrvCacheWrite holds writes 1 and 2, puts write 3 on
    // the medium and kills the process.
    if (!ParseNumber(value, UINT32_MAX, &n) || n == 0) return Fail(error, item, "give the block write the power is cut at (1 or more)");
    faults.powerCut = static_cast<uint32_t>(n);
  } else {
    if (!ParseFailRequest(value, &faults)) return Fail(error, item, "give N, N+ (every request from the Nth), and :DOSERROR optionally");
  }
  return true;
}

// Besides choosing the handler, this list decides which keys ModrvParseUnitSpec lets a spec
// repeat.
bool IsFaultKey(std::string_view key) {
  return key == "read-error" || key == "write-error" || key == "not-ready" || key == "dos-error" ||
         key == "reply-length" || key == "format-state" || key == "critical" || key == "fail-request" ||
         key == "power-cut";
}

// Expects a key that passed IsMediumKey, as the last branch takes the rest for unit-flag. These
// keys may be changed while the unit is served; each branch stores its field after its value has
// been accepted.
bool ApplyMediumKey(ModrvUnit* unit, std::string_view key, std::string_view value, bool hasValue,
                    std::string_view item, std::string* error) {
  uint64_t n = 0;
  if (key == "type") {
    if (!ParseNumber(value, 0xFFFF, &n)) return Fail(error, item, "the medium type must be 0 to 0xFFFF");
    unit->mediumType = static_cast<uint16_t>(n);
  } else if (key == "wp") {
    if (!ParseFlag(value, hasValue, &unit->writeProtected)) return Fail(error, item, "give wp, wp=1 or wp=0");
  } else if (key == "name") {
    // Counts bytes, not characters on the screen, and allows an empty name.
    if (value.size() > kMaxNameLength) return Fail(error, item, "the name is longer than 51 characters");
    for (char c : value) {
      // The cast matters where char is signed: a byte of 0x80 or more would be negative there,
      // compare below 0x20 and be refused as a control character.
      if (static_cast<unsigned char>(c) < 0x20) return Fail(error, item, "the name holds a control character");
    }
    unit->name = std::string(value);
  } else if (key == "format-seconds") {
    if (!ParseSeconds(value, &unit->formatMillis)) return Fail(error, item, "give seconds from 0 to 86400 (3, 0.5)");
  } else if (key == "version") {
    DosVersion version{};
    // DosParseVersion takes a C string, and value is a view into the item with no terminator of
    // its own, so it is copied first.
    std::string text(value);
    if (!DosParseVersion(text.c_str(), &version)) return Fail(error, item, "give the driver version as X.Y (1.23)");
    unit->versionMajor = version.major;
    unit->versionMinor = version.minor;
  } else if (key == "ident") {
    if (value.empty() || value.size() > 5) return Fail(error, item, "the identification reply start is 1 to 5 characters (MOD54)");
    // Clears the old text first, so that a shorter new one leaves no tail: "AB" over "MOD54" must
    // not give "ABD54". The copy that follows adds no terminator.
    std::fill(std::begin(unit->ident), std::end(unit->ident), '\0');
    value.copy(unit->ident, value.size());
  } else {
    if (!ParseNumber(value, 255, &n)) return Fail(error, item, "the unit byte must be 0 to 255");
    unit->unitFlag = static_cast<uint8_t>(n);
  }
  return true;
}

bool IsMediumKey(std::string_view key) {
  return key == "type" || key == "wp" || key == "name" || key == "format-seconds" || key == "version" ||
         key == "ident" || key == "unit-flag";
}

// The keys that may stand without "=". For any other key a bare item is refused before its handler
// runs, so a handler needs ParseFlag and hasValue just for these.
bool IsFlagKey(std::string_view key) { return key == "wp" || key == "not-ready" || key == "fixed"; }

bool IsAddressKey(std::string_view key) { return key == "ha" || key == "id" || key == "pos" || key == "slot"; }

// The address keys must fit the unit's kind: ha and id for SCSI, pos for IDE, slot for slots.
const char* AddressMismatch(const ModrvUnit& unit) {
  // An address field counts as given when it is 0 or more, so the unit must start with negative
  // values in these fields. For example, pos=1 on a SCSI unit passes this line and is caught by
  // the next one.
  if (unit.kind != kModrvScsi && (unit.hostAdapter >= 0 || unit.scsiId >= 0)) return "ha and id are for kind=scsi units";
  if (unit.kind != kModrvIde && unit.idePosition >= 0) return "pos is for kind=ide units";
  if (unit.kind != kModrvSlot && unit.slot >= 0) return "slot is for kind=slot units";
  return nullptr;
}
}  // namespace

// Splits the item, finds which group its key belongs to and hands it to that group's function. The
// groups share no key, so the order of the tests does not change the result.
bool ModrvApplyUnitKey(ModrvUnit* unit, std::string_view item, bool running, std::string* error) {
  size_t equals = item.find('=');
  bool hasValue = equals != std::string_view::npos;
  // Splits at the first equals sign, so a value may contain more of them: "name=a=b" gives the
  // name "a=b".
  std::string_view key = item.substr(0, equals);
  std::string_view value = hasValue ? item.substr(equals + 1) : std::string_view();
  if (key.empty()) return Fail(error, item, "a key is missing");
  if (!hasValue && !IsFlagKey(key)) {
    // Looks the key up before complaining of the value, so that a misspelt bare key is reported as
    // unknown and not as lacking a value.
    if (!IsSetUpKey(key) && !IsFaultKey(key) && !IsMediumKey(key) && !IsAddressKey(key)) {
      return Fail(error, item, "unknown key");
    }
    return Fail(error, item, "a value is missing");
  }
  if (IsSetUpKey(key)) {
    if (running) return Fail(error, item, "cannot be changed while the unit is served");
    if (key == "fixed" && !ParseFlag(value, hasValue, &unit->fixedAllowed)) {
      return Fail(error, item, "give fixed, fixed=1 or fixed=0");
    }
    // "fixed" has been stored by the test above and must not go on to ApplySetUpKey, which would
    // take it for a block count.
    return key == "fixed" || ApplySetUpKey(unit, key, value, item, error);
  }
  if (IsAddressKey(key)) {
    if (!ApplyAddressKey(unit, key, value, item, error)) return false;
    // A whole spec is checked once all its keys are read, so kind may come after them.
    const char* mismatch = running ? AddressMismatch(*unit) : nullptr;
    return mismatch == nullptr || Fail(error, item, mismatch);
  }
  if (IsMediumKey(key)) return ApplyMediumKey(unit, key, value, hasValue, item, error);
  if (IsFaultKey(key)) return ApplyFaultKey(unit, key, value, hasValue, item, error);
  return Fail(error, item, "unknown key");
}

// Applies the items from left to right, then makes the checks that need the complete unit: a path
// must be present and the address must fit the kind. spec must not be null. After a false return
// the unit may hold the items that came before the bad one.
bool ModrvParseUnitSpec(const char* spec, ModrvUnit* unit, std::string* error) {
  std::string_view rest(spec);
  if (rest.empty()) {
    *error = "empty unit spec";
    return false;
  }
  // Fault keys add up (several bad block ranges); any other key given twice is a slip
  // whose first value would silently lose, so it is refused.
  std::vector<std::string_view> seen;
  while (true) {
    // Splits at every comma and knows no quoting, so no value in a spec, a path or a name
    // included, can contain one.
    size_t comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    if (item.empty()) {
      *error = "unit spec \"" + ModrvShownName(spec) + "\": an empty item between commas";
      return false;
    }
    // Compares the key alone, so "wp" and "wp=0" count as the same key given twice.
    std::string_view key = item.substr(0, item.find('='));
    if (!IsFaultKey(key) && std::find(seen.begin(), seen.end(), key) != seen.end()) {
      return Fail(error, item, "the key is given twice");
    }
    seen.push_back(key);
    if (!ModrvApplyUnitKey(unit, item, false, error)) return false;
    if (comma == std::string_view::npos) break;
    // After a trailing comma this leaves rest empty; the loop goes round once more and refuses the
    // empty item, so "path=a," is an error.
    rest.remove_prefix(comma + 1);
  }
  if (unit->path.empty()) {
    *error = "unit spec \"" + ModrvShownName(spec) + "\": path=FILE is missing";
    return false;
  }
  // Done here and not per item because ModrvApplyUnitKey skips it when running is false.
  // "id=5,kind=ide" is therefore refused here, while "pos=1,kind=ide" passes although pos comes
  // first.
  if (const char* mismatch = AddressMismatch(*unit)) {
    *error = "unit spec \"" + ModrvShownName(spec) + "\": " + mismatch;
    return false;
  }
  return true;
}

// Returns a string literal, which the caller must not free. The limits and defaults in it are
// plain text and do not follow the code: a changed range, key or default above has to be changed
// here by hand.
const char* ModrvUnitUsage() {
  return "MO units: --unit SPEC, where SPEC is key=value items separated by commas;\n"
         "IMAGE alone is --unit path=IMAGE.\n"
         "  path=FILE            image, block device or sg node (required); a missing\n"
         "                       file is created sparse only when blocks= gives its size.\n"
         "                       A drive that answers SCSI commands (/dev/sdX, /dev/sgN)\n"
         "                       is asked for its name, address, medium, lock and format\n"
         "  fixed[=1]            serve a drive that is neither removable nor optical, or a\n"
         "                       disk without SCSI that is not removable (a fixed disk,\n"
         "                       refused without it)\n"
         "  kind=scsi|ide|slot   how the unit is attached (default scsi)\n"
         "  ha=N, id=N           SCSI host adapter and ID (default a drive's own, else 0;\n"
         "                       IDs 5, 6, 7 ...); two units never share an address\n"
         "  pos=N                IDE position: 0 PM, 1 PS, 2 SM, 3 SS (default next free)\n"
         "  slot=N               slot number (default the next free one from 0)\n"
         "  letters=D|D-F        drive letters of the unit, A to Y (default next free\n"
         "                       from D:)\n"
         "  block=512|1024|2048|4096\n"
         "                       block length (default 2048; a device's own sector\n"
         "                       size; a drive's READ CAPACITY); the formatter itself\n"
         "                       refuses 4096\n"
         "  blocks=N             block count (default size / block); an image shorter\n"
         "                       than that is extended (sparse) at the first write, and\n"
         "                       the end of the run says so; a run that writes nothing\n"
         "                       leaves it as it was\n"
         "  type=N               medium type reported (default 1; 0x81 and 0x84 need a\n"
         "                       low-level format, which turns them into 1 and 4)\n"
         "  wp[=1]               write-protected medium (so is a file without write bits)\n"
         "  name=TEXT            the unit's identification text, at most 51 characters\n"
         "                       (default a drive's vendor, product and revision)\n"
         "  format-seconds=S     how long a low-level format takes (default 3; 0.5 works)\n"
         "  version=X.Y          driver version in its identification (default 1.50)\n"
         "  ident=TEXT           first 5 bytes of the identification reply (default MOD\n"
         "                       and the kind's two digits: MOD01, MOD02, MOD04)\n"
         "  unit-flag=N          the unit byte of the unit information (default 1)\n"
         "Faults for tests (the keys with ranges and codes may be given more than once):\n"
         "  read-error=B[-C]     reads touching blocks B to C fail, DOS error 30\n"
         "  write-error=B[-C]    writes touching blocks B to C fail, DOS error 29\n"
         "  not-ready[=1]        medium type 0xFF; reads, writes and the format fail, 21\n"
         "  dos-error=rN:E       receive request N fails with DOS error E (sN:E: send N)\n"
         "  reply-length=N:L     the reply-length request for receive request N says L\n"
         "  format-state=N       a low-level format ends with state N, not 1 (2 failed)\n"
         "  critical=KIND[:T]    block reads and writes raise a critical error through\n"
         "                       int 24h, KIND not-ready or read-fault, T times (default\n"
         "                       every time)\n"
         "  fail-request=N[+][:E]\n"
         "                       the Nth receive or send request to the unit (counting\n"
         "                       reply-length requests; with + every one from the Nth)\n"
         "                       fails with DOS error E (default 31, general failure)\n"
         "  power-cut=N          a drive with a volatile write cache whose power is cut\n"
         "                       at the Nth block write: writes wait for a flush; at the\n"
         "                       cut that write lands, the ones waiting before it are\n"
         "                       lost, and the program is killed\n";
}
