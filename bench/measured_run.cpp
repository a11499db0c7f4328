// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a program as a child of its own and writes down what wait4 says about it.
//   measured_run RESULTFILE PROGRAM [ARGS...]
// RESULTFILE gets "exit=<code> signal=<n> cpu_ms=<x> maxrss_kb=<n>"; the exit status is 0 when
// the program could be run at all.
//
// Why not the benchmark's own child: the kernel counts the memory a process had before its exec
// into ru_maxrss, and a child of the benchmark starts out with the benchmark's memory. A child of
// this small process starts with next to nothing.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

volatile sig_atomic_t child = 0;

void Forward(int signal) {
    if (child > 0) {
        kill(pid_t(child), signal);
    }
}

double Ms(const timeval& tv) {
    return double(tv.tv_sec) * 1000.0 + double(tv.tv_usec) / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: measured_run RESULTFILE PROGRAM [ARGS...]\n", stderr);
        return 2;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("measured_run: fork");
        return 2;
    }
    if (pid == 0) {
        // The program must not outlive us when the benchmark gives up and kills us.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);
        }
        execv(argv[2], argv + 2);
        std::perror("measured_run: exec");
        _exit(127);
    }
    child = pid;
    struct sigaction forward {};
    forward.sa_handler = Forward;
    sigemptyset(&forward.sa_mask);
    sigaction(SIGTERM, &forward, nullptr);
    sigaction(SIGINT, &forward, nullptr);

    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("measured_run: wait4");
            return 2;
        }
    }
    FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror("measured_run: result file");
        return 2;
    }
    std::fprintf(out, "exit=%d signal=%d cpu_ms=%.3f maxrss_kb=%ld\n",
                 WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                 WIFSIGNALED(status) ? WTERMSIG(status) : 0,
                 Ms(usage.ru_utime) + Ms(usage.ru_stime), usage.ru_maxrss);
    return std::fclose(out) == 0 ? 0 : 2;
}
