/*
 * Checks how a conversation finds a service in a registry by server and topic name, how long it
 * waits for an answer, and what it does when the registration changes under it. Two small services
 * stand in for real servers: one answers late, the other echoes requests and records commands.
 * Each test builds its own registries, while init and cleanup put a private set of XDG homes
 * around it. Those homes must be in place before the built-in Program Manager is told to create a
 * group.
 */
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "platform/dde.h"
#include "platform/progmanservice.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

class SlowService final : public DdeService {
  public:
    QString Request(const QString&) override {
        // 60 ms lies between the two limits timeLimits uses, 10 ms and 5000 ms, so the same
        // service is too slow for one and in time for the other.
        QThread::msleep(60);
        return QStringLiteral("late");
    }
    bool Execute(const QString&) override {
        QThread::msleep(60);
        return true;
    }
};

class EchoService final : public DdeService {
  public:
    QStringList Executes;
    QString Request(const QString& item) override { return "echo:" + item; }
    bool Execute(const QString& command) override {
        Executes.append(command);
        return true;
    }
};

}  // namespace

class DdeTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void conversationFindsServicesByName();
    void timeLimits();
    void registriesAreSeparate();
    void conversationKeepsItsServer();

  private:
    std::unique_ptr<PrivateXdgHomes> xdg_;
};

void DdeTest::init() {
    // The built-in Program Manager writes its files here.
    xdg_ = std::make_unique<PrivateXdgHomes>();
    // ProgramDirectory follows this variable when it is set, so a value inherited from the shell
    // would carry over into the tests.
    qunsetenv("RUFBLITZ_HOME");
}

void DdeTest::cleanup() {
    // Ends the old homes before the next init. The assignment there would otherwise build the new
    // object first and destroy the old one after it.
    xdg_.reset();
}

void DdeTest::conversationFindsServicesByName() {
    DdeRegistry registry;
    DdeConversation none;
    // Without a connection nothing throws: Connect and Execute return false and Request returns an
    // empty string.
    QVERIFY(!none.Connect(registry, "NoSuchServer", "Progman"));
    QVERIFY(!none.Execute("[ShowGroup(x,  1)]", 5000));
    QCOMPARE(none.Request("PROGMAN", 5000), QString());

    // The pointer is kept so that later comparisons can tell this very object from another
    // ProgManService.
    const std::shared_ptr<DdeService> builtIn = registry.Find("ProgMan", "Progman");
    QVERIFY(dynamic_cast<ProgManService*>(builtIn.get()) != nullptr);
    QCOMPARE(registry.Find("PROGMAN", "progman"), builtIn);
    {
        // A null service hides the built-in one, so Find returns null and Connect fails. The
        // guards nest: the inner one puts the slow service over the null, its end brings the null
        // back, and the end of the outer one brings back the built-in service.
        ScopedDdeService gone(registry, "progman", "PROGMAN", nullptr);
        DdeConversation c;
        QVERIFY(!c.Connect(registry, "ProgMan", "Progman"));
        {
            auto slow = std::make_shared<SlowService>();
            ScopedDdeService other(registry, "ProgMan", "Progman", slow);
            QCOMPARE(registry.Find("ProgMan", "Progman"), slow);
        }
        QCOMPARE(registry.Find("ProgMan", "Progman"), nullptr);
    }
    QCOMPARE(registry.Find("ProgMan", "Progman"), builtIn);

    DdeConversation c;
    QVERIFY(c.Connect(registry, "progman", "PROGMAN"));
    QVERIFY(c.IsConnected());
    QVERIFY(c.Execute("[CreateGroup(Rufblitz," + WindowsDirectory() + ")]", 10000));
    // The answer lists group names, each ended by CR LF. Only the group just created may appear,
    // which relies on the fresh homes from init.
    QCOMPARE(c.Request("PROGMAN", 5000), QStringLiteral("Rufblitz\r\n"));
    c.Close();
    QVERIFY(!c.IsConnected());
    QCOMPARE(c.Request("PROGMAN", 5000), QString());
}

void DdeTest::timeLimits() {
    DdeRegistry registry;
    ScopedDdeService slow(registry, "ProgMan", "Progman", std::make_shared<SlowService>());
    DdeConversation c;
    QVERIFY(c.Connect(registry, "ProgMan", "Progman"));
    QCOMPARE(c.Request("PROGMAN", 10), QString());
    QVERIFY(!c.Execute("[x]", 10));
    // The two calls that ran out of time did not end the conversation: the same connection answers
    // once the limit is longer than the sleep.
    QCOMPARE(c.Request("PROGMAN", 5000), QStringLiteral("late"));
    QVERIFY(c.Execute("[x]", 5000));
}

// What one registry holds is not seen through another.
void DdeTest::registriesAreSeparate() {
    DdeRegistry mine;
    DdeRegistry other;
    const std::shared_ptr<DdeService> builtIn = mine.Find("PROGMAN", "progman");
    QVERIFY(dynamic_cast<ProgManService*>(builtIn.get()) != nullptr);
    QVERIFY(dynamic_cast<ProgManService*>(other.Find("ProgMan", "Progman").get()) != nullptr);
    QVERIFY(other.Find("ProgMan", "Progman") != builtIn);

    auto echo = std::make_shared<EchoService>();
    {
        ScopedDdeService guard(mine, "progman", "PROGMAN", echo);
        QCOMPARE(mine.Find("ProgMan", "Progman"), echo);
        QVERIFY(other.Find("ProgMan", "Progman") != echo);

        DdeConversation c;
        QVERIFY(c.Connect(mine, "ProgMan", "Progman"));
        QCOMPARE(c.Request("PROGMAN", 5000), QStringLiteral("echo:PROGMAN"));
        // Connecting again without Close moves the conversation to the new server. The echo
        // service would have answered "echo:PROGMAN", so the empty answer shows that the old one
        // is no longer asked.
        QVERIFY(c.Connect(other, "ProgMan", "Progman"));
        QCOMPARE(c.Request("PROGMAN", 5000), QString());  // the other's Program Manager
    }
    QCOMPARE(mine.Find("ProgMan", "Progman"), builtIn);

    mine.Register("Rufblitz", "System", echo);
    QCOMPARE(mine.Find("RUFBLITZ", "system"), echo);
    QCOMPARE(other.Find("Rufblitz", "System"), nullptr);
    DdeConversation none;
    QVERIFY(!none.Connect(other, "Rufblitz", "System"));
    // Register has no guard to undo it. A null service under the same names, here in another case,
    // takes the entry away.
    mine.Register("rufblitz", "SYSTEM", nullptr);
    QCOMPARE(mine.Find("Rufblitz", "System"), nullptr);
    QVERIFY(!none.Connect(mine, "Rufblitz", "System"));
}

// A conversation goes on with the server it reached when the registry drops it or ends.
void DdeTest::conversationKeepsItsServer() {
    auto echo = std::make_shared<EchoService>();
    // Declared outside the block so that it outlives the registry.
    DdeConversation c;
    {
        DdeRegistry registry;
        registry.Register("Rufblitz", "System", echo);
        QVERIFY(c.Connect(registry, "Rufblitz", "System"));
        registry.Register("Rufblitz", "System", nullptr);
        QVERIFY(c.Execute("[eins]", 5000));
    }
    QVERIFY(c.IsConnected());
    QVERIFY(c.Execute("[zwei]", 5000));
    // Both commands reached the same object in order, one after the entry was dropped and one
    // after the registry was gone.
    QCOMPARE(echo->Executes, QStringList({"[eins]", "[zwei]"}));
}

QTEST_GUILESS_MAIN(DdeTest)
#include "tst_dde.moc"
