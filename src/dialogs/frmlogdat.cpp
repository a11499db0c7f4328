// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/frmlogdat.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <algorithm>
#include <utility>

#include "common/editmenu.h"
#include "common/elements.h"
#include "common/helpcontext.h"
#include "common/inputrules.h"
#include "common/mainwindowlink.h"
#include "common/messagebox.h"
#include "common/programstate.h"
#include "common/screenreader.h"
#include "common/twips.h"
#include "common/windowdrag.h"
#include "dialogs/frmmodemdialog.h"
#include "platform/text.h"

namespace rufblitz {

namespace {

enum Column { ColDate = 0, ColTime = 1, ColName = 2, ColResult = 3, ColMessage = 4, ColCount = 5 };
// In twips; the message column is kept but not visible (txtText shows it).
constexpr int ColumnWidths[ColCount] = {950, 800, 1600, 3500, 1};

// How many records at the start of `now` continue the end of `before`: an append adds behind
// them, and an append to a full log also drops some of the oldest in front of them.
qsizetype KeptRecords(const QList<LogRecord>& before, const QList<LogRecord>& now) {
    for (qsizetype k = qMin(before.size(), now.size()); k > 0; --k) {
        if (std::equal(before.end() - k, before.end(), now.begin())) {
            return k;
        }
    }
    return 0;
}

// The row of buttons under the grid.
QPushButton* AddRowButton(QWidget* frame, const QString& name, const QString& caption, int left,
                          int width) {
    return AddButton(frame, name, caption, left, 3360, width, 375, HelpLog);
}

}  // namespace

FrmLogDat::FrmLogDat(ProgramState& state, QWidget* parent) : QDialog(parent), state_(state) {
    setObjectName(QStringLiteral("frmLogDat"));
    // Named as the menu names it: no title bar shows it, but a screen reader says it.
    setWindowTitle(QStringLiteral("Logdatei"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    MakeToolWindow(this);
    ResizeTwips(this, 7785, 4035);

    QGroupBox* frame = MakeFrame3D(this, QStringLiteral("fraLogdatei"), QStringLiteral("Logdatei"));
    PlaceTwips(frame, 0, 0, 7785, 4035);
    EnableWindowDrag(frame);

    const QStringList headings = {
        AddLabel(frame, QStringLiteral("lblDatum"), QStringLiteral("Datum"), 285, 285, 465, 195)
            ->text(),
        AddLabel(frame, QStringLiteral("lblTime"), QStringLiteral("Uhrzeit"), 1200, 285, 495, 195)
            ->text(),
        AddLabel(frame, QStringLiteral("lblEmpfänger"), QStringLiteral("Empfänger"), 1980, 285, 765,
                 195)
            ->text(),
        AddLabel(frame, QStringLiteral("lblErgebnis"), QStringLiteral("Rufergebnis"), 3600, 285,
                 855, 195)
            ->text(),
        QStringLiteral("Nachricht"),
    };

    grid_ = new QTableWidget(0, ColCount, frame);
    grid_->setObjectName(QStringLiteral("grd"));
    // A row shorter than the Windows program's grid, which leaves room above "&Hilfe" for the
    // one button it did not have: what the modem said in the last call.
    PlaceTwips(grid_, 240, 480, 7215, 2355);
    // The labels above are the headings. The hidden header holds them too, so that a screen
    // reader names each cell's column.
    grid_->setHorizontalHeaderLabels(headings);
    grid_->horizontalHeader()->hide();
    grid_->setAccessibleName(QStringLiteral("Logdatei"));
    grid_->verticalHeader()->hide();
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setTabKeyNavigation(false);
    grid_->setWordWrap(false);
    // One text line a row, so that the grid's height shows about a dozen calls.
    grid_->verticalHeader()->setMinimumSectionSize(1);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 4);
    for (int c = 0; c < ColCount; ++c) {
        grid_->setColumnWidth(c, TwipsToPixelsX(ColumnWidths[c]));
    }
    // The Windows widths were made for MS Sans Serif; with a wider font the date and the time
    // would be cut, so their columns grow to what the grid needs for them.
    for (const auto& [column, widest] : {std::pair{ColDate, QStringLiteral("00.00.0000")},
                                         std::pair{ColTime, QStringLiteral("00:00:00")}}) {
        const int margin =
            grid_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid_);
        const int needed = grid_->fontMetrics().horizontalAdvance(widest) + 2 * (margin + 1) +
                           (grid_->showGrid() ? 1 : 0);
        grid_->setColumnWidth(column, std::max(grid_->columnWidth(column), needed));
    }
    SetHelpContext(grid_, HelpLog);

    auto* caption = AddLabel(frame, QStringLiteral("Bezeichnung1"),
                             QStringLiteral("gesendete &Nachricht"), 120, 3150, 1485, 195);
    Panel3D* panel = AddPanel3D(frame, QStringLiteral("Panel3D1"), 120, 3360, 1695, 375);
    messageBox_ = new QLineEdit(frame);
    messageBox_->setObjectName(QStringLiteral("txtText"));
    messageBox_->setFrame(false);
    messageBox_->setMaxLength(MaxMessageLength);
    PlaceTwips(messageBox_, 30, 30, 1635, 315);
    panel->Hold(messageBox_, messageBox_->geometry());
    ApplyDarkBlueText(messageBox_);
    // Our own popup (the main window's Edit menu) replaces the text box's menu.
    messageBox_->setContextMenuPolicy(Qt::PreventContextMenu);
    SetHelpContext(messageBox_, HelpEditMenu);
    TieLabel(caption, messageBox_);

    deleteEntryButton_ = AddRowButton(frame, QStringLiteral("cmdEintragLöschen"),
                                      QStringLiteral("&Eintrag löschen"), 1920, 1335);
    deleteLogButton_ = AddRowButton(frame, QStringLiteral("cmdLöschen"),
                                    QStringLiteral("Logdatei &löschen"), 3240, 1455);
    closeButton_ = AddRowButton(frame, QStringLiteral("cmdAbbrechen"), QStringLiteral("&Abbrechen"),
                                4680, 1335);
    helpButton_ =
        AddRowButton(frame, QStringLiteral("cmdHilfe"), QStringLiteral("&Hilfe"), 6240, 1335);
    modemDialogButton_ =
        AddButton(frame, QStringLiteral("cmdModemdialog"), QStringLiteral("&Modemdialog..."), 6240,
                  2910, 1335, 375, HelpModemDialogue);
    modemDialogButton_->setAccessibleDescription(
        QStringLiteral("Zeigt, was das Modem beim letzten Ruf gesagt hat"));

    SetTabOrder({grid_, messageBox_, deleteEntryButton_, deleteLogButton_, closeButton_,
                 helpButton_, modemDialogButton_});

    connect(grid_, &QTableWidget::itemSelectionChanged, this, &FrmLogDat::ShowSelectedMessage);
    connect(deleteEntryButton_, &QPushButton::clicked, this, &FrmLogDat::DeleteEntry);
    connect(deleteLogButton_, &QPushButton::clicked, this, &FrmLogDat::DeleteAll);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton_, &QPushButton::clicked, this,
            [this] { ShowHelpTopic(state_, parentWidget(), HelpLog); });
    connect(modemDialogButton_, &QPushButton::clicked, this, &FrmLogDat::ShowModemDialogue);
    grid_->installEventFilter(this);
    messageBox_->installEventFilter(this);

