#pragma once

#include <QString>

class QMenu;
class QWidget;

namespace rufblitz {

class EditMenu;

// What the other windows read from and write to the main window.
class MainWindowLink {
  public:
    virtual ~MainWindowLink() = default;

    virtual QWidget* Window() = 0;
    // Texts of cboName, txtEmpfängernummer and txtNachricht.
    virtual QString RecipientName() const = 0;
    virtual QString PagerNumber() const = 0;
    virtual QString MessageText() const = 0;
    virtual void ClearMessage() = 0;
    // The tag of lblErgebnis: "Hauptform" or "frmSenden".
    virtual void SetResultTag(const QString& tag) = 0;
    // The status line txtStatus.
    virtual void SetStatusText(const QString& text) = 0;
    // The Edit menu, also used as a popup by the recipient book and the log viewer.
    virtual rufblitz::EditMenu& EditMenu() = 0;
};

}  // namespace rufblitz
