// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/pagequeue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>

#include "platform/atomicfile.h"
#include "platform/datafile.h"
#include "platform/paths.h"

namespace rufblitz {

namespace {

const QByteArray FirstLine = QByteArrayLiteral("Rufblitz-Warteschlange 1");
const QString Suffix = QStringLiteral(".RUF");
constexpr int SequenceDigits = 10;
// A page file is a few hundred bytes; anything much larger is no file of ours.
constexpr qint64 MaxPageFileBytes = qint64{16} * 1024;
// Nothing but letters, digits and these stays as it is in a value.
const QByteArray Unencoded = QByteArrayLiteral(" ()-#:.,;_");

QByteArray Field(const char* key, const QString& value) {
    return QByteArray(key) + '=' + value.toUtf8().toPercentEncoding(Unencoded) + '\n';
}

std::optional<quint64> SequenceOf(const QString& fileName) {
    if (fileName.size() != SequenceDigits + Suffix.size() || !fileName.endsWith(Suffix)) {
        return std::nullopt;
    }
    const QStringView digits = QStringView(fileName).left(SequenceDigits);
    if (!std::all_of(digits.begin(), digits.end(),
                     [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        return std::nullopt;
    }
    const quint64 sequence = digits.toULongLong();
    return sequence > 0 ? std::optional<quint64>(sequence) : std::nullopt;
}

void SyncFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

QByteArray EncodeQueuedPage(const QueuedPage& page) {
    return FirstLine + '\n' + Field("Bezeichnung", page.Label) + Field("Nummer", page.Number) +
           Field("Nachricht", page.Message) +
           Field("NummerAlsName",
                 page.NumberAsName ? QStringLiteral("ja") : QStringLiteral("nein")) +
           Field("Empfaenger", page.RecipientName) + Field("Herkunft", page.Origin);
}

std::optional<QueuedPage> DecodeQueuedPage(const QByteArray& bytes) {
    if (!bytes.endsWith('\n')) {
        return std::nullopt;
    }
    const QList<QByteArray> lines = bytes.chopped(1).split('\n');
    if (lines.size() != 7 || lines.front() != FirstLine) {
        return std::nullopt;
    }
    // Every key once, in the order they are written.
    static const char* const Keys[] = {"Bezeichnung",   "Nummer",     "Nachricht",
                                       "NummerAlsName", "Empfaenger", "Herkunft"};
    QStringList values;
    for (int i = 0; i < 6; ++i) {
        const QByteArray& line = lines[i + 1];
        const QByteArray key = QByteArray(Keys[i]) + '=';
        if (!line.startsWith(key)) {
            return std::nullopt;
        }
        const QByteArray raw = QByteArray::fromPercentEncoding(line.mid(key.size()));
        const QString value = QString::fromUtf8(raw);
        if (value.toUtf8() != raw) {
            return std::nullopt;  // not UTF-8: not written by us
        }
        values << value;
    }
    if (values[3] != QLatin1String("ja") && values[3] != QLatin1String("nein")) {
        return std::nullopt;
    }
    QueuedPage page;
    page.Label = values[0];
    page.Number = values[1];
    page.Message = values[2];
    page.NumberAsName = values[3] == QLatin1String("ja");
    page.RecipientName = values[4];
    page.Origin = values[5];
    return page;
}

PageQueue::PageQueue(const QString& programDirectory)
    : folder_(JoinPath(programDirectory, PageQueueFolderName)) {}

QString PageQueue::PathFor(quint64 sequence) const {
    return QDir(folder_).filePath(
        QStringLiteral("%1").arg(sequence, SequenceDigits, 10, QLatin1Char('0')) + Suffix);
}

bool PageQueue::Load(QList<QueuedPage>* pages, QStringList* problems) {
    pages->clear();
    const QByteArray native = QFile::encodeName(folder_);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat st {};
    if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        ::access(native.constData(), R_OK | W_OK | X_OK) != 0) {
        return false;
    }
    RemoveWriteLeftovers(folder_);
    const QStringList names = QDir(folder_).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        const std::optional<quint64> sequence = SequenceOf(name);
        if (!sequence) {
            continue;
        }
        const QString path = QDir(folder_).filePath(name);
        const DataFileRead read = ReadDataFile(path, MaxPageFileBytes);
        std::optional<QueuedPage> page =
            read.outcome == DataFileRead::Read ? DecodeQueuedPage(read.bytes) : std::nullopt;
        if (!page) {
            const QString aside = path + QStringLiteral(".defekt");
            QFile::rename(path, aside);
            problems->append(aside);
            continue;
        }
        page->Sequence = *sequence;
        pages->append(*page);
        next_ = std::max(next_, *sequence + 1);
    }
    SyncFolder(folder_);
    return true;
}

bool PageQueue::Add(QList<QueuedPage>& pages) {
    const quint64 first = next_;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        pages[i].Sequence = first + quint64(i);
        if (!SaveFileAtomically(PathFor(pages[i].Sequence), EncodeQueuedPage(pages[i]))) {
            for (qsizetype j = 0; j < i; ++j) {
                QFile::remove(PathFor(pages[j].Sequence));
            }
            SyncFolder(folder_);
            for (QueuedPage& page : pages) {
                page.Sequence = 0;
            }
            return false;
        }
    }
    next_ = first + quint64(pages.size());
    return true;
}

bool PageQueue::Remove(quint64 sequence) {
    const QByteArray path = QFile::encodeName(PathFor(sequence));
    const bool removed = ::unlink(path.constData()) == 0 || errno == ENOENT;
    // So that a page with its outcome stays gone after a power cut, and is not sent again.
    SyncFolder(folder_);
    return removed;
}

}  // namespace rufblitz
