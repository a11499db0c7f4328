// SPDX-License-Identifier: GPL-3.0-or-later
#include "transcript.h"

#include <fcntl.h>
#include <unistd.h>

namespace modemsim {

std::string JsonString(std::string_view bytes) {
    std::string out = "\"";
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c >= 0x7f) {
            // Room for the six characters of the escape and the terminating zero.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    out += '"';
    return out;
}

Transcript::~Transcript() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

bool Transcript::Open(const std::string& path) {
    // Owner-only: the transcript holds every digit the client sent, passwords included.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // The file was already emptied by O_TRUNC; fdopen only wraps the descriptor, and from then on
    // fclose closes both.
    file_ = fd < 0 ? nullptr : fdopen(fd, "w");
    return file_ != nullptr;
}

void Transcript::Log(const std::string& fields) {
    if (file_ == nullptr) {
        return;
    }
    const long long mono = SimClock::MonoUs();
    std::fprintf(file_, "{\"t_ms\":%lld,\"mono_us\":%lld,%s}\n",
                 static_cast<long long>(clock_.NowMs()), mono, fields.c_str());
    // Tests read the file while the simulator runs: every line goes out at once.
    std::fflush(file_);
}

}  // namespace modemsim
