// Root may open and write anything: tests of permission failures run the step in a child that
// has given root up.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace testing_support {

// What step() says, run in a child as user and group 65534 when the test runs as root (as
// itself otherwise); "root kept" when the child could not give root up.
inline std::string AsOrdinaryUser(const std::function<std::string()>& step) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  pid_t child = fork();
  if (child < 0) return "no child";
  if (child == 0) {
    close(fds[0]);
    bool gaveUp = geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0);
    std::string said = gaveUp ? step() : "root kept";
    (void)!write(fds[1], said.data(), said.size());
    _exit(0);
  }
  close(fds[1]);
  std::string said;
  char buf[512];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  waitpid(child, nullptr, 0);
  return said;
}

}  // namespace testing_support
