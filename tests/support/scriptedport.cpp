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
        if (e.what.startsWith("write:") && i++ == index) {
            return e.atMs;
        }
    }
    return -1;
}

void ScriptedPort::Log(const QString& what) {
    Events.append(Event{clock_.ElapsedMs(), what});
}

bool ScriptedPort::SetCommPort(int number) {
    Log(QString("port:%1").arg(number));
    if (number < 1 || number > 4) {
        return false;
    }
    commPort_ = number;
    return true;
}

bool ScriptedPort::SetSettings(const QString& settings) {
    Log("settings:" + settings);
    if (!ParseSerialSettings(settings)) {
        return false;
    }
    settings_ = settings;
    return true;
}

void ScriptedPort::SetReadAll() {
    readAll_ = true;
}

void ScriptedPort::SetHandshaking(int mode) {
    Log(QString("handshaking:%1").arg(mode));
    handshaking_ = mode;
}

void ScriptedPort::SetRtsEnable(bool enable) {
    Log(QString("rts:%1").arg(enable ? 1 : 0));
    rts_ = enable;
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
        Notify();
    }
    for (int i = 0; i < rules_.size(); ++i) {
        if (text.startsWith(rules_[i].prefix)) {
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
