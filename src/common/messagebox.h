// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace rufblitz {

struct ProgramState;

enum class MsgIcon { None, Stop, Question };

// A message box titled "Rufblitz" with OK, application modal. It returns at once: the box runs on
// the program's one event loop, and `closed` (when given) runs once the user has closed it. With
// state.Shared.Headless the text goes to standard error as one line "Rufblitz: <text>" instead
// and `closed` runs at once.
void ShowMessage(ProgramState& state, QWidget* parent, const QString& text,
                 MsgIcon icon = MsgIcon::Stop, std::function<void()> closed = {});

// A question with Yes and No, Yes the default, shown as ShowMessage shows a message; `answered`
// gets true for Yes. With state.Shared.Headless the answer is Yes.
void AskQuestion(ProgramState& state, QWidget* parent, const QString& text,
                 std::function<void(bool yes)> answered);

}  // namespace rufblitz
