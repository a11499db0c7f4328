// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/helpcontext.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

#include "common/mainwindowlink.h"
#include "common/programstate.h"

namespace rufblitz {

namespace {

class HelpKeyFilter final : public QObject {
  public:
    HelpKeyFilter(ProgramState& state, QObject* parent) : QObject(parent), state_(state) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress ||
            static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1 ||
            state_.Adapters.Help == nullptr) {
            return false;
        }
        HelpContextId context = HelpNone;
        if (auto* menu = qobject_cast<QMenu*>(watched)) {
            if (QAction* action = menu->activeAction()) {
                context = HelpContext(action);
            }
            if (context == HelpNone) {
                context = HelpContext(menu->menuAction());
            }
        } else {
            for (QObject* o = QApplication::focusWidget(); o != nullptr && context == HelpNone;
                 o = o->parent()) {
                context = HelpContext(o);
            }
        }
        if (context == HelpNone) {
            return false;
        }
        QWidget* owner = state_.Shared.Main != nullptr ? state_.Shared.Main->Window() : nullptr;
        state_.Adapters.Help->ShowTopic(context, owner);
        return true;
    }

  private:
    ProgramState& state_;
};

}  // namespace

void SetHelpContext(QObject* element, HelpContextId topic) {
    element->setProperty("helpContext", int(topic));
}
// An element on which no topic was set reads as 0.
HelpContextId HelpContext(const QObject* element) {
    return HelpContextId(element->property("helpContext").toInt());
}

void ShowHelpTopic(ProgramState& state, QWidget* owner, HelpContextId topic) {
    if (state.Adapters.Help == nullptr) {
        return;
    }
    state.Adapters.Help->ShowTopic(
        topic, state.Shared.Main != nullptr ? state.Shared.Main->Window() : owner);
}

// Call this once the QApplication exists; before that nothing is installed. The filter lives as
// long as the application and refers to `state`, which must remain valid for that time.
void InstallHelpKey(ProgramState& state) {
    if (qApp != nullptr) {
        qApp->installEventFilter(new HelpKeyFilter(state, qApp));
    }
}

}  // namespace rufblitz
