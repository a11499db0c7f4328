// SPDX-License-Identifier: GPL-3.0-or-later
#include "modem.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <utility>

namespace modemsim {

namespace {

// Longest command line kept, counted without its CR. Further characters are dropped and the line
// is marked too long, which earns ERROR if it begins with AT.
constexpr size_t kMaxLine = 255;

// ATIn: what a program that identifies its modem gets. Plain ATI is ATI0.
const char* Identification(int n) {
    switch (n) {
        case 0:
            return "modemsim";
        case 3:
            return "modemsim 1.1";
        case 4:
            return "Hayes modem simulator with a paging network";
        default:
            // Execute turns the null into ERROR, so ATI1 fails while ATI3 answers.
            return nullptr;
    }
}

std::string Upper(std::string s) {
    for (char& ch : s) {
        // The cast matters: toupper is undefined for a negative char, and the client may send any
        // byte.
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    return s;
}

}  // namespace

Modem::Modem(const Options& options, Timers& timers, Transcript& transcript, Pty& pty,
             PagingNetwork& network)
    : o_(options), timers_(timers), transcript_(transcript), pty_(pty), network_(network) {
    ResetProfile();
}

// Input is logged before the babble check, so the transcript also shows what a babbling modem
// ignored.
void Modem::Received(const char* data, size_t n) {
    transcript_.Log("\"kind\":\"rx\",\"data\":" + JsonString(std::string_view(data, n)));
    if (pty_.Babbling()) {
        return;  // gone haywire: it no longer listens
    }
    pendingIn_.append(data, n);
    ProcessInput();
}

// Drops half-typed and waiting input so that the next client starts on an empty line. busy_ is
// cleared by hand because the event loop has already cleared the timers, and with them any reply
// that would have reached Done. The profile, the service class and the command count carry over to
// the next session.
void Modem::PortClosed() {
    pendingIn_.clear();
    line_.clear();
    lineTooLong_ = false;
    busy_ = false;
    network_.Hangup("port closed");
}

void Modem::ProcessInput() {
    // A command that finishes at once calls back in here; the loop below goes on with the input.
    if (inProcess_) {
        return;
    }
    inProcess_ = true;
    std::string echo;
    size_t i = 0;
    // Checked again for each byte, since the command just run may have changed any of these. With
    // "ATI\rAT\r" and a reply delay, the loop stops after the first CR and the second command
    // stays queued until Done.
    while (i < pendingIn_.size() && !busy_ && !pty_.Babbling() && !exit_ && pty_.IsOpen()) {
        const char c = pendingIn_[i++];
        // Echo is made when a byte is consumed, not when it arrives, so input held back by a
        // running command is echoed after that command's result. The line that turns echo off is
        // still echoed itself, CR included.
        if (echo_ && !o_.silent) {
            echo += c;
        }
        if (c == '\r') {
            // The echo of a line goes out before its result.
            pty_.Send(echo);
            echo.clear();
            std::string line;
            // Leaves line_ empty for the next command before this one runs.
            line.swap(line_);
            const bool tooLong = lineTooLong_;
            lineTooLong_ = false;
            CommandLine(line, tooLong);
        } else if (c == '\n') {
            // Line feeds after CR are common; they belong to no command.
        } else if (c == '\b') {
            if (!line_.empty()) {
                line_.pop_back();
            }
        } else if (line_.size() < kMaxLine) {
            line_ += c;
        } else {
            lineTooLong_ = true;
        }
    }
    pty_.Send(echo);
    // Removes just the consumed bytes; what came after a command that is still busy remains for
    // the next call.
    pendingIn_.erase(0, i);
    inProcess_ = false;
}

void Modem::CommandLine(const std::string& line, bool tooLong) {
    // A line without the AT prefix gets no result and takes no number, so noise does not shift the
    // command that a fault is set for.
    if (line.size() < 2 || std::toupper(static_cast<unsigned char>(line[0])) != 'A' ||
        std::toupper(static_cast<unsigned char>(line[1])) != 'T') {
        return;
    }
    const int64_t number = ++commandCount_;
    transcript_.Log("\"kind\":\"command\",\"line\":" + JsonString(line));
    // The order of these checks counts: a silent modem still numbers its commands and can exit on
    // one, but it never babbles or reports an error.
    if (number == o_.exitOn) {
        exit_ = true;
        return;
    }
    if (o_.silent) {
        return;
    }
    if (number == o_.babbleOn) {
        pty_.StartBabble();
        return;
    }
    if (number == o_.errorOn || tooLong) {
        Finish(Code::Error, number);
        return;
    }
    Execute(line.substr(2), number);
}

// Runs at construction and on ATZ. The service class is not part of the profile, so ATZ leaves it
// as it is.
void Modem::ResetProfile() {
    echo_ = o_.echo;
    verbose_ = o_.verbose;
    quiet_ = false;
    std::fill(std::begin(regs_), std::end(regs_), 0);
    // The codes of CR, LF and backspace. Registers are just stored and read back: ProcessInput
    // compares with fixed characters, so writing these does not change how lines are cut.
    regs_[3] = 13;
    regs_[4] = 10;
    regs_[5] = 8;
}

std::string Modem::InfoLine(const std::string& text) const {
    return verbose_ ? "\r\n" + text + "\r\n" : text + "\r\n";
}

// Runs the commands of one line in order; the first that fails ends the line with ERROR, what
// ran before it stays done.
void Modem::Execute(const std::string& s, int64_t number) {
    size_t p = 0;
    std::string info;
    auto num = [&]() -> int {
        int n = 0;
        while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p])) != 0) {
            n = std::min(n * 10 + (s[p] - '0'), 100000);
            ++p;
        }
        return n;
    };
    while (p < s.size()) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[p++])));
        bool ok = true;
        switch (c) {
            case ' ':
                break;
            case 'E':
            case 'V':
            case 'Q': {
                const int n = num();
                ok = n <= 1;
                if (ok) {
                    (c == 'E' ? echo_ : c == 'V' ? verbose_ : quiet_) = n == 1;
                }
                break;
            }
            case 'X':
                ok = num() <= 4;
                break;
            case 'M':
            case 'L':
                ok = num() <= 3;
                break;
            case 'Z':
                num();
                network_.Hangup("ATZ");
                ResetProfile();
                break;
            case 'H':
                ok = num() == 0;
                if (ok) {
                    network_.Hangup("ATH");
                }
                break;
            case 'S': {
                const int r = num();
                ok = r < 256 && p < s.size();
                if (ok && s[p] == '=') {
                    ++p;
                    const int v = num();
                    ok = v < 256;
                    if (ok) {
                        regs_[r] = v;
                    }
                } else if (ok && s[p] == '?') {
                    ++p;
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "%03d", regs_[r]);
                    info += InfoLine(buf);
                } else {
                    ok = false;
                }
                break;
            }
            case '&':
                // &C, &D, &F, &K, ...: accepted, none changes what the simulator does.
                ok = p < s.size() && std::isalpha(static_cast<unsigned char>(s[p])) != 0;
                if (ok) {
                    ++p;
                    num();
                }
                break;
            case 'I': {
                const char* text = Identification(num());
                ok = text != nullptr;
                if (ok) {
                    info += InfoLine(text);
                }
                break;
            }
            case '+': {
                // An extended command runs to the next ";" or the end of the line.
                const size_t end = std::min(s.find(';', p), s.size());
                std::string command = Upper(s.substr(p, end - p));
                while (!command.empty() && command.back() == ' ') {
                    command.pop_back();
                }
                const bool alone = s.find_first_not_of(' ') == p - 1 &&
                                   s.find_first_not_of(' ', end + 1) == std::string::npos;
                p = std::min(end + 1, s.size());
                ok = Extended(command, alone, info);
                break;
            }
            case 'D':
                Dial(s.substr(p), number);
                return;
            default:
                ok = false;
                break;
        }
        if (!ok) {
            Finish(Code::Error, number);
            return;
        }
    }
    Finish(Code::Ok, number, info);
}

