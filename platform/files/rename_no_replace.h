// Putting a new file in place without replacing one that appeared meanwhile.
#pragma once

namespace platform {

// Moves from to to, unless to exists: then -1 with errno EEXIST. A rename that
// refuses to replace where the file system has one, else a hard link and the
// removal of from; where it has neither, rename (the caller's turn, under its
// lock file, is then all that keeps another save out).
int rename_no_replace(const char* from, const char* to, int (*rename)(const char*, const char*));

}  // namespace platform
