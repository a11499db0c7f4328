// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/settings.h"

#include <algorithm>
#include <iterator>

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

bool AllDigits(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

// The words of the settings dialog's lists, in the order of the enums.
const QString ParityWords[] = {QStringLiteral("keine"), QStringLiteral("ungerade"),
                               QStringLiteral("gerade"), QStringLiteral("Markierung"),
                               QStringLiteral("Leerzeichen")};
const QString StopBitsTexts[] = {QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")};
const QString HandshakeWords[] = {QStringLiteral("kein"), QStringLiteral("Xon/Xoff"),
                                  QStringLiteral("RTS/CTS"), QStringLiteral("RTS+Xon/Xoff")};

template <class T, std::size_t N>
std::optional<T> FromWord(const QString (&words)[N], const QString& text) {
    for (std::size_t i = 0; i < N; ++i) {
        if (text == words[i]) {
            return T(i);
        }
    }
    return std::nullopt;
}

const QString PortsSection = QStringLiteral("Ports");

QString DeviceKey(int number) {
    return QStringLiteral("COM") + QString::number(number);
}

QString DefaultDevice(int number) {
    return QStringLiteral("/dev/ttyS") + QString::number(number - 1);
}

void ReadDevices(const IniFile& ini, Settings& settings) {
    for (int number = 1; number <= int(settings.Devices.size()); ++number) {
        settings.Devices[std::size_t(number - 1)] =
            ini.Value(PortsSection, DeviceKey(number), DefaultDevice(number));
    }
}

}  // namespace

void ApplyLineTexts(const LineTexts& texts, Settings& settings) {
    // As a serial-port control takes them: a whole number for the port, which it then checks;
    // the rest exactly as the lists write them.
    bool isNumber = false;
    const int port = texts.Port.trimmed().toInt(&isNumber);
    settings.Port = isNumber && port >= 1 && port <= 4 ? std::optional<int>(port) : std::nullopt;
    const int baud = AllDigits(texts.Baudrate) ? texts.Baudrate.toInt() : 0;
    settings.Baudrate =
        std::find(std::begin(BaudRates), std::end(BaudRates), baud) != std::end(BaudRates)
            ? std::optional<int>(baud)
            : std::nullopt;
    const QString& data = texts.Datenbits;
    settings.Datenbits =
        data.size() == 1 && data[0] >= QLatin1Char('5') && data[0] <= QLatin1Char('8')
            ? std::optional<int>(data[0].digitValue())
            : std::nullopt;
    settings.Stopbits = FromWord<SerialStopBits>(StopBitsTexts, texts.Stopbits);
    settings.Paritaet = FromWord<SerialParity>(ParityWords, texts.Paritaet);
    settings.Handshake = FromWord<FlowControl>(HandshakeWords, texts.Handshake);
}

LineTexts LineTextsOf(const Settings& s) {
    const auto number = [](const std::optional<int>& n) {
        return n ? QString::number(*n) : QString();
    };
    LineTexts texts;
    texts.Port = number(s.Port);
    texts.Baudrate = number(s.Baudrate);
    texts.Datenbits = number(s.Datenbits);
    texts.Stopbits = s.Stopbits ? StopBitsTexts[int(*s.Stopbits)] : QString();
    texts.Paritaet = s.Paritaet ? ParityWords[int(*s.Paritaet)] : QString();
    texts.Handshake = s.Handshake ? HandshakeWords[int(*s.Handshake)] : QString();
    return texts;
}

std::optional<PortConfig> PortConfigFor(const Settings& s) {
    if (!s.Port || *s.Port < 1 || *s.Port > int(s.Devices.size()) || !s.Baudrate || !s.Datenbits ||
        !s.Stopbits || !s.Paritaet) {
        return std::nullopt;
    }
    PortConfig config;
    config.ComPort = *s.Port;
    config.Device = s.Devices[std::size_t(*s.Port - 1)];
    config.BaudRate = *s.Baudrate;
    config.Parity = *s.Paritaet;
    config.DataBits = *s.Datenbits;
    config.StopBits = *s.Stopbits;
    config.Flow = s.Handshake.value_or(FlowControl::None);
    return config;
}

QString PortDevice(const QString& iniPath, int number) {
    return ReadIniValue(iniPath, PortsSection, DeviceKey(number), DefaultDevice(number));
}

void ReadPortDevices(const QString& iniPath, Settings& settings) {
    IniFile ini;
    ini.Load(iniPath);
    ReadDevices(ini, settings);
}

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
    LineTexts line;
    line.Port = ini.Value(modem, QStringLiteral("Port"), QStringLiteral("2"));
    line.Baudrate = ini.Value(modem, QStringLiteral("Baudrate"), QStringLiteral("2400"));
    line.Datenbits = ini.Value(modem, QStringLiteral("Datenbits"), QStringLiteral("8"));
    line.Stopbits = ini.Value(modem, QStringLiteral("Stopbits"), QStringLiteral("1"));
    line.Paritaet = ini.Value(modem, QStringLiteral("Paritaet"), QStringLiteral("keine"));
    line.Handshake = ini.Value(modem, QStringLiteral("Handshake"), QStringLiteral("kein"));
    ApplyLineTexts(line, target);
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
    ReadDevices(ini, target);
    return true;
}

}  // namespace rufblitz
