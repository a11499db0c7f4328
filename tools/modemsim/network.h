// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "clock.h"
#include "options.h"
#include "resultcodes.h"
#include "timers.h"
#include "transcript.h"

namespace modemsim {

// The telephone line and the paging network behind it: a call is answered after the dial delay
// with a voice prompt (no carrier: it is a voice call), and the digits dialled on the open line
// are heard as touch tones, one per tone delay; tones during the prompt are lost.
class PagingNetwork {
  public:
    // What the modem reports at the end of a dial: the code and, for CONNECT, its text.
    using Reply = std::function<void(Code code, std::string text)>;

    PagingNetwork(const Options& options, const SimClock& clock, Timers& timers,
                  Transcript& transcript)
        : o_(options), clock_(clock), timers_(timers), transcript_(transcript) {}

    // The modem dials `digits` (`raw`: the dial string as the client wrote it). On-hook this
    // places a call; on an open line the digits go out as touch tones. Without the ";" the
    // modem waits for a carrier, which never comes: NO CARRIER and on-hook again.
    void Dial(const std::string& digits, const std::string& raw, bool semicolon, Reply reply);
    // Back on-hook; logged only if the line was in use.
    void Hangup(const char* reason);

  private:
    void Call(const std::string& digits, const std::string& raw, bool semicolon, Reply reply);
    void Tones(const std::string& digits, bool semicolon, Reply reply);

    const Options& o_;
    const SimClock& clock_;
    Timers& timers_;
    Transcript& transcript_;

    bool offHook_ = false;
    bool connected_ = false;
    int64_t connectedAt_ = 0;
    // Calls placed in this run, for --busy-first.
    int64_t calls_ = 0;
};

}  // namespace modemsim
