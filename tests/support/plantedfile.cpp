// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/plantedfile.h"

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTest>

#include "support/foreignuser.h"
#include "support/testsupport.h"

namespace rufblitz::test {

void PlantedFile::AddRows(const char* tooLargeRow) {
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("link to a FIFO") << "link to fifo";
    QTest::newRow("link to /dev/zero") << "link to /dev/zero";
    QTest::newRow("dangling link") << "dangling link";
    QTest::newRow(tooLargeRow) << "too large";
}

void PlantedFile::AddRowsWithReasons(const char* tooLargeRow, int boundKB) {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    const QString pipe = QStringLiteral("das ist eine benannte Pipe, keine Datei");
    QTest::newRow("directory") << "directory"
                               << "das ist ein Verzeichnis, keine Datei";
    QTest::newRow("FIFO") << "fifo" << pipe;
    QTest::newRow("link to a FIFO") << "link to fifo" << pipe;
    QTest::newRow("link to /dev/zero") << "link to /dev/zero"
                                       << "das ist ein Gerät, keine Datei";
    QTest::newRow("dangling link")
        << "dangling link"
        << "die Datei ist ein symbolischer Link auf %1/fehlt.dat, und das gibt es nicht";
    QTest::newRow(tooLargeRow) << "too large"
                               << QStringLiteral("die Datei ist größer als %1 KB").arg(boundKB);
    QTest::newRow("another user's link")
        << "foreign link"
        << "die Datei ist ein symbolischer Link des Benutzers nobody, und Rufblitz folgt keinem "
           "Link eines anderen Benutzers";
}

QString PlantedFile::WhyNot(const QString& kind) {
    return kind == "foreign link" ? WhyNoOtherUser() : QString();
}

bool PlantedFile::Plant(const TempProgramDir& dir, const QString& fileName, const QString& kind,
                        const QByteArray& oversized) {
    dir_ = &dir;
    fileName_ = fileName;
    kind_ = kind;
    oversized_ = oversized;
    const QByteArray name = QFile::encodeName(dir.File(fileName));
    bool made = true;
    if (kind == "fifo") {
        made = ::mkfifo(name.constData(), 0644) == 0;
    } else if (kind == "link to fifo") {
        made = ::mkfifo(QFile::encodeName(dir.File("pipe")).constData(), 0644) == 0 &&
               ::symlink("pipe", name.constData()) == 0;
    } else if (kind == "link to /dev/zero") {
        made = ::symlink("/dev/zero", name.constData()) == 0;
    } else if (kind == "dangling link") {
        made = ::symlink("fehlt.dat", name.constData()) == 0;
    } else if (kind == "directory") {
        made = ::mkdir(name.constData(), 0755) == 0;
    } else if (kind == "foreign link") {
        dir.Write("anderswo", "[Modem]\r\nPort=3\r\n");
        made = ::symlink("anderswo", name.constData()) == 0 && GiveToOtherUser(dir.File(fileName));
    } else {
        dir.Write(fileName, oversized);
    }
    entries_ = Entries();
    return made && ::lstat(name.constData(), &planted_) == 0;
}

QString PlantedFile::Changes() const {
    struct stat now {};
    if (::lstat(QFile::encodeName(dir_->File(fileName_)).constData(), &now) != 0) {
        return QStringLiteral("%1 is gone").arg(fileName_);
    }
    if (now.st_ino != planted_.st_ino || now.st_mode != planted_.st_mode) {
        return QStringLiteral("%1 was replaced").arg(fileName_);
    }
    if (Entries() != entries_) {
        return QStringLiteral("the folder holds %1, not %2")
            .arg(Entries().join(' '), entries_.join(' '));
    }
    if (kind_ == "foreign link" && dir_->Read("anderswo") != "[Modem]\r\nPort=3\r\n") {
        return QStringLiteral("what the link leads to was rewritten");
    }
    if (kind_ == "too large" && dir_->Read(fileName_) != oversized_) {
        return QStringLiteral("%1 was rewritten").arg(fileName_);
    }
    return QString();
}

QStringList PlantedFile::Entries() const {
    // System is needed for FIFOs and dangling links, which a plain listing leaves out.
    return QDir(dir_->Path())
        .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

}  // namespace rufblitz::test
