// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/programstate.h"

namespace rufblitz {

QString ProductAndVersion() {
    return VersionString.section(QLatin1Char('_'), 0, 0);
}

QString SharedState::OutcomeText() const {
    return LastOutcome ? OutcomeTextFor(*LastOutcome) : QString();
}

}  // namespace rufblitz
