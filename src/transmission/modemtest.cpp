// SPDX-License-Identifier: GPL-3.0-or-later
#include "transmission/modemtest.h"

#include <QRegularExpression>
#include <algorithm>

#include "platform/account.h"
#include "platform/clock.h"
#include "platform/serialport.h"
#include "storage/settings.h"

namespace rufblitz {

namespace {

// A line longer than this is no modem reply; what is kept of it is enough to show.
constexpr int MaxLineChars = 256;
// What the window shows of a flood of bytes.
constexpr int MaxShownChars = 8192;

// Control characters as codes, so that garbage from a wrong baud rate shows as what it is.
QString Printable(const QString& text) {
    // A carriage return has code 13, which becomes "0d" in two hex digits and then "<0D>";
    // characters from 0x80 on pass unchanged.
    QString out;
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            out += QStringLiteral("<%1>").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        } else {
            out += c;
        }
    }
    return out;
}

// `word` as one word for a shell command: the user copies the command into a terminal.
QString ShellWord(const QString& word) {
    // The first character may not be a hyphen, since a command would read such a word as an
    // option. One dollar sign is allowed, at the end only.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._][A-Za-z0-9._-]*\\$?$"));
    if (plain.match(word).hasMatch()) {
        return word;
    }
    QString quoted = word;
    // Nothing can be escaped inside single quotes, so each quote in the word closes the string,
    // adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

}  // namespace

QString CurrentUserName() {
    // The account entry comes first; the environment variable is only the fallback and gives an
    // empty string when it is not set.
    if (const std::optional<Account> account = OwnAccount()) {
        return account->Name;
    }
    return qEnvironmentVariable("USER");
}

// Both values go into one arg() call, so a "%2" inside the device path is not taken for the place
// of the user name.
QString NotPermittedText(const QString& device, const QString& userName) {
    return QStringLiteral(
               "Sie dürfen das Gerät %1 nicht benutzen. Unter Linux dürfen das nur "
               "Mitglieder der Gruppe dialout. Nehmen Sie sich mit dem Befehl\n"
               "    sudo adduser %2 dialout\n"
               "in die Gruppe auf, melden Sie sich danach ab und wieder an und "
               "versuchen Sie es noch einmal.")
        // Without a name the shell puts in the user's own.
        .arg(device, userName.isEmpty() ? QStringLiteral("$USER") : ShellWord(userName));
}

ModemTest::ModemTest(Clock& clock, SerialPort& port, QObject* parent)
    : QObject(parent), port_(port), clock_(clock), wakeUp_(clock.NewWakeUp([this] { Look(); })) {
    connect(&port_, &SerialPort::ReadyRead, this, &ModemTest::Look);
    connect(&port_, &SerialPort::Vanished, this, &ModemTest::Look);
}

ModemTest::~ModemTest() = default;

void ModemTest::Cancel() {
    if (running_) {
        cancelled_ = true;
        wakeUp_->Start(0);
    }
}

QString ModemTest::Dialogue() const {
    // Once the text has been cut, the line being received is left out too; otherwise it would
    // appear after the "..." and vanish again.
    if (shownCut_ || line_.isEmpty()) {
        return shown_;
    }
    return shown_ + Printable(line_);
}

bool ModemTest::ConfigurePort(const Settings& line) {
    const std::optional<PortConfig> config = PortConfigFor(line);
    if (!config) {
        return false;
    }
    port_.SetReadAll();
    port_.Configure(*config);
    return true;
}

