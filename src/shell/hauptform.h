#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include "common/mainwindowlink.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;

namespace rufblitz {

struct ProgramState;
class FrmLogDat;

// The main window: choose a recipient, edit number and message, send, and reach every other
// window through the menus. With a command line it never shows: it sends one page and the
// program ends.
class Hauptform final : public QMainWindow, public MainWindowLink {
    Q_OBJECT
  public:
    explicit Hauptform(ProgramState& state, QWidget* parent = nullptr);
    ~Hauptform() override;

    // The load sequence. With an empty argument string the window shows itself and waits for
    // the user (returns true); otherwise it sends one page from the command line and returns
    // false: the program is to end.
    bool Load(const QString& arguments);

    // MainWindowLink
    QWidget* Window() override { return this; }
    QString RecipientName() const override;
    QString PagerNumber() const override;
    QString MessageText() const override;
    void ClearMessage() override;
    void SetResultTag(const QString& tag) override;
    void SetStatusText(const QString& text) override;
    rufblitz::EditMenu& EditMenu() override { return *editMenu_; }

    // The tag of lblErgebnis.
    QString ResultTag() const;

    // Empties cboName and fills it again from the recipient book.
    void FillRecipientList();
    // Reads the slot of the entry at `index` of cboName into number and message.
    void ChooseRecipient(int index);
    // The send command (button, Alt+S, Enter).
    void Send();
    // The menu commands.
    void Exit();
    void PlaceIcon();
    void OpenRecipientBook();
    void OpenLogViewer();
    void OpenSettings();
    void OpenReRegistration();
    void OpenAbout();

  signals:
    // The window has closed: the program is to end.
    void Closed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildWindow();
    void BuildMenus();
    void SendFromCommandLine(const QString& arguments);
    bool ConfirmExit();
    bool FilterMessageKey(QKeyEvent* event);
    void ShowMessagePopup();
    void OnFocusIn(QWidget* element, Qt::FocusReason reason);
    void OnFocusOut(QWidget* element, Qt::FocusReason reason);

    ProgramState& state_;
    rufblitz::EditMenu* editMenu_ = nullptr;
    QGroupBox* frame3D1_ = nullptr;
    QComboBox* cboName_ = nullptr;
    QLineEdit* txtEmpfaengernummer_ = nullptr;
    QLineEdit* txtNachricht_ = nullptr;
    QPushButton* cmdSenden_ = nullptr;
    QLineEdit* txtStatus_ = nullptr;
    QLabel* lblErgebnis_ = nullptr;
    QMenu* mnuHilfe_ = nullptr;
    QPointer<FrmLogDat> logViewer_;
    bool closing_ = false;
    bool exitConfirmed_ = false;  // "&Ende" asked already
};

}  // namespace rufblitz
