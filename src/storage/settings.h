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

    bool operator==(const Settings&) const = default;
};

// Reads the twelve keys in their fixed order, each with its default, into `target` field by
// field. A pause that is not a whole number within the 16-bit signed range loads as its
// default (27 or 32). A missing file is no error and is not created.
void LoadSettings(const QString& iniPath, Settings& target);
Settings LoadSettings(const QString& iniPath);

}  // namespace rufblitz
