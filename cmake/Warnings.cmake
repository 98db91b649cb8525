# The warnings every target of ours is compiled with. Clang's -Wconversion also
# takes in -Wsign-conversion, which GCC's leaves out for C++; both compilers
# check the same.
function(project_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wformat=2 -Wshadow
                                           -Wnon-virtual-dtor -Wcast-align -Wconversion
                                           -Wold-style-cast
                                           $<$<CXX_COMPILER_ID:Clang>:-Wno-sign-conversion>)
endfunction()
