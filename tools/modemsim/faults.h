// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace modemsim {

// Bytes a faulty modem sends instead of (or before) a proper result.

// `bytes` bytes of "RING\r\n" lines, the last one cut where the size ends.
std::string RingFlood(size_t bytes);

// 64 bytes at a time that can never spell a result word, with line ends among them. A fixed
// seed makes every run send the same bytes.
class Garbage {
  public:
    std::string Next();

  private:
    uint32_t seed_ = 12345;
};

}  // namespace modemsim
