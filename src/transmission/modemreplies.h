// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "common/calloutcome.h"

namespace rufblitz {

class Clock;
class SerialPort;
class WakeUp;

// Makes `outcome` the last outcome (`last`, whose text is OutcomeTextFor); leaves it as it was
// for Ok and for codes without a text.
void SetOutcomeText(std::optional<CallOutcome>& last, CallOutcome outcome);

// ResponseBuffer keeps at most this many characters; older ones are dropped only after a look
// found nothing in them, so the outcome is the same as with the whole text.
inline constexpr int ResponseBufferLimit = 64 * 1024;

// One exchange with the modem, WaitForResponse: it writes a command and collects the modem's
// replies in its ResponseBuffer (the command's echo included) until the buffer holds the
// expected reply (Ok), one of the failure replies (NO CARRIER, ERROR, NO DIALTONE, BUSY,
// NO ANSWER, in this order after the expected one), the limit has passed (NoResponse) or a
// cancel came (the port is closed; Cancelled). A reply that has come wins over the limit and over
// a cancel. Between looks it sleeps in the event loop, woken by the port's ReadyRead and by its
// deadline on the clock. Port operations report nothing: a dead port simply never answers.
class ReplyWait final : public QObject {
    Q_OBJECT
  public:
    explicit ReplyWait(Clock& clock, QObject* parent = nullptr);
    ~ReplyWait() override;

    // Writes `command` and waits for `expected` for `limitSeconds`, counted in whole seconds as
    // the wall clock shows them (so a wait that finds nothing ends within a second after its
    // limit), the time that passes read on the monotonic clock. Ended follows from the event
    // loop, never from inside Start.
    void Start(SerialPort& port, const QString& command, const QString& expected, int limitSeconds);
    // As Start, for exactly `limitMs`, and deaf to a cancel: a hang-up of a call that is ending.
    void StartForMs(SerialPort& port, const QString& command, const QString& expected,
                    qint64 limitMs);
    bool IsRunning() const { return running_; }

    // CancelRequested: the wait that runs, or else the next one, ends as Cancelled unless its
    // reply has come. It stays until ClearCancel, as a cancel that met an answered wait takes
    // effect in the next one.
    void Cancel();
    bool CancelRequested() const { return cancelRequested_; }
    void ClearCancel() { cancelRequested_ = false; }

    // What the modem sent during the last wait, its echo included; cleared when a wait starts.
    const QString& ResponseBuffer() const { return buffer_; }
    void ClearResponseBuffer();

  signals:
    void Ended(CallOutcome outcome);

  private:
    void Begin(SerialPort& port, const QString& command, const QString& expected, qint64 deadlineMs,
               bool cancellable);
    // Reads what came and decides; sleeps again when nothing did.
    void Look();
    void End(CallOutcome outcome);

    Clock& clock_;
    std::unique_ptr<WakeUp> wakeUp_;
    QPointer<SerialPort> port_;
    QMetaObject::Connection readyRead_;
    QString expected_;
    QString buffer_;
    qsizetype searched_ = 0;  // of the buffer, looked through without a find
    qint64 deadlineMs_ = 0;   // on the monotonic clock
    bool cancellable_ = true;
    bool cancelRequested_ = false;
    bool running_ = false;
};

}  // namespace rufblitz
