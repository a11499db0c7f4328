// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/console.h"

#include <cstdio>

namespace rufblitz {

void TellOnConsole(const QString& text) {
    std::fprintf(stderr, "Rufblitz: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

void PrintOutcomeLine(const QString& text) {
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace rufblitz
