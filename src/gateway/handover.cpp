// SPDX-License-Identifier: GPL-3.0-or-later
#include "gateway/handover.h"

namespace rufblitz {

namespace {

const QByteArray RequestHeader = QByteArrayLiteral("rufblitz-uebergabe 1");

QByteArray Encoded(const QString& text) {
    // Blanks and line ends are the format's own.
    return text.toUtf8().toPercentEncoding("()-#:.,;_");
}

std::optional<QString> Decoded(const QByteArray& field) {
    const QByteArray raw = QByteArray::fromPercentEncoding(field);
    const QString text = QString::fromUtf8(raw);
    if (text.toUtf8() != raw) {
        return std::nullopt;
    }
    return text;
}

std::optional<qint64> Number(const QByteArray& field) {
    bool ok = false;
    const qint64 n = field.toLongLong(&ok);
    if (!ok || n < 0 || field.size() > 12) {
        return std::nullopt;
    }
    return n;
}

}  // namespace

QByteArray EncodeHandOverRequest(const QList<QueuedPage>& pages) {
    QByteArray bytes = RequestHeader + '\n';
    for (const QueuedPage& page : pages) {
        bytes += Encoded(page.Label) + ' ' + Encoded(page.Number) + ' ' + Encoded(page.Message) +
                 ' ' + (page.NumberAsName ? '1' : '0') + ' ' + Encoded(page.RecipientName) + '\n';
    }
    return bytes;
}

std::optional<QList<QueuedPage>> DecodeHandOverRequest(const QByteArray& bytes) {
    if (!bytes.endsWith('\n')) {
        return std::nullopt;
    }
    const QList<QByteArray> lines = bytes.chopped(1).split('\n');
    if (lines.front() != RequestHeader) {
        return std::nullopt;
    }
    QList<QueuedPage> pages;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(' ');
        if (fields.size() != 5 || (fields[3] != "0" && fields[3] != "1")) {
            return std::nullopt;
        }
        const std::optional<QString> label = Decoded(fields[0]);
        const std::optional<QString> number = Decoded(fields[1]);
        const std::optional<QString> message = Decoded(fields[2]);
        const std::optional<QString> name = Decoded(fields[4]);
        if (!label || !number || !message || !name) {
            return std::nullopt;
        }
        QueuedPage page;
        page.Label = *label;
        page.Number = *number;
        page.Message = *message;
        page.NumberAsName = fields[3] == "1";
        page.RecipientName = *name;
        pages.append(page);
    }
    if (pages.isEmpty()) {
        return std::nullopt;
    }
    return pages;
}

QByteArray EncodeHandOverMessage(const HandOverMessage& message) {
    switch (message.What) {
        case HandOverMessage::Status:
            return "status " + QByteArray::number(message.Index) + ' ' + Encoded(message.Text);
        case HandOverMessage::Problem:
            return "problem " + Encoded(message.Text);
        case HandOverMessage::Outcome:
            return "outcome " + QByteArray::number(message.Index) + ' ' +
                   QByteArray::number(int(message.Result.What)) + ' ' +
                   QByteArray::number(int(message.Result.Outcome)) + ' ' +
                   QByteArray::number(message.Result.Attempts) + ' ' +
                   Encoded(message.Result.Label);
        case HandOverMessage::Refused:
            return "refused " + Encoded(message.Text);
        case HandOverMessage::Done:
            break;
    }
    return "done";
}

std::optional<HandOverMessage> DecodeHandOverMessage(const QByteArray& line) {
    const QList<QByteArray> fields = line.split(' ');
    const QByteArray& kind = fields.front();
    HandOverMessage message;
    if (kind == "done" && fields.size() == 1) {
        message.What = HandOverMessage::Done;
        return message;
    }
    if ((kind == "problem" || kind == "refused") && fields.size() == 2) {
        const std::optional<QString> text = Decoded(fields[1]);
        if (!text) {
            return std::nullopt;
        }
        message.What = kind == "problem" ? HandOverMessage::Problem : HandOverMessage::Refused;
        message.Text = *text;
        return message;
    }
    if (kind == "status" && fields.size() == 3) {
        const std::optional<qint64> index = Number(fields[1]);
        const std::optional<QString> text = Decoded(fields[2]);
        if (!index || !text) {
            return std::nullopt;
        }
        message.What = HandOverMessage::Status;
        message.Index = *index;
        message.Text = *text;
        return message;
    }
    if (kind == "outcome" && fields.size() == 6) {
        const std::optional<qint64> index = Number(fields[1]);
        const std::optional<qint64> what = Number(fields[2]);
        const std::optional<qint64> outcome = Number(fields[3]);
        const std::optional<qint64> attempts = Number(fields[4]);
        const std::optional<QString> label = Decoded(fields[5]);
        if (!index || !what || *what > int(PlannedOutcome::Kind::NotCalled) || !outcome ||
            *outcome > 32767 || !attempts || !label) {
            return std::nullopt;
        }
        message.What = HandOverMessage::Outcome;
        message.Index = *index;
        message.Result = PlannedOutcome{*label, PlannedOutcome::Kind(*what),
                                        CallOutcome(qint16(*outcome)), int(*attempts)};
        return message;
    }
    return std::nullopt;
}

}  // namespace rufblitz
