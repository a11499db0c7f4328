// SPDX-License-Identifier: GPL-3.0-or-later
#include "options.h"

#include <cctype>
#include <cstdio>

namespace modemsim {

// Goes to stdout for --help and to stderr after an unknown option. The defaults quoted here repeat
// the initialisers in Options, so change both together.
const char* const kUsage =
    "Usage: modemsim [options]\n"
    "Simulates a Hayes modem and a paging network on a pseudo-terminal.\n"
    "Prints the terminal's path as the first line on stdout.\n"
    "\n"
    "  --link PATH          also make PATH a symlink to the terminal (removed at exit)\n"
    "  --transcript FILE    write every event as one JSON object per line\n"
    "  --dial-delay MS      time until a dial is answered (default 1000)\n"
    "  --tone-delay MS      time per touch tone (default 100)\n"
    "  --prompt-ms MS       length of the network's voice prompt; tones sent earlier are\n"
    "                       lost (default 0)\n"
    "  --echo 0|1           initial echo (default 1)\n"
    "  --verbose 0|1        initial verbose result codes (default 1)\n"
    "  --on-dial WHAT       a dial fails: busy, no-carrier, no-dialtone, no-answer, error\n"
    "  --busy-first N       the first N calls of the run end BUSY, later ones go through\n"
    "  --busy-number DIGITS every call to a number ending in DIGITS ends BUSY\n"
    "  --connect-text TEXT  reply TEXT instead of OK to a successful dial\n"
    "  --strict             ERROR for dial characters other than 0-9 * # A-D\n"
    "  --needs-fclass       no reply at all to a dial ending in \";\" until \"AT+FCLASS=1\"\n"
    "                       came as a line of its own; ATZ keeps it, and +FCLASS combined\n"
    "                       with other commands is an ERROR\n"
    "  --error-on N         answer ERROR to the N-th command line\n"
    "  --silent             no echo, no replies (no modem attached)\n"
    "  --split MS           send each result in two pieces, MS apart\n"
    "  --lowercase          results in lower case\n"
    "  --reply-delay MS     extra delay before every result\n"
    "  --exit-on N          exit when the N-th command line arrives\n"
    "  --garbage-on N       answer the N-th command with garbage\n"
    "  --babble-on N        after the N-th command send endless bytes, never answer\n"
    "  --flood-on N         send a flood of RING lines before the N-th command's result\n"
    "  --flood-bytes B      size of that flood (default 65536)\n"
    "  --help               show this help\n"
    "\n"
    "ATI and ATI0 answer \"modemsim\", ATI3 \"modemsim 1.1\", ATI4 a description, other\n"
    "numbers ERROR. AT+FCLASS=0|1 sets the class for the whole run, AT+FCLASS? tells it.\n";

namespace {

bool ParseNumber(const std::string& text, int64_t& out) {
    if (text.empty() || text.size() > 12) {
        return false;
    }
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0) {
            return false;
        }
    }
    out = std::stoll(text);
    return true;
}

}  // namespace

int ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            hasValue = true;
        }
        auto takeValue = [&]() -> bool {
            if (hasValue) {
                return true;
            }
            if (i + 1 >= argc) {
                return false;
            }
            value = argv[++i];
            return true;
        };
        auto number = [&](int64_t& out) -> bool { return takeValue() && ParseNumber(value, out); };
        auto flag = [&](bool& out) -> bool {
            int64_t n = 0;
            if (!number(n) || n > 1) {
                return false;
            }
            out = n == 1;
            return true;
        };
        bool ok = true;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return -1;
        }
        if (arg == "--link") {
            ok = takeValue() && !value.empty();
            o.link = value;
        } else if (arg == "--transcript") {
            ok = takeValue() && !value.empty();
            o.transcript = value;
        } else if (arg == "--dial-delay") {
            ok = number(o.dialDelay);
        } else if (arg == "--tone-delay") {
            ok = number(o.toneDelay);
        } else if (arg == "--prompt-ms") {
            ok = number(o.promptMs);
        } else if (arg == "--echo") {
            ok = flag(o.echo);
        } else if (arg == "--verbose") {
            ok = flag(o.verbose);
        } else if (arg == "--on-dial") {
            ok = takeValue();
            if (value == "busy") {
                o.onDial = Code::Busy;
            } else if (value == "no-carrier") {
                o.onDial = Code::NoCarrier;
            } else if (value == "no-dialtone") {
                o.onDial = Code::NoDialtone;
            } else if (value == "no-answer") {
                o.onDial = Code::NoAnswer;
            } else if (value == "error") {
                o.onDial = Code::Error;
            } else {
                ok = false;
            }
        } else if (arg == "--busy-first") {
            ok = number(o.busyFirst);
        } else if (arg == "--busy-number") {
            ok = takeValue() && !value.empty();
            o.busyNumber = value;
        } else if (arg == "--connect-text") {
            ok = takeValue();
            o.connectText = value;
        } else if (arg == "--strict") {
            o.strict = true;
        } else if (arg == "--needs-fclass") {
            o.needsFclass = true;
        } else if (arg == "--error-on") {
            ok = number(o.errorOn);
        } else if (arg == "--silent") {
            o.silent = true;
        } else if (arg == "--split") {
            ok = number(o.split);
        } else if (arg == "--lowercase") {
            o.lowercase = true;
        } else if (arg == "--reply-delay") {
            ok = number(o.replyDelay);
        } else if (arg == "--exit-on") {
            ok = number(o.exitOn);
        } else if (arg == "--garbage-on") {
            ok = number(o.garbageOn);
        } else if (arg == "--babble-on") {
            ok = number(o.babbleOn);
        } else if (arg == "--flood-on") {
            ok = number(o.floodOn);
        } else if (arg == "--flood-bytes") {
            ok = number(o.floodBytes) && o.floodBytes <= (int64_t{1} << 28);
        } else {
            std::fprintf(stderr, "modemsim: unknown option %s\n%s", arg.c_str(), kUsage);
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "modemsim: bad or missing value for %s\n", arg.c_str());
            return 2;
        }
    }
    return 0;
}

}  // namespace modemsim
