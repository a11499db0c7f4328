#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "platform/singleinstance.h"

using namespace rufblitz;

class SingleInstanceTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        runtime_ = std::make_unique<QTemporaryDir>();
        qputenv("XDG_RUNTIME_DIR", runtime_->path().toLocal8Bit());
    }

    void secondCopyAsksTheFirstToComeForward() {
        SingleInstance first;
        QVERIFY(first.Claim());
        QSignalSpy activated(&first, &SingleInstance::ActivationRequested);
        SingleInstance second;
        QVERIFY(!second.Claim());
        QVERIFY(activated.wait(2000) || activated.count() == 1);
        QCOMPARE(activated.count(), 1);
        // Only the owner may reach the socket.
        const QFileInfo socket(SingleInstance::SocketPath());
        QVERIFY(socket.exists());
        QCOMPARE(socket.permissions() &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
    }

    void leftoverFromADeadCopyIsTakenOver() {
        {
            // A socket file whose server is gone, as a crash leaves it.
            QLocalServer dead;
            dead.setSocketOptions(QLocalServer::UserAccessOption);
            QVERIFY(dead.listen(SingleInstance::SocketPath()));
            dead.close();
            QFile stale(SingleInstance::SocketPath());
            if (!stale.exists()) {
                QVERIFY(stale.open(QIODevice::WriteOnly));
            }
        }
        SingleInstance copy;
        QVERIFY(copy.Claim());
        SingleInstance next;
        QVERIFY(!next.Claim());
    }

    void somethingElseOnTheSocketIsIgnored() {
        SingleInstance first;
        QVERIFY(first.Claim());
        QSignalSpy activated(&first, &SingleInstance::ActivationRequested);
        QLocalSocket stranger;
        stranger.connectToServer(SingleInstance::SocketPath());
        QVERIFY(stranger.waitForConnected(1000));
        stranger.write("raise everything\n");
        stranger.waitForBytesWritten(1000);
        QTest::qWait(200);
        QCOMPARE(activated.count(), 0);
    }

  private:
    std::unique_ptr<QTemporaryDir> runtime_;
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_singleinstance.moc"
