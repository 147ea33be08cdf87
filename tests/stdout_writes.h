// Standard output caught write by write: a packet socket keeps the bounds of every write, which a
// pipe or a file would merge. The launcher forwards each write of a worker as it comes, between
// other workers' writes, so a line must leave in one.
#ifndef OSTRIN_TESTS_STDOUT_WRITES_H_
#define OSTRIN_TESTS_STDOUT_WRITES_H_

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Runs `body` with standard output on the socket and returns what each write carried, in order.
// The writes must fit the socket's buffer (a few hundred kilobytes), as a run's report lines do.
template <class Body>
std::vector<std::string> stdout_writes(Body body) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) != 0) std::abort();
  std::fflush(stdout);
  const int saved = dup(1);
  dup2(ends[0], 1);
  close(ends[0]);
  body();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::vector<std::string> writes;
  std::vector<char> packet(1 << 16);
  for (ssize_t n; (n = recv(ends[1], packet.data(), packet.size(), MSG_DONTWAIT)) > 0;) {
    writes.emplace_back(packet.data(), static_cast<size_t>(n));
  }
  close(ends[1]);
  return writes;
}

#endif  // OSTRIN_TESTS_STDOUT_WRITES_H_
