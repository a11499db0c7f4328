// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/singleinstance.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSocketNotifier>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/account.h"
#include "platform/xdg.h"

namespace rufblitz {

namespace {

constexpr char kActivate[] = "activate\n";
// A later start that would hand its work over asks with this; a copy that takes it answers
// kReady, and the request follows as "<length>\n<bytes>".
constexpr char kHandOver[] = "handover\n";
constexpr char kReady[] = "ready\n";
constexpr char kSocketName[] = "rufblitz.instance";

// Files are created with the effective user id, and that is what peers report.
uid_t OwnUid() {
    return ::geteuid();
}

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

// Only a process of our own user may ask us for anything, or answer us.
bool PeerIsSameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == OwnUid();
}

// The socket's address; false when the path does not fit.
bool SocketAddress(const QByteArray& path, sockaddr_un* address) {
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof address->sun_path) {
        return false;
    }
    std::memcpy(address->sun_path, path.constData(), size_t(path.size()));
    return true;
}

// Waits up to `ms` for `events` on `fd`.
bool Ready(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    int n = 0;
    do {
        n = ::poll(&p, 1, ms);
    } while (n < 0 && errno == EINTR);
    return n == 1 && (p.revents & events) != 0;
}

QString UserName() {
    const std::optional<Account> account = OwnAccount();
    QString name = account ? account->Name : QString();
    if (!name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".") &&
        name != QLatin1String("..")) {
        return name;
    }
    // No name to go by: the number is as much ours.
    return QString::number(OwnUid());
}

// $XDG_RUNTIME_DIR is the session's, normally 0700 under /run/user; it only has to be ours.
bool IsOwnDirectory(const QString& path) {
    struct stat st;
    return ::stat(Native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == OwnUid();
}

// A directory only we can enter: a real directory (no symlink), ours, mode 0700. Made when
// missing; our own with a wider mode is narrowed, as Qt does for its runtime directory.
// Anything else there (another user's, a symlink, a file) is left alone and not used.
bool PrivateDirectory(const QString& path) {
    const QByteArray native = Native(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    // Opened without following a link, the checks and the mode change hit what we then use.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == OwnUid();
    if (ok && (st.st_mode & 07777) != 0700) {
        ok = ::fchmod(fd, 0700) == 0;
    }
    ::close(fd);
    return ok;
}

// The cache base directory, made 0700 when missing as the base directory rules ask; the
// folder it goes into must exist.
QString CacheDirectory() {
    const QString base = XdgCacheHome();
    if (base.isEmpty()) {
        return QString();
    }
    if (::mkdir(Native(base).constData(), 0700) != 0 && errno != EEXIST) {
        return QString();
    }
    return QDir::cleanPath(base);
}

QString InstanceDirectory() {
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && IsOwnDirectory(runtime)) {
        return runtime;
    }
    // Where Qt puts a runtime directory without a session, so shared temporary folders hold
    // one name per user that nobody else can take over. (Asking QStandardPaths would warn.)
    const QString temp = QDir::tempPath();
    if (!temp.isEmpty()) {
        QString dir = QDir(temp).filePath(QStringLiteral("runtime-") + UserName());
        if (PrivateDirectory(dir)) {
            return dir;
        }
    }
    // Someone else holds that name: a folder of our own in the home directory.
    const QString cache = CacheDirectory();
    if (!cache.isEmpty()) {
        QString dir = QDir(cache).filePath(QStringLiteral("rufblitz"));
        if (PrivateDirectory(dir)) {
            return dir;
        }
    }
    return QString();
}

// What lies at `path` is ours and of the kind we make there, or nothing is; anything else is
// removed. False when it stays.
bool ClearUnlessOurs(const QString& path, mode_t type) {
    const QByteArray native = Native(path);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0) {
        return errno == ENOENT;
    }
    if ((st.st_mode & S_IFMT) == type && st.st_uid == OwnUid()) {
        return true;
    }
    return ::unlink(native.constData()) == 0 || errno == ENOENT;
}

// The place of a waiting start in the queue of waiting starts: a numbered ticket file, locked
// while its process lives, so that a ticket left by a process that died is known as such. The
// numbers come from a counter file; taking one and checking the queue both hold the counter's
// lock, so no ticket is seen between its making and its locking.
class WaitTicket {
  public:
    explicit WaitTicket(const QString& directory) : directory_(Native(directory)) {}
    ~WaitTicket() {
        if (fd_ >= 0) {
            ::unlink(path_.constData());
            ::close(fd_);
        }
    }
    WaitTicket(const WaitTicket&) = delete;
    WaitTicket& operator=(const WaitTicket&) = delete;

