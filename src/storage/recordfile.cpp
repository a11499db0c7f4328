#include "storage/recordfile.h"

#include <QFile>
#include <QFileInfo>

#include "platform/cp1252.h"

namespace rufblitz {

QByteArray EncodeField(const QString& text, int width) {
    QByteArray bytes = EncodeCp1252(text).left(width);
    bytes.append(width - bytes.size(), ' ');
    return bytes;
}

QString DecodeField(const QByteArray& record, int offset, int width) {
    return DecodeCp1252(record.mid(offset, width));
}

std::optional<QByteArray> ReadRecordFile(const QString& path, bool create) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            return std::nullopt;
        }
        return bytes;
    }
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {
        return std::nullopt;
    }
    if (create) {
        QFile fresh(path);
        fresh.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    }
    return QByteArray();
}

}  // namespace rufblitz
