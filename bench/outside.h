// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers for benchmarks that watch a program from outside: start it, read what the kernel
// knows about it, end it. Nothing here looks inside the program.

#include <sys/types.h>

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>
#include <vector>

namespace rufblitz::bench {

double MonotonicMs();
void SleepMs(double ms);

// Starts `program` with `args` and exactly `env`; standard input is /dev/null, standard output
// and error go to the files `outFile` and `errFile` (empty: /dev/null). Returns the pid, or -1.
pid_t Spawn(const QString& program, const QStringList& args, const QProcessEnvironment& env,
            const QString& outFile = {}, const QString& errFile = {});

struct Reaped {
    bool inTime = false;  // false: killed after the time limit
    int exitCode = -1;    // -1 when it did not exit normally
    int signal = 0;       // the signal that ended it, if one did
    double cpuMs = 0;     // user + system time, from wait4
    long maxRssKb = 0;    // peak resident memory, from wait4
};

// Waits for `pid` to end, at most `timeoutMs`; after that it is killed.
Reaped Reap(pid_t pid, int timeoutMs);

// Ends `pid` (SIGTERM, then SIGKILL after a while) and reaps it.
Reaped Stop(pid_t pid);

// Runs `program` as Spawn does, but through measured_run, and waits for it at most
// `timeoutMs`: the CPU time and peak memory are then the program's own, not counting the memory
// this process lent it before its exec. `resultFile` is measured_run's note.
Reaped RunMeasured(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                   const QString& outFile, const QString& errFile, const QString& resultFile,
                   int timeoutMs);

bool Alive(pid_t pid);

// From /proc: resident memory now, and user + system time so far (clock ticks, in ms).
std::optional<long> VmRssKb(pid_t pid);
std::optional<double> StatCpuMs(pid_t pid);
// Time on a CPU of the live threads, in ns steps (/proc/<pid>/task/*/schedstat).
std::optional<double> RunTimeMs(pid_t pid);

double Median(std::vector<double> values);
QString Ratio(double numerator, double denominator);
QString Joined(const std::vector<double>& values, int decimals = 0);

QString ReadText(const QString& path);
bool WriteBytes(const QString& path, const QByteArray& bytes);
// A directory only its owner can enter, as XDG_RUNTIME_DIR has to be.
bool MakePrivateDirectory(const QString& path);

// A program directory like the demo's: short pauses, COM2 on `device`, a small book.
bool WriteDemoProgramDirectory(const QString& home, const QString& device);

// A test's environment for the program (its `home` and `runtime`) on the X server `display`.
QProcessEnvironment WindowEnvironment(const QString& home, const QString& runtime,
                                      const QString& display);
// Names `home` and `runtime` inside `dir` and makes them, the runtime directory private.
bool PrepareRunDirectories(const QTemporaryDir& dir, QString& home, QString& runtime);

}  // namespace rufblitz::bench