    CentreWindow(this);
    FillGrid();
    SelectNewest();
    grid_->setFocus();
}

FrmLogDat::~FrmLogDat() = default;

void FrmLogDat::done(int result) {
    if (state_.Shared.Main != nullptr) {
        state_.Shared.Main->EditMenu().Log()->setVisible(true);
    }
    QDialog::done(result);
}

void FrmLogDat::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only now does the grid know its visible height.
    if (const int row = SelectedRow(); row >= 0) {
        grid_->scrollToItem(grid_->item(row, 0));
    }
}

void FrmLogDat::AddRow(const LogRecord& record) {
    const int row = grid_->rowCount();
    grid_->insertRow(row);
    const QString cells[ColCount] = {record.Date, record.Time, record.Name, record.Result,
                                     record.Message};
    for (int c = 0; c < ColCount; ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid_->setItem(row, c, item);
    }
}

void FrmLogDat::FillGrid() {
    grid_->setRowCount(0);
    loaded_ = ReadLog(state_.Paths.LogPath());
    for (const LogRecord& record : loaded_) {
        AddRow(record);
    }
}

LogRecord FrmLogDat::RowRecord(int row) const {
    return LogRecord{grid_->item(row, ColName)->text(), grid_->item(row, ColDate)->text(),
                     grid_->item(row, ColTime)->text(), grid_->item(row, ColResult)->text(),
                     grid_->item(row, ColMessage)->text()};
}

QList<LogRecord> FrmLogDat::GridRecords() const {
    QList<LogRecord> records;
    records.reserve(grid_->rowCount());
    for (int row = 0; row < grid_->rowCount(); ++row) {
        records.append(RowRecord(row));
    }
    return records;
}

