// An office folder shared by its group: one whose setgid bit an administrator
// set, so that what is made in it takes the folder's group.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

// True when the folder that path names a file in is shared by its group.
bool in_group_shared_folder(const std::string& path);

// Opens a file just created to the group: g+r where the owner may read it,
// g+w where the owner may write it, so that the other operators may use it
// whatever the umask; others keep what the mode and the umask gave them (a
// user file none: it holds a password). False, errno set, where its mode
// cannot be changed.
bool open_to_group(int fd);

}  // namespace platform
