// modemsim: a Hayes modem on a pseudo-terminal, dialled into a paging network that answers with
// a voice prompt and listens for touch tones. Single-threaded and deterministic, so tests and
// benches can run the real serial code against it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr const char* kUsage =
    "Usage: modemsim [options]\n"
    "Simulates a Hayes modem and a paging network on a pseudo-terminal.\n"
    "Prints the terminal's path as the first line on stdout.\n"
    "\n"
    "  --link PATH          also make PATH a symlink to the terminal (removed at exit)\n"
    "  --transcript FILE    write every event as one JSON object per line\n"
    "  --dial-delay MS      time until a dial is answered (default 1000)\n"
    "  --tone-delay MS      time per touch tone (default 100)\n"
    "  --prompt-ms MS       length of the network's voice prompt; tones sent earlier are\n"
    "                       lost (default 0)\n"
    "  --echo 0|1           initial echo (default 1)\n"
    "  --verbose 0|1        initial verbose result codes (default 1)\n"
    "  --on-dial WHAT       a dial fails: busy, no-carrier, no-dialtone, no-answer, error\n"
    "  --connect-text TEXT  reply TEXT instead of OK to a successful dial\n"
    "  --strict             ERROR for dial characters other than 0-9 * # A-D\n"
    "  --error-on N         answer ERROR to the N-th command line\n"
    "  --silent             no echo, no replies (no modem attached)\n"
    "  --split MS           send each result in two pieces, MS apart\n"
    "  --lowercase          results in lower case\n"
    "  --reply-delay MS     extra delay before every result\n"
    "  --exit-on N          exit when the N-th command line arrives\n"
    "  --garbage-on N       answer the N-th command with garbage\n"
    "  --babble-on N        after the N-th command send endless bytes, never answer\n"
    "  --flood-on N         send a flood of RING lines before the N-th command's result\n"
    "  --flood-bytes B      size of that flood (default 65536)\n"
    "  --help               show this help\n";

enum class Code { Ok, Connect, NoCarrier, Error, NoDialtone, Busy, NoAnswer };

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
    return "ERROR";
}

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

struct Options {
    std::string link;
    std::string transcript;
    int64_t dialDelay = 1000;
    int64_t toneDelay = 100;
    int64_t promptMs = 0;
    bool echo = true;
    bool verbose = true;
    std::optional<Code> onDial;
    std::string connectText;
    bool strict = false;
    int64_t errorOn = 0;
    bool silent = false;
    int64_t split = 0;
    bool lowercase = false;
    int64_t replyDelay = 0;
    int64_t exitOn = 0;
    int64_t garbageOn = 0;
    int64_t babbleOn = 0;
    int64_t floodOn = 0;
    int64_t floodBytes = 65536;
};

bool ParseNumber(const std::string& text, int64_t& out) {
    if (text.empty() || text.size() > 12) {
        return false;
    }
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    out = std::stoll(text);
    return true;
}

