// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

namespace rufblitz {

// Where udev keeps a stable name for every USB serial device: it stays the same whichever
// ttyUSB or ttyACM number the device gets today.
inline const QString SerialByIdDirectory = QStringLiteral("/dev/serial/by-id");

// A serial device of this machine as the port dialog offers it.
struct SerialDevice {
    QString Path;         // what goes into [Ports]
    QString Description;  // maker and product, "" when unknown
    bool operator==(const SerialDevice&) const = default;
};

// A serial port as the system lists it.
struct SystemSerialPort {
    QString Location;  // its device, e.g. /dev/ttyUSB0
    QString Manufacturer;
    QString Product;
};

// The ports QSerialPortInfo finds on this machine.
QList<SystemSerialPort> SystemSerialPorts();

// The stable names in `byIdDirectory` first, in name order, each described by the port it
// leads to; then every port of `ports` by its own device name. A link whose device is gone is
// left out.
QList<SerialDevice> ListSerialDevices(const QString& byIdDirectory,
                                      const QList<SystemSerialPort>& ports);

// The serial devices of this machine.
QList<SerialDevice> FindSerialDevices();

// "path  (description)", or the path alone when there is no description.
QString DeviceEntryText(const SerialDevice& device);

}  // namespace rufblitz
