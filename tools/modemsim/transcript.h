// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "clock.h"

namespace modemsim {

// Bytes as a JSON string, each byte one character U+0000-U+00FF, so that a reader gets back
// exactly the bytes that went over the line.
std::string JsonString(std::string_view bytes);

// The transcript: one JSON object per line, each with t_ms (since the start) and mono_us (the
// machine's monotonic clock) in front of the event's own fields. Without a file it logs nothing.
class Transcript {
  public:
    explicit Transcript(const SimClock& clock) : clock_(clock) {}
    ~Transcript();
    Transcript(const Transcript&) = delete;
    Transcript& operator=(const Transcript&) = delete;

    // False with errno set when the file cannot be written.
    bool Open(const std::string& path);
    // `fields` is the inside of the object after the times, e.g. "\"kind\":\"connect\"".
    void Log(const std::string& fields);

  private:
    const SimClock& clock_;
    FILE* file_ = nullptr;
};

}  // namespace modemsim
