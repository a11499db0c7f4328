// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "gateway/snppsession.h"
#include "storage/pagequeue.h"

namespace rufblitz {

// What PAGEr's id names: exactly 7 digits are a pager number (it needs MESSage, and the log names
// the call by it); anything else is looked up as the command line does, in the book at `bookPath`
// and the groups of the settings file `iniPath`: a recipient of exactly that name, else a group
// of it, else the first recipient whose name contains it. A recipient's page carries its stored
// message. `origin` goes into every page.
SnppLookup LookUpPager(const QString& id, const QString& bookPath, const QString& iniPath,
                       const QString& origin);

// Why `page` cannot be called whatever the modem (a control character in its number or message),
// as the call would say it; empty when it can.
QString PageProblem(const QueuedPage& page);

}  // namespace rufblitz
