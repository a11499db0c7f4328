#include "storage/settings.h"

#include "platform/profile.h"

namespace rufblitz {

namespace {

// The settings dialog writes pauses as typed, so anything but a plain 16-bit whole number
// falls back to the default rather than to some half-parsed value.
qlonglong WholeNumber(const QString& text, qlonglong low, qlonglong high, qlonglong defaultValue) {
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
    if (!ok || number < low || number > high) {
        return defaultValue;
    }
    return number;
}

qint16 PauseValue(const QString& text, qint16 defaultValue) {
    return static_cast<qint16>(WholeNumber(text, -32768, 32767, defaultValue));
}

}  // namespace

bool LoadSettings(const QString& iniPath, Settings& target, QString* error) {
    IniFile ini;
    if (!ini.Load(iniPath)) {
        if (error != nullptr) {
            *error = QStringLiteral("Die Einstellungen in %1 können nicht gelesen werden: %2.")
                         .arg(iniPath, ini.ErrorString());
        }
        return false;
    }
    const QString modem = QStringLiteral("Modem");
    const QString scall = QStringLiteral("SCALL");
    target.Port = ini.Value(modem, QStringLiteral("Port"), QStringLiteral("2"));
    target.Baudrate = ini.Value(modem, QStringLiteral("Baudrate"), QStringLiteral("2400"));
    target.Datenbits = ini.Value(modem, QStringLiteral("Datenbits"), QStringLiteral("8"));
    target.Stopbits = ini.Value(modem, QStringLiteral("Stopbits"), QStringLiteral("1"));
    target.Paritaet = ini.Value(modem, QStringLiteral("Paritaet"), QStringLiteral("keine"));
    target.Handshake = ini.Value(modem, QStringLiteral("Handshake"), QStringLiteral("kein"));
    target.Initstring = ini.Value(modem, QStringLiteral("Initstring"), QStringLiteral("ATDT"));
    target.Rufnummer = ini.Value(scall, QStringLiteral("Rufnummer"), QStringLiteral("01681"));
    target.UmbNummer = ini.Value(scall, QStringLiteral("UmbNummer"), QStringLiteral("01680"));
    target.PauseRuf =
        PauseValue(ini.Value(modem, QStringLiteral("PauseRuf"), QStringLiteral("27")), 27);
    target.PauseUmb =
        PauseValue(ini.Value(modem, QStringLiteral("PauseUmb"), QStringLiteral("32")), 32);
    target.SCALLNr =
        ini.Value(QStringLiteral("User"), QStringLiteral("SCALLNr."), QStringLiteral("1234567"));
    target.Modeminit = ini.Value(modem, QStringLiteral("Modeminit"), QString());
    target.Wahlversuche =
        static_cast<int>(WholeNumber(ini.Value(scall, QStringLiteral("Wahlversuche"), QString()), 1,
                                     Settings::MaxDialAttempts, Settings::DefaultDialAttempts));
    target.Wahlabstand = static_cast<int>(
        WholeNumber(ini.Value(scall, QStringLiteral("Wahlabstand"), QString()), 0,
                    Settings::MaxRedialWaitSeconds, Settings::DefaultRedialWaitSeconds));
    return true;
}

}  // namespace rufblitz
