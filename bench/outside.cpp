// SPDX-License-Identifier: GPL-3.0-or-later
#include "outside.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "support/process.h"
#include "support/recordbytes.h"

namespace rufblitz::bench {

namespace {

std::vector<std::string> Strings(const QStringList& list) {
    std::vector<std::string> out;
    out.reserve(size_t(list.size()));
    for (const QString& s : list) {
        out.push_back(QFile::encodeName(s).toStdString());
    }
    return out;
}

// The result points into `strings`, which must outlive it and stay unchanged. The null at the end
// is what exec expects of argv and envp.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) {
        out.push_back(s.data());
    }
    out.push_back(nullptr);
    return out;
}

double Ms(const timeval& tv) {
    return double(tv.tv_sec) * 1000.0 + double(tv.tv_usec) / 1000.0;
}

}  // namespace

double MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

void SleepMs(double ms) {
    if (ms <= 0) {
        return;
    }
    timespec ts{};
    ts.tv_sec = time_t(ms / 1000.0);
    ts.tv_nsec = long((ms - double(ts.tv_sec) * 1000.0) * 1e6);
    // When a signal interrupts the sleep, nanosleep stores the remaining time in ts, so the next
    // round sleeps just the rest.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

pid_t Spawn(const QString& program, const QStringList& args, const QProcessEnvironment& env,
            const QString& outFile, const QString& errFile) {
    std::vector<std::string> argStrings = Strings(QStringList(program) + args);
    std::vector<std::string> envStrings = Strings(env.toStringList());
    std::vector<char*> argv = Pointers(argStrings);
    std::vector<char*> envp = Pointers(envStrings);
    // The encoded name is a temporary; copying it into a string keeps the path alive for the file
    // actions.
    const std::string out = outFile.isEmpty() ? "/dev/null" : QFile::encodeName(outFile).data();
    const std::string err = errFile.isEmpty() ? "/dev/null" : QFile::encodeName(errFile).data();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The child starts with no signal blocked or ignored, whatever this process does with them.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // Without these flags posix_spawnp would ignore the mask and the default set above.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Polls every 5 ms, because wait4 has no time limit of its own. After the deadline the process
// gets SIGKILL and is still waited for, so no zombie stays and its usage is filled in although
// inTime is false.
Reaped Reap(pid_t pid, int timeoutMs) {
    Reaped r;
    const double end = MonotonicMs() + timeoutMs;
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t got = wait4(pid, &status, WNOHANG, &usage);
        if (got == pid) {
            r.inTime = true;
            break;
        }
        // With no such child to wait for, the defaults go back: inTime is false although nothing
        // was killed.
        if (got < 0 && errno != EINTR) {
            return r;
        }
        if (MonotonicMs() > end) {
            kill(pid, SIGKILL);
            while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
            }
            break;
        }
        SleepMs(5);
    }
    if (WIFEXITED(status)) {
        r.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        r.signal = WTERMSIG(status);
    }
    r.cpuMs = Ms(usage.ru_utime) + Ms(usage.ru_stime);
    r.maxRssKb = usage.ru_maxrss;
    return r;
}

// `pid` must be positive, since kill() takes 0 and negative numbers as groups of processes. inTime
// tells whether the process ended within the 5 seconds after SIGTERM.
Reaped Stop(pid_t pid) {
    kill(pid, SIGTERM);
    return Reap(pid, 5000);
}

// Reap sees the runner here, not the program, so only inTime is taken from it. If the runner is
// killed at the time limit, the program dies with it through the parent-death signal measured_run
// sets. A program that cannot be executed still yields a note, with exit code 127.
Reaped RunMeasured(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                   const QString& outFile, const QString& errFile, const QString& resultFile,
                   int timeoutMs) {
    const pid_t pid = Spawn(QStringLiteral(RUFBLITZ_BENCH_RUNNER),
                            QStringList{resultFile, program} + args, env, outFile, errFile);
    if (pid < 0) {
        return {};
    }
    const Reaped runner = Reap(pid, timeoutMs);
    Reaped r;
    r.inTime = runner.inTime;
    if (!runner.inTime || runner.exitCode != 0) {
        return r;
    }
    const QByteArray note = QFile::encodeName(ReadText(resultFile));
    double cpuMs = 0;
    long maxRssKb = 0;
    // A note such as "exit=0 signal=0 cpu_ms=12.500 maxrss_kb=20480" gives four values. With
    // fewer, exitCode may already have been overwritten and is put back to -1.
    if (std::sscanf(note.constData(), "exit=%d signal=%d cpu_ms=%lf maxrss_kb=%ld", &r.exitCode,
                    &r.signal, &cpuMs, &maxRssKb) != 4) {
        r.exitCode = -1;
        return r;
    }
    r.cpuMs = cpuMs;
    r.maxRssKb = maxRssKb;
    return r;
}

bool Alive(pid_t pid) {
    // An ended child stays a zombie until Reap takes it, so only peek at it here.
    siginfo_t info{};
    if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
        return false;
    }
    return kill(pid, 0) == 0;
}

