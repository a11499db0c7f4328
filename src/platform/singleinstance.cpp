#include "platform/singleinstance.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <vector>

#include "platform/xdg.h"

namespace rufblitz {

namespace {

constexpr char kActivate[] = "activate\n";
constexpr char kSocketName[] = "rufblitz.instance";

// Files are created with the effective user id, and that is what peers report.
uid_t OwnUid() {
    return ::geteuid();
}

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

// Only a process of our own user may ask us for anything, or answer us.
bool PeerIsSameUser(QLocalSocket* socket) {
    ucred cred{};
    socklen_t len = sizeof cred;
    const auto fd = static_cast<int>(socket->socketDescriptor());
    return fd >= 0 && getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 &&
           cred.uid == OwnUid();
}

// The user's name and home directory from the account database; false when there is no entry.
bool OwnAccount(QString* name, QString* home) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(OwnUid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr) {
        return false;
    }
    *name = QFile::decodeName(found->pw_name);
    *home = QFile::decodeName(found->pw_dir);
    return true;
}

QString UserName() {
    QString name;
    QString home;
    if (OwnAccount(&name, &home) && !name.isEmpty() && !name.contains(QLatin1Char('/')) &&
        name != QLatin1String(".") && name != QLatin1String("..")) {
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
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && IsOwnDirectory(runtime)) {
        return runtime;
    }
    // Where Qt puts a runtime directory without a session, so shared temporary folders hold
    // one name per user that nobody else can take over. (Asking QStandardPaths would warn.)
    const QString temp = QDir::tempPath();
    if (!temp.isEmpty()) {
        const QString dir = QDir(temp).filePath(QStringLiteral("runtime-") + UserName());
        if (PrivateDirectory(dir)) {
            return dir;
        }
    }
    // Someone else holds that name: a folder of our own in the home directory.
    const QString cache = CacheDirectory();
    if (!cache.isEmpty()) {
        const QString dir = QDir(cache).filePath(QStringLiteral("rufblitz"));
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

}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::SocketPath() {
    const QString dir = InstanceDirectory();
    return dir.isEmpty() ? QString() : QDir(dir).filePath(QLatin1String(kSocketName));
}

bool SingleInstance::AskRunningCopy(const QString& path) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(1000)) {
        return false;
    }
    // A server of another user is no copy of ours, whatever it would answer.
    if (!PeerIsSameUser(&socket)) {
        socket.abort();
        return false;
    }
    socket.write(kActivate);
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::Claim() {
    const QString path = SocketPath();
    const QString lockPath = path + QStringLiteral(".lock");
    // Better to run without the guard than to refuse to run at all: with no place of our own,
    // or when something not ours cannot be moved out of it.
    if (path.isEmpty() || !ClearUnlessOurs(lockPath, S_IFREG) || !ClearUnlessOurs(path, S_IFSOCK)) {
        return true;
    }
    // Two copies starting at the same moment must not both remove and take the socket.
    QLockFile lock(lockPath);
    lock.tryLock(3000);
    if (AskRunningCopy(path)) {
        return false;
    }
    // Nobody of ours answers: what lies there is left from a copy that died.
    QLocalServer::removeServer(path);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::OnConnection);
    if (!server_->listen(path)) {
        delete server_;
        server_ = nullptr;
    }
    return true;
}

void SingleInstance::OnConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsSameUser(socket)) {
            socket->abort();
            continue;
        }
        auto handle = [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > 64) {
                    socket->abort();
                }
                return;
            }
            if (socket->readLine(64) == kActivate) {
                emit ActivationRequested();
            }
            socket->disconnectFromServer();
        };
        connect(socket, &QLocalSocket::readyRead, this, handle);
        handle();
    }
}

}  // namespace rufblitz
