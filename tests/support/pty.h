// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <termios.h>

#include <QByteArray>
#include <QString>

namespace rufblitz::test {

// A pseudo-terminal for serial-port tests: the test keeps the master side and hands the slave's
// path to the port as its device. The slave starts raw, so bytes pass unchanged both ways.
class PseudoTerminal {
  public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool IsOk() const { return master_ >= 0 && !slavePath_.isEmpty(); }
    QString SlavePath() const { return slavePath_; }

    // Sends bytes to whoever has the slave open, running Qt events while the line is full;
    // gives up after `timeoutMs`. Returns how many bytes went out.
    qsizetype Write(const QByteArray& bytes, int timeoutMs = 5000);
    // Collects what arrives on the master until `bytes` have come or `timeoutMs` passed. Qt
    // events run meanwhile, as QSerialPort sends from the event loop.
    QByteArray Read(qsizetype bytes, int timeoutMs = 5000);
    // The line settings the slave side has now (baud rate, framing, flow control).
    bool LineSettings(termios* tio) const;
    // Hangs up: the slave side sees its device vanish.
    void CloseMaster();

  private:
    int master_ = -1;
    QString slavePath_;
};

}  // namespace rufblitz::test
