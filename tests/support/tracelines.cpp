// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/tracelines.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace rufblitz::test {

QStringList TraceBody(const QByteArray& trace, QStringList* header) {
    // "   1.250  Text" matches and yields "Text"; two blanks must follow the three decimals.
    static const QRegularExpression stampedLine(QStringLiteral("^ {0,4}\\d{1,4}\\.\\d{3}  (.*)$"));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(trace);
    // Bad input gives one telling line, and `header` stays untouched.
    if (utf8.hasError() || trace.contains('\r')) {
        return {"not UTF-8 with LF"};
    }
    QStringList lines = text.split(QLatin1Char('\n'));
    if (header != nullptr) {
        *header = lines.mid(0, 2);
    }
    QStringList body;
    for (const QString& line : lines.mid(2)) {
        const QRegularExpressionMatch m = stampedLine.match(line);
        // An empty line has no match, so captured(1) is empty too and the line is kept.
        body << (m.hasMatch() || line.isEmpty() ? m.captured(1) : "unstamped: " + line);
    }
    return body;
}

}  // namespace rufblitz::test
