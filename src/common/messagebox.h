// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace rufblitz {

struct ProgramState;

enum class MsgIcon { None, Stop, Question };
enum class MsgButtons { Ok, YesNo };

// A message box titled "Rufblitz". Returns QMessageBox::Ok, Yes or No. With state.Shared.Headless
// the text goes to standard error as one line "Rufblitz: <text>" and the default button (OK, or Yes
// for a question) is the answer.
QMessageBox::StandardButton ShowMessage(ProgramState& state, QWidget* parent, const QString& text,
                                        MsgIcon icon = MsgIcon::Stop,
                                        MsgButtons buttons = MsgButtons::Ok);

}  // namespace rufblitz
