// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/text.h"

#include <algorithm>

namespace rufblitz {

namespace {

template <typename IsTrimmed>
QStringView Trim(QStringView text, IsTrimmed isTrimmed) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text[begin])) {
        ++begin;
    }
    // For text that is all padding the first loop has already brought begin up to end, so this one
    // stops at once and the result is empty.
    while (end > begin && isTrimmed(text[end - 1])) {
        --end;
    }
    return text.mid(begin, end - begin);
}

bool IsBlank(QChar c) {
    return c == QLatin1Char(' ');
}

bool IsBlankOrTab(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

}  // namespace

QString TrimBlanks(QStringView text) {
    return Trim(text, IsBlank).toString();
}

QString TrimTrailingBlanks(QStringView text) {
    qsizetype end = text.size();
    while (end > 0 && IsBlank(text[end - 1])) {
        --end;
    }
    return text.left(end).toString();
}

QStringView TrimBlanksAndTabs(QStringView text) {
    return Trim(text, IsBlankOrTab);
}

QString TrimBlanksAndTabs(const QString& text) {
    // The explicit view selects the other overload; passing `text` itself would call this function
    // again without end.
    return TrimBlanksAndTabs(QStringView(text)).toString();
}

bool HasControlCharacter(QStringView text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
}

}  // namespace rufblitz
