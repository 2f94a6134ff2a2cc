# Run by cpack once it has made the package: each member of the .deb (debian-binary,
# control.tar.gz, data.tar.gz) gets mode 100644 in its ar header, as dpkg-deb gives them.
# cpack writes the modes of the member files it made, that is the builder's umask, which
# would make other bytes for another umask. An ar member header is 60 bytes of fixed text
# fields after the 8-byte magic: the mode at 40 (8 bytes), the size at 48 (10 bytes), "`\n"
# at 58; members are padded to an even length.
find_program(PERL perl REQUIRED)
set(rewrite [=[
my $name = shift;
open(my $f, '+<', $name) or die "$name: $!\n";
binmode $f;
my $magic;
(read($f, $magic, 8) == 8 && $magic eq "!<arch>\n") or die "$name: not an ar archive\n";
my $at = 8;
while (seek($f, $at, 0) && read($f, my $header, 60) == 60) {
  substr($header, 58, 2) eq "`\n" or die "$name: no member header at $at\n";
  my $size = substr($header, 48, 10) + 0;
  seek($f, $at + 40, 0) or die "$name: $!\n";
  print $f "100644  " or die "$name: $!\n";
  $at += 60 + $size + ($size % 2);
}
close($f) or die "$name: $!\n";
]=])
foreach(package ${CPACK_PACKAGE_FILES})
  execute_process(COMMAND ${PERL} -e "${rewrite}" ${package} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the members of ${package} kept the builder's modes")
  endif()
endforeach()
