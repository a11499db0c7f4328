// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/modemsim.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QThread>

namespace rufblitz::test {

namespace {
// Lets the caller's own objects (a serial port, a window) run while we wait.
void Breathe() {
    // Event processing needs an application object; without one only the sleep remains.
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QThread::msleep(2);
}
}  // namespace

ModemSim::ModemSim(QStringList options) : options_(std::move(options)) {}

ModemSim::~ModemSim() {
    Stop();
}

bool ModemSim::Start() {
    if (!dir_.isValid() || process_.state() != QProcess::NotRunning) {
        return false;
    }
    // A link left from an earlier run would make the wait below succeed before the new simulator
    // is ready.
    QFile::remove(Device());
    QFile::remove(TranscriptPath());
    // The transcript begins anew, so the kept events and the offset must too.
    events_.clear();
    readOffset_ = 0;

    process_.setProgram(QStringLiteral(RUFBLITZ_MODEMSIM));
    process_.setArguments(QStringList(options_)
                          << QStringLiteral("--link") << Device() << QStringLiteral("--transcript")
                          << TranscriptPath());
    process_.setStandardOutputFile(QProcess::nullDevice());
    // The simulator's error output goes straight to that of the test.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    if (!process_.waitForStarted(5000)) {
        return false;
    }
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000) {
        if (QFileInfo(Device()).isSymLink()) {
            return true;
        }
        // A simulator that has ended will never make the link, so there is no point in waiting out
        // the time.
        if (process_.state() == QProcess::NotRunning) {
            return false;
        }
        Breathe();
    }
    Stop();
    return false;
}

QString ModemSim::Device() const {
    return dir_.filePath(QStringLiteral("modem"));
}

QString ModemSim::TranscriptPath() const {
    return dir_.filePath(QStringLiteral("sim.jsonl"));
}

QList<QJsonObject> ModemSim::Transcript() const {
    QFile f(TranscriptPath());
    // Nothing is read unless the file has grown past the offset. A missing file just yields the
    // events known so far.
    if (f.open(QIODevice::ReadOnly) && f.size() > readOffset_ && f.seek(readOffset_)) {
        const QByteArray fresh = f.readAll();
        // A line the simulator is still writing is taken next time.
        const qsizetype end = fresh.lastIndexOf('\n');
        if (end >= 0) {
            for (const QByteArray& line : fresh.left(end).split('\n')) {
                const QJsonDocument doc = QJsonDocument::fromJson(line);
                if (doc.isObject()) {
                    events_ << doc.object();
                }
            }
            // Counts the newline as read. With {"a":1} and a newline followed by half a line, the
            // newline is at index 7, so the offset moves on by 8 to the start of the unfinished
            // line.
            readOffset_ += end + 1;
        }
    }
    return events_;
}

QList<QJsonObject> ModemSim::Events(const QString& kind) const {
    QList<QJsonObject> out;
    for (const QJsonObject& e : Transcript()) {
        if (e.value(QStringLiteral("kind")).toString() == kind) {
            out << e;
        }
    }
    return out;
}

QStringList ModemSim::Commands() const {
    QStringList out;
    for (const QJsonObject& e : Events(QStringLiteral("command"))) {
        out << e.value(QStringLiteral("line")).toString();
    }
    return out;
}

QByteArray ModemSim::Received() const {
    QByteArray out;
    for (const QJsonObject& e : Events(QStringLiteral("rx"))) {
        // Each byte was written as one character U+0000-U+00FF.
        out += e.value(QStringLiteral("data")).toString().toLatin1();
    }
    return out;
}

// The count covers all events since Start(), not since this call: to wait for a second one after
// the first has been seen, pass 2. The events are looked at before the clock, so even a timeout of
// 0 gets one look.
bool ModemSim::WaitForEvent(const QString& kind, int count, int timeoutMs) const {
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (Events(kind).size() >= count) {
            return true;
        }
        if (t.elapsed() > timeoutMs) {
            return false;
        }
        Breathe();
    }
}

void ModemSim::Stop() {
    if (process_.state() == QProcess::NotRunning) {
        return;
    }
    process_.terminate();
    // A simulator that ignores SIGTERM for 5 s is killed, so that Start() can be used again
    // afterwards.
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

qint64 ModemSim::Pid() const {
    return process_.processId();
}

void ModemSim::WriteIni(const QString& programDir, int comPort, const QByteArray& extraIni) const {
    QFile f(QDir(programDir).filePath(QStringLiteral("Rufblitz.INI")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return;
    }
    // The extra text follows directly after the COM line, so it can add further keys to [Ports] or
    // open a section of its own.
    f.write("[Ports]\r\nCOM" + QByteArray::number(comPort) + '=' + QFile::encodeName(Device()) +
            "\r\n" + extraIni);
}

}  // namespace rufblitz::test
