// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include "platform/serialport.h"

namespace rufblitz {

class Clock;

inline const QString CallTraceFileName = QStringLiteral("LETZTERRUF.TXT");

// Where the trace lies in `programDirectory` (the name found in any case, like the other files);
// empty when there is no program directory.
QString CallTracePath(const QString& programDirectory);

// The last call's modem dialogue, for a user whose modem does not do what the program expects.
// A file of this program alone (the Windows program never knew it): UTF-8, LF line ends,
// rewritten for every call. For example:
//
//   Rufblitz: Modemdialog vom 22.12.2026 10:15:03
//   Ruf an Meier (1234567)                     ("Umbuchung von 1234567" for a re-registration)
//      0.000  Anschluß COM2 (/dev/ttyS1), 2400,N,8,1
//      0.000  Modem wird initialisiert          a step, as the status line shows it
//      0.000  > ATZ                             a command, without its closing CR
//      0.050  < ATZ                             a line the modem sent, its echo included
//      0.051  < OK
//      ...
//     15.250  Ergebnis: Funkruf wurde angenommen
//
// Each line begins with the seconds since the call began, on the monotonic clock. What the modem
// sends is split into lines at CR and LF (empty ones left out); a line goes out when its end has
// been read or when the wait for the reply ends. Control characters show as <1B>. Replies beyond
// ReplyLimit characters in one call are counted, not kept, so a babbling modem cannot fill the
// disk. While the password is being sent its characters show as ****, in the command and in what
// the modem sends back. Every call ends with a line "Ergebnis: ...", a call refused before the
// modem dialogue too.
//
// The header is written as a whole new file that replaces the last call's, and every further line
// with one write() of its own, so that a crash leaves the trace up to that moment and never a mix
// of two calls. Calls side by side (the gateway's modems) each write a file of their own, and
// the one that ends last leaves its whole dialogue at the name. A symbolic link at the trace's
// name is never followed: the new file takes the
// name's place. A trace that cannot be written is given up without a word: the call and its log
// record are what matter.
class CallTrace {
  public:
    CallTrace() = default;
    ~CallTrace();
    CallTrace(const CallTrace&) = delete;
    CallTrace& operator=(const CallTrace&) = delete;

    // Starts the trace of a new call at `path` (empty: none) with `subject` as its second line.
    void Begin(const QString& path, const Clock& clock, const QString& subject);
    // A line of its own: a step, a remark.
    void Note(const QString& text);
    void Sent(QStringView command);
    void Received(QStringView text);
    // The wait for a reply is over: a line still without its end goes out as it is.
    void EndOfReplies();
    // The call's last line.
    void Result(const QString& outcomeText);
    // Closes the file and forgets the password and any unfinished line.
    void Finish();

    // Until ClearSecret, every character of `secret` in a command or a reply shows as "****".
    void MaskSecret(const QString& secret);
    void ClearSecret();

    static constexpr qsizetype ReplyLimit = qsizetype{64} * 1024;

  private:
    void WriteLine(const QString& text);
    void WriteReplyLine();
    QString Render(QStringView raw) const;
    QString Stamp() const;
    void TakeBackTheName();

    QString path_;
    int fd_ = -1;
    const Clock* clock_ = nullptr;
    qint64 startMs_ = 0;
    qint64 size_ = 0;  // bytes in the file, so that a failed write can be taken back
    QString secret_;
    QString line_;              // the reply line read so far, as received
    qsizetype lineLength_ = 0;  // its length as it will be written
    qsizetype replyChars_ = 0;  // reply lines written in this call, their stamps included
    bool capped_ = false;
    qint64 dropped_ = 0;  // characters received after the limit
};

// The port of a call as its trace sees it: everything goes to `port`, and what is written and
// read is told to `trace` as well.
class TracedPort final : public SerialPort {
  public:
    TracedPort(SerialPort& port, CallTrace& trace) : port_(port), trace_(trace) {
        connect(&port, &SerialPort::ReadyRead, this, &SerialPort::ReadyRead);
        connect(&port, &SerialPort::Vanished, this, &SerialPort::Vanished);
    }

    void Configure(const PortConfig& config) override { port_.Configure(config); }
    void SetReadAll() override { port_.SetReadAll(); }
    OpenResult Open() override { return port_.Open(); }
    void Close() override;
    bool IsOpen() const override { return port_.IsOpen(); }
    OpenFailure LastOpenFailure() const override { return port_.LastOpenFailure(); }
    QString LastOpenDetail() const override { return port_.LastOpenDetail(); }
    void Write(const QString& text) override;
    QString ReadAll() override;

  private:
    SerialPort& port_;
    CallTrace& trace_;
};

}  // namespace rufblitz
