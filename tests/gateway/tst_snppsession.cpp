// SPDX-License-Identifier: GPL-3.0-or-later
// The SNPP session as clients speak it: each case is a dialogue, the client's bytes and the
// reply codes (and where the words matter, the words) the session answers.

#include <QTest>

#include "gateway/snppsession.h"

using namespace rufblitz;

namespace {

SnppTarget Recipient(const QString& name, const QString& number, const QString& message) {
    QueuedPage page;
    page.Label = name;
    page.Number = number;
    page.Message = message;
    page.RecipientName = name;
    return SnppTarget{name, page, false};
}

// A book of Meier (stored message 112), a group of Meier and a member the book lost, a group of
// 40, and 7-digit numbers.
SnppLookup Lookup(const QString& id) {
    if (id.size() == 7 && id.toLongLong() > 0) {
        SnppTarget target = Recipient(id, id, QString());
        target.Page->NumberAsName = true;
        target.NeedsMessage = true;
        return {{target}, {}};
    }
    if (id.compare("meier", Qt::CaseInsensitive) == 0 || id == "Anna Schulz") {
        return {{Recipient(id, "7654321", "112")}, {}};
    }
    if (id == "Bereitschaft") {
        return {{Recipient("Meier", "7654321", "112"), SnppTarget{"Fehlt", std::nullopt, false}},
                {}};
    }
    if (id == "Viele") {
        QList<SnppTarget> many;
        for (int i = 0; i < 40; ++i) {
            many << Recipient(QString("R%1").arg(i), "1111111", "1");
        }
        return {many, {}};
    }
    return {{}, QString("Kein Empfänger mit dem Namen %1 gefunden!").arg(id)};
}

// The three-digit codes of each reply line, in order, with "+" after a line that handed out a
// SEND and "|" where the session closes.
QString Codes(const SnppStep& step) {
    QStringList codes;
    for (const QByteArray& line : step.Reply.split('\n')) {
        if (!line.isEmpty()) {
            codes << QString::fromLatin1(line.left(3));
        }
    }
    QString text = codes.join(' ');
    if (step.Send) {
        text += '+';
    }
    if (step.Close) {
        text += '|';
    }
    return text;
}

}  // namespace

class TestSnppSession : public QObject {
    Q_OBJECT

  private slots:
    void greeting() {
        QVERIFY(SnppSession::Greeting().startsWith("220 "));
        QVERIFY(SnppSession::Greeting().endsWith("\r\n"));
        QVERIFY(SnppSession::TooManySessions().startsWith("421 "));
    }

