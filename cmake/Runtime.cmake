# The two programs use the system's C++ runtime (libstdc++ and libgcc_s), as
# Debian's policy asks of a package, so that its security updates reach them.
# WITH_STATIC_CXX_RUNTIME links the runtime into each program instead: a build
# for a machine whose runtime is older than the compiler's, or where start-up
# counts most (binding libstdc++'s symbols at start costs 1.8 million
# instructions, under a millisecond; the README has the figures). Not with the
# sanitizers or the fuzzers, whose runtimes replace operator new.
option(WITH_STATIC_CXX_RUNTIME "Link libstdc++ and libgcc into the programs" OFF)
function(program_runtime target)
  if(WITH_STATIC_CXX_RUNTIME AND NOT WITH_SANITIZERS AND NOT WITH_FUZZERS)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
