// SPDX-License-Identifier: GPL-3.0-or-later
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
    // The range is tested before the QChar is built, as a QChar holds 16 bits: cut to them,
    // 0x10030 would read as '0'.
    return code > 0 && code < 0x10000 && IsMessageCharacter(QChar(code));
}

bool IsDecimalNumber(const QString& text) {
    return !text.isEmpty() &&
           std::ranges::all_of(text, [](QChar c) { return c >= u'0' && c <= u'9'; });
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

PagerNumber CheckPagerNumber(const QString& text, NumberSource source) {
    // The places differ on purpose. A number that is stored is dialled later without a look, so
    // only seven decimal digits go in. The main window dials what its box holds, as the Windows
    // program did: a number typed there by hand is the user's to choose, and a number the book
    // gave passed the book's rule. The direct form comes from scripts and monitoring systems,
    // which fill it from a contact's field that may be empty or of another length: fewer digits
    // or an 8th would page another pager. Group calls came after the Windows program and read
    // the stored field, padding and all, so they drop the blanks around it. A gateway's client
    // names a pager by number or by name in one field: only seven digits, as the book stores a
    // number, are taken for a number.
    switch (source) {
        case NumberSource::BookEntry:
        case NumberSource::SnppPager: {
            NumberFault fault = NumberFault::None;
            if (text.isEmpty()) {
                fault = NumberFault::Empty;
            } else if (text.size() != MaxNumberLength) {
                fault = NumberFault::WrongLength;
            } else if (!IsDecimalNumber(text)) {
                fault = NumberFault::NotDigits;
            }
            return {text, fault};
        }
        case NumberSource::SinglePage:
            return {text, text.isEmpty() ? NumberFault::Empty : NumberFault::None};
        case NumberSource::DirectForm: {
            const QString number = text.left(MaxNumberLength);
            NumberFault fault = NumberFault::None;
            if (text.isEmpty()) {
                fault = NumberFault::Empty;
            } else if (text.size() < MaxNumberLength ||
                       (text.size() > MaxNumberLength &&
                        IsDecimalNumber(text.mid(MaxNumberLength, 1)))) {
                fault = NumberFault::WrongLength;
            } else if (!IsDecimalNumber(number)) {
                fault = NumberFault::NotDigits;
            }
            return {number, fault};
        }
        case NumberSource::GroupMember: {
            // A member stored without a number would page nobody: the network's number alone.
            const QString number = TrimBlanks(text);
            return {number, number.isEmpty() ? NumberFault::Empty : NumberFault::None};
        }
    }
    return {text, NumberFault::Empty};
}

}  // namespace rufblitz
