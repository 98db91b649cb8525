# Install rules and the Debian package: both programs with links under their
# DOS names beside them, their manual pages (also under the DOS names), the
# sample office, the copyright and the changelog as documentation.
# PREFIX comes from CMAKE_INSTALL_PREFIX, DESTDIR from the environment of
# `cmake --install`.
include(GNUInstallDirs)

set(VEK_PACKAGE_NAME vek-setup)
# Who answers for the package and holds its copyright: the project itself,
# under a name and a mail domain reserved for such use, not a person's.
set(VEK_PACKAGE_MAINTAINER "vek-setup maintainers <vek-setup@example.org>")
set(VEK_COPYRIGHT_HOLDER "vek-setup maintainers")
set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${VEK_PACKAGE_NAME})

set(vek_programs vekinstl vekuser)
install(TARGETS ${vek_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Files for documentation are installed compressed, as Debian's policy asks
# (gzip -9n: no name or time stamp, so that the package is the same from
# build to build).
find_program(GZIP_PROGRAM gzip REQUIRED)
function(add_compressed source compressed)
  get_filename_component(folder ${compressed} DIRECTORY)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${GZIP_PROGRAM} -9n -c ${source} > ${compressed}
    DEPENDS ${source}
    VERBATIM)
endfunction()

# Operators who type the DOS names find the programs and their manual pages
# under them too.
set(dos_name_links ${CMAKE_BINARY_DIR}/dos-names)
file(MAKE_DIRECTORY ${dos_name_links}/man)
set(manual_pages)
foreach(program ${vek_programs})
  string(TOUPPER ${program} dos_name)
  file(CREATE_LINK ${program} ${dos_name_links}/${dos_name} SYMBOLIC)
  install(FILES ${dos_name_links}/${dos_name} DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(compressed ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
  add_compressed(${PROJECT_SOURCE_DIR}/docs/${program}.1 ${compressed})
  list(APPEND manual_pages ${compressed})
  file(CREATE_LINK ${program}.1.gz ${dos_name_links}/man/${dos_name}.1.gz SYMBOLIC)
  install(FILES ${dos_name_links}/man/${dos_name}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The changelog's newest entry is the version being built.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog.in changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^${VEK_PACKAGE_NAME} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog.in begins with \"${changelog_top}\"; "
                      "its newest entry must be version ${PROJECT_VERSION}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/doc/changelog @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${CMAKE_BINARY_DIR}/doc/copyright @ONLY)
# The changelog and the README (over 4 KB) are compressed; the copyright never
# is. The sample office stays as it is, to be copied and run.
set(compressed_documents ${CMAKE_BINARY_DIR}/doc/changelog.gz ${CMAKE_BINARY_DIR}/doc/README.md.gz)
add_compressed(${CMAKE_BINARY_DIR}/doc/changelog ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_compressed(${PROJECT_SOURCE_DIR}/README.md ${CMAKE_BINARY_DIR}/doc/README.md.gz)
add_custom_target(compressed_documents ALL DEPENDS ${manual_pages} ${compressed_documents})
install(FILES ${CMAKE_BINARY_DIR}/doc/copyright ${compressed_documents}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/demo/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/sample-office)
# What lintian is told to let pass belongs to the package alone, not to
# `make install`.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${VEK_PACKAGE_NAME}
        COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VEK_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "set-up programs of the office system: key files and user files")
# One line of the package's description for each line here, none over 80.
set(CPACK_PACKAGE_DESCRIPTION "\
The set-up programs of an office system for a legal practice, brought from
MS-DOS to Linux terminals with their files, screens and keys unchanged.
vekinstl (or VEKINSTL) edits an application's key file keys/key.AA on eight
full-screen forms: office details, drives, users, printer sequences, diary
and time-recording options, the grade table and the soft menu functions.
vekuser (or VEKUSER) edits the users' files col-parm.UUU: name, password,
applications, screen colours and printer codes. Both print a details report,
and --check and --report read a data file for scripts.")
set(CPACK_PACKAGE_CONTACT "${VEK_PACKAGE_MAINTAINER}")
# The package holds every component, with the one `make install` leaves out.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/" "${CMAKE_BINARY_DIR};${PROJECT_NAME};debian;/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/remove_comments.cmake)
set(CPACK_VEK_PROGRAMS ${vek_programs})
set(CPACK_VEK_BINDIR ${CMAKE_INSTALL_BINDIR})
set(CPACK_VEK_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The dependencies are those of the binaries' shared libraries, with the
# versions dpkg-shlibdeps finds from their symbols: libc, the C++ runtime
# (libstdc++ and libgcc_s) and ncursesw with its terminfo library.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
