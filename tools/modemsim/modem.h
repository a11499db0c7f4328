// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "faults.h"
#include "network.h"
#include "options.h"
#include "pty.h"
#include "resultcodes.h"
#include "timers.h"
#include "transcript.h"

namespace modemsim {

// The Hayes command interpreter: takes the client's bytes, echoes them, runs each "AT" line
// and answers with a result code framed as ATE/ATV/ATQ say. While a command runs (a dial, a
// delayed reply) later input waits unechoed, as on a real modem.
class Modem {
  public:
    Modem(const Options& options, Timers& timers, Transcript& transcript, Pty& pty,
          PagingNetwork& network);

    void Received(const char* data, size_t n);
    // The client dropped DTR: the modem hangs up and forgets what it was doing.
    void PortClosed();
    // Set by --exit-on: the simulator is to end now.
    bool ExitRequested() const { return exit_; }

  private:
    void ProcessInput();
    void CommandLine(const std::string& line, bool tooLong);
    void Execute(const std::string& commands, int64_t number);
    bool Extended(const std::string& command, bool alone, std::string& info);
    void Dial(const std::string& raw, int64_t number);
    void ResetProfile();
    // A line of information text ahead of the result (ATI, ATS7?, AT+FCLASS?).
    std::string InfoLine(const std::string& text) const;
    void Finish(Code code, int64_t number, std::string info = {}, std::string text = {});
    void Emit(Code code, int64_t number, const std::string& info, std::string text);
    void Done();

    const Options& o_;
    Timers& timers_;
    Transcript& transcript_;
    Pty& pty_;
    PagingNetwork& network_;
    bool exit_ = false;

    // The profile ATZ restores.
    bool echo_ = true;
    bool verbose_ = true;
    bool quiet_ = false;
    int regs_[256] = {};

    // The service class (AT+FCLASS): 0 data, 1 fax/voice. Kept for the whole run, ATZ included,
    // as on the software modems --needs-fclass stands for.
    int fclass_ = 0;

    std::string line_;
    bool lineTooLong_ = false;
    std::string pendingIn_;  // received but not yet looked at (the modem is busy)
    bool busy_ = false;
    bool inProcess_ = false;
    int64_t commandCount_ = 0;
    Garbage garbage_;
};

}  // namespace modemsim
