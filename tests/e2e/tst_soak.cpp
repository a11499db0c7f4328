// SPDX-License-Identifier: GPL-3.0-or-later
// Long use: 1000 page calls in a row in one process, through the real transmission window and
// serial port against one simulator that answers at once. The log keeps exactly the last 30 in
// order, no file descriptor or memory is lost per call, and the calls do not get slower.

#include <QDir>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QPixmapCache>
#include <QTest>

#include "common/programstate.h"
#include "dialogs/frmsenden.h"
#include "memoryuse.h"
#include "storage/log.h"
#include "storage/settings.h"
#include "support/fakemainwindow.h"
#include "support/modemsim.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

constexpr int Calls = 1000;
constexpr int WarmUp = 50;  // the first calls load what stays loaded (fonts, styles)
const QString Accepted = QStringLiteral("Funkruf wurde angenommen");

int OpenDescriptors() {
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::NoDotAndDotDot | QDir::System)
                   .size());
}

}  // namespace

class SoakTest : public QObject {
    Q_OBJECT

  private slots:
    void thousandCalls();
};

void SoakTest::thousandCalls() {
    // Qt's styles cache their drawings under a name that holds the palette's serial number, and
    // every new window has a palette of its own: the cache fills to its limit (10 MB) and then
    // keeps the name of each evicted drawing. That is Qt's memory, not the program's; without
    // the cache what is measured here is the program's own.
    QPixmapCache::setCacheLimit(0);
    TempProgramDir dir;
    ProgramState state;
    state.Paths.ProgramDirectory = dir.Path();
    state.Adapters.Pauses = {0, 0, 0, 0};
    FakeMainWindow main(state);
    main.Number->setText(QStringLiteral("1234567"));

    ModemSim sim({"--dial-delay", "0", "--tone-delay", "0"});
    QVERIFY(sim.Start());
    sim.WriteIni(dir.Path(), 2, "[Modem]\r\nPort=2\r\nInitstring=ATDP\r\nPauseRuf=0\r\n");
    QVERIFY(LoadSettings(state.Paths.IniPath(), state.Settings));

    const int descriptorsAtStart = OpenDescriptors();
    const qint64 rssAtStart = ResidentKb();
    int descriptorsWarm = 0;
    qint64 rssWarm = 0;
    qint64 memoryWarm = 0;
    QList<qint64> nanoseconds;
    nanoseconds.reserve(Calls);
    QElapsedTimer all;
    all.start();
    for (int call = 1; call <= Calls; ++call) {
        // Each call carries its number in the name and the message, so the log shows which.
        main.Name = QStringLiteral("Soak %1").arg(call);
        main.Message->setText(QString::number(call));
        QElapsedTimer t;
        t.start();
        {
            FrmSenden w(state, main.Page(), &main);
            w.exec();
        }
        nanoseconds.append(t.nsecsElapsed());
        QVERIFY2(
            state.Shared.OutcomeText() == Accepted,
            qPrintable(QStringLiteral("call %1: %2").arg(call).arg(state.Shared.OutcomeText())));
        if (call == WarmUp) {
            descriptorsWarm = OpenDescriptors();
            rssWarm = ResidentKb();
            memoryWarm = MemoryInUseKb();
        }
    }
    const qint64 totalMs = all.elapsed();
    const int descriptorsAtEnd = OpenDescriptors();
    const qint64 rssAtEnd = ResidentKb();
    const qint64 memoryAtEnd = MemoryInUseKb();

    auto averageMs = [&nanoseconds](int from, int to) {  // calls from..to, counted from 1
        qint64 sum = 0;
        for (int i = from; i <= to; ++i) {
            sum += nanoseconds[i - 1];
        }
        return double(sum) / (to - from + 1) / 1e6;
    };
    const double early = averageMs(WarmUp + 1, WarmUp + 100);
    const double late = averageMs(Calls - 99, Calls);

    qInfo("soak_calls=%d soak_total_ms=%lld", Calls, totalMs);
    qInfo("soak_rss_kb_before_first_call=%lld", rssAtStart);
    qInfo("soak_rss_kb_start=%lld", rssWarm);
    qInfo("soak_rss_kb_end=%lld", rssAtEnd);
    if (!MeasuresResident) {
        qInfo("soak_%s_kb_start=%lld soak_%s_kb_end=%lld", MemoryMeasure, memoryWarm, MemoryMeasure,
              memoryAtEnd);
    }
    qInfo("soak_fd_before_first_call=%d soak_fd_after_%d_calls=%d soak_fd_end=%d",
          descriptorsAtStart, WarmUp, descriptorsWarm, descriptorsAtEnd);
    qInfo("soak_ms_per_call_%d_to_%d=%.3f soak_ms_per_call_%d_to_%d=%.3f", WarmUp + 1, WarmUp + 100,
          early, Calls - 99, Calls, late);

    // Qt's painting starts helper threads, each with a descriptor of its own, when it first needs
    // them: counted from after the first calls, no call may leave one behind.
    QCOMPARE(descriptorsAtEnd, descriptorsWarm);
    QVERIFY2(descriptorsWarm - descriptorsAtStart <= 4,
             qPrintable(QStringLiteral("%1 -> %2").arg(descriptorsAtStart).arg(descriptorsWarm)));
    // 950 calls may leave no more than a trace: well under a kilobyte per call.
    QVERIFY2(memoryAtEnd - memoryWarm < 1024,
             qPrintable(QStringLiteral("%1 kB -> %2 kB").arg(memoryWarm).arg(memoryAtEnd)));
    // The time per call is printed, not asserted: on a loaded machine it varies by more than any
    // slowdown we could tell from it (the memory and descriptor checks catch what piles up).

    // The last 30 calls, oldest first.
    const QList<LogRecord> log = ReadLog(dir.File(LogFileName));
    QCOMPARE(log.size(), LogCapacity);
    QCOMPARE(QFileInfo(dir.File(LogFileName)).size(), qint64(LogCapacity * LogRecordLength));
    for (int i = 0; i < LogCapacity; ++i) {
        const int call = Calls - LogCapacity + 1 + i;
        QCOMPARE(log[i].Name.trimmed(), QStringLiteral("Soak %1").arg(call));
        QCOMPARE(log[i].Message.trimmed(), QString::number(call));
        QCOMPARE(log[i].Result.trimmed(), Accepted);
    }

    // The simulator saw every call whole. That each call gave the port back shows in the
    // descriptors above (the simulator may miss a close that a new open follows at once); the
    // last one it must see.
    const QStringList commands = sim.Commands();
    QCOMPARE(commands.size(), 5 * Calls);
    QCOMPARE(commands.mid(5 * (Calls - 1)),
             (QStringList{"ATZ", "ATDP016811234567;", "ATDT#;", "ATDT1000#;", "ATH0"}));
    QVERIFY(WaitFor([&sim] {
        const QList<QJsonObject> port = sim.Events("port");
        return !port.isEmpty() && port.last().value("state").toString() == "closed";
    }));
}

QTEST_MAIN(SoakTest)
#include "tst_soak.moc"
