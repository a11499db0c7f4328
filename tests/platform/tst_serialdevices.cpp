// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <QTest>

#include "platform/serialdevices.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

// A by-id directory as udev makes it: links named after maker, product and serial number,
// mostly relative ("../../ttyACM0"), into a directory of stand-in devices.
struct ByIdRig {
    TempProgramDir dir;
    QString Devices() const { return dir.File("dev"); }
    QString ById() const { return dir.File("dev/serial/by-id"); }
    QString Device(const QString& name) const { return Devices() + "/" + name; }
    bool Make() const {
        // Making by-id also makes the folder above it, where the device files go, so it has to
        // come first. Plain files are enough to link to.
        return QDir().mkpath(ById()) && QFile(Device("ttyACM0")).open(QIODevice::WriteOnly) &&
               QFile(Device("ttyUSB0")).open(QIODevice::WriteOnly);
    }
    // The target is stored as given. A relative one is resolved from the link's own folder, so
    // ../../ttyACM0 leads to dev/ttyACM0.
    bool Link(const QString& target, const QString& name) const {
        return QFile::link(target, ById() + "/" + name);
    }
};

}  // namespace

class SerialDevicesTest : public QObject {
    Q_OBJECT

  private slots:
    void stableNamesComeFirstWithTheirDevicesDescription();
    void withoutByIdDirectoryThePortsAlone();
    void description_data();
    void description();
    void entryText();
};

void SerialDevicesTest::stableNamesComeFirstWithTheirDevicesDescription() {
    ByIdRig rig;
    QVERIFY(rig.Make());
    const QString modem = "usb-U.S._Robotics_USR5637_0000001-if00";
    const QString adapter = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    QVERIFY(rig.Link("../../ttyACM0", modem));
    // An absolute target this time: it has to find its port just as the relative one does.
    QVERIFY(rig.Link(rig.Device("ttyUSB0"), adapter));
    // Unplugged: udev has not removed the link yet, but there is nothing to open.
    QVERIFY(rig.Link("../../ttyUSB9", "usb-Gone_Modem-if00"));
    // A real folder among the links is no device and must not be listed.
    QVERIFY(QDir().mkpath(rig.ById() + "/subdir"));
    // A link to a device no port list knows still counts; it has no description.
    QFile(rig.Device("ttyACM7")).open(QIODevice::WriteOnly);
    QVERIFY(rig.Link("../../ttyACM7", "usb-Unknown-if00"));

    // ttyUSB0 stands before ttyACM0, against the alphabet, to show that the order of the ports is
    // kept.
    const QList<SystemSerialPort> ports = {
        {rig.Device("ttyUSB0"), "FTDI", "FT232R USB UART"},
        {rig.Device("ttyACM0"), "U.S. Robotics", "USR5637"},
        {"/dev/ttyS0", "", ""},
    };
    // A device with a link appears twice, by its stable name and by its plain path, with the same
    // description. The adapter comes before the modem although it was linked later.
    const QList<SerialDevice> expected = {
        {rig.ById() + "/" + adapter, "FTDI FT232R USB UART"},
        {rig.ById() + "/" + modem, "U.S. Robotics USR5637"},
        {rig.ById() + "/usb-Unknown-if00", ""},
        {rig.Device("ttyUSB0"), "FTDI FT232R USB UART"},
        {rig.Device("ttyACM0"), "U.S. Robotics USR5637"},
        {"/dev/ttyS0", ""},
    };
    QCOMPARE(ListSerialDevices(rig.ById(), ports), expected);
}

void SerialDevicesTest::withoutByIdDirectoryThePortsAlone() {
    TempProgramDir dir;
    const QList<SystemSerialPort> ports = {{"/dev/ttyS0", "", ""}, {"/dev/ttyS1", "", ""}};
    // A directory that does not exist is no error, just a source without entries.
    QCOMPARE(ListSerialDevices(dir.File("no-such-dir"), ports),
             QList<SerialDevice>({{"/dev/ttyS0", ""}, {"/dev/ttyS1", ""}}));
    QCOMPARE(ListSerialDevices(dir.File("no-such-dir"), {}), QList<SerialDevice>());
}

void SerialDevicesTest::description_data() {
    QTest::addColumn<QString>("maker");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("description");
    QTest::newRow("both") << "U.S. Robotics"
                          << "USR5637"
                          << "U.S. Robotics USR5637";
    QTest::newRow("product only") << ""
                                  << "USB Modem"
                                  << "USB Modem";
    // Blanks around a part are trimmed, and an empty part leaves no separating blank behind.
    QTest::newRow("maker only, blanks around") << "  Prolific "
                                               << ""
                                               << "Prolific";
    QTest::newRow("neither") << ""
                             << ""
                             << "";
}

void SerialDevicesTest::description() {
    QFETCH(QString, maker);
    QFETCH(QString, product);
    QFETCH(QString, description);
    const QList<SerialDevice> devices =
        ListSerialDevices(QString(), {{"/dev/ttyUSB0", maker, product}});
    QCOMPARE(devices, QList<SerialDevice>({{"/dev/ttyUSB0", description}}));
}

void SerialDevicesTest::entryText() {
    // Two blanks and parentheses set off the description; without one, the path stands alone.
    QCOMPARE(DeviceEntryText(
                 {"/dev/serial/by-id/usb-U.S._Robotics_USR5637-if00", "U.S. Robotics USR5637"}),
             QString("/dev/serial/by-id/usb-U.S._Robotics_USR5637-if00  (U.S. Robotics USR5637)"));
    QCOMPARE(DeviceEntryText({"/dev/ttyS0", ""}), QString("/dev/ttyS0"));
}

QTEST_GUILESS_MAIN(SerialDevicesTest)
#include "tst_serialdevices.moc"
