// SPDX-License-Identifier: GPL-3.0-or-later
#include "network.h"

#include <utility>

namespace modemsim {

void PagingNetwork::Dial(const std::string& digits, const std::string& raw, bool semicolon,
                         Reply reply) {
    if (connected_) {
        Tones(digits, semicolon, std::move(reply));
    } else {
        Call(digits, raw, semicolon, std::move(reply));
    }
}

void PagingNetwork::Call(const std::string& digits, const std::string& raw, bool semicolon,
                         Reply reply) {
    offHook_ = true;
    transcript_.Log("\"kind\":\"dial\",\"number\":" + JsonString(digits) +
                    ",\"raw\":" + JsonString(raw));
    // Counted when dialled: a call the client abandons during the dial delay still was one.
    const bool busy =
        calls_ < o_.busyFirst || (!o_.busyNumber.empty() && digits.size() >= o_.busyNumber.size() &&
                                  digits.compare(digits.size() - o_.busyNumber.size(),
                                                 o_.busyNumber.size(), o_.busyNumber) == 0);
    // The test above sees the count before this call: with busyFirst 2, counts 0 and 1 are busy
    // and the third call goes through.
    ++calls_;
    timers_.After(o_.dialDelay, [this, semicolon, busy, reply = std::move(reply)] {
        if (busy || o_.onDial) {
            // On-hook before the reply runs, so a dial made from the reply places a new call
            // instead of sending tones.
            Hangup("result");
            reply(busy ? Code::Busy : *o_.onDial, {});
        } else if (!semicolon) {
            // Nobody answers with a carrier on a paging network.
            Hangup("result");
            reply(Code::NoCarrier, {});
        } else {
            connected_ = true;
            connectedAt_ = clock_.NowMs();
            transcript_.Log("\"kind\":\"connect\"");
            reply(o_.connectText.empty() ? Code::Ok : Code::Connect, o_.connectText);
        }
    });
}

void PagingNetwork::Tones(const std::string& digits, bool semicolon, Reply reply) {
    auto done = [this, semicolon, reply = std::move(reply)] {
        if (semicolon) {
            reply(Code::Ok, {});
        } else {
            Hangup("result");
            reply(Code::NoCarrier, {});
        }
    };
    // With no digits the reply runs before Dial returns, not from a timer.
    if (digits.empty()) {
        done();
        return;
    }
    for (size_t i = 0; i < digits.size(); ++i) {
        const char digit = digits[i];
        // With a tone delay of 100, three digits sound at 0, 100 and 200 ms and the reply follows
        // at 300.
        timers_.After(static_cast<int64_t>(i) * o_.toneDelay, [this, digit] {
            const int64_t since = clock_.NowMs() - connectedAt_;
            transcript_.Log("\"kind\":\"tone\",\"digit\":" + JsonString(std::string(1, digit)) +
                            ",\"since_connect_ms\":" + std::to_string(since) +
                            ",\"lost\":" + (since < o_.promptMs ? "true" : "false"));
        });
    }
    // Set after the tones: with a tone delay of 0 everything is due together, and the timers keep
    // the order of setting.
    timers_.After(static_cast<int64_t>(digits.size()) * o_.toneDelay, std::move(done));
}

void PagingNetwork::Hangup(const char* reason) {
    if (offHook_ || connected_) {
        transcript_.Log(std::string("\"kind\":\"hangup\",\"reason\":\"") + reason + "\"");
    }
    // Timers already set are not cancelled here; a pending answer would still connect the line
    // unless they are cleared too.
    offHook_ = false;
    connected_ = false;
}

}  // namespace modemsim
