// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

namespace rufblitz {

// The program's help: topics of RUFBLITZ.HLP by context number, the contents and a search.
class HelpEngine {
  public:
    virtual ~HelpEngine() = default;
    virtual void SetHelpFile(const QString& path) = 0;
    virtual void ShowTopic(int context, QWidget* owner) = 0;
    virtual void ShowContents(QWidget* owner) = 0;
    virtual void ShowSearch(QWidget* owner) = 0;
    virtual void Quit() = 0;
};

}  // namespace rufblitz
