#pragma once

#include <QObject>
#include <optional>

#include "support/simulatedtime.h"
#include "transmission/callplan.h"
#include "transmission/callsequence.h"
#include "transmission/modemtest.h"

// Runs a call, a plan of calls or a modem test to its end in simulated time, as a test wants it:
// started, driven by the clock until it has finished, its result handed back. For tests that link
// the call (transmission and above).
namespace rufblitz::test {

inline CallResult RunToEnd(CallSequence& call, const CallRequest& request, const CallSetup& setup,
                           SimulatedClock& clock) {
    std::optional<CallResult> result;
    const QMetaObject::Connection c = QObject::connect(
        &call, &CallSequence::Finished, [&result](const CallResult& r) { result = r; });
    call.Start(request, setup);
    clock.RunUntil([&result] { return result.has_value(); });
    QObject::disconnect(c);
    return result.value_or(CallResult{});
}

inline QList<PlannedOutcome> RunToEnd(CallPlan& plan, const QList<PlannedCall>& calls,
                                      const CallSetup& setup, SimulatedClock& clock) {
    std::optional<QList<PlannedOutcome>> outcomes;
    const QMetaObject::Connection c = QObject::connect(
        &plan, &CallPlan::Finished, [&outcomes](const QList<PlannedOutcome>& o) { outcomes = o; });
    plan.Start(calls, setup);
    clock.RunUntil([&outcomes] { return outcomes.has_value(); });
    QObject::disconnect(c);
    return outcomes.value_or(QList<PlannedOutcome>{});
}

inline ModemTestResult RunToEnd(ModemTest& test, const Settings& line, const QString& device,
                                SimulatedClock& clock) {
    std::optional<ModemTestResult> result;
    const QMetaObject::Connection c = QObject::connect(
        &test, &ModemTest::Finished, [&result](const ModemTestResult& r) { result = r; });
    test.Start(line, device);
    clock.RunUntil([&result] { return result.has_value(); });
    QObject::disconnect(c);
    return result.value_or(ModemTestResult{});
}

}  // namespace rufblitz::test
