// An office folder shared by its group: one whose setgid bit an administrator
// set, so that what is made in it takes the folder's group.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

// True when the folder that path names a file in is shared by its group.
bool in_group_shared_folder(const std::string& path);

// Opens a file just created with asked (less the umask) to the group: g+r
// where the owner may read it, g+w where the owner may write it, so that the
// other operators may use it whatever the umask. A file asked closed to the
// group stays so. False, errno set, where its mode cannot be changed.
bool open_to_group(int fd, mode_t asked);

}  // namespace platform
