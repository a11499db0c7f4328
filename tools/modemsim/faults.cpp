// SPDX-License-Identifier: GPL-3.0-or-later
#include "faults.h"

namespace modemsim {

std::string RingFlood(size_t bytes) {
    static const std::string ring = "RING\r\n";
    std::string flood;
    flood.reserve(bytes);
    while (flood.size() < bytes) {
        flood += ring;
    }
    flood.resize(bytes);
    return flood;
}

std::string Garbage::Next() {
    // No letter of any result word, so no reader can find one by accident.
    static const char set[] = "xyz\x01\x7f~";
    std::string garbage;
    for (int i = 0; i < 64; ++i) {
        seed_ = seed_ * 1103515245U + 12345U;
        const unsigned r = (seed_ >> 16) % 8;
        garbage += r < 6 ? set[r] : (r == 6 ? '\r' : '\n');
    }
    return garbage;
}

}  // namespace modemsim
