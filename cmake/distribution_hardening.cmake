# Release builds, the Debian package's among them, carry the distribution's hardening as its
# own packages do: the flags that dpkg-buildflags gives with every hardening feature on
# (fortified libc calls, stack protector, format checks, read-only relocations, immediate
# binding), and position-independent programs. Its -g and -O levels are left out (the build
# type decides those), and so is its map of the configuring directory (reproducible_build.cmake
# maps the source and build directories). Nothing is added to it: Debian 12's gives no
# control-flow protection, which its C start files, lacking the CET marks, would deny any
# program linked with them. The sanitizer and fuzz configurations keep their own flags:
# fortified calls would hide overflows from the sanitizers' own checks.
option(DISTRIBUTION_HARDENING "Release builds take the hardening flags of dpkg-buildflags" ON)
if(NOT DISTRIBUTION_HARDENING OR SANITIZE OR FUZZ OR NOT CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  return()
endif()
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(WARNING "dpkg-buildflags (dpkg-dev) is not installed: this ${CMAKE_BUILD_TYPE} build "
                  "goes without the distribution's hardening")
  return()
endif()

# The flags dpkg-buildflags gives for VARIABLE (CPPFLAGS, CXXFLAGS, ...), as one string: with
# every hardening feature added to what DEB_BUILD_MAINT_OPTIONS asks for otherwise.
function(distribution_flags variable out)
  set(options "$ENV{DEB_BUILD_MAINT_OPTIONS}")
  list(APPEND options hardening=+all)  # after the others, so that it wins
  list(JOIN options " " options)
  string(STRIP "${options}" options)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=${options}"
            ${DPKG_BUILDFLAGS} --get ${variable}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${variable} failed")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^(-g|-O.*|-ffile-prefix-map=.*|-fdebug-prefix-map=.*)$")
  list(JOIN flags " " flags)
  set(${out} "${flags}" PARENT_SCOPE)
endfunction()

distribution_flags(CPPFLAGS cppflags)
distribution_flags(CFLAGS cflags)
distribution_flags(CXXFLAGS cxxflags)
distribution_flags(LDFLAGS ldflags)
string(APPEND CMAKE_C_FLAGS " ${cppflags} ${cflags}")
string(APPEND CMAKE_CXX_FLAGS " ${cppflags} ${cxxflags}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${ldflags}")
string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${ldflags}")
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()
message(STATUS "Distribution hardening: ${cppflags} ${cxxflags} ${ldflags}, PIE")
