# The warnings every target of ours is compiled with.
function(project_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wformat=2 -Wshadow
                                           -Wnon-virtual-dtor -Wcast-align)
endfunction()
