// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace rufblitz {

struct Settings;

struct GatewayOptions {
    QString Listen;  // the value of --snpp=...; empty: loopback, SNPP's port
    bool Verbose = false;
};

// `rufblitz --snpp`: the paging gateway in the foreground until SIGTERM, SIGINT or SIGHUP, then
// exit 0 with the queue kept. It is the program's single instance and takes the pages of
// command-line starts meanwhile. Exit status 2 when it cannot start (and says why).
int RunGateway(int argc, char** argv, const GatewayOptions& options);

// The COM numbers of key Modems of section [SNPP] in the settings file ("2,3"), each once, in
// that order; without any, the [Modem] Port of `settings`. What cannot be a modem is named in
// `problems` and left out.
QList<int> GatewayModems(const QString& iniPath, const Settings& settings, QStringList* problems);

}  // namespace rufblitz
