// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>

#include "platform/serialport.h"

namespace rufblitz {

inline const QString SettingsFileName = QStringLiteral("Rufblitz.INI");

// The settings file as the program works with it: one field per key, each what its text means.
// The file keeps its texts; a line value the file holds that means none of those a port can take
// (a parity "keiner", a port "COM2", a rate "2401") is none here, and a call then refuses with
// the settings message. An unknown handshake is none too, and a port then has no flow control,
// as it always had.
struct Settings {
    std::optional<int> Port = 2;  // the COM port, 1 to 4
    std::optional<int> Baudrate = 2400;
    std::optional<int> Datenbits = 8;  // 5 to 8
    std::optional<SerialStopBits> Stopbits = SerialStopBits::One;
    std::optional<SerialParity> Paritaet = SerialParity::None;
    std::optional<FlowControl> Handshake = FlowControl::None;
    QString Initstring;
    QString Rufnummer;
    QString UmbNummer;
    qint16 PauseRuf = 27;
    qint16 PauseUmb = 32;
    QString SCALLNr;
    // Beyond the Windows program, which ignores these keys: a setup command sent after ATZ
    // (empty: none) and the redial of a busy or unanswered line.
    QString Modeminit;
    int Wahlversuche = DefaultDialAttempts;
    int Wahlabstand = DefaultRedialWaitSeconds;
    // Section [Ports], beyond the Windows program: the device of COM1 to COM4 (COMn=/dev/...),
    // /dev/ttyS<n-1> when the file names none.
    std::array<QString, 4> Devices = {QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyS1"),
                                      QStringLiteral("/dev/ttyS2"), QStringLiteral("/dev/ttyS3")};

    static constexpr int DefaultDialAttempts = 1;
    static constexpr int MaxDialAttempts = 5;
    static constexpr int DefaultRedialWaitSeconds = 60;
    static constexpr int MaxRedialWaitSeconds = 3600;

    bool operator==(const Settings&) const = default;
};

// Reads the twelve keys of the Windows program in their fixed order, each with its default, into
// `target` field by field, then Modeminit, Wahlversuche and Wahlabstand. A pause that is not a
// whole number within the 16-bit signed range loads as its default (27 or 32); the attempts
// (1 to 5) and the wait between them (0 to 3600 seconds) likewise. A missing file is no error and
// is not created: every field gets its default. False when the file exists but cannot be read
// (no permission, over 1 MiB, no regular file, behind another user's symbolic link): defaults
// would then send with the wrong port and numbers, so `target` is left as it was, and `error`
// gets one German sentence naming the file and the reason.
bool LoadSettings(const QString& iniPath, Settings& target, QString* error = nullptr);

// The port a call opens with these settings: COM port, its device and the line; none when a
// value is none of those the port takes.
std::optional<PortConfig> PortConfigFor(const Settings& settings);

// The six line keys as the settings file and the settings dialog's lists write them: "2",
// "2400", "8", "1", "keine", "kein".
struct LineTexts {
    QString Port;
    QString Baudrate;
    QString Datenbits;
    QString Stopbits;
    QString Paritaet;
    QString Handshake;
};
// What the texts mean, into the line fields of `settings` (LoadSettings reads them so).
void ApplyLineTexts(const LineTexts& texts, Settings& settings);
// The texts of the line fields; "" for a value that is none.
LineTexts LineTextsOf(const Settings& settings);

// The device that key COMn of section [Ports] of the settings file `iniPath` names for COM port
// `number`, read now (the ports dialog changes it), or /dev/ttyS<n-1>.
QString PortDevice(const QString& iniPath, int number);
// The devices of COM1 to COM4 as the file names them now, into `settings`.
void ReadPortDevices(const QString& iniPath, Settings& settings);

}  // namespace rufblitz
