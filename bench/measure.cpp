// Runs one command and reports what it cost, on one line: wall seconds, peak
// resident memory in kilobytes and processor seconds (user and system). Standard input and output can be taken
// from and sent to files; standard output goes to /dev/null otherwise.
//
//   measure [-i FILE] [-o FILE] -- COMMAND [ARGUMENT...]
//
// The exit status is the command's (or 127 when it could not be started), so
// a benchmark notices a run that failed.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool redirect(const char* path, int flags, int target) {
  int fd = open(path, flags, 0644);
  if (fd < 0) return false;
  if (dup2(fd, target) < 0) return false;
  close(fd);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* input = "/dev/null";
  const char* output = "/dev/null";
  int at = 1;
  for (; at < argc && strcmp(argv[at], "--") != 0; ++at) {
    if (strcmp(argv[at], "-i") == 0 && at + 1 < argc) {
      input = argv[++at];
    } else if (strcmp(argv[at], "-o") == 0 && at + 1 < argc) {
      output = argv[++at];
    } else {
      fprintf(stderr, "usage: measure [-i FILE] [-o FILE] -- COMMAND [ARGUMENT...]\n");
      return 2;
    }
  }
  if (at + 1 >= argc) {
    fprintf(stderr, "usage: measure [-i FILE] [-o FILE] -- COMMAND [ARGUMENT...]\n");
    return 2;
  }
  char** command = argv + at + 1;
  double start = now();
  pid_t child = fork();
  if (child < 0) {
    perror("fork");
    return 127;
  }
  if (child == 0) {
    if (!redirect(input, O_RDONLY, 0) || !redirect(output, O_WRONLY | O_CREAT | O_TRUNC, 1)) {
      perror("redirect");
      _exit(127);
    }
    execvp(command[0], command);
    perror(command[0]);
    _exit(127);
  }
  int status = 0;
  rusage usage;
  if (wait4(child, &status, 0, &usage) < 0) {
    perror("wait4");
    return 127;
  }
  double seconds = now() - start;
  double processor = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  printf("%.6f %ld %.6f\n", seconds, usage.ru_maxrss, processor);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
