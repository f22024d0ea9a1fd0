/* Runs a command and writes the largest resident size it reached, in KiB, to
   a file, for the tests that bound what a run of a program holds. The
   command starts from this small process because a process inherits the peak
   of the memory it was started from: started from the test, it would show
   the test's. Usage: peak_memory FIGURE_FILE PROGRAM [ARGUMENT...]; the exit
   status is the program's. */
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) {
    fputs("usage: peak_memory FIGURE_FILE PROGRAM [ARGUMENT...]\n", stderr);
    return 125;
  }
  pid_t child = fork();
  if (child < 0) return 126;
  if (child == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) return 126;
  }
  FILE* figure = fopen(argv[1], "w");
  if (figure == NULL || fprintf(figure, "%ld\n", usage.ru_maxrss) < 0 || fclose(figure) != 0) return 126;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  signal(WTERMSIG(status), SIG_DFL);
  raise(WTERMSIG(status));
  return 128 + WTERMSIG(status);
}
