// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "clock.h"
#include "transcript.h"

namespace modemsim {

// The simulator's side of the serial line: the master of a pseudo-terminal whose slave the
// client opens as its port. Writes never block: what the terminal cannot take yet waits here.
class Pty {
  public:
    Pty(const SimClock& clock, Transcript& transcript) : clock_(clock), transcript_(transcript) {}
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // Creates the terminal and makes its line raw; false after a message on stderr.
    bool Create();
    const std::string& SlavePath() const { return slavePath_; }
    int MasterFd() const { return master_; }
    // Points `path` at the slave, replacing whatever was there in one step; false after a message.
    bool Link(const std::string& path);
    void Unlink(const std::string& path);
    // Closes the master: a client still on the slave sees the modem vanish.
    void Close();

    bool IsOpen() const { return open_; }
    // Whether a client has the slave open right now (looked at while nobody is known to have it).
    bool ClientPresent() const;
    void Opened();
    // The client closed the slave: mark it and clear what it left unread.
    void Closed();

    // Reads what the client wrote and hands it on piece by piece while `received` returns true.
    // Returns true when the client has closed the slave.
    bool Read(const std::function<bool(const char*, size_t)>& received);
    // Queues `bytes` for the client and logs them ("what" names a fault; a flood is logged by size
    // only, since its bytes would swamp the transcript).
    void Send(const std::string& bytes, const char* what = nullptr);
    bool WantWrite() const;
    void Write();
    // Forgets output the client will never read.
    void DropOutput();

    // Babbling: endless bytes, paced so that the simulator keeps listening to the terminal.
    void StartBabble();
    bool Babbling() const { return babbling_; }
    // Logs how much was babbled to the client that is leaving.
    void EndBabbleSession();
    // Milliseconds until the next piece of babble is due, -1 when none is waiting.
    int64_t MsUntilBabble() const;

  private:
    void FlushSlaveInput();
    // A new terminal in place of this one, behind the same link.
    void Renew();

    const SimClock& clock_;
    Transcript& transcript_;
    int master_ = -1;
    std::string slavePath_;
    std::string link_;  // where Link put the slave's name, for a renewed terminal
    bool open_ = false;

    std::string out_;
    size_t outPos_ = 0;

    bool babbling_ = false;
    uint64_t babbleBytes_ = 0;
    int64_t nextBabble_ = 0;
};

}  // namespace modemsim