void ModemTest::Start(const Settings& line, const QString& device) {
    if (running_) {
        return;
    }
    running_ = true;
    cancelled_ = false;
    device_ = device;
    shown_.clear();
    shownCut_ = false;
    line_.clear();
    emit DialogueChanged(Dialogue());

    if (!ConfigurePort(line)) {
        Finish(ModemTestOutcome::SettingsIncomplete,
               QStringLiteral("Wählen Sie zuerst Com-Port, Baudrate, Datenbits, Parität "
                              "und Stopbits aus!"));
        return;
    }
    if (port_.Open() != OpenResult::Opened) {
        switch (port_.LastOpenFailure()) {
            case OpenFailure::Missing:
                Finish(ModemTestOutcome::DeviceMissing,
                       QStringLiteral("Das Gerät %1 gibt es nicht. Ist das Modem "
                                      "angeschlossen und eingeschaltet?")
                           .arg(device));
                return;
            case OpenFailure::InUse:
                if (const QString lock = port_.LastOpenDetail(); !lock.isEmpty()) {
                    return Finish(ModemTestOutcome::DeviceInUse,
                                  QStringLiteral("Das Gerät %1 ist gesperrt. ").arg(device) + lock);
                }
                return Finish(ModemTestOutcome::DeviceInUse,
                              QStringLiteral("Das Gerät %1 wird gerade von einem anderen "
                                             "Programm benutzt. Beenden Sie das andere Programm "
                                             "und versuchen Sie es noch einmal.")
                                  .arg(device));
            case OpenFailure::NotPermitted:
                Finish(ModemTestOutcome::NotPermitted, NotPermittedText(device, CurrentUserName()));
                return;
            case OpenFailure::None:
            case OpenFailure::NotSerial:
            case OpenFailure::Other:
                break;
        }
        Finish(ModemTestOutcome::OpenFailed,
               QStringLiteral("Das Gerät %1 lässt sich nicht als serieller Anschluß "
                              "öffnen. Prüfen Sie unter \"Anschlüsse...\", ob der Pfad "
                              "stimmt.")
                   .arg(device));
        return;
    }
    Exchange(QStringLiteral("AT"));
}

void ModemTest::Exchange(const QString& command) {
    command_ = command;
    line_.clear();
    lines_.clear();
    received_ = false;
    sawOk_ = false;
    sawError_ = false;
    Show(QStringLiteral("> ") + command + QLatin1Char('\n'));
    emit DialogueChanged(Dialogue());
    port_.Write(command + QLatin1Char('\r'));
    deadlineMs_ = clock_.MonotonicMs() + ReplyLimitMs;
    exchanging_ = true;
    wakeUp_->Start(0);
}

void ModemTest::Look() {
    if (!exchanging_) {
        return;
    }
    const QString text = port_.ReadAll();
    if (!text.isEmpty()) {
        received_ = true;
        Take(text);
        emit DialogueChanged(Dialogue());
    }
    if (sawOk_) {
        Answered(Reply::Ok);
        return;
    }
    if (sawError_) {
        Answered(Reply::Error);
        return;
    }
    if (cancelled_) {
        Answered(Reply::Cancelled);
        return;
    }
    if (!port_.IsOpen()) {
        Answered(Reply::Vanished);
        return;
    }
    const qint64 remaining = deadlineMs_ - clock_.MonotonicMs();
    if (remaining <= 0) {
        // What came without a line end is shown as a line of its own.
        EndLine();
        emit DialogueChanged(Dialogue());
        Answered(received_ ? Reply::Other : Reply::None);
        return;
    }
    // Sleeps until the modem sends, the user acts or the limit is reached.
    wakeUp_->Start(remaining);
}

