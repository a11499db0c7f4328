// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/frmanschluesse.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/elements.h"
#include "common/helpcontext.h"
#include "common/messagebox.h"
#include "common/programstate.h"
#include "common/twips.h"
#include "common/windowdrag.h"
#include "platform/cp1252.h"
#include "platform/profile.h"
#include "platform/serialport.h"
#include "platform/text.h"

namespace rufblitz {

namespace {

// In twips, the label ends at 150 + 600 = 750, just before the panel at 780. With ListWidth the
// panel ends at 780 + 5250 = 6030, leaving the same 150 margin in the 6180 wide frame.
constexpr FormRowLayout Row{150, 600, 255, 780, 360};
constexpr int ListWidth = 5250;
// A longer value would be cut when the settings file is read.
constexpr int MaxPathLength = 254;
// Must stay Qt::UserRole, the role under which addItem stores its data argument.
constexpr int PathRole = Qt::UserRole;

// Returns an empty string for a usable path, otherwise a message whose %1 the caller replaces with
// the port number. An empty path fails the test for the leading slash.
QString Problem(const QString& path) {
    if (HasControlCharacter(path)) {
        return QStringLiteral("Der Pfad für Com%1 enthält ein Steuerzeichen!");
    }
    if (!path.startsWith(QLatin1Char('/'))) {
        return QStringLiteral(
            "Für Com%1 fehlt ein vollständiger Pfad. Er beginnt mit /, zum "
            "Beispiel /dev/ttyUSB0.");
    }
    // A character outside the code page does not survive the round trip: "ü" comes back unchanged,
    // "ł" does not.
    if (DecodeCp1252(EncodeCp1252(path)) != path) {
        return QStringLiteral(
            "Der Pfad für Com%1 enthält Zeichen, die in der Datei Rufblitz.INI "
            "nicht gespeichert werden können!");
    }
    return {};
}

}  // namespace

FrmAnschluesse::FrmAnschluesse(ProgramState& state, const QList<SerialDevice>& devices,
                               QWidget* parent)
    : QDialog(parent), state_(state) {
    setObjectName(QStringLiteral("frmAnschlüsse"));
    // Named as its button names it: no title bar shows it, but a screen reader says it.
    setWindowTitle(QStringLiteral("Anschlüsse"));
    MakeToolWindow(this);
    ResizeTwips(this, 6300, 3270);

    QGroupBox* frame =
        MakeFrame3D(this, QStringLiteral("fraAnschlüsse"), QStringLiteral("Anschlüsse"));
    PlaceTwips(frame, 60, 60, 6180, 3150);
    EnableWindowDrag(frame);
    QLabel* note = AddLabel(frame, QStringLiteral("lblHinweis"),
                            QStringLiteral("Welches Gerät steht für welchen Com-Port? Wählen Sie "
                                           "es aus der Liste oder geben Sie seinen Pfad ein."),
                            Row.LabelLeft, 270, 5880, 450);
    note->setWordWrap(true);

    const QString ini = state_.Paths.IniPath();
    for (int i = 0; i < PortCount; ++i) {
        const QString n = QString::number(i + 1);
        auto* list = new QComboBox;
        list->setEditable(true);
        // What is typed stays a path of its own; it neither joins the list nor is completed to
        // an entry, whose text carries a description.
        list->setInsertPolicy(QComboBox::NoInsert);
        list->setCompleter(nullptr);
        for (const SerialDevice& device : devices) {
            list->addItem(DeviceEntryText(device), device.Path);
        }
        list->view()->setMinimumWidth(list->view()->sizeHintForColumn(0) + TwipsToPixelsX(300));
        list->lineEdit()->setMaxLength(MaxPathLength);
        list->setEditText(PortDevice(ini, i + 1));
        // A chosen entry shows as the path that will be stored.
        connect(list, &QComboBox::activated, list, [list](int index) {
            if (index >= 0) {
                list->setEditText(list->itemData(index, PathRole).toString());
            }
        });
        deviceLists_[i] =
            AddFormRow(frame, list, QStringLiteral("cboCom") + n, QStringLiteral("Com&") + n, Row,
                       840 + 450 * i, ListWidth, HelpPorts);
    }

    auto addButton = [&](const QString& name, const QString& caption, int left) {
        return AddButton(frame, name, caption, left, 2640, 1200, 360, HelpPorts);
    };
    okButton_ = addButton(QStringLiteral("cmdOK"), QStringLiteral("&OK"), 2280);
    cancelButton_ = addButton(QStringLiteral("cmdAbbrechen"), QStringLiteral("&Abbrechen"), 3555);
    helpButton_ = addButton(QStringLiteral("cmdHilfe"), QStringLiteral("&Hilfe"), 4830);
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &FrmAnschluesse::SaveAndClose);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton_, &QPushButton::clicked, this,
            [this] { ShowHelpTopic(state_, this, HelpPorts); });

    SetTabOrder({deviceLists_[0], deviceLists_[1], deviceLists_[2], deviceLists_[3], okButton_,
                 cancelButton_, helpButton_});

    CentreWindow(this);
    deviceLists_[0]->setFocus();
}

FrmAnschluesse::~FrmAnschluesse() = default;

// Goes by the text, not by currentIndex, which can still point to an entry after something else
// was typed.
QString FrmAnschluesse::PathIn(int index) const {
    const QComboBox* list = deviceLists_[index];
    const QString text = list->currentText();
    const int entry = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (entry >= 0) {
        return list->itemData(entry, PathRole).toString();
    }
    return TrimBlanksAndTabs(text);
}

void FrmAnschluesse::SaveAndClose() {
    const QString ini = state_.Paths.IniPath();
    QList<std::pair<int, QString>> changes;
    for (int i = 0; i < PortCount; ++i) {
        const QString path = PathIn(i);
        // Only what the port would open differently is written: a settings file from Windows
        // stays without [Ports] as long as the defaults are kept.
        if (path == PortDevice(ini, i + 1)) {
            continue;
        }
        const QString problem = Problem(path);
        if (!problem.isEmpty()) {
            ShowMessage(state_, this, problem.arg(i + 1), MsgIcon::Stop);
            deviceLists_[i]->setFocus();
            deviceLists_[i]->lineEdit()->selectAll();
            return;
        }
        changes.append({i + 1, path});
    }
    bool allWritten = true;
    for (const auto& [number, path] : changes) {
        if (!WriteIniValue(ini, QStringLiteral("Ports"), QStringLiteral("COM%1").arg(number),
                           path)) {
            allWritten = false;
        }
    }
    if (!allWritten) {
        // The window closes once the user has read it.
        ShowMessage(state_, this,
                    QStringLiteral("Die Einstellungen konnten nicht gespeichert werden!"),
                    MsgIcon::Stop, [this] { accept(); });
        return;
    }
    accept();
}

}  // namespace rufblitz

// In this object rather than in one with every class's: what links a part gets only that part.
#include "moc_frmanschluesse.cpp"