int FrmLogDat::SelectedRow() const {
    const QModelIndexList selected = grid_->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void FrmLogDat::SelectNewest() {
    const int last = grid_->rowCount() - 1;
    if (last < 0) {
        return;
    }
    grid_->setCurrentCell(last, ColDate);
    grid_->selectRow(last);
    grid_->scrollToItem(grid_->item(last, ColDate));
    ShowSelectedMessage();
}

void FrmLogDat::ShowSelectedMessage() {
    if (const int row = SelectedRow(); row >= 0) {
        messageBox_->setText(TrimBlanks(grid_->item(row, ColMessage)->text()));
    }
}

// Brings the grid up to the file before a rewrite, so that no call logged while the viewer was
// open gets lost: records the file gained are added at the bottom, and records a full log has
// shifted out are taken off the top (the file no longer holds them; keeping them would grow the
// log past its capacity). Returns where `selectedRow` is now, or -1 when its record is gone.
int FrmLogDat::MergeAppended(int selectedRow) {
    const QList<LogRecord> now = ReadLog(state_.Paths.LogPath());
    const qsizetype kept = KeptRecords(loaded_, now);
    const int dropped = int(loaded_.size() - kept);
    for (int i = 0; i < dropped; ++i) {
        grid_->removeRow(0);
    }
    for (qsizetype i = kept; i < now.size(); ++i) {
        AddRow(now.at(i));
    }
    loaded_ = now;
    return selectedRow >= dropped ? selectedRow - dropped : -1;
}

void FrmLogDat::DeleteEntry() {
    const int row = SelectedRow();
    if (row < 0) {
        return;
    }
    AskQuestion(state_, this, QStringLiteral("Wollen Sie den Eintrag löschen?"),
                [this, row](bool yes) {
                    if (yes) {
                        DeleteRow(row);
                    }
                });
}

void FrmLogDat::DeleteRow(int row) {
    row = MergeAppended(row);
    if (row >= 0) {
        QList<LogRecord> remaining = GridRecords();
        remaining.removeAt(row);
        if (!RewriteLog(state_.Paths.LogPath(), remaining)) {
            ShowMessage(state_, this,
                        QStringLiteral("Die Logdatei konnte nicht gespeichert werden!"));
            grid_->selectRow(row);
            return;
        }
        grid_->removeRow(row);
        loaded_ = remaining;
    }
    grid_->clearSelection();
    messageBox_->clear();
}

void FrmLogDat::DeleteAll() {
    AskQuestion(state_, this, QStringLiteral("Logdatei Löschen?"), [this](bool yes) {
        if (!yes) {
            return;
        }
        if (!DeleteLog(state_.Paths.LogPath())) {
            ShowMessage(state_, this, QStringLiteral("Die Logdatei konnte nicht gelöscht werden!"));
        }
        FillGrid();
        messageBox_->clear();
    });
}

// Asked for again while it is open, the window comes forward as it is.
void FrmLogDat::ShowModemDialogue() {
    if (modemDialog_ == nullptr) {
        modemDialog_ = new FrmModemdialog(state_, this);
    }
    modemDialog_->show();
    modemDialog_->raise();
    modemDialog_->activateWindow();
}

// Only "&Kopieren" makes sense for a message that is never stored.
void FrmLogDat::ShowEditMenu() {
    if (state_.Shared.Main == nullptr) {
        return;
    }
    messageBox_->setFocus(Qt::MouseFocusReason);
    EditMenu& menu = state_.Shared.Main->EditMenu();
    menu.Paste()->setVisible(false);
    menu.Cut()->setVisible(false);
    menu.Log()->setVisible(false);
    menu.Separator()->setVisible(false);
    menu.Popup();
}

void FrmLogDat::RestoreEditMenu() {
    if (state_.Shared.Main == nullptr) {
        return;
    }
    EditMenu& menu = state_.Shared.Main->EditMenu();
    menu.Paste()->setVisible(true);
    menu.Cut()->setVisible(true);
    menu.Separator()->setVisible(true);
}

bool FrmLogDat::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_) {
        if (event->type() == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Delete && !key->isAutoRepeat()) {
                DeleteEntry();
                return true;
            }
        }
    } else if (watched == messageBox_) {
        switch (event->type()) {
            case QEvent::FocusIn: {
                // Coming back from a message box or a popup is no new visit.
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                    SelectAllText();
                }
                break;
            }
            case QEvent::FocusOut:
                // Our popup takes the focus while it is open; that is no leaving. Going over to
                // the main window is: its Edit menu must be whole there.
                if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason &&
                    QApplication::activePopupWidget() == nullptr) {
                    RestoreEditMenu();
                }
                break;
            case QEvent::MouseButtonRelease:
                if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
                    ShowEditMenu();
                    return true;
                }
                break;
            default:
                break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace rufblitz

// In this object rather than in one with every class's: what links a part gets only that part.
#include "moc_frmlogdat.cpp"
