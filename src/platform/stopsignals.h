// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

namespace rufblitz {

// SIGTERM, SIGINT and SIGHUP (a monitoring system's time limit, Ctrl+C, a closed terminal) as a
// request to end the program, delivered on the event loop: the handler only writes the signal's
// number into a pipe that a socket notifier reads, so nothing but write() runs in signal
// context. While an object lives, the three signals no longer end the process by themselves;
// its destructor gives them their former handling back. One at a time per process.
class StopSignals final : public QObject {
    Q_OBJECT
  public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Whether one of the signals has come, also one the event loop has not delivered yet.
    bool Arrived();

  signals:
    // Once for each signal that came.
    void Received(int signalNumber);

  private:
    void Drain();

    std::unique_ptr<QSocketNotifier> notifier_;
    bool arrived_ = false;
};

}  // namespace rufblitz
