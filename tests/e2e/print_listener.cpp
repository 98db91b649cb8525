// A network printer for the end-to-end tests: listens on the loopback for one
// AppSocket (raw TCP) connection, saves what arrives and closes when the
// sender has finished. Gives up by itself after a minute.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: print_listener PORT-FILE OUTPUT-FILE\n");
    return 2;
  }
  const std::string port_file = argv[1];
  const std::string output_file = argv[2];
  alarm(60);
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("print_listener");
    return 1;
  }
  // Written whole under another name first, so that a reader never sees half.
  std::ofstream(port_file + ".part") << ntohs(address.sin_port) << "\n";
  std::rename((port_file + ".part").c_str(), port_file.c_str());
  const int connection = accept(listener, nullptr, nullptr);
  if (connection < 0) {
    std::perror("print_listener");
    return 1;
  }
  std::string received;
  char buffer[4096];
  for (ssize_t n; (n = read(connection, buffer, sizeof buffer)) > 0;) received.append(buffer, n);
  close(connection);
  std::ofstream(output_file + ".part", std::ios::binary) << received;
  std::rename((output_file + ".part").c_str(), output_file.c_str());
  return 0;
}