// Returns 0 to go on, otherwise the exit status.
int ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            hasValue = true;
        }
        auto takeValue = [&]() -> bool {
            if (hasValue) {
                return true;
            }
            if (i + 1 >= argc) {
                return false;
            }
            value = argv[++i];
            return true;
        };
        auto number = [&](int64_t& out) -> bool { return takeValue() && ParseNumber(value, out); };
        auto flag = [&](bool& out) -> bool {
            int64_t n = 0;
            if (!number(n) || n > 1) {
                return false;
            }
            out = n == 1;
            return true;
        };
        bool ok = true;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return -1;
        } else if (arg == "--link") {
            ok = takeValue() && !value.empty();
            o.link = value;
        } else if (arg == "--transcript") {
            ok = takeValue() && !value.empty();
            o.transcript = value;
        } else if (arg == "--dial-delay") {
            ok = number(o.dialDelay);
        } else if (arg == "--tone-delay") {
            ok = number(o.toneDelay);
        } else if (arg == "--prompt-ms") {
            ok = number(o.promptMs);
        } else if (arg == "--echo") {
            ok = flag(o.echo);
        } else if (arg == "--verbose") {
            ok = flag(o.verbose);
        } else if (arg == "--on-dial") {
            ok = takeValue();
            if (value == "busy") {
                o.onDial = Code::Busy;
            } else if (value == "no-carrier") {
                o.onDial = Code::NoCarrier;
            } else if (value == "no-dialtone") {
                o.onDial = Code::NoDialtone;
            } else if (value == "no-answer") {
                o.onDial = Code::NoAnswer;
            } else if (value == "error") {
                o.onDial = Code::Error;
            } else {
                ok = false;
            }
        } else if (arg == "--connect-text") {
            ok = takeValue();
            o.connectText = value;
        } else if (arg == "--strict") {
            o.strict = true;
        } else if (arg == "--error-on") {
            ok = number(o.errorOn);
        } else if (arg == "--silent") {
            o.silent = true;
        } else if (arg == "--split") {
            ok = number(o.split);
        } else if (arg == "--lowercase") {
            o.lowercase = true;
        } else if (arg == "--reply-delay") {
            ok = number(o.replyDelay);
        } else if (arg == "--exit-on") {
            ok = number(o.exitOn);
        } else if (arg == "--garbage-on") {
            ok = number(o.garbageOn);
        } else if (arg == "--babble-on") {
            ok = number(o.babbleOn);
        } else if (arg == "--flood-on") {
            ok = number(o.floodOn);
        } else if (arg == "--flood-bytes") {
            ok = number(o.floodBytes) && o.floodBytes <= (int64_t{1} << 28);
        } else {
            std::fprintf(stderr, "modemsim: unknown option %s\n%s", arg.c_str(), kUsage);
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "modemsim: bad or missing value for %s\n", arg.c_str());
            return 2;
        }
    }
    return 0;
}

// Bytes as a JSON string, each byte one character U+0000-U+00FF.
std::string Json(std::string_view bytes) {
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

int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const int saved = errno;
    const char b = 1;
    [[maybe_unused]] ssize_t n = write(g_signalPipe[1], &b, 1);
    errno = saved;
}

class Simulator {
  public:
    explicit Simulator(Options options) : o_(std::move(options)) {}
    int Run();

  private:
    using Clock = std::chrono::steady_clock;

    int64_t Now() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
    }
    void Log(const std::string& fields);
    void After(int64_t ms, std::function<void()> action);
    void RunDueTimers();
    int PollTimeout() const;

    void SetSlaveRaw();
    void FlushSlaveInput();
    void PortOpened();
    void PortClosed();
    void ReadMaster();
    void WriteMaster();
    bool WantWrite() const;
    void Send(const std::string& bytes, const char* what = nullptr);
    void EndBabbleSession();

    void Received(const char* data, size_t n);
    void ProcessInput();
    void CommandLine(const std::string& line, bool tooLong);
    void Execute(const std::string& commands, int64_t number);
    void Dial(const std::string& raw, int64_t number);
    void Hangup(const char* reason);
    void ResetProfile();
    void Finish(Code code, int64_t number, std::string info = {}, std::string text = {});
    void Emit(Code code, int64_t number, const std::string& info, std::string text);
    void Done();

    Options o_;
    Clock::time_point start_ = Clock::now();
    FILE* transcript_ = nullptr;
    int master_ = -1;
    std::string slavePath_;
    bool open_ = false;
    bool exit_ = false;

    // (due, sequence) keeps timers with the same due time in the order they were set.
    std::map<std::pair<int64_t, uint64_t>, std::function<void()>> timers_;
    uint64_t timerSeq_ = 0;

    std::string out_;
    size_t outPos_ = 0;

    bool babbling_ = false;
    uint64_t babbleBytes_ = 0;
    int64_t nextBabble_ = 0;

    // Modem state.
    bool echo_ = true;
    bool verbose_ = true;
    bool quiet_ = false;
    bool offHook_ = false;
    bool connected_ = false;
    int64_t connectedAt_ = 0;
    int regs_[256] = {};
    std::string line_;
    bool lineTooLong_ = false;
    std::string pendingIn_;  // received but not yet looked at (the modem is busy)
    bool busy_ = false;
    bool inProcess_ = false;
    int64_t commandCount_ = 0;
    uint32_t garbageSeed_ = 12345;
};

