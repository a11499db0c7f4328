#include "dialogs/frmlogdatei.h"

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
#include <QTableWidget>
#include <algorithm>

#include "common/editmenu.h"
#include "common/elements.h"
#include "common/helpcontext.h"
#include "common/inputrules.h"
#include "common/mainwindowlink.h"
#include "common/messagebox.h"
#include "common/programstate.h"
#include "common/twips.h"
#include "common/windowdrag.h"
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
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    MakeToolWindow(this);
    ResizeTwips(this, 7785, 4035);

    QGroupBox* frame = MakeFrame3D(this, QStringLiteral("fraLogdatei"), QStringLiteral("Logdatei"));
    PlaceTwips(frame, 0, 0, 7785, 4035);
    EnableWindowDrag(frame);

    AddLabel(frame, QStringLiteral("lblDatum"), QStringLiteral("Datum"), 285, 285, 465, 195);
    AddLabel(frame, QStringLiteral("lblTime"), QStringLiteral("Uhrzeit"), 1200, 285, 495, 195);
    AddLabel(frame, QStringLiteral("lblEmpfänger"), QStringLiteral("Empfänger"), 1980, 285, 765,
             195);
    AddLabel(frame, QStringLiteral("lblErgebnis"), QStringLiteral("Rufergebnis"), 3600, 285, 855,
             195);

    grd_ = new QTableWidget(0, ColCount, frame);
    grd_->setObjectName(QStringLiteral("grd"));
    PlaceTwips(grd_, 240, 480, 7215, 2655);
    // The labels above are the headings.
    grd_->horizontalHeader()->hide();
    grd_->verticalHeader()->hide();
    grd_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grd_->setSelectionMode(QAbstractItemView::SingleSelection);
    grd_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grd_->setTabKeyNavigation(false);
    grd_->setWordWrap(false);
    // One text line a row, so that the grid's height shows about a dozen calls.
    grd_->verticalHeader()->setMinimumSectionSize(1);
    grd_->verticalHeader()->setDefaultSectionSize(grd_->fontMetrics().height() + 4);
    for (int c = 0; c < ColCount; ++c) {
        grd_->setColumnWidth(c, TwipsToPixelsX(ColumnWidths[c]));
    }
    SetHelpContext(grd_, HelpLog);

    auto* caption = AddLabel(frame, QStringLiteral("Bezeichnung1"),
                             QStringLiteral("gesendete &Nachricht"), 120, 3150, 1485, 195);
    QFrame* panel = AddPanel3D(frame, QStringLiteral("Panel3D1"), 120, 3360, 1695, 375);
    txtText_ = new QLineEdit(panel);
    txtText_->setObjectName(QStringLiteral("txtText"));
    txtText_->setFrame(false);
    txtText_->setMaxLength(MaxMessageLength);
    PlaceTwips(txtText_, 30, 30, 1635, 315);
    ApplyDarkBlueText(txtText_);
    // Our own popup (the main window's Edit menu) replaces the text box's menu.
    txtText_->setContextMenuPolicy(Qt::PreventContextMenu);
    SetHelpContext(txtText_, HelpEditMenu);
    caption->setBuddy(txtText_);

    cmdEintragLoeschen_ = AddRowButton(frame, QStringLiteral("cmdEintragLöschen"),
                                       QStringLiteral("&Eintrag löschen"), 1920, 1335);
    cmdLoeschen_ = AddRowButton(frame, QStringLiteral("cmdLöschen"),
                                QStringLiteral("Logdatei &löschen"), 3240, 1455);
    cmdAbbrechen_ = AddRowButton(frame, QStringLiteral("cmdAbbrechen"),
                                 QStringLiteral("&Abbrechen"), 4680, 1335);
    cmdHilfe_ =
        AddRowButton(frame, QStringLiteral("cmdHilfe"), QStringLiteral("&Hilfe"), 6240, 1335);

    QWidget* order[] = {grd_,         txtText_,      cmdEintragLoeschen_,
                        cmdLoeschen_, cmdAbbrechen_, cmdHilfe_};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }

    connect(grd_, &QTableWidget::itemSelectionChanged, this, &FrmLogDat::ShowSelectedMessage);
    connect(cmdEintragLoeschen_, &QPushButton::clicked, this, &FrmLogDat::DeleteEntry);
    connect(cmdLoeschen_, &QPushButton::clicked, this, &FrmLogDat::DeleteAll);
    connect(cmdAbbrechen_, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdHilfe_, &QPushButton::clicked, this, &FrmLogDat::ShowHelp);
    grd_->installEventFilter(this);
    txtText_->installEventFilter(this);

    CentreWindow(this);
    FillGrid();
    SelectNewest();
    grd_->setFocus();
}

FrmLogDat::~FrmLogDat() = default;

void FrmLogDat::done(int result) {
    if (state_.Main != nullptr) {
        state_.Main->EditMenu().Log()->setVisible(true);
    }
    QDialog::done(result);
}

void FrmLogDat::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only now does the grid know its visible height.
    if (const int row = SelectedRow(); row >= 0) {
        grd_->scrollToItem(grd_->item(row, 0));
    }
}

