// Whether a file is still the version a program read: its stat fields first,
// since any change seen there is one, then its bytes, since a file server's
// attribute cache can show the fields of the version before.
#pragma once

#include <sys/stat.h>

#include "platform/files/files.h"

namespace platform {

// The version an open file's stat shows; its bytes are not read.
FileVersion version_of(const struct stat& info);

// The status of an open file as its file system has it now, not as a file
// server's client last cached it (statx with AT_STATX_FORCE_SYNC); false with
// errno where it cannot be had.
bool fresh_status(int fd, struct stat& info);

// statfs(2)'s f_type of a FUSE mount (sshfs, smbnetfs).
inline constexpr unsigned long fuse_file_system = 0x65735546;

// True when the file open at fd is served by a file server through a client
// (FUSE, NFS, SMB, 9P, Ceph).
bool is_on_a_share(int fd);

// An open file read whole from its start.
struct OpenFileReading {
  std::optional<std::string> bytes;  // nothing where it was not read
  struct stat info {};               // its fresh status as read
  int error = 0;                     // for nothing: the errno, or 0 when it is too large
};

// Reads the open file whole and steadily: the bytes count at least the size
// that a fresh status gives before and after, which did not change
// meanwhile, and on a file server's share two readings in a row agree. A
// client whose cached size is older than the bytes it serves cuts a reading
// at that size (a longer version read to the length of the shorter one
// before it), and a reading that is not steady after a few tries fails with
// EAGAIN rather than be taken for the file. Nothing, with error 0, for a
// file larger than data_file_size_limit.
OpenFileReading read_open_file(int fd);

// The bytes of the file open at fd, whose stat is info; where fd was opened
// for writing only, read through path where it names the same file.
std::optional<std::string> read_file_bytes(int fd, const struct stat& info,
                                           const std::string& path);

// True when the file open at fd (-1: there is none), whose stat is info, is
// the version expected: the same stat fields and the same bytes. path names
// the same file, to read it where fd was opened for writing only.
bool is_still_version(const FileVersion& expected, int fd, const struct stat& info,
                      const std::string& path);

}  // namespace platform
