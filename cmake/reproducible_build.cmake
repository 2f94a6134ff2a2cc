# The same sources give the same bytes, built in any directory on any day.

# SOURCE_DATE_EPOCH: the date the build stands for (seconds since 1970, UTC), used wherever
# something built carries a date (the manual pages, the Debian package's files). It is
# never the time of the build: the SOURCE_DATE_EPOCH of the environment when set (the
# convention of reproducible builds), else the date of the sources' last commit, else the
# date of the first package. Taken when configuring, which a new commit brings about again.
set(fixed_source_date 1798192800)  # 2026-12-25 10:00 UTC, the changelog's first entry
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH must be seconds since 1970, not \"${SOURCE_DATE_EPOCH}\"")
  endif()
else()
  set(SOURCE_DATE_EPOCH "")
  # Only the sources' own repository: a copy unpacked inside another one has no commit date.
  find_package(Git QUIET)
  if(GIT_FOUND AND EXISTS ${CMAKE_SOURCE_DIR}/.git)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                    OUTPUT_VARIABLE SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    # A new commit brings a new date: the build configures again after one (HEAD, or the
    # branch it names, changes).
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --symbolic-full-name HEAD
                    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                    OUTPUT_VARIABLE branch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    foreach(ref HEAD ${branch})
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --git-path ${ref}
                      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                      OUTPUT_VARIABLE ref_file OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      get_filename_component(ref_file "${ref_file}" ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
      if(EXISTS "${ref_file}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ref_file}")
      endif()
    endforeach()
  endif()
  if(NOT SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    set(SOURCE_DATE_EPOCH ${fixed_source_date})
  endif()
endif()

# SOURCE_DATE_EPOCH_FILE holds the date and changes only with it: what carries the date
# depends on it, and is made again for a new one.
set(SOURCE_DATE_EPOCH_FILE ${CMAKE_BINARY_DIR}/source_date_epoch)
set(written "")
if(EXISTS ${SOURCE_DATE_EPOCH_FILE})
  file(READ ${SOURCE_DATE_EPOCH_FILE} written)
endif()
if(NOT written STREQUAL "${SOURCE_DATE_EPOCH}\n")
  file(WRITE ${SOURCE_DATE_EPOCH_FILE} "${SOURCE_DATE_EPOCH}\n")
endif()

# No path of the build machine in what is compiled: the source directory is written "." and
# the build directory "build" in debugging information and __FILE__, so that a program (and
# its build ID, a hash of the whole linked file that stripping keeps) is the same from any
# directory. The later map wins where both match (a build directory inside the sources).
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
