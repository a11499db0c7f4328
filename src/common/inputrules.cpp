#include "common/inputrules.h"

#include <algorithm>

#include "platform/text.h"

namespace rufblitz {

bool IsMessageCharacter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || u == u'U' || u == u' ' || u == u'-' || u == u'(' ||
           u == u')';
}

int CheckMessageCharacters(const QString& text) {
    for (QChar c : text) {
        if (!IsMessageCharacter(c)) {
            return 1;
        }
    }
    return 0;
}

bool MessageTextPasses(const QString& text) {
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return MessageKeyPasses(c.unicode()); });
}

bool MessageKeyPasses(int code, bool backspacePasses) {
    if (code == 8) {
        return backspacePasses;
    }
    return code > 0 && code < 0x10000 && IsMessageCharacter(QChar(code));
}

bool IsDecimalNumber(const QString& text) {
    if (text.isEmpty()) {
        return false;
    }
    for (QChar c : text) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

std::optional<int> WholeNumberInRange(const QString& text, int low, int high) {
    const QString digits = TrimBlanks(text);
    bool ok = false;
    const int value = digits.toInt(&ok);
    if (!IsDecimalNumber(digits) || !ok || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

bool IsDirectFormNumber(const QString& afterR) {
    if (!IsDecimalNumber(afterR.left(MaxNumberLength)) || afterR.size() < MaxNumberLength) {
        return false;
    }
    return afterR.size() == MaxNumberLength || !IsDecimalNumber(afterR.mid(MaxNumberLength, 1));
}

}  // namespace rufblitz