void FrmLogDat::AddRow(const LogRecord& record) {
    const int row = grd_->rowCount();
    grd_->insertRow(row);
    const QString cells[ColCount] = {record.Date, record.Time, record.Name, record.Result,
                                     record.Message};
    for (int c = 0; c < ColCount; ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grd_->setItem(row, c, item);
    }
}

void FrmLogDat::FillGrid() {
    grd_->setRowCount(0);
    loaded_ = ReadLog(state_.LogPath());
    for (const LogRecord& record : loaded_) {
        AddRow(record);
    }
}

LogRecord FrmLogDat::RowRecord(int row) const {
    return LogRecord{grd_->item(row, ColName)->text(), grd_->item(row, ColDate)->text(),
                     grd_->item(row, ColTime)->text(), grd_->item(row, ColResult)->text(),
                     grd_->item(row, ColMessage)->text()};
}

QList<LogRecord> FrmLogDat::GridRecords() const {
    QList<LogRecord> records;
    records.reserve(grd_->rowCount());
    for (int row = 0; row < grd_->rowCount(); ++row) {
        records.append(RowRecord(row));
    }
    return records;
}

int FrmLogDat::SelectedRow() const {
    const QModelIndexList selected = grd_->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void FrmLogDat::SelectNewest() {
    const int last = grd_->rowCount() - 1;
    if (last < 0) {
        return;
    }
    grd_->setCurrentCell(last, ColDate);
    grd_->selectRow(last);
    grd_->scrollToItem(grd_->item(last, ColDate));
    ShowSelectedMessage();
}

void FrmLogDat::ShowSelectedMessage() {
    if (const int row = SelectedRow(); row >= 0) {
        txtText_->setText(TrimBlanks(grd_->item(row, ColMessage)->text()));
    }
}

// Brings the grid up to the file before a rewrite, so that no call logged while the viewer was
// open gets lost: records the file gained are added at the bottom, and records a full log has
// shifted out are taken off the top (the file no longer holds them; keeping them would grow the
// log past its capacity). Returns where `selectedRow` is now, or -1 when its record is gone.
int FrmLogDat::MergeAppended(int selectedRow) {
    const QList<LogRecord> now = ReadLog(state_.LogPath());
    const qsizetype kept = KeptRecords(loaded_, now);
    const int dropped = int(loaded_.size() - kept);
    for (int i = 0; i < dropped; ++i) {
        grd_->removeRow(0);
    }
    for (qsizetype i = kept; i < now.size(); ++i) {
        AddRow(now.at(i));
    }
    loaded_ = now;
    return selectedRow >= dropped ? selectedRow - dropped : -1;
}

void FrmLogDat::DeleteEntry() {
    int row = SelectedRow();
    if (row < 0) {
        return;
    }
    if (ShowMessage(state_, this, QStringLiteral("Wollen Sie den Eintrag löschen?"),
                    MsgIcon::Question, MsgButtons::YesNo) != QMessageBox::Yes) {
        return;
    }
    row = MergeAppended(row);
    if (row >= 0) {
        QList<LogRecord> remaining = GridRecords();
        remaining.removeAt(row);
        if (!RewriteLog(state_.LogPath(), remaining)) {
            ShowMessage(state_, this,
                        QStringLiteral("Die Logdatei konnte nicht gespeichert werden!"));
            grd_->selectRow(row);
            return;
        }
        grd_->removeRow(row);
        loaded_ = remaining;
    }
    grd_->clearSelection();
    txtText_->clear();
}

void FrmLogDat::DeleteAll() {
    if (ShowMessage(state_, this, QStringLiteral("Logdatei Löschen?"), MsgIcon::Question,
                    MsgButtons::YesNo) != QMessageBox::Yes) {
        return;
    }
    if (!DeleteLog(state_.LogPath())) {
        ShowMessage(state_, this, QStringLiteral("Die Logdatei konnte nicht gelöscht werden!"));
    }
    FillGrid();
    txtText_->clear();
}

void FrmLogDat::ShowHelp() {
    ShowHelpTopic(state_, parentWidget(), HelpLog);
}

// Only "&Kopieren" makes sense for a message that is never stored.
void FrmLogDat::ShowEditMenu() {
    if (state_.Main == nullptr) {
        return;
    }
    txtText_->setFocus(Qt::MouseFocusReason);
    EditMenu& menu = state_.Main->EditMenu();
    menu.Paste()->setVisible(false);
    menu.Cut()->setVisible(false);
    menu.Log()->setVisible(false);
    menu.Separator()->setVisible(false);
    menu.Popup();
}

void FrmLogDat::RestoreEditMenu() {
    if (state_.Main == nullptr) {
        return;
    }
    EditMenu& menu = state_.Main->EditMenu();
    menu.Paste()->setVisible(true);
    menu.Cut()->setVisible(true);
    menu.Separator()->setVisible(true);
}

bool FrmLogDat::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grd_) {
        if (event->type() == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Delete && !key->isAutoRepeat()) {
                DeleteEntry();
                return true;
            }
        }
    } else if (watched == txtText_) {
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
