#!/usr/bin/env bash
# Checks the package that ships with zepset (installer/package): its message file against
# the rules by which zepset reads it, the read-me, and the files that the lists name. The
# checker is itself checked on broken copies of the package. When the zepset program is
# built ($ZEPSET executable), it is driven with the shipped package over a scratch DOS
# tree, and what it writes is compared byte by byte with the texts of the message file,
# rendered here independently.
set -euo pipefail
export LC_ALL=C

src=${SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
pkg=$src/installer/package
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The message file lies beside the program: its path cut at the first "." with ".MSG"
# appended. The program's path is A:\ZEPSET.EXE unless told otherwise.
program='A:\ZEPSET.EXE'
msg_dos=${program%%.*}.MSG
msg_name=${msg_dos##*\\}

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Escape conversion as the installer does it: one pass from the left, so the character
# that an escape yields is never looked at again; an unknown escape is kept as it stands.
awk_unescape='
function unescape(t,    out, i, c, n) {
  out = ""
  for (i = 1; i <= length(t); i++) {
    c = substr(t, i, 1)
    if (c != "\\") { out = out c; continue }
    n = substr(t, i + 1, 1)
    if (n == "n") out = out "\n"
    else if (n == "t") out = out "\t"
    else if (n == "r") out = out "\r"
    else if (n == "a") out = out "\007"
    else if (n == "\\") out = out "\\"
    else { unknown_escape = 1; out = out c; continue }
    i++
  }
  return out
}'

# ---------------------------------------------------------------------------------------
# Static checks of a package directory. Prints one line per fault; fails when there is any.
# ---------------------------------------------------------------------------------------
check_package() {
  local dir=$1 msg=$1/$msg_name
  if [ ! -f "$msg" ]; then
    echo "$msg_name: missing"
    return 1
  fi
  # The last line must end with its line end too, or a header there loses a character.
  if [ "$(tail -c 2 "$msg" | od -An -tx1 | tr -d ' ')" != 0d0a ]; then
    echo "$msg_name: the last line does not end with CR LF"
    return 1
  fi
  awk -v dir="$dir" -v msgname="$msg_name" "$awk_unescape"'
function fault(s) { print msgname ": " s; faults++ }
function isblank(t) { return t ~ /^[ \t]*$/ }
function isletter(c) { return c ~ /^[A-Za-z]$/ }
function isdigit(c) { return c ~ /^[0-9]$/ }
# A plain DOS file name in capitals: up to 8 characters, a "." and up to 3 more.
function dosname(t,    i, b, e) {
  i = index(t, ".")
  b = i ? substr(t, 1, i - 1) : t
  e = i ? substr(t, i + 1) : ""
  if (i && e == "") return 0
  return b ~ /^[A-Z0-9_$~!#&@-]+$/ && length(b) <= 8 && \
    (e == "" || (e ~ /^[A-Z0-9_$~!#&@-]+$/ && length(e) <= 3))
}
function exists(p,    l, r) { r = (getline l < p); if (r >= 0) close(p); return r >= 0 }
function begins(t, k) { return substr(t, 1, length(k)) == k }
# The value of a key=value line: the first word after the first "=", or "".
function value(t,    i) {
  i = index(t, "=")
  if (i == 0) return ""
  t = substr(t, i + 1)
  sub(/^[ \t]+/, "", t)
  sub(/[ \t].*$/, "", t)
  return t
}
# The key of a subsection line: what stands before the "=" and before the first blank.
function keyof(t) {
  t = substr(t, 1, index(t, "=") - 1)
  sub(/[ \t].*$/, "", t)
  return t
}
function lines(s) { return (s in count) ? count[s] : 0 }

# A message text: escapes known, every conversion fed by an insert image of its kind.
# images: one letter per image in order, s = text, c = character code, n = 32-bit number.
function check_text(where, t, images,    i, n, rest, cvt, conv, k, want, islong) {
  unknown_escape = 0
  t = unescape(t)
  if (unknown_escape)
    fault(where ": a backslash that starts no escape (write \\\\ for one backslash)")
  n = length(t); k = 0
  for (i = 1; i <= n; i++) {
    if (substr(t, i, 1) != "%") continue
    rest = substr(t, i + 1)
    if (substr(rest, 1, 1) == "%") { i++; continue }
    if (!match(rest, /^[-+ #0]*[0-9]*(\.[0-9]*)?(l|h)?[a-zA-Z]/)) {
      fault(where ": a percent sign that starts no conversion (write %% for one)")
      continue
    }
    cvt = substr(rest, 1, RLENGTH); i += RLENGTH; k++
    want = substr(images, k, 1)
    conv = substr(cvt, length(cvt), 1)
    islong = cvt ~ /l[a-zA-Z]$/
    if (want == "")
      fault(where ": conversion %" cvt " has no insert image")
    else if (want == "s" && (conv != "s" || islong))
      fault(where ": conversion %" cvt " for a text insert (use %s)")
    else if (want == "c" && (conv != "c" || islong))
      fault(where ": conversion %" cvt " for a drive letter insert (use %c)")
    else if (want == "n" && !(islong && conv ~ /[diu]/))
      fault(where ": conversion %" cvt " for a number insert (use %ld)")
  }
  return t
}

# A whole-section message: no line may hold "=".
function check_whole(s, images,    i, t) {
  if (!lines(s)) { fault("section " s " is missing or empty"); return }
  for (i = 1; i <= count[s]; i++) {
    t = check_text(s " line " i, body[s, i], images)
    if (index(t, "="))
      fault("whole-section message " s " holds an equals sign in line " i ": it is shown only up to there")
  }
}

# A section with subsections. subs: name=images pairs, blank separated; params: the
# parameter keys that may stand there too; opt: the subsections that may be left out.
function check_subs(s, subs, params, opt,    i, j, n, m, t, k, nm, img, known, req, shown, p, optional, leaks) {
  if (!lines(s)) { fault("section " s " is missing or empty"); return }
  n = split(subs, req, " ")
  for (j = 1; j <= n; j++) { split(req[j], p, "="); nm[j] = p[1]; img[p[1]] = p[2]; known[p[1]] = 1 }
  m = split(params, p, " ")
  for (j = 1; j <= m; j++) known[p[j]] = 2
  m = split(opt, p, " ")
  for (j = 1; j <= m; j++) optional[p[j]] = 1
  for (i = 1; i <= count[s]; i++) {
    t = body[s, i]
    if (!index(t, "=")) {
      fault(s " line " i " has no equals sign: no subsection behind it can be shown")
      continue
    }
    k = keyof(t)
    if (k == "") { fault(s " line " i " has an empty key: it is shown for every subsection"); continue }
    leaks = 0
    for (j = 1; j <= n; j++)
      if (nm[j] != k && begins(nm[j], k)) {
        fault(s " line " i ": key " k " is also shown for subsection " nm[j])
        leaks++
      }
    if (!(k in known)) { if (!leaks) fault(s " line " i ": key " k " is read by nothing"); continue }
    if (known[k] == 1) { check_text(s "/" k, substr(t, index(t, "=") + 1), img[k]); shown[k] = 1 }
  }
  for (j = 1; j <= n; j++)
    if (!(nm[j] in shown) && !(nm[j] in optional))
      fault("subsection " s "/" nm[j] " is missing")
}

# A subsection that is shown several times in a row with new inserts (the pause of the pager,
# the notes after each system file) writes only its last line from the second time on:
# it must say everything in one line.
function check_single(s, k,    i, n) {
  for (i = 1; i <= lines(s); i++)
    if (index(body[s, i], "=") && keyof(body[s, i]) == k) n++
  if (n > 1) fault("subsection " s "/" k " has " n " lines: shown again, it writes only its last")
}

# The first parameter line whose first characters are the key.
function param(s, key,    i) {
  for (i = 1; i <= lines(s); i++)
    if (begins(body[s, i], key)) return body[s, i]
  return ""
}

# A bound or a figure count as the option editor checks it; sets vnum to its value.
# kind 0: digits only; kind 2: a number or a single letter.
function valuecheck(t, kind, limit,    i, c) {
  vnum = 0
  if (t == "" || length(t) > limit) return 1
  for (i = 1; i <= length(t); i++) {
    c = substr(t, i, 1)
    if (isdigit(c)) { if (kind == 2 && !isdigit(substr(t, 1, 1))) return 1; vnum = vnum * 10 + c }
    else if (kind == 0 || !isletter(c) || length(t) != 1) return 1
  }
  return 0
}

# The option words of one driver prototype line, walked as the option editor walks them:
# settings that a section leaves unset carry over from the word before on the same line.
function check_options(line, driver, words,    n, w, i, j, s, t, k, v, def, fig, minS, maxS, applies, valued, conf, m) {
  def = "N"; fig = 1; minS = "0"; maxS = "9"
  n = split(words, w, /[ \t]+/)
  for (i = 1; i <= n; i++) {
    s = w[i]
    if (s == "") continue
    if (!lines(s)) { fault("option word " s " of line " line " has no section"); continue }
    optsection[s] = 1
    applies = 0; valued = 0; conf = ""
    for (j = 1; j <= count[s]; j++) {
      t = body[s, j]; v = value(t)
      if (begins(t, "OptionValueGet")) valued = 1
      else if (begins(t, "ApplyDeviceDriver")) {
        if (v == "") fault(s ": ApplyDeviceDriver without a value")
        else if (toupper(v) == driver) applies = 1
      } else if (begins(t, "OptionValueFigures")) {
        if (valuecheck(v, 0, 1)) fault(s ": OptionValueFigures is not a single digit")
        else fig = vnum
      } else if (begins(t, "OptionMinValue")) {
        if (valuecheck(v, 2, 2)) fault(s ": OptionMinValue is not one or two digits or one letter")
        else minS = v
      } else if (begins(t, "OptionMaxValue")) {
        if (valuecheck(v, 2, 2)) fault(s ": OptionMaxValue is not one or two digits or one letter")
        else maxS = v
      } else if (begins(t, "OptionConfirmDefault")) {
        if (v !~ /^[YyNn]$/) fault(s ": OptionConfirmDefault is not one of Y, y, N, n")
        else def = v
      } else if (begins(t, "OptionConfirm"))
        conf = t
    }
    if (length(minS) > fig || length(maxS) > fig)
      fault(s ": a bound is longer than OptionValueFigures")
    if (fig > 1 && (!isdigit(substr(minS, 1, 1)) || !isdigit(substr(maxS, 1, 1))))
      fault(s ": a letter bound with more than one figure")
    if (!applies) { fault(s ": no ApplyDeviceDriver line names " driver); continue }
    if (conf == "") fault(s ": no OptionConfirm question")
    # The answer that Enter takes, where the question shows it in brackets.
    if (match(conf, /\[[YyNn]\]/) && toupper(substr(conf, RSTART + 1, 1)) != toupper(def))
      fault(s ": the question shows the default " substr(conf, RSTART, 3) " but Enter answers " def)
    # An upgrade offers the answer of the driver line in use: the question shows it by its insert.
    if (match(conf, /\[[YyNn]\]/))
      fault(s ": the question shows a fixed default " substr(conf, RSTART, 3) "; an upgrade may offer the other (use [%s])")
    if (valued) {
      # The value prompt has no way out but an accepted entry: some entry must pass.
      if (isdigit(substr(minS, 1, 1)) != isdigit(substr(maxS, 1, 1)))
        fault(s ": one bound is a number and the other a letter: no entry is accepted")
      else if (isdigit(substr(minS, 1, 1)) ? (minS + 0 > maxS + 0) : (toupper(minS) > toupper(maxS)))
        fault(s ": OptionMinValue lies above OptionMaxValue: no entry is accepted")
    }
  }
}

# A program named by an AUTOEXEC.BAT command: what stands before the first blank, tab or
# ".", after the last ":" or backslash.
function basename(t) {
  sub(/[ \t.].*$/, "", t)
  sub(/^.*[:\\]/, "", t)
  return toupper(t)
}

# A text file of the package: CR LF line ends, printable characters, lines of at most
# width characters. Sets flines to its line count and ffirst to its first line.
function check_textfile(name, width,    p, l, n, r) {
  p = dir "/" name; n = 0; ffirst = ""
  while ((r = (getline l < p)) > 0) {
    n++
    if (l !~ /\r$/) { fault(name " line " n " does not end with CR LF"); break }
    sub(/\r$/, "", l)
    if (n == 1) ffirst = l
    if (l ~ /[\000-\037\177]/) fault(name " line " n " holds a control character")
    if (length(l) > width) fault(name " line " n " is longer than " width " characters")
  }
  close(p)
  flines = n
  return r == 0
}

# One line of the message file: its own rules, a section header, or a line of the current
# section body.
function take_line(line,    raw, name) {
  raw = line
  if (raw !~ /\r$/) fault("line " NR " does not end with CR LF")
  sub(/\r$/, "", raw)
  # Lines are read 255 characters at a time, the line end included.
  if (length(raw) + 2 > 255) fault("line " NR " is longer than 255 characters with its line end")
  if (raw ~ /[\000-\037\177]/) fault("line " NR " holds a control character (tabs and Ctrl-Z included)")
  if (substr(raw, 1, 2) == "*[") {
    name = substr(raw, 3)
    if (name !~ /\]$/) fault("header in line " NR " has text after its \"]\" or none")
    sub(/\]$/, "", name)
    if (name == "") fault("header in line " NR " has an empty name: no section behind it can be found")
    if (name in count) fault("section " name " comes twice: the second one is never read")
    if (length(name) > 79) fault("section name " name " is longer than 79 characters")
    if (name == "Dummy") fault("a section Dummy: that name restarts the walk of option sections")
    sections++
    if (sections == 101) fault("more than 100 sections: the file cannot be opened")
    order[sections] = name; count[name] = 0; cur = name
    return
  }
  if (cur == "" || isblank(raw)) return
  body[cur, ++count[cur]] = raw
}

# Every message section, whole or with subsections, its texts and inserts.
function check_messages() {
  check_whole("StartMessage", "s")
  check_whole("MainMenu", "")
  check_whole("EndMessage", "")
  check_whole("InputInstallPath", "s")
  check_whole("ReInstallConfirm", "s")
  check_whole("InstallConfirm", "s")
  check_whole("CancelMessage", "")
  check_whole("CopySkip", "")
  check_whole("CopyStart", "ss")
  check_whole("CopyEnd", "ss")
  check_whole("CopyError", "ss")
  check_whole("ConfigUpdateConfirm", "")
  check_subs("ErrorMessage", "ParSecNotFound=s InvalidParSec=s FileReadError=s FileWriteError=s " \
    "WorkFileCreatError= getcwdRequestError= chdirRequestError= ReadMeNotFound=s " \
    "MakeDirectoryError= MemoryError=", "", "")
  check_subs("PauseReadMe", "More= EndWait=", "", "")
  check_subs("SystemFileDrive", "InputPrompt=c", "DefaultDrive", "")
  check_subs("PathInputForAutoexec", "InputPrompt=ss", "ApplyExeFile", "")
  check_subs("UpdateGuide", "BackUp=ss Sample=ss Created=s Unchanged=ss ChangedMeanwhile=s", "", "Created Unchanged")
  check_subs("UpdateRecord", "Completed= PutBack= NothingReplaced= DryRun= NotPutBack=ss", "", "")
  check_subs("UpdatePreview", "Heading=s NoChange=s NothingChanges=", "", "")
  check_subs("DryRun", "Copy=ss BackUp=ss Sample=ss Created=s Unchanged=ss End=", "", "")
  check_subs("Summary", "Heading= Copied=ss NotCopied=s Replaced=ss Created=s Example=ss Unchanged=ss", "", "")
  check_single("Summary", "Replaced")
  check_single("Summary", "Created")
  check_single("Summary", "Example")
  check_single("Summary", "Unchanged")
  check_single("PauseReadMe", "More")
  check_single("UpdateGuide", "BackUp")
  check_single("UpdateGuide", "Sample")
  check_single("UpdateGuide", "Created")
  check_single("UpdateGuide", "Unchanged")
}

# The read-me, in the program directory; every file of the lists gets named in it.
function check_readme(    l) {
  readme = lines("ReadMeFileName") ? body["ReadMeFileName", 1] : ""
  if (readme == "") fault("section ReadMeFileName is missing or empty")
  else if (!dosname(readme) || !exists(dir "/" readme)) fault("read-me " readme " is not a file of the package")
  else {
    check_textfile(readme, 79)
    # The pager pauses after every 22 lines: the notes take more than two pauses.
    if (flines <= 44) fault("read-me " readme " has " flines " lines: it does not fill more than two pages")
    while ((getline l < (dir "/" readme)) > 0) readme_text = readme_text " " toupper(l)
    close(dir "/" readme)
  }
}

# The directory the package is installed to.
function check_install_path(    t) {
  t = lines("InstallPath") ? body["InstallPath", 1] : ""
  if (t == "") fault("section InstallPath is missing or empty")
  else if (!index(t, "\\") || !isletter(substr(t, 1, 1)) || substr(t, 2, 1) != ":")
    fault("InstallPath " t " is not a drive letter, colon and path with a backslash")
}

# The drive offered for the system files.
function check_default_drive(    t) {
  t = param("SystemFileDrive", "DefaultDrive")
  if (t != "" && !isletter(substr(value(t), 1, 1))) fault("DefaultDrive does not begin with a letter")
}

# The programs whose AUTOEXEC.BAT directory the user is asked for.
function check_autoexec_questions(    i, n, t) {
  n = 0
  for (i = 1; i <= lines("PathInputForAutoexec"); i++) {
    t = body["PathInputForAutoexec", i]
    if (!begins(t, "ApplyExeFile")) continue
    if (++n > 19) fault("more than 19 ApplyExeFile lines")
    if (value(t) == "") fault("ApplyExeFile line without a value")
    else asked[toupper(value(t))] = 1
  }
}

# DOS version directions: ranges of major versions, each naming a version section.
function check_dos_versions(    i, t, r, s, from, to) {
  if (lines("DOSVerDirection") > 9) fault("more than 9 DOSVerDirection lines")
  for (i = 1; i <= lines("DOSVerDirection"); i++) {
    t = body["DOSVerDirection", i]
    r = t; sub(/[ \t=].*$/, "", r)
    if (length(r) == 1 && isdigit(r)) { from = r; to = r }
    else if (length(r) == 2 && !isdigit(substr(r, 1, 1)) && isdigit(substr(r, 2, 1))) { from = 0; to = substr(r, 2, 1) }
    else if (length(r) == 2 && isdigit(substr(r, 1, 1)) && !isdigit(substr(r, 2, 1))) { from = substr(r, 1, 1); to = 9 }
    else if (length(r) == 3 && isdigit(substr(r, 1, 1)) && isdigit(substr(r, 3, 1))) { from = substr(r, 1, 1); to = substr(r, 3, 1) }
    else { fault("DOSVerDirection line " i ": range " r " is not a digit range"); continue }
    if (from + 0 > to + 0) fault("DOSVerDirection line " i ": range " r " covers no version")
    s = value(t)
    if (s == "") continue
    read_by[s] = 1
    if (!lines(s)) { fault("version section " s " is missing or empty"); continue }
    if (param(s, "MessageType") == "") fault("version section " s " has no MessageType line")
    check_subs(s, "MessageImage=nn", "MessageType", "")
  }
}

# Driver prototype lines: keyword, "=", the bare driver file name, option words.
function check_driver_lines(    i, n, t, s, kw, drv, rest) {
  n = lines("DeviceEquPrototype")
  if (n == 0) fault("section DeviceEquPrototype is missing or empty")
  if (n > 9) fault("more than 9 DeviceEquPrototype lines")
  for (i = 1; i <= n; i++) {
    t = body["DeviceEquPrototype", i]
    kw = substr(t, 1, index(t, "=") - 1)
    if (toupper(kw) !~ /^(DEVICE|DEVICEHIGH) *$/) fault("DeviceEquPrototype line " i ": " kw " is not a DEVICE keyword")
    drv = value(t)
    if (drv == "") { fault("DeviceEquPrototype line " i " has no driver file name"); continue }
    if (!dosname(drv) || !exists(dir "/" drv)) fault("driver " drv " is not a file of the package")
    driver[i] = toupper(drv); copied[toupper(drv)] = "driver"
    rest = substr(t, index(t, "=") + 1); sub(/^[ \t]*[^ \t]+/, "", rest)
    check_options(i, toupper(drv), rest)
  }
  for (s in optsection) {
    read_by[s] = 1
    check_subs(s, "OptionConfirm=s OptionValueGet=sss OptionValueKept=sss", \
      "ApplyDeviceDriver OptionValueFigures OptionMinValue OptionMaxValue OptionConfirmDefault", \
      "OptionValueGet OptionValueKept")
  }
}

# File lists: plain names of files in the package, each copied once. The driver files
# are copied after OtherTransferFiles when that list names at least one file.
function check_file_lists(    i, j, t, d, nlist, list) {
  if (!lines("OtherTransferFiles")) for (d in copied) delete copied[d]
  nlist = split("OtherTransferFiles TransferFiles", list, " ")
  for (j = 1; j <= nlist; j++) {
    if (!lines(list[j])) fault("section " list[j] " is missing or empty")
    for (i = 1; i <= lines(list[j]); i++) {
      t = body[list[j], i]
      if (!dosname(t) || !exists(dir "/" t)) { fault(list[j] ": " t " is not a file of the package"); continue }
      if (t in copied) fault(list[j] ": " t " is copied twice")
      copied[t] = list[j]
    }
  }
  for (i = 1; i <= lines("DeviceEquPrototype"); i++)
    if (i in driver && !(driver[i] in copied)) fault("driver " driver[i] " is never copied")
  for (t in copied) {
    if (readme != "" && !index(readme_text, t)) fault("the read-me does not mention " t)
    # A listed program or driver that is no real one must say so in its first line.
    if (t ~ /\.(EXE|COM|SYS)$/ && check_textfile(t, 79) && toupper(ffirst) !~ /STAND-IN/)
      fault(t " is a text file whose first line does not call it a stand-in")
  }
}

# The backup and example files take these 3 characters as their extension.
function check_backup_extension(    t) {
  t = lines("SaveFileSuffixName") ? substr(body["SaveFileSuffixName", 1], 1, 3) : ""
  if (t == "") fault("section SaveFileSuffixName is missing or empty")
  else if (t !~ /^[A-Z0-9_$-]+$/) fault("backup extension " t " is not a DOS extension")
  else if (t == "SYS" || t == "BAT") fault("backup extension " t ": the backup would be the system file itself")
}

# Where the driver line goes in CONFIG.SYS.
function check_config_directions(    i, n, t) {
  n = lines("ConfigSysEditDirection")
  if (n == 0) fault("section ConfigSysEditDirection is missing or empty")
  if (n > 10) fault("more than 10 ConfigSysEditDirection lines: the rest are not read")
  for (i = 1; i <= n; i++) {
    t = body["ConfigSysEditDirection", i]
    if (!begins(t, "PrePositive") && !begins(t, "PostPositive")) fault("ConfigSysEditDirection line " i " is neither PrePositive nor PostPositive")
    else if (value(t) == "") fault("ConfigSysEditDirection line " i " has no file name")
  }
}

# AUTOEXEC.BAT commands: a program of the package without a directory, then arguments.
function check_autoexec_commands(    i, j, t, b, c, w, nlist, list) {
  nlist = split("ReplaceAutoexec RemarkAutoexec", list, " ")
  for (j = 1; j <= nlist; j++) {
    if (!lines(list[j])) fault("section " list[j] " is missing or empty")
    for (i = 1; i <= lines(list[j]); i++) {
      t = body[list[j], i]
      b = basename(t)
      if (b == "" || t ~ /^[ \t.]/) { fault(list[j] " line " i " names no program: it would match every line"); continue }
      w = t; sub(/[ \t].*$/, "", w)
      if (w ~ /[:\\]/) fault(list[j] " line " i " has a directory: the installer puts one in front")
      else if (!(toupper(w) in copied) && !((toupper(w) ".EXE") in copied) && !((toupper(w) ".COM") in copied))
        fault(list[j] " line " i ": " w " is not a file that the installer copies")
      if (b in command) fault(list[j] " line " i ": " b " has a command already")
      command[b] = t
    }
  }
  for (b in command) for (c in command)
    if (b != c && index(toupper(command[c]), b)) fault("command for " b " also matches the command " command[c])
  for (b in asked) if (!(b in command)) fault("ApplyExeFile " b " names no command of ReplaceAutoexec or RemarkAutoexec")
}

# Every section is read by something: the fixed ones, and those that other sections name.
function check_every_section_read(    i, fixed) {
  split("StartMessage MainMenu EndMessage InputInstallPath ReInstallConfirm InstallConfirm " \
    "CancelMessage CopySkip CopyStart CopyEnd CopyError ConfigUpdateConfirm ErrorMessage " \
    "PauseReadMe SystemFileDrive PathInputForAutoexec UpdateGuide ReadMeFileName InstallPath " \
    "DOSVerDirection DeviceEquPrototype TransferFiles OtherTransferFiles SaveFileSuffixName " \
    "ConfigSysEditDirection ReplaceAutoexec RemarkAutoexec UpdatePreview DryRun Summary UpdateRecord", fixed, " ")
  for (i in fixed) read_by[fixed[i]] = 1

  for (i = 1; i <= sections; i++)
    if (!(order[i] in read_by)) fault("section " order[i] " is read by nothing")
}

{ take_line($0) }

END {
  if (sections == 0) { fault("no sections"); exit 1 }

  check_messages()
  check_readme()
  check_install_path()
  check_default_drive()
  check_autoexec_questions()
  check_dos_versions()
  check_driver_lines()
  check_file_lists()
  check_backup_extension()
  check_config_directions()
  check_autoexec_commands()
  check_every_section_read()
  exit faults > 0
}' "$msg"
}

if ! out=$(check_package "$pkg"); then
  fail "the shipped package breaks the rules:"
  echo "$out" >&2
fi

# ---------------------------------------------------------------------------------------
# The checker catches what it is there for: one fault put into a copy of the package per
# case, with a part of the report that it must give.
# ---------------------------------------------------------------------------------------
msg_sed() { sed -i "$@" "$msg_name"; }
msg_add() { printf '%s\r\n' "$@" >> "$msg_name"; }
many_sections() { local i; for ((i = 0; i < 80; i++)); do msg_add "*[Spare$i]" 'x'; done; }

faults=(
  "whole-section message with =|msg_sed 's/^   3   End/   3 = End/'|MainMenu holds an equals sign"
  "option word without section|msg_sed 's#^\(DEVICE=.*\)\r\$#\1 /Q\r#'|option word /Q of line 1 has no section"
  "line over 255 characters|msg_add \"MemoryError=\$(printf 'x%.0s' {1..260})\"|is longer than 255 characters"
  "section count over 100|many_sections|more than 100 sections"
  "required section missing|msg_sed 's/^\*\[CopySkip\]/*[CopySkipped]/'|section CopySkip is missing"
  "required subsection missing|msg_sed '/^MemoryError=/d'|ErrorMessage/MemoryError is missing"
  "listed file missing|rm MOINFO.EXE|TransferFiles: MOINFO.EXE is not a file"
  "driver file missing|rm KVMODRV.SYS|driver KVMODRV.SYS is not a file"
  "section named Dummy|msg_add '*[Dummy]' 'x'|a section Dummy"
  "text after the header's ]|msg_sed 's/^\*\[MainMenu\]/*[MainMenu] /'|has text after its"
  "header with an empty name|msg_sed 's/^\*\[CopySkip\]/*[]/'|has an empty name"
  "LF line ends|msg_sed 's/\r\$//'|does not end with CR LF"
  "single backslash in a text|msg_sed 's/^C:\\\\\\\\MOTOOLS/C:\\\\MOTOOLS/'|a backslash that starts no escape"
  "conversion of the wrong kind|msg_sed 's/\[%c\]/[%s]/'|conversion %s for a drive letter"
  "conversion without an image|msg_sed 's/^The installation has been cancelled\./& %s/'|has no insert image"
  "key that leaks into another subsection|msg_sed 's/^MemoryError=/File=/'|key File is also shown for subsection FileReadError"
  "notes of two lines|msg_sed 's/^\\(Sample=.*\\)\r\$/\\1\r\nSample=and more.\r/'|UpdateGuide/Sample has 2 lines"
  "subsection line without =|msg_sed 's/^More=/More /'|has no equals sign"
  "option bound of three digits|msg_sed 's/^OptionMaxValue=32/OptionMaxValue=320/'|OptionMaxValue is not one or two digits"
  "option minimum above maximum|msg_sed 's/^OptionMinValue=1\r\$/OptionMinValue=9\r/'|no entry is accepted"
  "option default unlike the question|msg_sed 's/^\\(OptionConfirm=Verify.*\\)\\[%s\\]/\\1[Y]/; s/^OptionConfirmDefault=Y/OptionConfirmDefault=N/'|shows the default [Y] but Enter answers N"
  "option for another driver only|msg_sed 's/^ApplyDeviceDriver=KVMODRV.SYS\r\$/ApplyDeviceDriver=OTHER.SYS\r/'|no ApplyDeviceDriver line names KVMODRV.SYS"
  "malformed DOS version range|msg_sed 's/^3-4=/10=/'|range 10 is not a digit range"
  "version section without MessageType|msg_sed '/^MessageType=Yes/d'|has no MessageType line"
  "backup extension SYS|msg_sed 's/^ZEP\r\$/SYS\r/'|the backup would be the system file itself"
  "command with a directory|msg_sed 's/^MOINFO.EXE \/S/C:\\\\MO\\\\MOINFO.EXE \/S/'|has a directory"
  "command that matches another|msg_sed 's/^MOINFO.EXE \/S/MOINFO.EXE \/S \/C:MOCACHE/'|also matches the command"
  "section read by nothing|msg_add '*[Spare]' 'x'|section Spare is read by nothing"
  "read-me of two pages|head -n 40 README.TXT > R && mv R README.TXT|does not fill more than two pages"
  "read-me line over 79|printf '%080d\r\n' 0 >> README.TXT|longer than 79 characters"
  "stand-in not labelled|printf 'hello\r\n' > MOCACHE.EXE|does not call it a stand-in"
)
for case in "${faults[@]}"; do
  IFS='|' read -r what action expect <<< "$case"
  copy=$work/broken
  rm -rf "$copy"; cp -r "$pkg" "$copy"
  (cd "$copy" && eval "$action")
  if out=$(check_package "$copy"); then
    fail "checker passed a package with: $what"
  elif ! grep -qF -- "$expect" <<< "$out"; then
    fail "checker on a package with $what did not report '$expect'; it said:"$'\n'"$out"
  fi
done

# ---------------------------------------------------------------------------------------
# The real program with the shipped package.
# ---------------------------------------------------------------------------------------
if [ ! -x "${ZEPSET:-}" ]; then
  echo "zepset is not built (ZEPSET=${ZEPSET:-}): only the static checks ran"
  [ "$failures" -eq 0 ] || { echo "$failures failed" >&2; exit 1; }
  exit 0
fi

# A message as the installer shows it: the lines of a whole section, or those of one
# subsection (mode "last": only its last line, as a repeated prompt shows it), escapes
# converted, inserts filled in. Images: s:TEXT or n:NUMBER.
render() {
  local section=$1 sub=$2 mode=$3; shift 3
  RENDER_SECTION=$section RENDER_SUB=$sub RENDER_MODE=$mode \
  RENDER_IMAGES=$(printf '%s\034' "$@") awk "$awk_unescape"'
BEGIN {
  section = ENVIRON["RENDER_SECTION"]; subsec = ENVIRON["RENDER_SUB"]; mode = ENVIRON["RENDER_MODE"]
  n = split(ENVIRON["RENDER_IMAGES"], im, "\034")
  for (i = 1; i <= 8; i++) {
    if (substr(im[i], 1, 2) == "n:") a[i] = substr(im[i], 3) + 0
    else a[i] = substr(im[i], 3)
  }
}
{ sub(/\r$/, "") }
substr($0, 1, 2) == "*[" { if (inside) exit; inside = ($0 == "*[" section "]"); next }
!inside || /^[ \t]*$/ { next }
{
  t = unescape($0)
  if (subsec != "") {
    k = substr(t, 1, index(t, "=") - 1); sub(/[ \t].*$/, "", k)
    if (substr(subsec, 1, length(k)) != k) next
    t = substr(t, index(t, "=") + 1)
  }
  text[++lines] = t
}
END {
  for (i = (mode == "last" ? lines : 1); i <= lines; i++)
    printf(text[i], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8])
}' "$pkg/$msg_name"
}

# The read-me as the pager types it: a line end first, a pause after every 22 lines, and a
# last pause when fewer than 5 lines of the screen are left; the read-me's own line end after.
render_readme() {
  local name
  name=$(awk '{ sub(/\r$/, "") } $0 == "*[ReadMeFileName]" { getline; sub(/\r$/, ""); print; exit }' "$pkg/$msg_name")
  printf '\n'
  local count=0 pauses=0 line
  while IFS= read -r line || [ -n "$line" ]; do
    printf '%s\n' "${line%$'\r'}"
    count=$((count + 1))
    if [ "$count" -eq 22 ]; then
      printf '\n'
      if [ "$pauses" -eq 0 ]; then render PauseReadMe More all; else render PauseReadMe More last; fi
      printf '\n'
      count=0; pauses=$((pauses + 1))
    fi
  done < "$pkg/$name"
  if [ "$count" -ge 19 ]; then
    printf '\n'; render PauseReadMe EndWait all; printf '\n\n'
    pauses=$((pauses + 1))
  fi
  printf '\n'
  echo "$pauses" > "$work/pauses"
}

# Runs zepset over a fresh DOS tree: A: a copy of the package, C: an empty drive that a
# case may fill first. Standard input is the given text; a run that waits for more input
# than the script holds is stopped by the time bound, and one that loops writing is cut
# off after a bounded amount of output.
run_zepset() {
  local input=$1; shift
  rm -rf "$work/A" "$work/C"
  cp -r "$pkg" "$work/A"
  [ -z "${prepare_a:-}" ] || (cd "$work/A" && eval "$prepare_a")
  mkdir "$work/C"
  [ -z "${prepare:-}" ] || (cd "$work/C" && eval "$prepare")
  (cd "$work/C" && find . | sort > "$work/C.before")
  set +e
  printf '%b' "$input" | timeout 20 "$ZEPSET" --drive "A=$work/A" --drive "C=$work/C" "$@" \
    2> "$work/stderr" | head -c 1000000 > "$work/actual"
  status=${PIPESTATUS[1]}
  set -e
}

# Compares what zepset wrote and how it ended with the expectation, and that the package
# drive and the C: drive are as they were: none of these passes writes anything.
verdict() {
  local what=$1 want_status=$2
  if ! cmp -s "$work/expected" "$work/actual"; then
    fail "$what: output differs from the message file's texts (- expected, + zepset):"
    diff -u <(cat -A "$work/expected") <(cat -A "$work/actual") | sed -n '3,60p' >&2 || true
    sed -n '1,10p' "$work/stderr" >&2
  fi
  [ "$status" -eq "$want_status" ] || fail "$what: exit status $status, not $want_status"
  [ -n "${prepare_a:-}" ] || diff -r "$pkg" "$work/A" > /dev/null || fail "$what: the package drive A: was changed"
  (cd "$work/C" && find . | sort) | cmp -s - "$work/C.before" || fail "$what: drive C: was changed"
}

start() { render StartMessage "" all s:"Version 1.1"; render MainMenu "" all; }

# Leaving at once.
prepare=
run_zepset '3\n'
{ start; printf '\r'; } > "$work/expected"
verdict "menu entry 3" 0

# The read-me, page by page: one key per pause.
render_readme > "$work/readme"
pauses=$(cat "$work/pauses")
[ "$pauses" -ge 2 ] || fail "the read-me pauses only $pauses times"
run_zepset "1\n$(printf 'k%.0s' $(seq "$pauses"))3\n"
{ start; cat "$work/readme"; render MainMenu "" all; printf '\r'; } > "$work/expected"
verdict "menu entry 1 (read-me)" 0

# An installation pass up to the earlier-installation question, answered no. Each case: a
# name, what C: holds at the start, the DOS version, the answers, and the texts expected.
install_path=$(awk '{ sub(/\r$/, "") } $0 == "*[InstallPath]" { getline; sub(/\r$/, ""); print; exit }' "$pkg/$msg_name")
drive=$(awk '{ sub(/\r$/, "") } /^DefaultDrive=/ { sub(/^DefaultDrive=[ \t]*/, ""); print substr($0, 1, 1); exit }' "$pkg/$msg_name")
driver=$(awk '{ sub(/\r$/, "") } p { sub(/^[^=]*=[ \t]*/, ""); sub(/[ \t].*/, ""); print; exit } $0 == "*[DeviceEquPrototype]" { p = 1 }' "$pkg/$msg_name")
driver_dir=${install_path#?:}; driver_dir=${driver_dir//\\//}

path_and_drive() {
  printf '\n'; render InputInstallPath "" all s:"$install_path"
  printf '\n'; render SystemFileDrive InputPrompt all n:"$(printf '%d' "'$drive")"
  printf '\n'
}
fresh_install() { path_and_drive; render InstallConfirm "" all s:"$install_path"; render CancelMessage "" all; }
again_install() { path_and_drive; render ReInstallConfirm "" all s:"$install_path"; render CancelMessage "" all; }
refused() { printf '\n'; render DOSVerRefused MessageImage all n:"$1" n:"$2"; printf '\n'; }
asked() { printf '\n'; render DOSVerQuestion MessageImage all n:"$1" n:"$2"; }
asked_again() { printf '\a'; render DOSVerQuestion MessageImage last n:"$1" n:"$2"; }

cases=(
  "fresh tree, DOS 6.22||6.22|2\n\n\nn\n|fresh_install"
  "driver already there|mkdir -p .$driver_dir && echo old > .$driver_dir/$driver|6.22|2\n\n\nn\n|again_install"
  "DOS 2.11 refused||2.11|2\n|refused 2 11"
  "DOS 3.30 asked, wrong answer, no||3.30|2\nmaybe\nn\n|asked 3 30; asked_again 3 30; printf '\n'"
  "DOS 4.01 asked, yes||4.01|2\ny\n\n\nn\n|asked 4 1; printf '\n'; fresh_install"
)
for case in "${cases[@]}"; do
  IFS='|' read -r what prepare version answers texts <<< "$case"
  run_zepset "${answers}3\n" --dos-version "$version"
  { start; eval "$texts"; render MainMenu "" all; printf '\r'; } > "$work/expected"
  # None of them installs: a script learns it from the exit status.
  verdict "installation pass: $what" 11
done

# The message file cut before each of its section headers, as a copy broken off in transfer:
# a whole installation with every answer given must end with a quit code and a text of the
# installer's own (the error texts come last, so they are gone too) before anything is
# copied or written.
prepare=
answers='2\nC:\\MOTOOLS\nC\ny\ny\nE\n\ny\n8\n\n\ny\n3\n'
header_lines=$(grep -n '^\*\[' "$pkg/$msg_name" | cut -d: -f1)
for line in 1 $header_lines; do
  prepare_a="head -n $((line - 1)) $msg_name > M && mv M $msg_name"
  run_zepset "$answers"
  what="message file cut before line $line"
  case $status in
    1|2|3|6|8) ;;
    *) fail "$what: exit status $status, not a quit code of the message file" ;;
  esac
  grep -q "^The installer's message file lacks the section " "$work/actual" || {
    fail "$what: no text says what is missing:"; tail -n 3 "$work/actual" >&2; }
  (cd "$work/C" && find . | sort) | cmp -s - "$work/C.before" || fail "$what: drive C: was changed"
done
prepare_a=

if [ "$failures" -ne 0 ]; then
  echo "$failures failed" >&2
  exit 1
fi
echo "package checks passed"