// `command` without its "+", in upper case. Only the service class is known.
bool Modem::Extended(const std::string& command, bool alone, std::string& info) {
    if (command.rfind("FCLASS", 0) != 0) {
        return false;
    }
    // The software modem takes the class only as a command line of its own.
    if (o_.needsFclass && !alone) {
        return false;
    }
    const std::string arg = command.substr(6);
    if (arg == "?") {
        info += InfoLine(std::to_string(fclass_));
    } else if (arg == "=?") {
        info += InfoLine("0,1");
    } else if (arg == "=0" || arg == "=1") {
        fclass_ = arg[1] - '0';
    } else {
        return false;
    }
    return true;
}

void Modem::Dial(const std::string& raw, int64_t number) {
    std::string digits;
    bool semicolon = false;
    for (char ch : raw) {
        const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (u == ';') {
            semicolon = true;
            break;
        }
        if (std::isdigit(static_cast<unsigned char>(u)) != 0 || u == '*' || u == '#' ||
            (u >= 'A' && u <= 'D')) {
            digits += u;
        }
        // Everything else is formatting or a modifier (T P W , @ !) and has no effect here.
    }
    if (o_.strict) {
        std::string rest;
        for (char ch : raw) {
            if (ch != '(' && ch != ')' && ch != '-' && ch != ' ') {
                rest += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            }
        }
        size_t from = 0;
        while (from < rest.size() && (rest[from] == 'T' || rest[from] == 'P')) {
            ++from;
        }
        rest.erase(0, from);
        if (!rest.empty() && rest.back() == ';') {
            rest.pop_back();
        }
        for (char u : rest) {
            if (std::isdigit(static_cast<unsigned char>(u)) == 0 && u != '*' && u != '#' &&
                !(u >= 'A' && u <= 'D')) {
                Finish(Code::Error, number);
                return;
            }
        }
    }

    // Later input waits until the dial has its result.
    busy_ = true;
    if (o_.needsFclass && fclass_ == 0 && semicolon) {
        // In data mode such a modem waits for a carrier and never tells: no result, and no more
        // commands taken, until the client gives up and closes the port.
        transcript_.Log("\"kind\":\"stall\",\"reason\":\"fclass 0\"");
        return;
    }
    network_.Dial(digits, raw, semicolon, [this, number](Code code, std::string text) {
        Finish(code, number, {}, std::move(text));
    });
}

