// SPDX-License-Identifier: GPL-3.0-or-later
#include "transmission/calllog.h"

#include "platform/clock.h"
#include "storage/log.h"

namespace rufblitz {

QByteArray BeginLogRecord(const QString& logPath, const LogRecord& record, const QString& name,
                          const Clock& clock) {
    LogRecord begun = record;
    begun.Result = InterruptedText;
    if (!AppendLogRecord(logPath, begun, name, clock.Now())) {
        return {};
    }
    return EncodeLogRecord(begun);
}

bool FinishLogRecord(const QString& logPath, LogRecord& record, const QString& name,
                     const Clock& clock, const QByteArray& begun) {
    if (begun.isEmpty()) {
        return AppendLogRecord(logPath, record, name, clock.Now());
    }
    return ReplaceLogRecord(logPath, begun, record, name, clock.Now());
}

}  // namespace rufblitz