std::optional<long> VmRssKb(pid_t pid) {
    const QString status = ReadText(QStringLiteral("/proc/%1/status").arg(pid));
    for (const QString& line : status.split('\n')) {
        if (line.startsWith(QLatin1String("VmRSS:"))) {
            bool ok = false;
            // From "VmRSS:   5120 kB" this keeps "5120".
            const long kb = line.mid(6).trimmed().section(' ', 0, 0).toLong(&ok);
            if (ok) {
                return kb;
            }
        }
    }
    return std::nullopt;
}

std::optional<double> StatCpuMs(pid_t pid) {
    const QString stat = ReadText(QStringLiteral("/proc/%1/stat").arg(pid));
    // The command name in parentheses may hold blanks; the fields after it are fixed.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0) {
        return std::nullopt;
    }
    const QStringList fields = stat.mid(close + 2).split(' ');
    // Field 3 (state) comes first here, so utime (14) and stime (15) are at 11 and 12.
    if (fields.size() < 13) {
        return std::nullopt;
    }
    bool okU = false;
    bool okS = false;
    const double ticks = double(fields[11].toLongLong(&okU)) + double(fields[12].toLongLong(&okS));
    if (!okU || !okS) {
        return std::nullopt;
    }
    // With 100 ticks per second, 250 ticks are 2500 ms.
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// Sums the first number of each thread's schedstat. Threads that have ended are not in the list,
// so a later call can return less than an earlier one.
std::optional<double> RunTimeMs(pid_t pid) {
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (ids.isEmpty()) {
        return std::nullopt;
    }
    double ns = 0;
    for (const QString& id : ids) {
        bool ok = false;
        ns += ReadText(tasks.filePath(id + QStringLiteral("/schedstat")))
                  .section(' ', 0, 0)
                  .toDouble(&ok);
        // A thread that ended meanwhile has taken its time with it; that is lost either way.
        if (!ok && QDir(tasks.filePath(id)).exists()) {
            return std::nullopt;
        }
    }
    return ns / 1e6;
}

// Sorts its own copy. {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5, {5, 1, 3} gives 3, and an empty list
// 0.
double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

QString Ratio(double numerator, double denominator) {
    if (denominator <= 0) {
        return QStringLiteral("inf");
    }
    return QString::number(numerator / denominator, 'f', 2);
}

QString Joined(const std::vector<double>& values, int decimals) {
    QStringList parts;
    for (double v : values) {
        parts << QString::number(v, 'f', decimals);
    }
    return parts.join(',');
}

// A file that cannot be opened reads as empty text, which the /proc readers above turn into "no
// value" for a process that is gone.
QString ReadText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Files in /proc report size 0, so read to the end rather than by size.
    return QString::fromUtf8(f.readAll());
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The chmod sets the mode whatever the umask, and also on a directory that already existed.
// Parents made by mkpath keep their default mode.
bool MakePrivateDirectory(const QString& path) {
    return QDir().mkpath(path) && chmod(QFile::encodeName(path).constData(), 0700) == 0;
}

bool WriteDemoProgramDirectory(const QString& home, const QString& device) {
    if (!QDir().mkpath(home)) {
        return false;
    }
    const QByteArray ini = "[Modem]\r\nPort=2\r\nPauseRuf=3\r\nPauseUmb=3\r\n[Ports]\r\nCOM2=" +
                           QFile::encodeName(device) + "\r\n";
    // The names are Windows-1252.
    using rufblitz::test::RecipientSlotBytes;
    const QByteArray book = RecipientSlotBytes("Meier", "1234567", "112", "1") +
                            RecipientSlotBytes("M\xfcller", "2345678", "0815", "2") +
                            RecipientSlotBytes("Schmidt", "3456789", "(030) 4711", "3") +
                            RecipientSlotBytes("Anna Schulz", "4567890", "U 12-34", "4");
    return WriteBytes(QDir(home).filePath(QStringLiteral("Rufblitz.INI")), ini) &&
           WriteBytes(QDir(home).filePath(QStringLiteral("EMPFANG.RBX")), book);
}

// Both inserts replace what the base environment holds. The xcb platform makes Qt open its windows
// on the X server, where WindowWatch can see them.
QProcessEnvironment WindowEnvironment(const QString& home, const QString& runtime,
                                      const QString& display) {
    QProcessEnvironment env = rufblitz::test::ProgramEnvironment(home, runtime);
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

// Both names are assigned even when the result is false. `dir` has to outlive the run, since
// QTemporaryDir by default removes its contents when it goes.
bool PrepareRunDirectories(const QTemporaryDir& dir, QString& home, QString& runtime) {
    home = dir.filePath(QStringLiteral("home"));
    runtime = dir.filePath(QStringLiteral("runtime"));
    return dir.isValid() && QDir().mkpath(home) && MakePrivateDirectory(runtime);
}

}  // namespace rufblitz::bench