    void dialogue_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("codes");
        // Level 1.
        QTest::newRow("page, message, send")
            << QByteArray("PAGE 1234567\r\nMESS 112\r\nSEND\r\n") << "250 250+";
        QTest::newRow("full names, any case")
            << QByteArray("pager 1234567\r\nmessage 112\r\nsend\r\n") << "250 250+";
        QTest::newRow("four letters are the command")
            << QByteArray("PAGEXYZ meier\r\nSENDIT\r\n") << "250+";
        QTest::newRow("LF alone ends a line") << QByteArray("PAGE Meier\nSEND\n") << "250+";
        QTest::newRow("stored message without MESS")
            << QByteArray("PAGE Meier\r\nSEND\r\n") << "250+";
        QTest::newRow("bare number needs MESS")
            << QByteArray("PAGE 1234567\r\nSEND\r\n") << "250 503";
        QTest::newRow("SEND without PAGE") << QByteArray("MESS 1\r\nSEND\r\n") << "250 503";
        QTest::newRow("unknown pager") << QByteArray("PAGE Huber\r\nSEND\r\n") << "550 503";
        QTest::newRow("empty pager") << QByteArray("PAGE\r\nPAGE   \r\n") << "550 550";
        QTest::newRow("name with blanks, then a password")
            << QByteArray("PAGE Anna Schulz\r\nPAGE Anna Schulz geheim\r\n") << "250 250";
        QTest::newRow("second MESS") << QByteArray("MESS 1\r\nMESS 2\r\n") << "250 503";
        QTest::newRow("RESEt forgets pager and message")
            << QByteArray("PAGE 1234567\r\nMESS 1\r\nRESE\r\nMESS 2\r\nSEND\r\n")
            << "250 250 250 250 503";
        QTest::newRow("message rule: letters") << QByteArray("MESS Hallo\r\n") << "550";
        QTest::newRow("message rule: 16 characters")
            << QByteArray("MESS 1234567890123456\r\n") << "550";
        QTest::newRow("message rule: 15 characters, U, blank, -, ()")
            << QByteArray("MESS 12U -()45678901\r\n") << "250";
        QTest::newRow("message rule: empty") << QByteArray("MESS\r\n") << "550";
        QTest::newRow("message rule: a control character") << QByteArray(
                                                                  "MESS 1\x01"
                                                                  "2\r\n")
                                                           << "550";
        QTest::newRow("QUIT") << QByteArray("QUIT\r\nPAGE Meier\r\n") << "221|";
        QTest::newRow("HELP") << QByteArray("HELP\r\n") << "214 214 214 214 214 214 214 250";
        // Level 2, as sendpage sends it and beyond.
        QTest::newRow("sendpage's dialogue")
            << QByteArray(
                   "LOGI root\r\nSITE HELP NOTIFY\r\nLEVE 1\r\nPAGE 1234567\r\n"
                   "MESS 112\r\nSEND\r\n")
            << "250 500 250 250 250+";
        QTest::newRow("login with a password") << QByteArray("LOGIn jemand geheim\r\n") << "250";
        QTest::newRow("level 0 to 11")
            << QByteArray("LEVE 0\r\nLEVE 11\r\nLEVE 12\r\nLEVE x\r\n") << "250 250 550 550";
        QTest::newRow("HOLDuntil") << QByteArray(
                                          "HOLD 261222101500\r\nHOLD 261222101500 +1\r\n"
                                          "HOLD morgen\r\nHOLD 261322101500\r\n")
                                   << "250 250 550 550";
        QTest::newRow("CALLerid, SUBJect, ALERt, COVErage")
            << QByteArray("CALL 0301234\r\nSUBJ Alarm\r\nALER 1\r\nALER 5\r\nCOVE Nord\r\n")
            << "250 250 250 550 250";
        QTest::newRow("DATA is refused, the session goes on")
            << QByteArray("DATA\r\nPAGE Meier\r\n") << "550 250";
        QTest::newRow("SITE and level 3 are unknown")
            << QByteArray("SITE IDLE\r\n2WAY\r\nPING 1\r\nXYZ\r\n\r\n") << "500 500 500 500 500";
        // Bounds.
        QTest::newRow("a line of 512 characters is one")
            << QByteArray("SUBJ " + QByteArray(507, 'x') + "\r\n") << "250";
        QTest::newRow("a line of 513 is too long, the next is read")
            << QByteArray("SUBJ " + QByteArray(508, 'x') + "\r\nPAGE Meier\r\n") << "500 250";
        QTest::newRow("a flood without line end, then a line")
            << QByteArray(100000, 'A') + "\nPAGE Meier\r\n"
            << "500 250";
        QTest::newRow("64 pages in a transaction, not 65")
            << QByteArray("PAGE Viele\r\n") + QByteArray("PAGE 1234567\r\n").repeated(24) +
                   "PAGE Meier\r\nPAGE Viele\r\n"
            << "250" + QString(" 250").repeated(24) + " 552 552";
        QTest::newRow("bytes that are no UTF-8") << QByteArray("PAGE \xff\xfe\x80\r\n") << "550";
        QTest::newRow("NUL bytes") << QByteArray("PA\0GE\r\n", 7) << "500";
    }

    // Fed once whole and once byte by byte: the replies are the same.
    void dialogue() {
        QFETCH(QByteArray, input);
        QFETCH(QString, codes);
        SnppSession whole(Lookup);
        QCOMPARE(Codes(whole.Feed(input)), codes);

        SnppSession pieces(Lookup);
        SnppStep collected;
        for (const char c : input) {
            const SnppStep step = pieces.Feed(QByteArray(1, c));
            collected.Reply += step.Reply;
            collected.Send = collected.Send ? collected.Send : step.Send;
            collected.Close = collected.Close || step.Close;
        }
        QCOMPARE(Codes(collected), codes);
        // A flood is held no longer than a line.
        QVERIFY(pieces.Buffered() <= SnppMaxLineLength + 1);
    }

    void replyWords() {
        SnppSession session(Lookup);
        QCOMPARE(session.Feed("PAGE Huber\r\n").Reply,
                 QByteArray("550 Kein Empfänger mit dem Namen Huber gefunden!\r\n"));
        QCOMPARE(session.Feed("MESS 1A\r\n").Reply,
                 QByteArray("550 Die Message enthält ungültige Zeichen! Folgende Zeichen sind "
                            "erlaubt: 1234567890 U - ( ) <Leer>\r\n"));
        QCOMPARE(session.Feed("MESS\r\n").Reply,
                 QByteArray("550 Die Message muß mindestens ein Zeichen enthalten!\r\n"));
    }

    // One MESSage for every PAGEr of the transaction, over the stored messages; SEND holds the
    // client's next commands until the outcomes are in.
    void sendHandsOutTheTransaction() {
        SnppSession session(Lookup);
        const SnppStep sent =
            session.Feed("PAGE Meier\r\nPAGE 1234567\r\nMESS 999\r\nSEND\r\nQUIT\r\n");
        QVERIFY(sent.Send);
        QCOMPARE(sent.Send->size(), 2);
        QCOMPARE(sent.Send->at(0).Page->Message, QString("999"));
        QCOMPARE(sent.Send->at(0).Page->NumberAsName, false);
        QCOMPARE(sent.Send->at(1).Page->Message, QString("999"));
        QCOMPARE(sent.Send->at(1).Page->NumberAsName, true);
        QVERIFY(session.Waiting());
        QVERIFY(!sent.Close);
        QCOMPARE(session.Feed("RESE\r\n").Reply, QByteArray());

        const PlannedOutcome accepted{"Meier", PlannedOutcome::Kind::Called, CallOutcome::Accepted,
                                      1};
        const PlannedOutcome busy{"1234567", PlannedOutcome::Kind::Called, CallOutcome::Busy, 2};
        const SnppStep finished = session.Finish({accepted, busy});
        QCOMPARE(finished.Reply, QByteArray("554 Meier: Funkruf wurde angenommen; 1234567: "
                                            "Gegenstelle war besetzt!\r\n221 Auf Wiedersehen\r\n"));
        QVERIFY(finished.Close);
    }

    void sendOutcomes_data() {
        QTest::addColumn<QList<PlannedOutcome>>("outcomes");
        QTest::addColumn<QByteArray>("reply");
        const PlannedOutcome accepted{"Meier", PlannedOutcome::Kind::Called, CallOutcome::Accepted,
                                      1};
        QTest::newRow("accepted") << QList<PlannedOutcome>{accepted}
                                  << QByteArray("250 Funkruf wurde angenommen\r\n");
        QTest::newRow("no answer") << QList<PlannedOutcome>{{"Meier", PlannedOutcome::Kind::Called,
                                                             CallOutcome::NoResponse, 1}}
                                   << QByteArray("554 Modem antwortete nicht!\r\n");
        QTest::newRow("two accepted")
            << QList<PlannedOutcome>{accepted, accepted}
            << QByteArray(
                   "250 Meier: Funkruf wurde angenommen; Meier: Funkruf wurde "
                   "angenommen\r\n");
        QTest::newRow("a member the book lost")
            << QList<PlannedOutcome>{accepted, {"Fehlt", PlannedOutcome::Kind::NotInBook}}
            << QByteArray(
                   "554 Meier: Funkruf wurde angenommen; Fehlt: nicht im Empfängerbuch, "
                   "nicht gesendet\r\n");
    }

    void sendOutcomes() {
        QFETCH(QList<PlannedOutcome>, outcomes);
        QFETCH(QByteArray, reply);
        SnppSession session(Lookup);
        QVERIFY(session.Feed("PAGE Bereitschaft\r\nSEND\r\n").Send);
        QCOMPARE(session.Finish(outcomes).Reply, reply);
        QVERIFY(!session.Waiting());
        // The transaction is over: a new one begins empty.
        QCOMPARE(Codes(session.Feed("SEND\r\n")), QString("503"));
    }

    void refusedAndIdle() {
        SnppSession session(Lookup);
        QVERIFY(session.Feed("PAGE Meier\r\nSEND\r\n").Send);
        QCOMPARE(session.FinishRefused("Die Warteschlange ist voll").Reply,
                 QByteArray("554 Die Warteschlange ist voll\r\n"));
        const SnppStep idle = session.IdleTimeout();
        QVERIFY(idle.Reply.startsWith("421 "));
        QVERIFY(idle.Close);
        QCOMPARE(session.Feed("PAGE Meier\r\n").Reply, QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestSnppSession)
#include "tst_snppsession.moc"
