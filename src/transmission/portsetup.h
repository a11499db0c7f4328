#pragma once

#include <QString>
#include <optional>

namespace rufblitz {

class SerialPort;
struct Settings;

// What the port was given: its COM number and the line settings string ("2400,N,8,1").
struct PortSetup {
    int Number = 0;
    QString LineSettings;
};

// Hands the settings' port number, line parameters and flow control to `port`, as the call and
// the modem test both need them: parity "keine" … "Leerzeichen" as N, O, E, M, S (anything else
// as none, which the port refuses), handshake "Xon/Xoff" 1, "RTS/CTS" 2 and "RTS+Xon/Xoff" 3 with
// the RTS line, anything else 0. Nothing when the port refuses the number or the line settings.
std::optional<PortSetup> ConfigurePort(SerialPort& port, const Settings& settings);

}  // namespace rufblitz
