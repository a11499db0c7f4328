// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace rufblitz {

// The gateway's queue: a folder in the program directory with one file per page that has no
// outcome yet. A file of this program alone (the Windows program never knew it).
inline const QString PageQueueFolderName = QStringLiteral("WARTESCHLANGE");
inline constexpr int PageQueueCapacity = 1000;

// One page waiting for its call.
struct QueuedPage {
    // Its place in the queue, the number in its file's name; 0 until it is queued.
    quint64 Sequence = 0;
    QString Label;  // whom it goes to, as outcome lines and standard error name it
    QString Number;
    QString Message;
    // The log names the call by its number (a bare number) instead of `RecipientName`.
    bool NumberAsName = false;
    QString RecipientName;
    QString Origin;  // who asked for it: "SNPP 127.0.0.1:40001", "Befehlszeile"

    bool operator==(const QueuedPage&) const = default;
};

// A page file's bytes: UTF-8 lines "Key=value", every value percent-encoded so that no value can
// add a line. The sequence is the file's name, not part of the bytes.
QByteArray EncodeQueuedPage(const QueuedPage& page);
// Nothing for bytes this program did not write.
std::optional<QueuedPage> DecodeQueuedPage(const QByteArray& bytes);

// The files of the queue in `<programDirectory>/WARTESCHLANGE`, "0000000001.RUF" and on. Each
// page is written as a whole (a temporary file flushed to the disk, renamed, the folder flushed)
// before anyone is told it is queued, and removed only once its outcome is known: a crash at
// any moment loses no page, and at worst sends one twice.
class PageQueue {
  public:
    explicit PageQueue(const QString& programDirectory);

    QString Folder() const { return folder_; }

    // Makes the folder (0700) when missing and reads every page in it in queue order. A file that
    // is no page of ours is set aside as "<name>.defekt" and named in `problems`; temporaries of
    // writes a crash cut short are removed. False when the folder cannot be had.
    bool Load(QList<QueuedPage>* pages, QStringList* problems);

    // Queues `pages` behind every page before them, numbering them. All or nothing: when one
    // cannot be written, those already written are removed again and false is returned.
    bool Add(QList<QueuedPage>& pages);

    // The page's outcome is known: its file goes. False when it could not be removed.
    bool Remove(quint64 sequence);

    QString PathFor(quint64 sequence) const;

  private:
    QString folder_;
    quint64 next_ = 1;
};

}  // namespace rufblitz
