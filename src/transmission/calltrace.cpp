// SPDX-License-Identifier: GPL-3.0-or-later
#include "transmission/calltrace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomicfile.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace rufblitz {

namespace {

// "  12.345  " in front of every line after the header.
constexpr qsizetype StampLength = 10;

bool IsControl(QChar c) {
    return c.category() == QChar::Other_Control;
}

void AppendVisible(QString& out, QChar c) {
    if (IsControl(c)) {
        out += QLatin1Char('<') +
               QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0')) +
               QLatin1Char('>');
    } else {
        out += c;
    }
}

QString Visible(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        AppendVisible(out, c);
    }
    return out;
}

}  // namespace

QString CallTracePath(const QString& programDirectory) {
    // Without a directory the name alone would land wherever the program was started.
    if (TrimBlanksAndTabs(programDirectory).isEmpty()) {
        return {};
    }
    return FindFileIgnoringCase(programDirectory, CallTraceFileName);
}

CallTrace::~CallTrace() {
    Finish();
}

void CallTrace::Begin(const QString& path, const Clock& clock, const QString& subject) {
    Finish();
    clock_ = &clock;
    startMs_ = clock.MonotonicMs();
    replyChars_ = 0;
    capped_ = false;
    dropped_ = 0;
    if (path.isEmpty()) {
        return;
    }
    const QString header = QStringLiteral("Rufblitz: Modemdialog vom ") +
                           clock.Now().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) +
                           QLatin1Char('\n') + Visible(subject) + QLatin1Char('\n');
    // A link at the trace's name, whoever planted it, is replaced rather than followed: the
    // trace is written all the same, and no file elsewhere gets the dialogue.
    const QByteArray bytes = header.toUtf8();
    path_ = path;
    fd_ = ReplaceFileKeepingItOpen(path, bytes);
    size_ = fd_ >= 0 ? bytes.size() : 0;
}

QString CallTrace::Stamp() const {
    const qint64 ms = clock_ != nullptr ? qMax<qint64>(0, clock_->MonotonicMs() - startMs_) : 0;
    return QStringLiteral("%1.%2")
               .arg(ms / 1000)
               .arg(ms % 1000, 3, 10, QLatin1Char('0'))
               .rightJustified(StampLength - 2) +
           QStringLiteral("  ");
}

void CallTrace::WriteLine(const QString& text) {
    if (fd_ < 0) {
        return;
    }
    QByteArray bytes = (Stamp() + text).toUtf8();
    bytes += '\n';
    // One write a line: what a crash leaves ends with a whole line. A line that did not go out
    // whole (no room) is taken back, and the trace ends there.
    if (!WriteAllBytes(fd_, bytes)) {
        if (::ftruncate(fd_, size_) != 0) {
            // Nothing more can be done for a trace; the call goes on.
        }
        ::close(fd_);
        fd_ = -1;
        return;
    }
    size_ += bytes.size();
}

QString CallTrace::Render(QStringView raw) const {
    if (secret_.isEmpty()) {
        return Visible(raw);
    }
    QString out;
    bool masking = false;
    for (QChar c : raw) {
        // A run of the password's characters becomes one "****", whatever its length.
        if (secret_.contains(c, Qt::CaseInsensitive)) {
            if (!masking) {
                out += QStringLiteral("****");
                masking = true;
            }
            continue;
        }
        masking = false;
        AppendVisible(out, c);
    }
    return out;
}

void CallTrace::Note(const QString& text) {
    WriteLine(Visible(text));
}

void CallTrace::Sent(QStringView command) {
    if (fd_ < 0) {
        return;
    }
    EndOfReplies();
    if (command.endsWith(QLatin1Char('\r'))) {
        command.chop(1);
    }
    WriteLine(QStringLiteral("> ") + Render(command));
}

void CallTrace::Received(QStringView text) {
    if (fd_ < 0) {
        return;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (capped_) {
            dropped_ += text.size() - i;
            return;
        }
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            WriteReplyLine();
            continue;
        }
        line_ += c;
        lineLength_ += IsControl(c) ? 4 : 1;
        // Stamp, "< ", the line and its LF.
        if (replyChars_ + StampLength + 2 + lineLength_ + 1 >= ReplyLimit) {
            WriteReplyLine();
            Note(QStringLiteral("Weitere Antworten des Modems werden nicht aufgezeichnet."));
            capped_ = true;
        }
    }
}

void CallTrace::WriteReplyLine() {
    if (line_.isEmpty()) {
        return;
    }
    const QString text = QStringLiteral("< ") + Render(line_);
    if (!secret_.isEmpty()) {
        line_.fill(QLatin1Char(' '));
    }
    line_.clear();
    lineLength_ = 0;
    replyChars_ += StampLength + text.size() + 1;
    WriteLine(text);
}

void CallTrace::EndOfReplies() {
    WriteReplyLine();
}

void CallTrace::Result(const QString& outcomeText) {
    EndOfReplies();
    if (dropped_ > 0) {
        Note(QStringLiteral("%1 weitere Zeichen vom Modem nicht aufgezeichnet.").arg(dropped_));
        dropped_ = 0;
    }
    Note(QStringLiteral("Ergebnis: ") + outcomeText);
}

void CallTrace::TakeBackTheName() {
    struct stat ours {};
    // Still at the name: nothing to do. Otherwise a call that began after this one has put its
    // file there (or someone removed it), and this call, ending later, is the last call.
    if (::fstat(fd_, &ours) != 0 || ours.st_nlink > 0) {
        return;
    }
    const QByteArray self = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd_);
    const int reader = ::open(self.constData(), O_RDONLY | O_CLOEXEC);
    if (reader < 0) {
        return;
    }
    QByteArray bytes(qsizetype(size_), Qt::Uninitialized);
    const ssize_t n = ::pread(reader, bytes.data(), size_t(bytes.size()), 0);
    ::close(reader);
    if (n != ssize_t(bytes.size())) {
        return;
    }
    const int fd = ReplaceFileKeepingItOpen(path_, bytes);
    if (fd >= 0) {
        ::close(fd);
    }
}

void CallTrace::Finish() {
    if (fd_ >= 0) {
        TakeBackTheName();
        ::close(fd_);
        fd_ = -1;
    }
    ClearSecret();
    line_.clear();
    lineLength_ = 0;
}

void CallTrace::MaskSecret(const QString& secret) {
    ClearSecret();
    // A copy of its own, so that clearing it overwrites no one else's text.
    secret_ = QString(secret.constData(), secret.size());
}

void CallTrace::ClearSecret() {
    // What was read while the password went out is written masked before the mask goes.
    WriteReplyLine();
    secret_.fill(QLatin1Char(' '));
    secret_.clear();
}

void TracedPort::Close() {
    trace_.EndOfReplies();
    port_.Close();
}

void TracedPort::Write(const QString& text) {
    trace_.Sent(text);
    port_.Write(text);
}

QString TracedPort::ReadAll() {
    QString text = port_.ReadAll();
    trace_.Received(text);
    return text;
}

}  // namespace rufblitz
