#pragma once

#include <QLineEdit>
#include <QWidget>

#include "common/editmenu.h"
#include "common/mainwindowlink.h"

namespace rufblitz::test {

// Stands in for the main window where a test needs only what the other windows use of it.
class FakeMainWindow final : public QWidget, public MainWindowLink {
  public:
    explicit FakeMainWindow(ProgramState& state);
    ~FakeMainWindow() override;

    QWidget* Window() override { return this; }
    QString RecipientName() const override { return Name; }
    QString PagerNumber() const override { return Number->text(); }
    QString MessageText() const override { return Message->text(); }
    void ClearMessage() override { Message->clear(); }
    void SetResultTag(const QString& tag) override { ResultTag = tag; }
    void SetStatusText(const QString& text) override { Status->setText(text); }
    rufblitz::EditMenu& EditMenu() override { return *Menu; }

    QString Name;
    QString ResultTag = "Hauptform";
    QLineEdit* Number;
    QLineEdit* Message;
    QLineEdit* Status;
    rufblitz::EditMenu* Menu;

  private:
    ProgramState& state_;
};

}  // namespace rufblitz::test
