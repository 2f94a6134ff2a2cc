# Read by cpack before it makes a package: the date that the package's files and members
# carry is the one the build was configured with (CPACK_MO_TOOLS_SOURCE_DATE_EPOCH), unless
# cpack's own environment names one.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_MO_TOOLS_SOURCE_DATE_EPOCH}")
endif()