constexpr size_t kMaxLine = 255;
constexpr size_t kBabbleChunk = 8192;

void Simulator::Log(const std::string& fields) {
    if (transcript_ == nullptr) {
        return;
    }
    // mono_us is CLOCK_MONOTONIC, shared by every process on the machine: a client can measure
    // its latency against it.
    const auto mono =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
            .count();
    std::fprintf(transcript_, "{\"t_ms\":%lld,\"mono_us\":%lld,%s}\n",
                 static_cast<long long>(Now()), static_cast<long long>(mono), fields.c_str());
    std::fflush(transcript_);
}

void Simulator::After(int64_t ms, std::function<void()> action) {
    timers_.emplace(std::make_pair(Now() + ms, timerSeq_++), std::move(action));
}

void Simulator::RunDueTimers() {
    while (!timers_.empty() && !exit_) {
        auto it = timers_.begin();
        if (it->first.first > Now()) {
            break;
        }
        std::function<void()> action = std::move(it->second);
        timers_.erase(it);
        action();
    }
}

int Simulator::PollTimeout() const {
    int64_t timeout = -1;
    if (!timers_.empty()) {
        timeout = std::max<int64_t>(0, timers_.begin()->first.first - Now());
    }
    if (open_ && babbling_ && outPos_ == out_.size()) {
        const int64_t pace = std::max<int64_t>(0, nextBabble_ - Now());
        timeout = timeout < 0 ? pace : std::min(timeout, pace);
    }
    if (!open_) {
        // Nobody has the port open: look again every few ms.
        timeout = timeout < 0 ? 5 : std::min<int64_t>(timeout, 5);
    }
    return static_cast<int>(std::min<int64_t>(timeout, 1000000));
}

void Simulator::SetSlaveRaw() {
    // Opening and closing the slave once also puts the master into the hung-up state, so the
    // first client's open looks like every later one.
    const int fd = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
    close(fd);
}

void Simulator::FlushSlaveInput() {
    // The terminal keeps what the last client did not read; a new client must not see the old
    // call's replies, just as a real port starts empty.
    const int fd = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    tcflush(fd, TCIFLUSH);
    close(fd);
}

void Simulator::PortOpened() {
    open_ = true;
    Log("\"kind\":\"port\",\"state\":\"opened\"");
}

void Simulator::PortClosed() {
    // The client dropped DTR: the modem hangs up and forgets what it was doing.
    EndBabbleSession();
    timers_.clear();
    out_.clear();
    outPos_ = 0;
    pendingIn_.clear();
    line_.clear();
    lineTooLong_ = false;
    busy_ = false;
    Hangup("port closed");
    open_ = false;
    Log("\"kind\":\"port\",\"state\":\"closed\"");
    FlushSlaveInput();
}

void Simulator::EndBabbleSession() {
    if (babbling_ && babbleBytes_ > 0) {
        Log("\"kind\":\"tx\",\"bytes\":" + std::to_string(babbleBytes_) + ",\"what\":\"babble\"");
    }
    babbleBytes_ = 0;
}

void Simulator::ReadMaster() {
    char buf[4096];
    for (;;) {
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) {
            Received(buf, static_cast<size_t>(n));
            if (exit_ || !open_) {
                return;
            }
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EIO) {
            PortClosed();
        }
        return;
    }
}

