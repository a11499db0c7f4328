// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>
#include <optional>

#include "support/simulatedtime.h"
#include "transmission/callplan.h"
#include "transmission/callsequence.h"
#include "transmission/modemtest.h"

// Runs a call, a plan of calls or a modem test to its end in simulated time, as a test wants it:
// started, driven by the clock until it has finished, its result handed back. For tests that link
// the call (transmission and above).
namespace rufblitz::test {

// Starts `object` with `start` and runs simulated time until its `finished` signal has come.
template <class Result, class Object, class Signal>
Result RunUntilFinished(Object& object, Signal finished, const std::function<void()>& start,
                        SimulatedClock& clock) {
    std::optional<Result> result;
    const QMetaObject::Connection c =
        QObject::connect(&object, finished, [&result](const Result& r) { result = r; });
    start();
    clock.RunUntil([&result] { return result.has_value(); });
    QObject::disconnect(c);
    return result.value_or(Result{});
}

inline CallResult RunToEnd(CallSequence& call, const CallRequest& request, const CallSetup& setup,
                           SimulatedClock& clock) {
    return RunUntilFinished<CallResult>(
        call, &CallSequence::Finished, [&] { call.Start(request, setup); }, clock);
}

inline QList<PlannedOutcome> RunToEnd(CallPlan& plan, const QList<PlannedCall>& calls,
                                      const CallSetup& setup, SimulatedClock& clock) {
    return RunUntilFinished<QList<PlannedOutcome>>(
        plan, &CallPlan::Finished, [&] { plan.Start(calls, setup); }, clock);
}

inline ModemTestResult RunToEnd(ModemTest& test, const Settings& line, const QString& device,
                                SimulatedClock& clock) {
    return RunUntilFinished<ModemTestResult>(
        test, &ModemTest::Finished, [&] { test.Start(line, device); }, clock);
}

}  // namespace rufblitz::test
