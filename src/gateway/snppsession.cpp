// SPDX-License-Identifier: GPL-3.0-or-later
#include "gateway/snppsession.h"

#include <algorithm>

#include "common/inputrules.h"
#include "platform/cp1252.h"

namespace rufblitz {

namespace {

// A reply line: the code, a blank, the text without anything that could end the line early.
QByteArray Reply(int code, const QString& text) {
    QString clean = text;
    for (QChar& c : clean) {
        if (c.unicode() < 32 || c.unicode() == 127) {
            c = QLatin1Char(' ');
        }
    }
    return QByteArray::number(code) + ' ' + clean.toUtf8() + "\r\n";
}

// UTF-8 as clients speak it today; bytes that are not UTF-8 are read as Windows-1252, as an
// older client would send an umlaut.
QString Decode(const QByteArray& bytes) {
    const QString text = QString::fromUtf8(bytes);
    return text.toUtf8() == bytes ? text : DecodeCp1252(bytes);
}

bool IsDigits(QStringView text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// RFC 1861's service levels: 0 to 11.
bool IsServiceLevel(const QString& text) {
    return IsDigits(text) && text.size() <= 2 && text.toInt() <= 11;
}

// YYMMDDHHMMSS, optionally followed by a blank and +/-GMT difference.
bool IsHoldTime(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() > 2 || parts[0].size() != 12 || !IsDigits(parts[0])) {
        return false;
    }
    const int month = parts[0].mid(2, 2).toInt();
    const int day = parts[0].mid(4, 2).toInt();
    if (month < 1 || month > 12 || day < 1 || day > 31 || parts[0].mid(6, 2).toInt() > 23 ||
        parts[0].mid(8, 2).toInt() > 59 || parts[0].mid(10, 2).toInt() > 59) {
        return false;
    }
    if (parts.size() == 2) {
        const QString& offset = parts[1];
        return offset.size() >= 2 && offset.size() <= 5 &&
               (offset[0] == QLatin1Char('+') || offset[0] == QLatin1Char('-')) &&
               IsDigits(QStringView(offset).mid(1));
    }
    return true;
}

const char* const HelpLines[] = {
    "Rufblitz SNPP-Gateway: numerische Funkrufe über das SCALL-Netz",
    "PAGEr <Rufnummer|Name|Gruppe>  Empfänger: 7 Ziffern, ein Name im Empfängerbuch oder eine "
    "Gruppe",
    "MESSage <Nachricht>            bis 15 Zeichen: 1234567890 U - ( ) <Leer>; ohne sie die "
    "gespeicherte Nachricht",
    "SEND                           senden; die Antwort nennt das Ergebnis",
    "RESEt                          Empfänger und Nachricht verwerfen",
    "QUIT                           die Verbindung beenden",
    "Ebene 2 ohne Wirkung: LOGIn, LEVEl, HOLDuntil, CALLerid, SUBJect, ALERt, COVErage",
};

}  // namespace

SnppSession::SnppSession(Lookup lookup) : lookup_(std::move(lookup)) {}

QByteArray SnppSession::Greeting() {
    return Reply(220, QStringLiteral("Rufblitz SNPP-Gateway bereit (RFC 1861, Ebene 1 und 2)"));
}

QByteArray SnppSession::TooManySessions() {
    return Reply(421, QStringLiteral("Zu viele Verbindungen gleichzeitig, bitte später noch "
                                     "einmal versuchen"));
}

SnppStep SnppSession::Feed(const QByteArray& bytes) {
    if (closed_) {
        return {};
    }
    buffer_ += bytes;
    return Proceed({});
}

SnppStep SnppSession::Proceed(SnppStep step) {
    while (!waiting_ && !closed_) {
        const qsizetype end = buffer_.indexOf('\n');
        if (discarding_) {
            if (end < 0) {
                buffer_.clear();
                break;
            }
            buffer_.remove(0, end + 1);
            discarding_ = false;
            step.Reply += Reply(
                500, QStringLiteral("Zeile zu lang (höchstens %1 Zeichen)").arg(SnppMaxLineLength));
            continue;
        }
        if (end < 0) {
            // The line cannot fit any more: the rest of it is dropped as it comes.
            if (buffer_.size() > SnppMaxLineLength + 1) {
                buffer_.clear();
                discarding_ = true;
            }
            break;
        }
        QByteArray line = buffer_.left(end);
        buffer_.remove(0, end + 1);
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (line.size() > SnppMaxLineLength) {
            step.Reply += Reply(
                500, QStringLiteral("Zeile zu lang (höchstens %1 Zeichen)").arg(SnppMaxLineLength));
            continue;
        }
        SnppStep handled = HandleLine(line);
        step.Reply += handled.Reply;
        if (handled.Send) {
            step.Send = std::move(handled.Send);
        }
        step.Close = step.Close || handled.Close;
    }
    if (closed_) {
        buffer_.clear();  // nothing more is read
    }
    return step;
}

SnppStep SnppSession::HandleLine(const QByteArray& line) {
    const QString text = Decode(line);
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    const QString word = blank < 0 ? text : text.left(blank);
    const QString argument = blank < 0 ? QString() : text.mid(blank + 1).trimmed();
    const QString command = word.size() >= 4 ? word.left(4).toUpper() : QString();

    const auto ok = [](const QString& reply) { return SnppStep{Reply(250, reply), {}, false}; };
    const auto refuse = [](int code, const QString& reply) {
        return SnppStep{Reply(code, reply), {}, false};
    };
    if (command == QLatin1String("PAGE")) {
        return Pager(argument);
    }
    if (command == QLatin1String("MESS")) {
        return Message(argument);
    }
    if (command == QLatin1String("SEND")) {
        return Send();
    }
    if (command == QLatin1String("RESE")) {
        Reset();
        return ok(QStringLiteral("Zurückgesetzt"));
    }
    if (command == QLatin1String("QUIT")) {
        closed_ = true;
        return SnppStep{Reply(221, QStringLiteral("Auf Wiedersehen")), {}, true};
    }
    if (command == QLatin1String("HELP")) {
        SnppStep step;
        for (const char* help : HelpLines) {
            step.Reply += Reply(214, QString::fromUtf8(help));
        }
        step.Reply += Reply(250, QStringLiteral("Ende der Hilfe"));
        return step;
    }
    // Level 2: there are no accounts, levels, alert types or other areas in this network, and a
    // page goes out at once; what is well formed is taken and has no effect.
    if (command == QLatin1String("LOGI")) {
        return argument.isEmpty() ? refuse(550, QStringLiteral("Anmeldung ohne Kennung"))
                                  : ok(QStringLiteral("Anmeldung angenommen"));
    }
    if (command == QLatin1String("LEVE")) {
        return IsServiceLevel(argument)
                   ? ok(QStringLiteral("Dienstklasse angenommen (ohne Wirkung)"))
                   : refuse(550, QStringLiteral("Ungültige Dienstklasse (0 bis 11)"));
    }
    if (command == QLatin1String("HOLD")) {
        return IsHoldTime(argument)
                   ? ok(QStringLiteral("Zeitangabe angenommen; der Ruf geht sofort hinaus"))
                   : refuse(550, QStringLiteral("Ungültige Zeitangabe (JJMMTTHHMMSS)"));
    }
    if (command == QLatin1String("CALL")) {
        return argument.isEmpty() ? refuse(550, QStringLiteral("Keine Absenderkennung angegeben"))
                                  : ok(QStringLiteral("Absenderkennung angenommen (ohne Wirkung)"));
    }
    if (command == QLatin1String("SUBJ")) {
        return ok(QStringLiteral("Betreff angenommen (ohne Wirkung)"));
    }
    if (command == QLatin1String("ALER")) {
        return argument == QLatin1String("0") || argument == QLatin1String("1")
                   ? ok(QStringLiteral("Alarmart angenommen (ohne Wirkung)"))
                   : refuse(550, QStringLiteral("Ungültige Alarmart (0 oder 1)"));
    }
    if (command == QLatin1String("COVE")) {
        return argument.isEmpty() ? refuse(550, QStringLiteral("Kein Gebiet angegeben"))
                                  : ok(QStringLiteral("Gebiet angenommen (ohne Wirkung)"));
    }
    if (command == QLatin1String("DATA")) {
        return refuse(550, QStringLiteral("DATA gibt es hier nicht: die Nachricht ist numerisch, "
                                          "senden Sie sie mit MESSage"));
    }
    return refuse(500, QStringLiteral("Befehl nicht bekannt"));
}

SnppStep SnppSession::Pager(const QString& argument) {
    if (argument.isEmpty()) {
        return {Reply(550, QStringLiteral("Kein Empfänger angegeben")), {}, false};
    }
    SnppLookup found = lookup_(argument);
    // "PAGEr <id> <password>": a name may hold blanks, so the whole text is tried first.
    if (found.Targets.isEmpty() && argument.contains(QLatin1Char(' '))) {
        SnppLookup withoutPassword = lookup_(argument.left(argument.lastIndexOf(u' ')).trimmed());
        if (!withoutPassword.Targets.isEmpty()) {
            found = withoutPassword;
        }
    }
    if (found.Targets.isEmpty()) {
        const QString reason = found.Refusal.isEmpty()
                                   ? QStringLiteral("Kein Empfänger %1 gefunden").arg(argument)
                                   : found.Refusal;
        return {Reply(550, reason), {}, false};
    }
    if (targets_.size() + found.Targets.size() > SnppMaxPagesPerSend) {
        return {
            Reply(
                552,
                QStringLiteral("Höchstens %1 Empfänger in einer Sendung").arg(SnppMaxPagesPerSend)),
            {},
            false};
    }
    QStringList labels;
    for (const SnppTarget& target : found.Targets) {
        labels << target.Label;
    }
    targets_ += found.Targets;
    return {
        Reply(250, QStringLiteral("Empfänger angenommen: ") + labels.join(QStringLiteral(", "))),
        {},
        false};
}

SnppStep SnppSession::Message(const QString& argument) {
    if (message_) {
        return {Reply(503, QStringLiteral("Die Nachricht ist schon angegeben (RESEt beginnt von "
                                          "vorn)")),
                {},
                false};
    }
    if (argument.isEmpty()) {
        return {Reply(550, QStringLiteral("Die Message muß mindestens ein Zeichen enthalten!")),
                {},
                false};
    }
    if (CheckMessageCharacters(argument) != 0) {
        return {Reply(550, QStringLiteral("Die Message enthält ungültige Zeichen! ") +
                               AllowedCharactersMessage),
                {},
                false};
    }
    if (argument.size() > MaxMessageLength) {
        return {
            Reply(550,
                  QStringLiteral("Die Message ist länger als %1 Zeichen!").arg(MaxMessageLength)),
            {},
            false};
    }
    message_ = argument;
    return {Reply(250, QStringLiteral("Nachricht angenommen")), {}, false};
}

SnppStep SnppSession::Send() {
    if (targets_.isEmpty()) {
        return {Reply(503, QStringLiteral("Kein Empfänger angegeben (PAGEr fehlt)")), {}, false};
    }
    QList<SnppTarget> targets = targets_;
    for (SnppTarget& target : targets) {
        if (!target.Page) {
            continue;
        }
        if (message_) {
            target.Page->Message = *message_;
        } else if (target.NeedsMessage) {
            return {Reply(503,
                          QStringLiteral("Für %1 fehlt die Nachricht (MESSage)").arg(target.Label)),
                    {},
                    false};
        }
    }
    waiting_ = true;
    return {QByteArray(), std::move(targets), false};
}

SnppStep SnppSession::Finish(const QList<PlannedOutcome>& outcomes) {
    if (!waiting_) {
        return {};
    }
    const bool accepted =
        !outcomes.isEmpty() &&
        std::all_of(outcomes.cbegin(), outcomes.cend(), [](const auto& o) { return o.Accepted(); });
    QString text;
    if (outcomes.size() == 1) {
        text = outcomes.front().Text();
    } else {
        QStringList lines;
        for (const PlannedOutcome& outcome : outcomes) {
            lines << outcome.Line();
        }
        text = lines.join(QStringLiteral("; "));
    }
    waiting_ = false;
    Reset();
    return Proceed({Reply(accepted ? 250 : 554, text), {}, false});
}

SnppStep SnppSession::FinishRefused(const QString& reason) {
    if (!waiting_) {
        return {};
    }
    waiting_ = false;
    Reset();
    return Proceed({Reply(554, reason), {}, false});
}

SnppStep SnppSession::IdleTimeout() {
    closed_ = true;
    return {Reply(421, QStringLiteral("Zu lange nichts gehört, die Verbindung wird getrennt")),
            {},
            true};
}

void SnppSession::Reset() {
    targets_.clear();
    message_.reset();
}

}  // namespace rufblitz
