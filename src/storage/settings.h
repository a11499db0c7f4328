#pragma once

#include <QString>
#include <QtGlobal>

namespace rufblitz {

inline const QString SettingsFileName = QStringLiteral("Rufblitz.INI");

// In-memory copy of the settings file; one field per key.
struct Settings {
    QString Port;
    QString Baudrate;
    QString Datenbits;
    QString Stopbits;
    QString Paritaet;
    QString Handshake;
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

}  // namespace rufblitz
