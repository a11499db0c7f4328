/*
 * Fills a Settings value from the INI file, one lookup per key with the default passed along.
 * Texts are taken over as they are read, without a check here; the pauses, the dial attempts and
 * the redial wait go through one strict number parser that turns unusable text into the default.
 * Both loading functions share this path, so a loaded number lies within its range or is its
 * default.
 */
#include "storage/settings.h"

#include "platform/profile.h"

namespace rufblitz {

namespace {

// The settings dialog writes pauses as typed, so anything but a plain 16-bit whole number
// falls back to the default rather than to some half-parsed value.
qlonglong WholeNumber(const QString& text, qlonglong low, qlonglong high, qlonglong defaultValue) {
    const QString value = text.trimmed();
    // One leading sign is skipped; empty text or a lone sign then has nothing left and gives the
    // default.
    qsizetype i = (value.startsWith(u'+') || value.startsWith(u'-')) ? 1 : 0;
    if (i == value.size()) {
        return defaultValue;
    }
    // Only the digits 0 to 9 may follow, so "2.5", "27s" and "+-3" all give the default.
    for (qsizetype k = i; k < value.size(); ++k) {
        if (value.at(k) < u'0' || value.at(k) > u'9') {
            return defaultValue;
        }
    }
    bool ok = false;
    // The digits can still overflow 64 bits; ok is then false and the default applies as well.
    const qlonglong number = value.toLongLong(&ok);
    if (!ok || number < low || number > high) {
        return defaultValue;
    }
    return number;
}

// The range is checked before the cast, so nothing wraps: "40000" gives the default, not -25536.
qint16 PauseValue(const QString& text, qint16 defaultValue) {
    return static_cast<qint16>(WholeNumber(text, -32768, 32767, defaultValue));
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
    target.Modeminit = ReadIniValue(iniPath, modem, QStringLiteral("Modeminit"), QString());
    // No default text is passed for these two keys: empty text fails in WholeNumber, which
    // supplies the number. "0" or "6" attempts become 1, while a wait of "0" is within range and
    // stays.
    target.Wahlversuche = static_cast<int>(
        WholeNumber(ReadIniValue(iniPath, scall, QStringLiteral("Wahlversuche"), QString()), 1,
                    Settings::MaxDialAttempts, Settings::DefaultDialAttempts));
    target.Wahlabstand = static_cast<int>(
        WholeNumber(ReadIniValue(iniPath, scall, QStringLiteral("Wahlabstand"), QString()), 0,
                    Settings::MaxRedialWaitSeconds, Settings::DefaultRedialWaitSeconds));
}

// Starts from a fresh Settings; the overload above assigns every field of its target.
Settings LoadSettings(const QString& iniPath) {
    Settings settings;
    LoadSettings(iniPath, settings);
    return settings;
}

}  // namespace rufblitz
