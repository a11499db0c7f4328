// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/serialdevices.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

namespace rufblitz {

namespace {

// Blank parts are dropped before joining, so a port with only a product gets no leading blank.
QString Describe(const SystemSerialPort& port) {
    QStringList parts;
    for (const QString& part : {port.Manufacturer.trimmed(), port.Product.trimmed()}) {
        if (!part.isEmpty()) {
            parts << part;
        }
    }
    return parts.join(QLatin1Char(' '));
}

// The device a path finally leads to, links resolved; "" when it does not exist.
QString Resolved(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

}  // namespace

QList<SystemSerialPort> SystemSerialPorts() {
    QList<SystemSerialPort> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        ports.append({info.systemLocation(), info.manufacturer(), info.description()});
    }
    return ports;
}

QList<SerialDevice> ListSerialDevices(const QString& byIdDirectory,
                                      const QList<SystemSerialPort>& ports) {
    QList<SerialDevice> devices;
    // QDir("") would be the working directory.
    const QFileInfoList links =
        byIdDirectory.isEmpty()
            ? QFileInfoList()
            : QDir(byIdDirectory)
                  .entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    // Links to device nodes are in this listing only because of QDir::System.
    for (const QFileInfo& link : links) {
        const QString target = Resolved(link.absoluteFilePath());
        if (target.isEmpty()) {
            continue;
        }
        QString description;
        for (const SystemSerialPort& port : ports) {
            // Both sides are resolved, so a link to ../../ttyUSB0 matches the location
            // /dev/ttyUSB0. A vanished port resolves to "" and cannot match, as target is not
            // empty here.
            if (Resolved(port.Location) == target) {
                description = Describe(port);
                break;
            }
        }
        devices.append({link.absoluteFilePath(), description});
    }
    // A device with a by-id link appears again here under its own name.
    for (const SystemSerialPort& port : ports) {
        devices.append({port.Location, Describe(port)});
    }
    return devices;
}

QList<SerialDevice> FindSerialDevices() {
    return ListSerialDevices(SerialByIdDirectory, SystemSerialPorts());
}

QString DeviceEntryText(const SerialDevice& device) {
    if (device.Description.isEmpty()) {
        return device.Path;
    }
    return device.Path + QStringLiteral("  (") + device.Description + QLatin1Char(')');
}

}  // namespace rufblitz
