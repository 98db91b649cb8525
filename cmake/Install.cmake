# Install rules and the Debian package: both programs with links under their
# DOS names beside them, their manual pages, and the sample office as
# documentation. PREFIX comes from CMAKE_INSTALL_PREFIX, DESTDIR from the
# environment of `cmake --install`.
include(GNUInstallDirs)

set(VEK_PACKAGE_NAME vek-setup)
set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${VEK_PACKAGE_NAME})

install(TARGETS vekinstl vekuser RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Operators who type the DOS names find the programs under them too.
set(dos_name_links ${CMAKE_BINARY_DIR}/dos-names)
file(MAKE_DIRECTORY ${dos_name_links})
foreach(program vekinstl vekuser)
  string(TOUPPER ${program} dos_name)
  file(CREATE_LINK ${program} ${dos_name_links}/${dos_name} SYMBOLIC)
  install(FILES ${dos_name_links}/${dos_name} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

# Manual pages are installed compressed, as Debian's policy asks (gzip -9n:
# no name or time stamp, so that the package is the same from build to build).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(manual_pages)
foreach(page vekinstl.1 vekuser.1)
  set(compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${GZIP_PROGRAM} -9n -c ${PROJECT_SOURCE_DIR}/docs/${page} > ${compressed}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/${page}
    VERBATIM)
  list(APPEND manual_pages ${compressed})
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${manual_pages})
install(FILES ${manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/demo/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/sample-office)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VEK_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "set-up programs of the office system: key files and user files")
set(CPACK_PACKAGE_DESCRIPTION "vekinstl edits an application's key file keys/key.AA and vekuser \
the users' files col-parm.UUU of an office, on full-screen forms in a terminal.")
set(CPACK_PACKAGE_CONTACT "Office system maintainers <maintainers@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The dependencies are those of the binaries' shared libraries, as
# dpkg-shlibdeps finds them: libc and ncursesw (the C++ runtime is linked in).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
