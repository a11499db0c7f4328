// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "resultcodes.h"

namespace modemsim {

// What the command line asks for; the defaults are a well-behaved modem and network.
struct Options {
    std::string link;
    std::string transcript;
    int64_t dialDelay = 1000;
    int64_t toneDelay = 100;
    int64_t promptMs = 0;
    bool echo = true;
    bool verbose = true;
    std::optional<Code> onDial;
    int64_t busyFirst = 0;
    std::string busyNumber;  // a dial whose digits end with this is busy, every time
    std::string connectText;
    bool strict = false;
    bool needsFclass = false;
    int64_t errorOn = 0;
    bool silent = false;
    int64_t split = 0;
    bool lowercase = false;
    int64_t replyDelay = 0;
    int64_t exitOn = 0;
    int64_t garbageOn = 0;
    int64_t babbleOn = 0;
    int64_t floodOn = 0;
    int64_t floodBytes = 65536;
};

extern const char* const kUsage;

// Returns 0 to go on, -1 when the help was shown (exit 0), otherwise the exit status after a
// message on stderr.
int ParseOptions(int argc, char** argv, Options& o);

}  // namespace modemsim