    // False when no queue can be kept here; the start then waits without a place.
    bool Take() {
        const int queue = LockQueue();
        if (queue < 0) {
            return false;
        }
        char digits[32] = {};
        const ssize_t n = ::pread(queue, digits, sizeof digits - 1, 0);
        unsigned long long last = n > 0 ? std::strtoull(digits, nullptr, 10) : 0;
        number_ = last + 1;
        const QByteArray next = QByteArray::number(number_) + '\n';
        bool ok = ::ftruncate(queue, 0) == 0 &&
                  ::pwrite(queue, next.constData(), size_t(next.size()), 0) == next.size();
        if (ok) {
            path_ = TicketPath(number_);
            fd_ =
                ::open(path_.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            ok = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
        }
        ::close(queue);
        return ok;
    }

    // No living ticket comes before ours; tickets of dead processes are removed on the way.
    bool IsFirst() const {
        const int queue = LockQueue();
        if (queue < 0) {
            return true;
        }
        bool first = true;
        if (DIR* dir = ::opendir(directory_.constData())) {
            while (dirent* entry = ::readdir(dir)) {
                const unsigned long long other = TicketNumber(entry->d_name);
                if (other == 0 || other >= number_) {
                    continue;
                }
                const QByteArray path = TicketPath(other);
                const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
                if (fd < 0) {
                    continue;
                }
                if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                    ::unlink(path.constData());
                } else {
                    first = false;
                }
                ::close(fd);
            }
            ::closedir(dir);
        }
        ::close(queue);
        return first;
    }

  private:
    static constexpr char kPrefix[] = "rufblitz.wait-";