void ModemTest::Answered(Reply reply) {
    exchanging_ = false;
    wakeUp_->Stop();
    const QString vanished = QStringLiteral(
                                 "Die Verbindung zum Gerät %1 ist abgerissen. Ist "
                                 "das Modem noch angeschlossen und eingeschaltet?")
                                 .arg(device_);
    const QString cancelled = QStringLiteral("Der Test wurde abgebrochen.");
    if (reply == Reply::Vanished) {
        Finish(ModemTestOutcome::Vanished, vanished);
        return;
    }
    if (reply == Reply::Cancelled) {
        Finish(ModemTestOutcome::Cancelled, cancelled);
        return;
    }
    if (command_ == QLatin1String("AT")) {
        switch (reply) {
            case Reply::Ok:
                Exchange(QStringLiteral("ATI"));
                return;
            case Reply::Error:
                Finish(ModemTestOutcome::NoOk,
                       QStringLiteral("Das Modem antwortet auf AT mit ERROR. Schalten Sie es "
                                      "aus und wieder ein und versuchen Sie es noch einmal."));
                return;
            case Reply::Other:
                Finish(ModemTestOutcome::NoOk,
                       QStringLiteral("Vom Gerät kommt eine Antwort, aber kein OK. Stimmen "
                                      "Baudrate, Datenbits und Parität, und ist dort wirklich "
                                      "ein Modem angeschlossen?"));
                return;
            default:
                Finish(ModemTestOutcome::Silent,
                       QStringLiteral("Das Modem antwortet nicht. Prüfen Sie die Baudrate, "
                                      "das Kabel und ob das Modem eingeschaltet ist."));
                return;
        }
    }
    QStringList answer;
    for (const QString& r : lines_) {
        // The echo and the final OK are no part of the answer.
        if (r.trimmed().compare(QLatin1String("ATI"), Qt::CaseInsensitive) != 0 &&
            r.trimmed().compare(QLatin1String("OK"), Qt::CaseInsensitive) != 0) {
            answer << Printable(r.trimmed());
        }
    }
    const QString identification = reply == Reply::Ok ? answer.join(QLatin1Char('\n')) : QString();
    Finish(ModemTestOutcome::Ready,
           identification.isEmpty()
               ? QStringLiteral("Das Modem ist bereit: es antwortet auf AT mit OK. Auf ATI gibt "
                                "es keine Auskunft.")
               : QStringLiteral("Das Modem ist bereit. Es meldet sich mit:\n") + identification,
           identification);
}

void ModemTest::Finish(ModemTestOutcome outcome, const QString& diagnosis,
                       const QString& identification) {
    exchanging_ = false;
    wakeUp_->Stop();
    if (port_.IsOpen()) {
        port_.Close();
    }
    ModemTestResult result;
    result.Outcome = outcome;
    result.Diagnosis = diagnosis;
    result.Identification = identification;
    running_ = false;
    QMetaObject::invokeMethod(
        this, [this, result] { emit Finished(result); }, Qt::QueuedConnection);
}

// The unfinished line stays in line_ between calls, so a reply split over two reads, "O" and then
// "K\r", is still recognised. Characters beyond the limit are dropped until the next line end.
void ModemTest::Take(const QString& text) {
    for (QChar c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            EndLine();
        } else if (line_.size() < MaxLineChars) {
            line_ += c;
        }
    }
}

void ModemTest::EndLine() {
    // CR LF calls this twice; the second call finds nothing and adds no blank line.
    if (line_.isEmpty()) {
        return;
    }
    const QString reply = line_.trimmed();
    // The whole line must match, so an "OK" within a longer text does not end the wait.
    if (reply.compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0) {
        sawOk_ = true;
    } else if (reply.compare(QLatin1String("ERROR"), Qt::CaseInsensitive) == 0) {
        sawError_ = true;
    }
    // The raw line is kept for Run, which trims it before making it printable; the other way round
    // a control character such as a tab would already be a code and could not be trimmed.
    lines_ << line_;
    Show(Printable(line_) + QLatin1Char('\n'));
    line_.clear();
}

void ModemTest::Show(const QString& text) {
    if (shownCut_) {
        return;
    }
    // A text that does not fit is left out whole: with 8190 characters shown, 5 more would make
    // 8195, so "..." and a line end take their place. Nothing is added after that until the next
    // Run.
    if (shown_.size() + text.size() > MaxShownChars) {
        shown_ += QStringLiteral("...\n");
        shownCut_ = true;
        return;
    }
    shown_ += text;
}

}  // namespace rufblitz

// In this object rather than in one with every class's: what links a part gets only that part.
#include "moc_modemtest.cpp"
