#include "storage/settings.h"

#include "platform/profile.h"

namespace rufblitz {

namespace {

// The settings dialog writes pauses as typed, so anything but a plain 16-bit whole number
// falls back to the default rather than to some half-parsed value.
qint16 PauseValue(const QString& text, qint16 defaultValue) {
    const QString value = text.trimmed();
    qsizetype i = (value.startsWith(u'+') || value.startsWith(u'-')) ? 1 : 0;
    if (i == value.size()) {
        return defaultValue;
    }
    for (qsizetype k = i; k < value.size(); ++k) {
        if (value.at(k) < u'0' || value.at(k) > u'9') {
            return defaultValue;
        }
    }
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (!ok || number < -32768 || number > 32767) {
        return defaultValue;
    }
    return static_cast<qint16>(number);
}

}  // namespace

void LoadSettings(const QString& iniPath, Settings& target) {
    const QString modem = QStringLiteral("Modem");
    const QString scall = QStringLiteral("SCALL");
    target.Port = ReadIniValue(iniPath, modem, QStringLiteral("Port"), QStringLiteral("2"));
    target.Baudrate =
        ReadIniValue(iniPath, modem, QStringLiteral("Baudrate"), QStringLiteral("2400"));
    target.Datenbits =
        ReadIniValue(iniPath, modem, QStringLiteral("Datenbits"), QStringLiteral("8"));
    target.Stopbits = ReadIniValue(iniPath, modem, QStringLiteral("Stopbits"), QStringLiteral("1"));
    target.Paritaet =
        ReadIniValue(iniPath, modem, QStringLiteral("Paritaet"), QStringLiteral("keine"));
    target.Handshake =
        ReadIniValue(iniPath, modem, QStringLiteral("Handshake"), QStringLiteral("kein"));
    target.Initstring =
        ReadIniValue(iniPath, modem, QStringLiteral("Initstring"), QStringLiteral("ATDT"));
    target.Rufnummer =
        ReadIniValue(iniPath, scall, QStringLiteral("Rufnummer"), QStringLiteral("01681"));
    target.UmbNummer =
        ReadIniValue(iniPath, scall, QStringLiteral("UmbNummer"), QStringLiteral("01680"));
    target.PauseRuf = PauseValue(
        ReadIniValue(iniPath, modem, QStringLiteral("PauseRuf"), QStringLiteral("27")), 27);
    target.PauseUmb = PauseValue(
        ReadIniValue(iniPath, modem, QStringLiteral("PauseUmb"), QStringLiteral("32")), 32);
    target.SCALLNr = ReadIniValue(iniPath, QStringLiteral("User"), QStringLiteral("SCALLNr."),
                                  QStringLiteral("1234567"));
}

Settings LoadSettings(const QString& iniPath) {
    Settings settings;
    LoadSettings(iniPath, settings);
    return settings;
}

}  // namespace rufblitz