    int LockQueue() const {
        const QByteArray path = directory_ + "/rufblitz.queue";
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            return -1;
        }
        int locked = 0;
        do {
            locked = ::flock(fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    QByteArray TicketPath(unsigned long long number) const {
        return directory_ + '/' + kPrefix + QByteArray::number(number);
    }

    static unsigned long long TicketNumber(const char* name) {
        const size_t prefix = sizeof kPrefix - 1;
        if (std::strncmp(name, kPrefix, prefix) != 0 || name[prefix] == '\0') {
            return 0;
        }
        for (const char* c = name + prefix; *c != '\0'; ++c) {
            if (*c < '0' || *c > '9') {
                return 0;
            }
        }
        return std::strtoull(name + prefix, nullptr, 10);
    }

    QByteArray directory_;
    QByteArray path_;
    unsigned long long number_ = 0;
    int fd_ = -1;
};

}  // namespace

// A copy that asked us: its connection, until it has said what it wants.
struct SingleInstance::Caller {
    int fd = -1;
    QByteArray said;
    std::unique_ptr<QSocketNotifier> notifier;
    bool handingOver = false;  // it asked to hand over and was told kReady
};

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() {
    for (auto& caller : callers_) {
        caller->notifier.reset();
        ::close(caller->fd);
    }
    if (listener_ >= 0) {
        listenerNotifier_.reset();
        ::close(listener_);
        // Ours alone: the next copy finds no socket and need not ask a dead one.
        ::unlink(Native(listeningOn_).constData());
    }
}

QString SingleInstance::SocketPath() {
    const QString dir = InstanceDirectory();
    return dir.isEmpty() ? QString() : QDir(dir).filePath(QLatin1String(kSocketName));
}

namespace {

// A connection to a copy of ours listening at `path` (non-blocking), or -1: nobody there, or a
// server of another user, which is no copy of ours whatever it would answer.
int ConnectToCopy(const QString& path) {
    sockaddr_un address;
    if (!SocketAddress(Native(path), &address)) {
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return -1;
    }
    int error = 0;
    socklen_t errorLength = sizeof error;
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
        ((errno == EINPROGRESS || errno == EAGAIN) && Ready(fd, POLLOUT, 1000) &&
         ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &errorLength) == 0 && error == 0);
    if (!connected || !PeerIsSameUser(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool SingleInstance::AskRunningCopy(const QString& path, bool activate) {
    const int fd = ConnectToCopy(path);
    if (fd < 0) {
        return false;
    }
    // Closing without a word only tells the running copy nothing.
    const bool asked = !activate || (Ready(fd, POLLOUT, 1000) &&
                                     ::send(fd, kActivate, sizeof kActivate - 1, MSG_NOSIGNAL) > 0);
    ::close(fd);
    return asked;
}

bool SingleInstance::Listen(const QString& path) {
    sockaddr_un address;
    const QByteArray name = Native(path);
    if (!SocketAddress(name, &address)) {
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return false;
    }
    // Created for our user alone, then opened to nobody else: the directory is ours already.
    const mode_t before = ::umask(0077);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(before);
    if (!bound || ::listen(fd, 8) != 0) {
        ::close(fd);
        return false;
    }
    listener_ = fd;
    listeningOn_ = path;
    listenerNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(listenerNotifier_.get(), &QSocketNotifier::activated, this,
            &SingleInstance::OnConnection);
    return true;
}

namespace {

// The guard's socket, or empty when we run without the guard: better than refusing to run at
// all, with no place of our own or when something not ours cannot be moved out of it.
QString GuardPath() {
    QString path = SingleInstance::SocketPath();
    if (path.isEmpty() || !ClearUnlessOurs(path + QStringLiteral(".lock"), S_IFREG) ||
        !ClearUnlessOurs(path, S_IFSOCK)) {
        return QString();
    }
    return path;
}

}  // namespace

bool SingleInstance::TakeOver(const QString& path, bool activate) {
    // Two copies starting at the same moment must not both remove and take the socket.
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.tryLock(3000);
    if (AskRunningCopy(path, activate)) {
        return false;
    }
    // Nobody of ours answers: what lies there is left from a copy that died.
    ::unlink(Native(path).constData());
    Listen(path);
    return true;
}

bool SingleInstance::Claim() {
    const QString path = GuardPath();
    return path.isEmpty() || TakeOver(path, true);
}

bool SingleInstance::ClaimAfterWaiting(int timeoutMs) {
    const QString path = GuardPath();
    if (path.isEmpty()) {
        return true;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    WaitTicket ticket(QFileInfo(path).path());
    const bool inQueue = ticket.Take();
    for (;;) {
        if ((!inQueue || ticket.IsFirst()) && TakeOver(path, false)) {
            return true;
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            return false;
        }
        // A call takes half a minute; a tenth of a second between looks costs nothing and
        // keeps the order of starts that came a fraction of a second apart.
        std::this_thread::sleep_for(
            std::min<Clock::duration>(std::chrono::milliseconds(100), deadline - now));
    }
}

void SingleInstance::OnConnection() {
    for (;;) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            return;
        }
        if (!PeerIsSameUser(fd)) {
            ::close(fd);
            continue;
        }
        auto caller = std::make_unique<Caller>();
        caller->fd = fd;
        caller->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        Caller* raw = caller.get();
        connect(raw->notifier.get(), &QSocketNotifier::activated, this,
                [this, raw] { OnCallerData(raw); });
        callers_.push_back(std::move(caller));
        OnCallerData(raw);
    }
}

void SingleInstance::AcceptHandOvers(std::function<void(HandOverRequest*)> handler) {
    handOver_ = std::move(handler);
}

void SingleInstance::OnCallerData(Caller* caller) {
    char buffer[4096];
    bool gone = false;
    for (;;) {
        // Until it has said what it wants, a line of a few bytes: read no more than that.
        const size_t room = caller->handingOver ? sizeof buffer : 64;
        const ssize_t n = ::recv(caller->fd, buffer, room, 0);
        if (n > 0) {
            caller->said.append(buffer, n);
            if (!caller->handingOver && (caller->said.contains('\n') || caller->said.size() > 64)) {
                break;
            }
            if (caller->handingOver && caller->said.size() > HandOverLink::MaxRequestBytes + 32) {
                gone = true;  // more than any request: not one of ours
                break;
            }
            continue;
        }
        // The other end has gone (0), or broke; EAGAIN: nothing more for now.
        gone = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
        break;
    }
    if (!caller->handingOver) {
        if (!gone && !caller->said.contains('\n') && caller->said.size() <= 64) {
            return;
        }
        if (handOver_ && !gone && caller->said.startsWith(QByteArray(kHandOver))) {
            if (::send(caller->fd, kReady, sizeof kReady - 1, MSG_NOSIGNAL) !=
                ssize_t(sizeof kReady - 1)) {
                RemoveCaller(caller);
                return;
            }
            caller->handingOver = true;
            caller->said.remove(0, qsizetype(sizeof kHandOver - 1));
        } else {
            const bool activate = caller->said.startsWith(QByteArray(kActivate));
            RemoveCaller(caller);
            if (activate) {
                emit ActivationRequested();
            }
            return;
        }
    }
    // "<length>\n<bytes>"; a start that has sent all of it and gone still has it taken.
    const qsizetype end = caller->said.indexOf('\n');
    if (end < 0) {
        if (gone || caller->said.size() > 16) {
            RemoveCaller(caller);
        }
        return;
    }
    const QByteArray digits = caller->said.left(end);
    bool ok =
        !digits.isEmpty() && digits.size() <= 8 &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    const qsizetype length = ok ? digits.toLongLong() : -1;
    if (!ok || length > HandOverLink::MaxRequestBytes) {
        RemoveCaller(caller);
        return;
    }
    if (caller->said.size() - end - 1 < length) {
        if (gone) {
            RemoveCaller(caller);
        }
        return;
    }
    const QByteArray request = caller->said.mid(end + 1, length);
    const int fd = caller->fd;
    caller->fd = -1;  // the request's from now on
    RemoveCaller(caller);
    handOver_(new HandOverRequest(fd, request, this));
}

void SingleInstance::RemoveCaller(Caller* caller) {
    caller->notifier->setEnabled(false);
    if (caller->fd >= 0) {
        ::close(caller->fd);
    }
    for (auto it = callers_.begin(); it != callers_.end(); ++it) {
        if (it->get() == caller) {
            // Deleted later: this may run inside its notifier's own signal.
            (*it)->notifier.release()->deleteLater();
            callers_.erase(it);
            break;
        }
    }
}

HandOverRequest::HandOverRequest(int fd, QByteArray request, QObject* parent)
    : QObject(parent), fd_(fd), request_(std::move(request)) {
    readable_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(readable_.get(), &QSocketNotifier::activated, this, &HandOverRequest::OnReadable);
    writable_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
    writable_->setEnabled(false);
    connect(writable_.get(), &QSocketNotifier::activated, this, &HandOverRequest::Flush);
}

HandOverRequest::~HandOverRequest() {
    readable_.reset();
    writable_.reset();
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void HandOverRequest::Send(const QByteArray& line) {
    if (fd_ < 0 || closing_) {
        return;
    }
    unsent_ += line + '\n';
    Flush();
}

void HandOverRequest::Close() {
    if (fd_ < 0 || closing_) {
        return;
    }
    closing_ = true;
    Flush();
}

void HandOverRequest::Flush() {
    while (fd_ >= 0 && !unsent_.isEmpty()) {
        const ssize_t n =
            ::send(fd_, unsent_.constData(), size_t(unsent_.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            unsent_.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            writable_->setEnabled(true);
            return;
        }
        // The start has gone.
        emit Gone();
        Finish();
        return;
    }
    if (writable_) {
        writable_->setEnabled(false);
    }
    if (closing_ && fd_ >= 0) {
        Finish();
    }
}

void HandOverRequest::OnReadable() {
    char buffer[256];
    for (;;) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            continue;  // it has nothing more to say; whatever it is, it is not listened to
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            emit Gone();
            Finish();
        }
        return;
    }
}

void HandOverRequest::Finish() {
    if (fd_ < 0) {
        return;
    }
    readable_->setEnabled(false);
    writable_->setEnabled(false);
    // Deleted later: this may run inside a notifier's own signal.
    readable_.release()->deleteLater();
    writable_.release()->deleteLater();
    ::close(fd_);
    fd_ = -1;
    deleteLater();
}

std::unique_ptr<HandOverLink> HandOverLink::Open() {
    const QString path = SingleInstance::SocketPath();
    // Only a copy of our own user may take our pages.
    const int fd = path.isEmpty() ? -1 : ConnectToCopy(path);
    if (fd < 0) {
        return nullptr;
    }
    if (::send(fd, kHandOver, sizeof kHandOver - 1, MSG_NOSIGNAL) !=
        ssize_t(sizeof kHandOver - 1)) {
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<HandOverLink> link(new HandOverLink(fd));
    // A copy that takes nothing closes at once; one that is busy with a call may take a while.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (!link->received_.contains('\n')) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        char buffer[16];
        if (left.count() <= 0 || !Ready(fd, POLLIN, int(left.count()))) {
            return nullptr;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0 && !(n < 0 && (errno == EINTR || errno == EAGAIN))) {
            return nullptr;
        }
        if (n > 0) {
            link->received_.append(buffer, n);
        }
    }
    if (!link->received_.startsWith(QByteArray(kReady))) {
        return nullptr;
    }
    link->received_.remove(0, qsizetype(sizeof kReady - 1));
    return link;
}

HandOverLink::~HandOverLink() {
    ::close(fd_);
}

bool HandOverLink::Send(const QByteArray& request) {
    const QByteArray bytes = QByteArray::number(request.size()) + '\n' + request;
    qsizetype done = 0;
    while (done < bytes.size()) {
        if (!Ready(fd_, POLLOUT, 10000)) {
            return false;
        }
        const ssize_t n =
            ::send(fd_, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += n;
    }
    return true;
}

std::optional<QByteArray> HandOverLink::NextLine() {
    for (;;) {
        if (const qsizetype end = received_.indexOf('\n'); end >= 0) {
            const QByteArray line = received_.left(end);
            received_.remove(0, end + 1);
            return line;
        }
        if (!Ready(fd_, POLLIN, -1)) {
            return std::nullopt;
        }
        char buffer[4096];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n <= 0) {
            return std::nullopt;
        }
        received_.append(buffer, n);
        // An answer is a few lines; a copy that sends without end is not one of ours.
        if (received_.size() > MaxRequestBytes) {
            return std::nullopt;
        }
    }
}

}  // namespace rufblitz

// In this object rather than in one with every class's: what links a part gets only that part.
#include "moc_singleinstance.cpp"
