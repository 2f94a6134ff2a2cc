# Run by cpack once the package's files are staged, before it archives them: every directory
# gets rwxr-xr-x. cpack makes the directories above the installed files (usr/, usr/share/,
# ...) with the builder's umask, which would otherwise reach the package (a umask of 027
# gives directories that only root can enter, and other bytes).
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
set(directories)
foreach(path ${staged})
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    list(APPEND directories "${path}")
  endif()
endforeach()
if(directories)
  file(CHMOD ${directories} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
       GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()
