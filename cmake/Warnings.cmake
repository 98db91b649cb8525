# The warnings every target of ours is compiled with. Clang's -Wconversion also
# takes in -Wsign-conversion, which GCC's leaves out for C++; both compilers
# check the same.
function(project_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wformat=2 -Wshadow
                                           -Wnon-virtual-dtor -Wcast-align -Wconversion
                                           -Wold-style-cast
                                           $<$<CXX_COMPILER_ID:Clang>:-Wno-sign-conversion>)
  # GCC 12 at -O3 (a Release build) reports overlapping copies inside
  # std::string's own concatenation that cannot happen (GCC bug 105329): a
  # warning there, not a failed build.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-Wno-error=restrict>)
  endif()
endfunction()
