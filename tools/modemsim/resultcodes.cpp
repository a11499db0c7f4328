// SPDX-License-Identifier: GPL-3.0-or-later
#include "resultcodes.h"

namespace modemsim {

const char* VerboseText(Code c) {
    switch (c) {
        case Code::Ok:
            return "OK";
        case Code::Connect:
            return "CONNECT";
        case Code::NoCarrier:
            return "NO CARRIER";
        case Code::Error:
            return "ERROR";
        case Code::NoDialtone:
            return "NO DIALTONE";
        case Code::Busy:
            return "BUSY";
        case Code::NoAnswer:
            return "NO ANSWER";
    }
    // Reached only by a value outside the enumerators. With no default in the switch, compilers
    // can warn when a new code is left out.
    return "ERROR";
}

// The digits are not the enumerator values: NoCarrier has the value 2 but gives "3".
const char* NumericText(Code c) {
    switch (c) {
        case Code::Ok:
            return "0";
        case Code::Connect:
            return "1";
        case Code::NoCarrier:
            return "3";
        case Code::Error:
            return "4";
        case Code::NoDialtone:
            return "6";
        case Code::Busy:
            return "7";
        case Code::NoAnswer:
            return "8";
    }
    return "4";
}

}  // namespace modemsim
