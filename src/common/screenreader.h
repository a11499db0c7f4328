// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QComboBox;
class QLabel;
class QWidget;

namespace rufblitz {

// How a screen reader (through the desktop's accessibility bus) reads the windows' elements where
// their class alone says too little or too much. Each marking is made once, right after the
// element is made and before it first shows.

// A caption as it is spoken: without the "&" that marks its access key ("&&" is one "&").
QString SpokenCaption(const QString& caption);

// `label` names `input`: its access key moves the focus there, and a screen reader says the
// caption when the input gets the focus. Both must sit in the same parent: the input is "labelled
// by" the label only for a label beside it. A drop-down list also says its entry (see below).
void TieLabel(QLabel* label, QWidget* input);

// A drop-down list named by a label: Qt 6.4 gives a screen reader no way to read which entry it
// shows (it exports no selection), so the entry is its description, which a screen reader says
// with the list when it gets the focus; an entry chosen by the keys is announced. With no entry
// chosen the element's status text (its tag) is the description.
void SpeakChosenEntry(QComboBox* list);

// Passed over by a screen reader: a frame, line or picture that only decorates. It stays in the
// tree but is never showing there.
void HideFromScreenReader(QWidget* decoration);
// A picture that carries meaning, read as a graphic called `name`.
void ShowAsGraphic(QWidget* picture, const QString& name);
// The frame around a window's status line: the window's status bar, which a screen reader reads
// out on request and which speaks what is announced in it (announcer.h).
void ShowAsStatusBar(QWidget* frame);

}  // namespace rufblitz
