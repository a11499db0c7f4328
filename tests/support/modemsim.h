// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace rufblitz::test {

// Runs tools/modemsim on a pseudo-terminal of its own and reads back its transcript.
class ModemSim {
  public:
    // Starts RUFBLITZ_MODEMSIM with `options` plus --link <dir>/modem and
    // --transcript <dir>/sim.jsonl in a private temp dir; waits (up to 5 s) until the link
    // exists. Start() returns false on failure.
    explicit ModemSim(QStringList options = {});
    ~ModemSim();  // SIGTERM, wait, SIGKILL if needed
    ModemSim(const ModemSim&) = delete;
    ModemSim& operator=(const ModemSim&) = delete;

    bool Start();
    QString Device() const;  // the symlink path, usable as a device for COMn
    QString TranscriptPath() const;
    QList<QJsonObject> Transcript() const;  // parsed lines so far
    QList<QJsonObject> Events(const QString& kind) const;
    QStringList Commands() const;  // "line" of every "command" event, in order
    QByteArray Received() const;   // concatenated "rx" data as bytes
    bool WaitForEvent(const QString& kind, int count = 1, int timeoutMs = 10000) const;
    void Stop();  // SIGTERM and wait: the pty closes (modem vanishes)
    qint64 Pid() const;
    // Writes "[Ports]\r\nCOM<n>=<Device()>\r\n" (plus `extraIni`) into <programDir>/Rufblitz.INI
    // so that the program's COM port n is this simulator.
    void WriteIni(const QString& programDir, int comPort = 2,
                  const QByteArray& extraIni = {}) const;

  private:
    QStringList options_;
    QTemporaryDir dir_;
    QProcess process_;
    // The transcript is read on from where the last look stopped.
    mutable QList<QJsonObject> events_;
    mutable qint64 readOffset_ = 0;
};

}  // namespace rufblitz::test