bool Simulator::WantWrite() const {
    return outPos_ < out_.size() || (babbling_ && Now() >= nextBabble_);
}

void Simulator::WriteMaster() {
    while (outPos_ < out_.size()) {
        const ssize_t n = write(master_, out_.data() + outPos_, out_.size() - outPos_);
        if (n > 0) {
            outPos_ += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
    out_.clear();
    outPos_ = 0;
    if (babbling_ && Now() >= nextBabble_) {
        static const std::string chunk(kBabbleChunk, '~');
        const ssize_t n = write(master_, chunk.data(), chunk.size());
        if (n > 0) {
            babbleBytes_ += static_cast<uint64_t>(n);
        }
        nextBabble_ = Now() + 1;
    }
}

void Simulator::Send(const std::string& bytes, const char* what) {
    if (!open_ || bytes.empty()) {
        return;
    }
    if (what == nullptr) {
        Log("\"kind\":\"tx\",\"data\":" + Json(bytes));
    } else if (std::strcmp(what, "flood") == 0) {
        Log("\"kind\":\"tx\",\"bytes\":" + std::to_string(bytes.size()) + ",\"what\":\"flood\"");
    } else {
        Log("\"kind\":\"tx\",\"data\":" + Json(bytes) + ",\"what\":\"" + what + "\"");
    }
    out_ += bytes;
    WriteMaster();
}

void Simulator::Received(const char* data, size_t n) {
    Log("\"kind\":\"rx\",\"data\":" + Json(std::string_view(data, n)));
    if (babbling_) {
        return;  // gone haywire: it no longer listens
    }
    pendingIn_.append(data, n);
    ProcessInput();
}

void Simulator::ProcessInput() {
    if (inProcess_) {
        return;
    }
    inProcess_ = true;
    std::string echo;
    size_t i = 0;
    while (i < pendingIn_.size() && !busy_ && !babbling_ && !exit_ && open_) {
        const char c = pendingIn_[i++];
        if (echo_ && !o_.silent) {
            echo += c;
        }
        if (c == '\r') {
            Send(echo);
            echo.clear();
            std::string line;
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
    Send(echo);
    pendingIn_.erase(0, i);
    inProcess_ = false;
}

void Simulator::CommandLine(const std::string& line, bool tooLong) {
    if (line.size() < 2 || std::toupper(static_cast<unsigned char>(line[0])) != 'A' ||
        std::toupper(static_cast<unsigned char>(line[1])) != 'T') {
        return;
    }
    const int64_t number = ++commandCount_;
    Log("\"kind\":\"command\",\"line\":" + Json(line));
    if (number == o_.exitOn) {
        exit_ = true;
        return;
    }
    if (o_.silent) {
        return;
    }
    if (number == o_.babbleOn) {
        babbling_ = true;
        nextBabble_ = Now();
        return;
    }
    if (number == o_.errorOn || tooLong) {
        Finish(Code::Error, number);
        return;
    }
    Execute(line.substr(2), number);
}

void Simulator::ResetProfile() {
    echo_ = o_.echo;
    verbose_ = o_.verbose;
    quiet_ = false;
    std::fill(std::begin(regs_), std::end(regs_), 0);
    regs_[3] = 13;
    regs_[4] = 10;
    regs_[5] = 8;
}

void Simulator::Execute(const std::string& s, int64_t number) {
    size_t p = 0;
    std::string info;
    auto num = [&]() -> int {
        int n = 0;
        while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) {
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
                Hangup("ATZ");
                ResetProfile();
                break;
            case 'H':
                ok = num() == 0;
                if (ok) {
                    Hangup("ATH");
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
                    info +=
                        verbose_ ? std::string("\r\n") + buf + "\r\n" : std::string(buf) + "\r\n";
                } else {
                    ok = false;
                }
                break;
            }
            case '&':
                ok = p < s.size() && std::isalpha(static_cast<unsigned char>(s[p]));
                if (ok) {
                    ++p;
                    num();
                }
                break;
            case 'I':
                num();
                info += verbose_ ? "\r\nmodemsim\r\n" : "modemsim\r\n";
                break;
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

void Simulator::Dial(const std::string& raw, int64_t number) {
    std::string digits;
    bool semicolon = false;
    for (char ch : raw) {
        const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (u == ';') {
            semicolon = true;
            break;
        }
        if (std::isdigit(static_cast<unsigned char>(u)) || u == '*' || u == '#' ||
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
            if (!std::isdigit(static_cast<unsigned char>(u)) && u != '*' && u != '#' &&
                !(u >= 'A' && u <= 'D')) {
                Finish(Code::Error, number);
                return;
            }
        }
    }

    if (!connected_) {
        offHook_ = true;
        Log("\"kind\":\"dial\",\"number\":" + Json(digits) + ",\"raw\":" + Json(raw));
        busy_ = true;
        After(o_.dialDelay, [this, semicolon, number] {
            if (o_.onDial) {
                Hangup("result");
                Finish(*o_.onDial, number);
            } else if (!semicolon) {
                // Nobody answers with a carrier on a paging network.
                Hangup("result");
                Finish(Code::NoCarrier, number);
            } else {
                connected_ = true;
                connectedAt_ = Now();
                Log("\"kind\":\"connect\"");
                Finish(o_.connectText.empty() ? Code::Ok : Code::Connect, number, {},
                       o_.connectText);
            }
        });
        return;
    }

    // Off-hook: the digits go out as touch tones on the open line.
    auto done = [this, semicolon, number] {
        if (semicolon) {
            Finish(Code::Ok, number);
        } else {
            Hangup("result");
            Finish(Code::NoCarrier, number);
        }
    };
    if (digits.empty()) {
        done();
        return;
    }
    busy_ = true;
    for (size_t i = 0; i < digits.size(); ++i) {
        const char digit = digits[i];
        After(static_cast<int64_t>(i) * o_.toneDelay, [this, digit] {
            const int64_t since = Now() - connectedAt_;
            Log("\"kind\":\"tone\",\"digit\":" + Json(std::string(1, digit)) +
                ",\"since_connect_ms\":" + std::to_string(since) +
                ",\"lost\":" + (since < o_.promptMs ? "true" : "false"));
        });
    }
    After(static_cast<int64_t>(digits.size()) * o_.toneDelay, done);
}

void Simulator::Hangup(const char* reason) {
    if (offHook_ || connected_) {
        Log(std::string("\"kind\":\"hangup\",\"reason\":\"") + reason + "\"");
    }
    offHook_ = false;
    connected_ = false;
}

void Simulator::Finish(Code code, int64_t number, std::string info, std::string text) {
    busy_ = true;
    if (o_.replyDelay > 0) {
        After(o_.replyDelay, [this, code, number, info = std::move(info), text = std::move(text)] {
            Emit(code, number, info, text);
        });
    } else {
        Emit(code, number, info, std::move(text));
    }
}

void Simulator::Emit(Code code, int64_t number, const std::string& info, std::string text) {
    if (quiet_) {
        Done();
        return;
    }
    if (number == o_.floodOn && o_.floodBytes > 0) {
        static const std::string ring = "RING\r\n";
        std::string flood;
        flood.reserve(static_cast<size_t>(o_.floodBytes));
        while (flood.size() < static_cast<size_t>(o_.floodBytes)) {
            flood += ring;
        }
        flood.resize(static_cast<size_t>(o_.floodBytes));
        Send(flood, "flood");
    }
    if (number == o_.garbageOn) {
        // Bytes that can never spell a result word, with line ends among them.
        static const char set[] = "xyz\x01\x7f~";
        std::string garbage;
        for (int i = 0; i < 64; ++i) {
            garbageSeed_ = garbageSeed_ * 1103515245u + 12345u;
            const unsigned r = (garbageSeed_ >> 16) % 8;
            garbage += r < 6 ? set[r] : (r == 6 ? '\r' : '\n');
        }
        Send(garbage, "garbage");
        Done();
        return;
    }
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
    Log("\"kind\":\"result\",\"text\":" + Json(text));
    const std::string head = info + (verbose_ ? "\r\n" : "");
    const std::string tail = verbose_ ? "\r\n" : "\r";
    if (o_.split > 0) {
        // Cut the word itself, so that a reader has to put it together.
        Send(head + text.substr(0, 1));
        After(o_.split, [this, rest = text.substr(1) + tail] {
            Send(rest);
            Done();
        });
        return;
    }
    Send(head + text + tail);
    Done();
}

void Simulator::Done() {
    busy_ = false;
    ProcessInput();
}

int Simulator::Run() {
    if (!o_.transcript.empty()) {
        // Owner-only: the transcript holds every digit the client sent, passwords included.
        const int fd = open(o_.transcript.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        transcript_ = fd < 0 ? nullptr : fdopen(fd, "w");
        if (transcript_ == nullptr) {
            std::fprintf(stderr, "modemsim: cannot write %s: %s\n", o_.transcript.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        std::fprintf(stderr, "modemsim: no pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    const char* name = ptsname(master_);
    if (name == nullptr) {
        std::fprintf(stderr, "modemsim: ptsname: %s\n", std::strerror(errno));
        return 1;
    }
    slavePath_ = name;
    SetSlaveRaw();

    if (!o_.link.empty()) {
        const std::string tmp = o_.link + ".tmp." + std::to_string(getpid());
        unlink(tmp.c_str());
        if (symlink(slavePath_.c_str(), tmp.c_str()) != 0 ||
            rename(tmp.c_str(), o_.link.c_str()) != 0) {
            std::fprintf(stderr, "modemsim: cannot link %s: %s\n", o_.link.c_str(),
                         std::strerror(errno));
            unlink(tmp.c_str());
            return 1;
        }
    }

    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return 1;
    }
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    ResetProfile();
    std::printf("%s\n", slavePath_.c_str());
    std::fflush(stdout);

    bool stop = false;
    while (!stop && !exit_) {
        RunDueTimers();
        if (exit_) {
            break;
        }
        if (!open_) {
            pollfd m{master_, POLLIN, 0};
            if (poll(&m, 1, 0) >= 0 && ((m.revents & POLLIN) || !(m.revents & POLLHUP))) {
                PortOpened();
                continue;
            }
        }
        pollfd fds[2] = {{g_signalPipe[0], POLLIN, 0}, {master_, POLLIN, 0}};
        if (WantWrite()) {
            fds[1].events |= POLLOUT;
        }
        const int r = poll(fds, open_ ? 2 : 1, PollTimeout());
        if (r < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (fds[0].revents & POLLIN) {
            stop = true;
            break;
        }
        if (!open_) {
            continue;
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            ReadMaster();
        }
        if (open_ && !exit_ && (fds[1].revents & POLLOUT)) {
            WriteMaster();
        }
        if (open_ && !exit_ && (fds[1].revents & POLLHUP)) {
            PortClosed();
        }
    }

    EndBabbleSession();
    close(master_);
    if (!o_.link.empty()) {
        // Remove the link only if it is still ours; a later simulator may have taken the name.
        char target[4096];
        const ssize_t n = readlink(o_.link.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string_view(target, static_cast<size_t>(n)) == slavePath_) {
            unlink(o_.link.c_str());
        }
    }
    if (transcript_ != nullptr) {
        std::fclose(transcript_);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    const int parsed = ParseOptions(argc, argv, options);
    if (parsed != 0) {
        return parsed < 0 ? 0 : parsed;
    }
    return Simulator(std::move(options)).Run();
}
