// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "common/calloutcome.h"
#include "storage/pagequeue.h"

namespace rufblitz {

// How one call of a page through one modem ended.
struct PageCallResult {
    // The modem failed before the dial (its port could not be had, it did not answer the reset):
    // the page was not sent, and another modem may take it.
    bool ModemFailed = false;
    // Otherwise the call's outcome: Accepted, Busy, ..., Cancelled. Each such call is logged.
    CallOutcome Outcome = CallOutcome::NoResponse;
    // What the call had to say besides (the port it could not open, a log it could not write).
    QString Problem;
};

// One modem as the gateway sees it: it calls one page at a time and tells the outcome when the
// call is over, without holding up the event loop meanwhile. The gateway's only way to the call
// itself, so that its queue and modem pool can be tested without one.
class PageCaller : public QObject {
    Q_OBJECT
  public:
    explicit PageCaller(QObject* parent = nullptr) : QObject(parent) {}
    ~PageCaller() override;

    // Starts one attempt at `page` and returns; exactly one Finished follows, after Cancel too.
    virtual void Start(const QueuedPage& page) = 0;
    // Ends the call in progress as the window's cancel does; Finished comes with Cancelled.
    virtual void Cancel() = 0;

  signals:
    // The step now running ("Modem wird initialisiert", ...).
    void StatusChanged(const QString& status);
    void Finished(const PageCallResult& result);
};

// Makes the caller for the modem on COM port `comPort`.
using PageCallerFactory = std::function<std::unique_ptr<PageCaller>(int comPort)>;

}  // namespace rufblitz
