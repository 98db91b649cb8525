# Run by CPack on the staged files of the package: the compilers' version
# notes in each program's .comment section serve no running program, and
# Debian's own packaging strips them too.
foreach(program ${CPACK_VEK_PROGRAMS})
  execute_process(
    COMMAND ${CPACK_VEK_OBJCOPY} --remove-section=.comment
            ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_VEK_BINDIR}/${program}
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
