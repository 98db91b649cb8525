# Hardening of the release builds, as Debian builds its packages: checked
# string and memory functions (_FORTIFY_SOURCE, which needs the optimiser), a
# stack protector, position-independent executables, and relocations resolved
# at start and then made read-only. Not with the sanitizers or the fuzzers:
# their run-times intercept the same functions and check more.
if(NOT WITH_SANITIZERS AND NOT WITH_FUZZERS)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  set(release_build "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  # A compiler that defines _FORTIFY_SOURCE itself would warn of the redefinition.
  add_compile_options("$<${release_build}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
                      "$<${release_build}:-fstack-protector-strong>")
  add_link_options("$<${release_build}:LINKER:-z,relro,-z,now>")
endif()
