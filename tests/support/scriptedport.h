// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/serialport.h"

namespace rufblitz {
class SimulatedClock;
}  // namespace rufblitz

namespace rufblitz::test {

// A serial port that plays a modem in simulated time. By default it echoes every command and
// answers "OK" after `DefaultReplyMs`; rules change the answer to commands that start with a
// given text. What it sends is announced by ReadyRead from the simulated clock's run, as a real
// port announces it from the event loop. Everything the program does to the port is kept in
// `Events` with its time.
class ScriptedPort final : public SerialPort {
  public:
    struct Piece {
        qint64 delayMs;  // after the command, or after the previous piece
        QString text;
    };
    struct Event {
        qint64 atMs;   // SimulatedClock::ElapsedMs()
        QString what;  // "open", "close", "write:<text>", "settings:<text>", "port:<n>", ...
    };

    explicit ScriptedPort(SimulatedClock& clock);

    // The next command starting with `prefix` gets `pieces` instead of the default answer;
    // rules are used once each, in the order given.
    void OnCommand(const QString& prefix, QList<Piece> pieces);
    // Every command gets no answer at all (no modem attached).
    void SetSilent(bool silent) { silent_ = silent; }
    void SetEcho(bool echo) { echo_ = echo; }
    void SetOpenResult(OpenResult r) { openResult_ = r; }
    qint64 DefaultReplyMs = 50;

    // Delivers text now, as if the modem had sent it.
    void Receive(const QString& text);

    QList<Event> Events;
    QStringList Writes() const;         // the texts written, in order
    QStringList Dials() const;          // the dial commands ("ATDT0...") written, trimmed, in order
    qint64 WriteTime(int index) const;  // when the index-th write happened
    const PortConfig& Config() const { return config_; }
    bool ReadAllMode() const { return readAll_; }

    void Configure(const PortConfig& config) override;
    void SetReadAll() override;
    OpenResult Open() override;
    void Close() override;
    bool IsOpen() const override { return open_; }
    void Write(const QString& text) override;
    QString ReadAll() override;

  private:
    void Log(const QString& what);
    void Answer(const QString& command);
    void Notify();
    void Schedule(qint64 delay, const QString& text);

    SimulatedClock& clock_;
    struct Rule {
        QString prefix;
        QList<Piece> pieces;
    };
    QList<Rule> rules_;
    QString pending_;
    bool silent_ = false;
    bool echo_ = true;
    bool open_ = false;
    bool readAll_ = false;
    OpenResult openResult_ = OpenResult::Opened;
    PortConfig config_;
    quint64 generation_ = 0;  // replies scheduled before a close are never delivered
};

}  // namespace rufblitz::test
