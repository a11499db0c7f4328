#include "dialogs/frmoptionen.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <iterator>

#include "common/elements.h"
#include "common/helpcontext.h"
#include "common/mainwindowlink.h"
#include "common/messagebox.h"
#include "common/programstate.h"
#include "common/twips.h"
#include "common/windowdrag.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "storage/settings.h"

namespace rufblitz {

namespace {

// Row geometry inside the frames, in twips.
constexpr FormRowLayout Row{150, 1230, 255, 1410, 360};

// The chosen entry of a list, or "" when nothing is chosen.
QString Chosen(const QComboBox* list) {
    return list->currentIndex() < 0 ? QString() : list->currentText();
}

// A value that is not in the list gives index -1, which leaves the list without a choice. A stored
// rate of 4800, for example, shows as an empty box, and Chosen then returns an empty string for
// it.
void SelectEntry(QComboBox* list, const QString& value) {
    list->setCurrentIndex(list->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

QComboBox* AddList(QWidget* frame, const QString& name, const QString& caption, int top,
                   const QStringList& entries) {
    auto* list = new QComboBox;
    // Not editable, so a chosen value is one of the entries and needs no further check when it is
    // saved.
    list->setEditable(false);
    list->addItems(entries);
    return AddFormRow(frame, list, name, caption, Row, top, 1470, HelpSettings);
}

QLineEdit* AddText(QWidget* frame, const QString& name, const QString& caption, int top,
                   HelpContextId help = HelpSettings) {
    return AddFormRow(frame, new QLineEdit, name, caption, Row, top, 1620, help);
}

QLabel* AddNote(QWidget* frame, const QString& name, const QString& text, int top) {
    QLabel* note = AddLabel(frame, name, text, Row.LabelLeft, top, 2880, 225);
    note->setAlignment(Qt::AlignCenter);
    return note;
}

// The buttons sit 1020 twips apart (105, 1125, 2145); at a width of 930 that leaves 90 between
// them.
QPushButton* AddCommand(QWidget* frame, const QString& name, const QString& caption, int left) {
    return AddButton(frame, name, caption, left, 150, 930, 360, HelpSettings);
}

}  // namespace

FrmOption::FrmOption(ProgramState& state, QWidget* parent) : QDialog(parent), state_(state) {
    setObjectName(QStringLiteral("frmOption"));
    MakeToolWindow(this);
    ResizeTwips(this, 6540, 4200);

    QGroupBox* modem = MakeFrame3D(this, QStringLiteral("fraModemeinstellungen"),
                                   QStringLiteral("Modemeinstellungen"));
    PlaceTwips(modem, 120, 60, 3000, 4080);
    cboCom_ = AddList(modem, QStringLiteral("cboCom"), QStringLiteral("&Com-Port"), 300,
                      {QStringLiteral("Com1"), QStringLiteral("Com2"), QStringLiteral("Com3"),
                       QStringLiteral("Com4")});
    cboBaud_ = AddList(modem, QStringLiteral("cboBaud"), QStringLiteral("&Baudrate"), 780,
                       {QStringLiteral("1200"), QStringLiteral("2400"), QStringLiteral("9600"),
                        QStringLiteral("19200")});
    cboDatenbits_ = AddList(modem, QStringLiteral("cboDatenbits"), QStringLiteral("&Datenbits"),
                            1260, {QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")});
    cboParitaet_ =
        AddList(modem, QStringLiteral("cboParität"), QStringLiteral("Pari&tät"), 1740,
                {QStringLiteral("keine"), QStringLiteral("ungerade"), QStringLiteral("gerade"),
                 QStringLiteral("Markierung"), QStringLiteral("Leerzeichen")});
    cboStopbits_ = AddList(modem, QStringLiteral("cboStopbits"), QStringLiteral("&Stopbits"), 2220,
                           {QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")});
    cboHandshake_ =
        AddList(modem, QStringLiteral("cboHandshake"), QStringLiteral("Handshak&e"), 2700,
                {QStringLiteral("kein"), QStringLiteral("Xon/Xoff"), QStringLiteral("RTS/CTS"),
                 QStringLiteral("RTS+Xon/Xoff")});
    auto* line = new QFrame(modem);
    line->setObjectName(QStringLiteral("linModem"));
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    PlaceTwips(line, Row.LabelLeft, 3180, 2730, 60);
    txtInitstring_ = AddFormRow(modem, new QLineEdit, QStringLiteral("txtInitstring"),
                                QStringLiteral("&Initstring"), Row, 3420, 1470, HelpInitstring);
    txtInitstring_->setMaxLength(20);

    QGroupBox* scall = MakeFrame3D(this, QStringLiteral("fraSCALL"), QStringLiteral("SCALL"));
    PlaceTwips(scall, 3240, 60, 3180, 1890);
    txtRufnummer_ =
        AddText(scall, QStringLiteral("txtRufnummer"), QStringLiteral("&Rufnummer"), 300);
    txtPause_ = AddText(scall, QStringLiteral("txtPause"), QStringLiteral("Pa&use"), 750);
    txtSCALLNummer_ =
        AddText(scall, QStringLiteral("txtSCALLNummer"), QStringLiteral("SCA&LL Nr."), 1200);
    txtSCALLNummer_->setMaxLength(7);
    AddNote(scall, QStringLiteral("lblHinweisSCALL"), QStringLiteral("Optionen für SCALL"), 1590);

    QGroupBox* umbuchen =
        MakeFrame3D(this, QStringLiteral("fraUmbuchen"), QStringLiteral("Umbuchen"));
    PlaceTwips(umbuchen, 3240, 2010, 3180, 1440);
    txtUmbNummer_ =
        AddText(umbuchen, QStringLiteral("txtUmbNummer"), QStringLiteral("Ru&fnummer"), 300);
    txtPauseUmb_ = AddText(umbuchen, QStringLiteral("txtPauseUmb"), QStringLiteral("&Pause"), 750);
    AddNote(umbuchen, QStringLiteral("lblHinweisUmbuchen"), QStringLiteral("Optionen für Umbuchen"),
            1140);

    QGroupBox* buttons = MakeFrame3D(this, QStringLiteral("fraBefehle"), QString());
    PlaceTwips(buttons, 3240, 3510, 3180, 630);
    cmdOK_ = AddCommand(buttons, QStringLiteral("cmdOK"), QStringLiteral("&OK"), 105);
    cmdAbbrechen_ =
        AddCommand(buttons, QStringLiteral("cmdAbbrechen"), QStringLiteral("C&ancel"), 1125);
    cmdHilfe_ = AddCommand(buttons, QStringLiteral("cmdHilfe"), QStringLiteral("&Hilfe"), 2145);
    cmdOK_->setDefault(true);
    connect(cmdOK_, &QPushButton::clicked, this, &FrmOption::SaveAndClose);
    connect(cmdAbbrechen_, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdHilfe_, &QPushButton::clicked, this, &FrmOption::ShowHelp);

    // The button frame stays still: only the captioned frames move the window.
    EnableWindowDrag(modem);
    EnableWindowDrag(scall);
    EnableWindowDrag(umbuchen);

    QWidget* order[] = {cboCom_,      cboBaud_,        cboDatenbits_,  cboParitaet_,
                        cboStopbits_, cboHandshake_,   txtInitstring_, txtRufnummer_,
                        txtPause_,    txtSCALLNummer_, txtUmbNummer_,  txtPauseUmb_,
                        cmdOK_,       cmdAbbrechen_,   cmdHilfe_};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
    for (QLineEdit* box :
         {txtInitstring_, txtRufnummer_, txtPause_, txtSCALLNummer_, txtUmbNummer_, txtPauseUmb_}) {
        box->installEventFilter(this);
    }

    FillFromSettings();
    CentreWindow(this);
    cboCom_->setFocus();
}

FrmOption::~FrmOption() = default;

void FrmOption::FillFromSettings() {
    const Settings& s = state_.Settings;
    int port = -1;
    for (int i = 0; i < cboCom_->count(); ++i) {
        if (s.Port == QString::number(i + 1)) {
            port = i;
        }
    }
    cboCom_->setCurrentIndex(port);
    SelectEntry(cboBaud_, s.Baudrate);
    SelectEntry(cboDatenbits_, s.Datenbits);
    SelectEntry(cboParitaet_, s.Paritaet);
    SelectEntry(cboStopbits_, s.Stopbits);
    SelectEntry(cboHandshake_, s.Handshake);
    txtInitstring_->setText(s.Initstring);
    txtRufnummer_->setText(s.Rufnummer);
    txtPause_->setText(QString::number(s.PauseRuf));
    txtPauseUmb_->setText(QString::number(s.PauseUmb));
    txtUmbNummer_->setText(s.UmbNummer);
    txtSCALLNummer_->setText(s.SCALLNr);
}

bool FrmOption::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == txtInitstring_) {
            // A modem command never holds blanks; stray ones would end up in the dial string.
            QString text = txtInitstring_->text();
            text.remove(QLatin1Char(' '));
            if (text != txtInitstring_->text()) {
                txtInitstring_->setText(text);
            }
        }
        SelectAllText();
    }
    return QDialog::eventFilter(watched, event);
}

void FrmOption::SaveAndClose() {
    const QString ini = state_.IniPath();
    const QString modem = QStringLiteral("Modem");
    const QString scall = QStringLiteral("SCALL");
    struct Entry {
        QString section;
        QString key;
        QString value;
    };
    const Entry entries[] = {
        {modem, QStringLiteral("Port"), Chosen(cboCom_).right(1)},
        {modem, QStringLiteral("Baudrate"), TrimBlanks(Chosen(cboBaud_))},
        {modem, QStringLiteral("Datenbits"), Chosen(cboDatenbits_).left(1)},
        {modem, QStringLiteral("Stopbits"), Chosen(cboStopbits_)},
        {modem, QStringLiteral("Paritaet"), TrimBlanks(Chosen(cboParitaet_))},
        {modem, QStringLiteral("Handshake"), TrimBlanks(Chosen(cboHandshake_))},
        {modem, QStringLiteral("Initstring"), TrimBlanks(txtInitstring_->text())},
        {scall, QStringLiteral("Rufnummer"), TrimBlanks(txtRufnummer_->text())},
        {modem, QStringLiteral("PauseRuf"), TrimBlanks(txtPause_->text())},
        {modem, QStringLiteral("PauseUmb"), TrimBlanks(txtPauseUmb_->text())},
        {scall, QStringLiteral("UmbNummer"), TrimBlanks(txtUmbNummer_->text())},
        {QStringLiteral("User"), QStringLiteral("SCALLNr."), TrimBlanks(txtSCALLNummer_->text())},
    };
    bool allWritten = true;
    for (const Entry& e : entries) {
        // Go on after a failure: every key that can be saved is saved.
        if (!WriteIniValue(ini, e.section, e.key, e.value)) {
            allWritten = false;
        }
    }
    if (!allWritten) {
        ShowMessage(state_, this,
                    QStringLiteral("Die Einstellungen konnten nicht gespeichert werden!"),
                    MsgIcon::Stop);
    }
    // Whatever the file now holds is what the program works with.
    LoadSettings(ini, state_.Settings);
    accept();
}

void FrmOption::ShowHelp() {
    ShowHelpTopic(state_, parentWidget(), HelpSettings);
}

}  // namespace rufblitz
