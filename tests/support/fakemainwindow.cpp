// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/fakemainwindow.h"

#include <QVBoxLayout>

#include "common/programstate.h"

namespace rufblitz::test {

FakeMainWindow::FakeMainWindow(ProgramState& state)
    : Number(new QLineEdit(this)),
      Message(new QLineEdit(this)),
      Status(new QLineEdit(this)),
      state_(state) {
    Number->setObjectName(QStringLiteral("txtEmpfängernummer"));
    Message->setObjectName(QStringLiteral("txtNachricht"));
    Status->setObjectName(QStringLiteral("txtStatus"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Number);
    layout->addWidget(Message);
    layout->addWidget(Status);
    Menu = new rufblitz::EditMenu(state, this, nullptr);
    state.Shared.Main = this;
}

PageRequest FakeMainWindow::Page() const {
    return PageRequest{Number->text(), Message->text(), NumberAsName, Name};
}

FakeMainWindow::~FakeMainWindow() {
    if (state_.Shared.Main == this) {
        state_.Shared.Main = nullptr;
    }
}

}  // namespace rufblitz::test
