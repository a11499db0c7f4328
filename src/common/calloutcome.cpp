// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/calloutcome.h"

namespace rufblitz {

QString OutcomeTextFor(CallOutcome outcome) {
    switch (outcome) {
        case CallOutcome::NoCarrier:
            return QStringLiteral("Konnte keine Verbindung herstellen!");
        case CallOutcome::Error:
            return QStringLiteral("Fehler: Modem berichtete Fehler!");
        case CallOutcome::NoDialtone:
            return QStringLiteral("Modem konnte keinen Wählton erkennen!");
        case CallOutcome::Busy:
            return QStringLiteral("Gegenstelle war besetzt!");
        case CallOutcome::NoAnswer:
            return QStringLiteral("Gegenstelle antwortete nicht!");
        case CallOutcome::Cancelled:
            return QStringLiteral("Ruf wurde abgebrochen!");
        case CallOutcome::NoResponse:
            return QStringLiteral("Modem antwortete nicht!");
        case CallOutcome::Accepted:
            return QStringLiteral("Funkruf wurde angenommen");
        // Ok leaves the switch for the empty string, as does a number that matches no enumerator,
        // such as 5 cast to CallOutcome. There is no default label, so a compiler that checks enum
        // switches can report an enumerator without a case.
        case CallOutcome::Ok:
            break;
    }
    return {};
}

}  // namespace rufblitz
