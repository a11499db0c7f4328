// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/scriptedport.h"

#include "support/simulatedtime.h"

namespace rufblitz::test {

ScriptedPort::ScriptedPort(SimulatedClock& clock) : clock_(clock) {}

void ScriptedPort::Receive(const QString& text) {
    pending_ += text;
    emit ReadyRead();
}

void ScriptedPort::OnCommand(const QString& prefix, QList<Piece> pieces) {
    rules_.append(Rule{prefix, std::move(pieces)});
}

QStringList ScriptedPort::Writes() const {
    QStringList out;
    for (const Event& e : Events) {
        if (e.what.startsWith("write:")) {
            out << e.what.mid(6);
        }
    }
    return out;
}

QStringList ScriptedPort::Dials() const {
    QStringList dials;
    for (const QString& w : Writes()) {
        if (w.startsWith(QLatin1String("ATDT0"))) {
            dials << w.trimmed();
        }
    }
    return dials;
}

qint64 ScriptedPort::WriteTime(int index) const {
    int i = 0;
    for (const Event& e : Events) {
        // The counter moves only on write events, because && stops at other ones; `index`
        // therefore counts from 0 just as positions in Writes() do.
        if (e.what.startsWith("write:") && i++ == index) {
            return e.atMs;
        }
    }
    return -1;
}

void ScriptedPort::Log(const QString& what) {
    Events.append(Event{clock_.ElapsedMs(), what});
}

void ScriptedPort::Configure(const PortConfig& config) {
    // As the port was once told them one by one: number, settings string, handshake, RTS line.
    config_ = config;
    Log(QString("port:%1").arg(config.ComPort));
    Log("settings:" + LineText(config));
    Log(QString("handshaking:%1").arg(int(config.Flow)));
    Log(QString("rts:%1").arg(UsesRts(config.Flow) ? 1 : 0));
}

void ScriptedPort::SetReadAll() {
    readAll_ = true;
}

OpenResult ScriptedPort::Open() {
    Log("open");
    if (openResult_ == OpenResult::Opened) {
        open_ = true;
    }
    return openResult_;
}

void ScriptedPort::Close() {
    Log("close");
    open_ = false;
    pending_.clear();
    // Replies still waiting in the pump carry the old number and are dropped, even if the port has
    // been opened again by then.
    ++generation_;
}

void ScriptedPort::Schedule(qint64 delay, const QString& text) {
    const quint64 gen = generation_;
    clock_.After(delay, [this, gen, text] {
        if (gen == generation_ && open_) {
            pending_ += text;
            Notify();
        }
    });
}

void ScriptedPort::Notify() {
    // As a real port's readyRead, heard of once the world has done what is due now: what
    // arrives at the same moment is read together.
    const quint64 gen = generation_;
    clock_.After(0, [this, gen] {
        if (gen == generation_ && open_) {
            emit ReadyRead();
        }
    });
}

void ScriptedPort::Write(const QString& text) {
    Log("write:" + text);
    if (!open_ || silent_) {
        return;
    }
    if (echo_) {
        pending_ += text;
    }
    Answer(text);
    // Announced after what the answer brings at this same moment: it is read with the echo.
    if (echo_) {
        Notify();
    }
}

void ScriptedPort::Answer(const QString& command) {
    for (int i = 0; i < rules_.size(); ++i) {
        if (command.startsWith(rules_[i].prefix)) {
            const Rule rule = rules_.takeAt(i);
            qint64 at = 0;
            for (const Piece& p : rule.pieces) {
                at += p.delayMs;
                Schedule(at, p.text);
            }
            return;
        }
    }
    Schedule(DefaultReplyMs, "\r\nOK\r\n");
}

QString ScriptedPort::ReadAll() {
    if (!open_) {
        return {};
    }
    QString out;
    out.swap(pending_);
    return out;
}

}  // namespace rufblitz::test
