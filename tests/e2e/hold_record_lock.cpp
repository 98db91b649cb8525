// A file server's lock for one of its clients, for the end-to-end tests: a
// POSIX write lock (fcntl F_SETLK) on the whole of a file, as Samba takes on
// a served file for a client's byte-range lock. Prints "held" once it holds
// it and keeps it until it is ended; gives up by itself after a minute.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: hold_record_lock FILE\n");
    return 2;
  }
  alarm(60);
  const int fd = open(argv[1], O_RDWR | O_CLOEXEC);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (fd < 0 || fcntl(fd, F_SETLK, &whole) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  for (;;) pause();
}
