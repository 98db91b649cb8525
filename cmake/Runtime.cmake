# The two programs carry the C++ runtime they use: binding libstdc++'s
# thousands of symbols at every start costs more than drawing the first screen.
# Not with the sanitizers or the fuzzers, whose runtimes replace operator new.
function(program_runtime target)
  if(NOT WITH_SANITIZERS AND NOT WITH_FUZZERS)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
