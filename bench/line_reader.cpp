// The caller's end of a line for the door bench, read as fast as the kernel hands bytes over (a
// reader in Python holds even cat well below what a socket carries).
//
//   line_reader FD SEND NEEDLE COUNT [OUTFD PROGRAM ARGS...]
//
// Writes SEND to FD (when not empty), or starts PROGRAM with its standard output on OUTFD (-1:
// /dev/null), then reads FD until NEEDLE has come (when not empty) and COUNT bytes at least, at
// most 60 s. A started program is killed then, unless it has ended. Prints one line:
//   bytes first_read_bytes ns_to_first_byte ns_to_end child_cpu_us
// (child_cpu_us: user and system time of the program, -1 without one; the first read's size lets
// a rate leave out a program's own start). Exits 1 on a timeout.
//
// PROGRAM "=copy" FILE is cat's own loop (reads of 128 KiB, each written whole to OUTFD) in a
// child forked and waiting before the clock starts: the line's limit without a program's start.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

long long Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

pid_t Start(char** argv, int outFd) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  setsid();  // the bench stops it and whatever it starts as one group
  int out = outFd >= 0 ? outFd : open("/dev/null", O_WRONLY);
  dup2(out, 1);
  int in = open("/dev/null", O_RDONLY);
  dup2(in, 0);
  execvp(argv[0], argv);
  _exit(127);
}

// cat's loop in a child that copies when a byte comes on *go (the write end, for the parent).
pid_t ForkCopy(const char* path, int outFd, int* goOut) {
  int go[2];
  if (pipe(go) != 0) return -1;
  pid_t pid = fork();
  if (pid != 0) {
    close(go[0]);
    *goOut = go[1];
    return pid;
  }
  close(go[1]);
  int in = open(path, O_RDONLY);
  std::vector<char> buf(128 * 1024);
  char c = 0;
  (void)!read(go[0], &c, 1);
  for (ssize_t n; (n = read(in, buf.data(), buf.size())) > 0;) {
    for (ssize_t off = 0; off < n;) {
      ssize_t w = write(outFd, buf.data() + off, static_cast<size_t>(n - off));
      if (w <= 0) _exit(1);
      off += w;
    }
  }
  _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: line_reader FD SEND NEEDLE COUNT [OUTFD PROGRAM ARGS...]\n");
    return 2;
  }
  const int fd = std::atoi(argv[1]);
  const std::string send = argv[2];
  const std::string needle = argv[3];
  const long long count = std::atoll(argv[4]);
  fcntl(fd, F_SETFD, FD_CLOEXEC);  // a started program never holds the caller's end

  std::vector<char> buf(1 << 20);
  std::string tail;  // the last bytes read, so a needle split between two reads is found
  long long got = 0, first = -1, firstBytes = 0;
  bool found = needle.empty();
  pid_t child = -1;
  const bool copy = argc > 7 && std::strcmp(argv[6], "=copy") == 0;
  int go = -1;
  if (copy) child = ForkCopy(argv[7], std::atoi(argv[5]), &go);
  const long long t0 = Now();
  if (copy) {
    char c = 1;
    (void)!write(go, &c, 1);
    close(go);
  } else if (argc > 6) {
    child = Start(argv + 6, std::atoi(argv[5]));
  } else if (!send.empty() && write(fd, send.data(), send.size()) != static_cast<ssize_t>(send.size())) {
    std::perror("write");
    return 2;
  }
  const long long deadline = t0 + 60LL * 1000000000LL;
  while (!found || got < count) {
    long long left = (deadline - Now()) / 1000000;
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    ssize_t n = read(fd, buf.data(), buf.size());
    if (n <= 0) break;
    if (first < 0) {
      first = Now();
      firstBytes = n;
    }
    got += n;
    if (!found) {
      tail.append(buf.data(), static_cast<size_t>(n));
      found = tail.find(needle) != std::string::npos;
      if (tail.size() > needle.size()) tail.erase(0, tail.size() - needle.size());
    }
  }
  const long long end = Now();
  long long cpu = -1;
  if (child > 0) {
    int status = 0;
    rusage ru{};
    if (wait4(child, &status, WNOHANG, &ru) == 0) {
      kill(-child, SIGKILL);
      wait4(child, &status, 0, &ru);
    }
    cpu = (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000000LL + ru.ru_utime.tv_usec + ru.ru_stime.tv_usec;
  }
  std::printf("%lld %lld %lld %lld %lld\n", got, firstBytes, first < 0 ? -1 : first - t0, end - t0, cpu);
  return found && got >= count ? 0 : 1;
}