void Modem::Finish(Code code, int64_t number, std::string info, std::string text) {
    // Set here for commands other than a dial, so that input waits through the reply delay too.
    busy_ = true;
    if (o_.replyDelay > 0) {
        timers_.After(o_.replyDelay, [this, code, number, info = std::move(info),
                                      text = std::move(text)] { Emit(code, number, info, text); });
    } else {
        Emit(code, number, info, std::move(text));
    }
}

void Modem::Emit(Code code, int64_t number, const std::string& info, std::string text) {
    // A quiet modem sends nothing, but the command must still end through Done.
    if (quiet_) {
        Done();
        return;
    }
    // The flood goes ahead of the proper result, whereas garbage below replaces it.
    if (number == o_.floodOn && o_.floodBytes > 0) {
        pty_.Send(RingFlood(static_cast<size_t>(o_.floodBytes)), "flood");
    }
    if (number == o_.garbageOn) {
        pty_.Send(garbage_.Next(), "garbage");
        Done();
        return;
    }
    // The network's own wording is used in verbose mode only; numeric mode falls back to the code.
    if (text.empty()) {
        text = verbose_ ? VerboseText(code) : NumericText(code);
    } else if (!verbose_) {
        text = NumericText(code);
    }
    if (o_.lowercase) {
        for (char& ch : text) {
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        }
    }
    transcript_.Log("\"kind\":\"result\",\"text\":" + JsonString(text));
    const std::string head = info + (verbose_ ? "\r\n" : "");
    const std::string tail = verbose_ ? "\r\n" : "\r";
    // With the text "OK" in verbose mode, "\r\nO" goes out first and "K\r\n" after the delay.
    // busy_ stays set in between, so no echo or other result can land inside the word.
    if (o_.split > 0) {
        // Cut the word itself, so that a reader has to put it together.
        pty_.Send(head + text.substr(0, 1));
        timers_.After(o_.split, [this, rest = text.substr(1) + tail] {
            pty_.Send(rest);
            Done();
        });
        return;
    }
    pty_.Send(head + text + tail);
    Done();
}

// Ends a command. After a delayed reply this call restarts the input loop; after an immediate one
// it returns at the inProcess_ guard, and the loop already running sees busy_ cleared and goes on.
void Modem::Done() {
    busy_ = false;
    ProcessInput();
}

}  // namespace modemsim
