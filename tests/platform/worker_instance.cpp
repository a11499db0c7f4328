// SPDX-License-Identifier: GPL-3.0-or-later
// A start that claims the single-instance guard, writes what happened to a log and holds the
// guard for a while, for the tests of starts that wait their turn.
//
//   worker_instance LOG TAG WAIT_MS HOLD_MS
//
// WAIT_MS < 0 claims without waiting. Appends "TAG claimed", "TAG running" (another copy runs),
// "TAG gave up" or "TAG activated" lines; exit status 0 claimed, 2 another copy runs, 3 gave up.
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include "platform/singleinstance.h"

namespace {

void Note(const QByteArray& log, const QByteArray& line) {
    const int fd = ::open(log.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const QByteArray text = line + '\n';
        (void)!::write(fd, text.constData(), size_t(text.size()));
        ::close(fd);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        return 64;
    }
    const QByteArray log = argv[1];
    const QByteArray tag = argv[2];
    const int waitMs = QByteArray(argv[3]).toInt();
    const int holdMs = QByteArray(argv[4]).toInt();

    rufblitz::SingleInstance instance;
    QObject::connect(&instance, &rufblitz::SingleInstance::ActivationRequested,
                     [&] { Note(log, tag + " activated"); });
    if (waitMs < 0 ? !instance.Claim() : !instance.ClaimAfterWaiting(waitMs)) {
        Note(log, tag + (waitMs < 0 ? " running" : " gave up"));
        return waitMs < 0 ? 2 : 3;
    }
    Note(log, tag + " claimed");
    QTimer::singleShot(holdMs, &app, &QCoreApplication::quit);
    return QCoreApplication::exec();
}
