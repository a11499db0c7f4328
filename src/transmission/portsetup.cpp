/*
 * Translates the stored German settings into what the serial port expects and hands them over.
 * ConfigurePort builds the line settings string, passes on number and string, and sets flow
 * control only when both were accepted.
 */
#include "transmission/portsetup.h"

#include "platform/serialport.h"
#include "storage/settings.h"

namespace rufblitz {

namespace {

QString ParityLetter(const QString& parity) {
    if (parity == QLatin1String("keine")) {
        return QStringLiteral("N");
    }
    if (parity == QLatin1String("ungerade")) {
        return QStringLiteral("O");
    }
    if (parity == QLatin1String("gerade")) {
        return QStringLiteral("E");
    }
    if (parity == QLatin1String("Markierung")) {
        return QStringLiteral("M");
    }
    if (parity == QLatin1String("Leerzeichen")) {
        return QStringLiteral("S");
    }
    // An unknown parity leaves its place empty, as in "2400,,8,1".
    return {};
}

int HandshakeMode(const QString& handshake) {
    if (handshake == QLatin1String("Xon/Xoff")) {
        return 1;
    }
    if (handshake == QLatin1String("RTS/CTS")) {
        return 2;
    }
    if (handshake == QLatin1String("RTS+Xon/Xoff")) {
        return 3;
    }
    return 0;
}

}  // namespace

std::optional<PortSetup> ConfigurePort(SerialPort& port, const Settings& settings) {
    PortSetup setup;
    setup.LineSettings = settings.Baudrate + QLatin1Char(',') + ParityLetter(settings.Paritaet) +
                         QLatin1Char(',') + settings.Datenbits + QLatin1Char(',') +
                         settings.Stopbits;
    bool isNumber = false;
    // Spaces around the number are allowed; an empty or non-numeric text fails the conversion.
    setup.Number = settings.Port.trimmed().toInt(&isNumber);
    // The tests stop at the first failure, so the port never sees line settings after a refused
    // number.
    if (!isNumber || !port.SetCommPort(setup.Number) || !port.SetSettings(setup.LineSettings)) {
        return std::nullopt;
    }
    const int mode = HandshakeMode(settings.Handshake);
    port.SetReadAll();
    // Modes 2 and 3 both include RTS/CTS, which is why the RTS line below follows from mode >= 2.
    port.SetHandshaking(mode);
    // RTS/CTS needs the RTS line; the other modes leave it off.
    port.SetRtsEnable(mode >= 2);
    return setup;
}

}  // namespace rufblitz
