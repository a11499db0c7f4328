// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/recordfile.h"

#include <QFile>
#include <utility>

#include "platform/cp1252.h"
#include "platform/datafile.h"

namespace rufblitz {

namespace {

QByteArray EncodeField(const QString& text, int width) {
    // Cut after encoding, so the width counts bytes and the padding is never negative.
    QByteArray bytes = EncodeCp1252(text).left(width);
    bytes.append(width - bytes.size(), ' ');
    return bytes;
}

QString DecodeField(const QByteArray& record, int offset, int width) {
    // Past the end mid() gives fewer or no bytes, so a short record still yields one field per
    // width.
    return DecodeCp1252(record.mid(offset, width));
}

}  // namespace

QByteArray EncodeRecord(std::initializer_list<RecordField> fields) {
    QByteArray bytes;
    for (const RecordField& field : fields) {
        bytes += EncodeField(field.text, field.width);
    }
    bytes += "\r\n";
    return bytes;
}

QStringList DecodeRecord(const QByteArray& record, std::initializer_list<int> widths) {
    QStringList fields;
    int offset = 0;
    for (const int width : widths) {
        fields.append(DecodeField(record, offset, width));
        offset += width;
    }
    return fields;
}

std::optional<QByteArray> ReadRecordFile(const QString& path, qint64 maxBytes, bool create) {
    DataFileRead file = ReadDataFile(path, maxBytes);
    switch (file.outcome) {
        case DataFileRead::Read:
            return std::move(file.bytes);
        case DataFileRead::Unreadable:
            return std::nullopt;
        case DataFileRead::Missing:
            break;
    }
    if (create) {
        QFile fresh(path);
        // NewOnly refuses a file that has appeared since the read, so its bytes are not truncated.
        fresh.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    }
    return QByteArray();
}

}  // namespace rufblitz
