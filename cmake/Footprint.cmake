# What the programs' pages cost in memory. Code is optimised for size, and each
# function and object gets a section of its own, which the linker drops unless
# something calls or reads it (code of the static C++ runtime and of our
# libraries that a program never uses). vekuser's text went from 475 KB to
# 273 KB and its peak resident memory down by some 140 KiB, for 2 to 4 % more
# instructions at start-up. Not with the sanitizers or the fuzzers, whose
# instrumentation wants its own optimisation and keeps sections of its own.
if(NOT WITH_SANITIZERS AND NOT WITH_FUZZERS)
  add_compile_options("$<$<CONFIG:Release,RelWithDebInfo>:-Os>" -ffunction-sections
                      -fdata-sections)
  add_link_options(LINKER:--gc-sections)
endif()
