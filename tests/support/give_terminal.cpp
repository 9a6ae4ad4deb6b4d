// Run in a shell's session: hands the terminal on its standard input to the
// process group named, as a shell does when it takes the terminal back, so
// that a test can move it away from a program that gets no signal of it.
// Usage: give-terminal PGID
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: give-terminal PGID\n");
    return 2;
  }
  // From the background, as a shell's own hand-over is made.
  signal(SIGTTOU, SIG_IGN);
  if (tcsetpgrp(STDIN_FILENO, static_cast<pid_t>(std::atoi(argv[1]))) != 0) {
    std::perror("give-terminal");
    return 1;
  }
  return 0;
}
