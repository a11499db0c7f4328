// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/frmoption.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <iterator>
#include <optional>

#include "common/elements.h"
#include "common/helpcontext.h"
#include "common/inputrules.h"
#include "common/mainwindowlink.h"
#include "common/messagebox.h"
#include "common/programstate.h"
#include "common/screenreader.h"
#include "common/twips.h"
#include "common/windowdrag.h"
#include "dialogs/frmanschluesse.h"
#include "dialogs/frmmodemtest.h"
#include "platform/profile.h"
#include "platform/serialdevices.h"
#include "platform/serialport.h"
#include "platform/text.h"
#include "storage/settings.h"

namespace rufblitz {

namespace {

// Row geometry inside the frames, in twips.
constexpr FormRowLayout Row{150, 1230, 255, 1410, 360};

// A modem's setup command, e.g. AT&F&D2X4: longer than the dial prefix.
constexpr int MaxModemInitLength = 40;
constexpr int PortNumberRole = Qt::UserRole;

// The chosen entry of a list, or "" when nothing is chosen.
QString Chosen(const QComboBox* list) {
    return list->currentIndex() < 0 ? QString() : list->currentText();
}

void SelectEntry(QComboBox* list, const QString& value) {
    list->setCurrentIndex(list->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

QComboBox* AddList(QWidget* frame, const QString& name, const QString& caption, int top,
                   const QStringList& entries) {
    auto* list = new QComboBox;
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

QPushButton* AddCommand(QWidget* frame, const QString& name, const QString& caption, int left) {
    return AddButton(frame, name, caption, left, 150, 930, 360, HelpSettings);
}

}  // namespace

FrmOption::FrmOption(ProgramState& state, QWidget* parent) : QDialog(parent), state_(state) {
    setObjectName(QStringLiteral("frmOption"));
    // Named as the menu names it: no title bar shows it, but a screen reader says it.
    setWindowTitle(QStringLiteral("Grundeinstellungen"));
    MakeToolWindow(this);
    ResizeTwips(this, 6540, 5220);

    QGroupBox* modem = MakeFrame3D(this, QStringLiteral("fraModemeinstellungen"),
                                   QStringLiteral("Modemeinstellungen"));
    PlaceTwips(modem, 120, 60, 3000, 5100);
    portList_ = AddList(modem, QStringLiteral("cboCom"), QStringLiteral("&Com-Port"), 300,
                        {QStringLiteral("Com1"), QStringLiteral("Com2"), QStringLiteral("Com3"),
                         QStringLiteral("Com4")});
    for (int i = 0; i < portList_->count(); ++i) {
        portList_->setItemData(i, i + 1, PortNumberRole);
    }
    // The closed box is too narrow for a stable device name; its tip names the whole device.
    connect(portList_, &QComboBox::currentIndexChanged, this,
            [this] { portList_->setToolTip(portList_->currentData(Qt::ToolTipRole).toString()); });
    baudList_ = AddList(modem, QStringLiteral("cboBaud"), QStringLiteral("&Baudrate"), 780,
                        {QStringLiteral("1200"), QStringLiteral("2400"), QStringLiteral("9600"),
                         QStringLiteral("19200")});
    dataBitsList_ = AddList(modem, QStringLiteral("cboDatenbits"), QStringLiteral("&Datenbits"),
                            1260, {QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")});
    parityList_ =
        AddList(modem, QStringLiteral("cboParität"), QStringLiteral("Pari&tät"), 1740,
                {QStringLiteral("keine"), QStringLiteral("ungerade"), QStringLiteral("gerade"),
                 QStringLiteral("Markierung"), QStringLiteral("Leerzeichen")});
    stopBitsList_ = AddList(modem, QStringLiteral("cboStopbits"), QStringLiteral("&Stopbits"), 2220,
                            {QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")});
    handshakeList_ =
        AddList(modem, QStringLiteral("cboHandshake"), QStringLiteral("Handshak&e"), 2700,
                {QStringLiteral("kein"), QStringLiteral("Xon/Xoff"), QStringLiteral("RTS/CTS"),
                 QStringLiteral("RTS+Xon/Xoff")});
    auto* line = new QFrame(modem);
    line->setObjectName(QStringLiteral("linModem"));
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    PlaceTwips(line, Row.LabelLeft, 3180, 2730, 60);
    HideFromScreenReader(line);
    initstringBox_ = AddFormRow(modem, new QLineEdit, QStringLiteral("txtInitstring"),
                                QStringLiteral("&Initstring"), Row, 3420, 1470, HelpInitstring);
    initstringBox_->setMaxLength(20);

    // The setup command is longer than the other rows' boxes: its caption above, the box the
    // frame's width.
    QLabel* modemInitLabel =
        AddLabel(modem, QStringLiteral("lblModeminit"), QStringLiteral("Modem-Initialisierun&g"),
                 Row.LabelLeft, 3900, 2730, 255);
    Panel3D* modemInitPanel =
        AddPanel3D(modem, QStringLiteral("pnlModeminit"), Row.LabelLeft, 4140, 2730, 360);
    modemInitBox_ = new QLineEdit(modem);
    modemInitBox_->setObjectName(QStringLiteral("txtModeminit"));
    modemInitPanel->Hold(modemInitBox_, modemInitPanel->contentsRect());
    modemInitBox_->setMaxLength(MaxModemInitLength);
    TieLabel(modemInitLabel, modemInitBox_);
    SetHelpContext(modemInitBox_, HelpStrictModem);

    portsButton_ =
        AddButton(modem, QStringLiteral("cmdAnschlüsse"), QStringLiteral("A&nschlüsse..."),
                  Row.LabelLeft, 4620, 1320, 360, HelpPorts);
    modemTestButton_ =
        AddButton(modem, QStringLiteral("cmdModemtest"), QStringLiteral("&Modem testen"), 1560,
                  4620, 1320, 360, HelpModemTest);
    portsButton_->setAccessibleDescription(
        QStringLiteral("Legt fest, welches Gerät für welchen Com-Port steht"));
    modemTestButton_->setAccessibleDescription(
        QStringLiteral("Prüft, ob das Modem am gewählten Com-Port antwortet"));
    connect(portsButton_, &QPushButton::clicked, this, &FrmOption::EditPorts);
    connect(modemTestButton_, &QPushButton::clicked, this, &FrmOption::TestModem);

    // The right-hand frames share the taller window; each keeps its note at its foot.
    QGroupBox* scall = MakeFrame3D(this, QStringLiteral("fraSCALL"), QStringLiteral("SCALL"));
    PlaceTwips(scall, 3240, 60, 3180, 2880);
    pageNumberBox_ =
        AddText(scall, QStringLiteral("txtRufnummer"), QStringLiteral("&Rufnummer"), 300);
    pagePauseBox_ = AddText(scall, QStringLiteral("txtPause"), QStringLiteral("Pa&use"), 750);
    ownNumberBox_ =
        AddText(scall, QStringLiteral("txtSCALLNummer"), QStringLiteral("SCA&LL Nr."), 1200);
    ownNumberBox_->setMaxLength(7);
    // Redial, which the Windows program did not have: how often, and how long between.
    attemptsBox_ = AddText(scall, QStringLiteral("txtWahlversuche"),
                           QStringLiteral("Wahl&versuche"), 1650, HelpRedial);
    attemptsBox_->setMaxLength(1);
    redialWaitBox_ = AddText(scall, QStringLiteral("txtWahlabstand"),
                             QStringLiteral("&Wahlabstand (s)"), 2100, HelpRedial);
    redialWaitBox_->setMaxLength(4);
    AddNote(scall, QStringLiteral("lblHinweisSCALL"), QStringLiteral("Optionen für SCALL"), 2580);

    QGroupBox* umbuchen =
        MakeFrame3D(this, QStringLiteral("fraUmbuchen"), QStringLiteral("Umbuchen"));
    PlaceTwips(umbuchen, 3240, 3000, 3180, 1470);
    reRegistrationNumberBox_ =
        AddText(umbuchen, QStringLiteral("txtUmbNummer"), QStringLiteral("Ru&fnummer"), 300);
    reRegistrationPauseBox_ =
        AddText(umbuchen, QStringLiteral("txtPauseUmb"), QStringLiteral("&Pause"), 750);
    AddNote(umbuchen, QStringLiteral("lblHinweisUmbuchen"), QStringLiteral("Optionen für Umbuchen"),
            1170);

    QGroupBox* buttons = MakeFrame3D(this, QStringLiteral("fraBefehle"), QString());
    PlaceTwips(buttons, 3240, 4530, 3180, 630);
    okButton_ = AddCommand(buttons, QStringLiteral("cmdOK"), QStringLiteral("&OK"), 105);
    cancelButton_ =
        AddCommand(buttons, QStringLiteral("cmdAbbrechen"), QStringLiteral("C&ancel"), 1125);
    helpButton_ = AddCommand(buttons, QStringLiteral("cmdHilfe"), QStringLiteral("&Hilfe"), 2145);
    okButton_->setDefault(true);
    // The caption is the English word of the Windows program; what it does, said in German.
    cancelButton_->setAccessibleDescription(
        QStringLiteral("Schließt die Grundeinstellungen, ohne zu speichern"));
    connect(okButton_, &QPushButton::clicked, this, &FrmOption::SaveAndClose);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton_, &QPushButton::clicked, this,
            [this] { ShowHelpTopic(state_, parentWidget(), HelpSettings); });

    // The button frame stays still: only the captioned frames move the window.
    EnableWindowDrag(modem);
    EnableWindowDrag(scall);
    EnableWindowDrag(umbuchen);

    SetTabOrder({portList_,
                 baudList_,
                 dataBitsList_,
                 parityList_,
                 stopBitsList_,
                 handshakeList_,
                 initstringBox_,
                 modemInitBox_,
                 portsButton_,
                 modemTestButton_,
                 pageNumberBox_,
                 pagePauseBox_,
                 ownNumberBox_,
                 attemptsBox_,
                 redialWaitBox_,
                 reRegistrationNumberBox_,
                 reRegistrationPauseBox_,
                 okButton_,
                 cancelButton_,
                 helpButton_});
    for (QLineEdit* box :
         {initstringBox_, modemInitBox_, pageNumberBox_, pagePauseBox_, ownNumberBox_, attemptsBox_,
          redialWaitBox_, reRegistrationNumberBox_, reRegistrationPauseBox_}) {
        box->installEventFilter(this);
    }

    FillFromSettings();
    CentreWindow(this);
    portList_->setFocus();
}

FrmOption::~FrmOption() = default;

void FrmOption::ShowPortDevices() {
    const QString ini = state_.Paths.IniPath();
    for (int i = 0; i < portList_->count(); ++i) {
        const int number = portList_->itemData(i, PortNumberRole).toInt();
        const QString device = PortDevice(ini, number);
        portList_->setItemText(i, QStringLiteral("Com%1  (%2)").arg(number).arg(device));
        portList_->setItemData(i, device, Qt::ToolTipRole);
    }
    portList_->setToolTip(portList_->currentData(Qt::ToolTipRole).toString());
    // The box is narrow; its list is as wide as the longest device name needs.
    portList_->view()->setMinimumWidth(portList_->view()->sizeHintForColumn(0) +
                                       TwipsToPixelsX(150));
}

QString FrmOption::ChosenPort() const {
    return portList_->currentIndex() < 0 ? QString()
                                         : portList_->currentData(PortNumberRole).toString();
}

void FrmOption::FillFromSettings() {
    ShowPortDevices();
    const Settings& s = state_.Settings;
    int port = -1;
    for (int i = 0; i < portList_->count(); ++i) {
        if (s.Port == i + 1) {
            port = i;
        }
    }
    portList_->setCurrentIndex(port);
    const LineTexts line = LineTextsOf(s);
    SelectEntry(baudList_, line.Baudrate);
    SelectEntry(dataBitsList_, line.Datenbits);
    SelectEntry(parityList_, line.Paritaet);
    SelectEntry(stopBitsList_, line.Stopbits);
    SelectEntry(handshakeList_, line.Handshake);
    initstringBox_->setText(s.Initstring);
    modemInitBox_->setText(s.Modeminit);
    pageNumberBox_->setText(s.Rufnummer);
    pagePauseBox_->setText(QString::number(s.PauseRuf));
    reRegistrationPauseBox_->setText(QString::number(s.PauseUmb));
    reRegistrationNumberBox_->setText(s.UmbNummer);
    ownNumberBox_->setText(s.SCALLNr);
    attemptsBox_->setText(QString::number(s.Wahlversuche));
    redialWaitBox_->setText(QString::number(s.Wahlabstand));
}

bool FrmOption::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == initstringBox_) {
            // A modem command never holds blanks; stray ones would end up in the dial string.
            QString text = initstringBox_->text();
            text.remove(QLatin1Char(' '));
            if (text != initstringBox_->text()) {
                initstringBox_->setText(text);
            }
        }
        SelectAllText();
    }
    return QDialog::eventFilter(watched, event);
}

LineTexts FrmOption::ShownLineSettings() const {
    // The line settings as the dialog shows them now, in the form OK saves them.
    LineTexts line;
    line.Port = ChosenPort();
    line.Baudrate = TrimBlanks(Chosen(baudList_));
    line.Datenbits = Chosen(dataBitsList_).left(1);
    line.Stopbits = Chosen(stopBitsList_);
    line.Paritaet = TrimBlanks(Chosen(parityList_));
    line.Handshake = TrimBlanks(Chosen(handshakeList_));
    return line;
}

std::optional<std::array<int, 2>> FrmOption::CheckedRedialValues() {
    struct Range {
        QLineEdit* box;
        int low;
        int high;
        QString refusal;
    };
    const Range ranges[] = {
        {attemptsBox_, 1, Settings::MaxDialAttempts,
         QStringLiteral("Die Wahlversuche müssen eine Zahl von 1 bis %1 sein!")
             .arg(Settings::MaxDialAttempts)},
        {redialWaitBox_, 0, Settings::MaxRedialWaitSeconds,
         QStringLiteral("Der Wahlabstand muß eine Zahl von 0 bis %1 Sekunden sein!")
             .arg(Settings::MaxRedialWaitSeconds)},
    };
    std::array<int, 2> values{};
    for (std::size_t i = 0; i < std::size(ranges); ++i) {
        const std::optional<int> value =
            WholeNumberInRange(ranges[i].box->text(), ranges[i].low, ranges[i].high);
        if (!value) {
            ShowMessage(state_, this, ranges[i].refusal, MsgIcon::Stop);
            ranges[i].box->setFocus(Qt::OtherFocusReason);
            return std::nullopt;
        }
        values[i] = *value;
    }
    return values;
}

void FrmOption::SaveAndClose() {
    // A value the program would read as another (9 attempts read as 1) is never stored.
    const std::optional<std::array<int, 2>> redial = CheckedRedialValues();
    if (!redial) {
        return;
    }
    const QString ini = state_.Paths.IniPath();
    const QString modem = QStringLiteral("Modem");
    const QString scall = QStringLiteral("SCALL");
    struct Entry {
        QString section;
        QString key;
        QString value;
    };
    const LineTexts line = ShownLineSettings();
    const Entry entries[] = {
        {modem, QStringLiteral("Port"), line.Port},
        {modem, QStringLiteral("Baudrate"), line.Baudrate},
        {modem, QStringLiteral("Datenbits"), line.Datenbits},
        {modem, QStringLiteral("Stopbits"), line.Stopbits},
        {modem, QStringLiteral("Paritaet"), line.Paritaet},
        {modem, QStringLiteral("Handshake"), line.Handshake},
        {modem, QStringLiteral("Initstring"), TrimBlanks(initstringBox_->text())},
        {scall, QStringLiteral("Rufnummer"), TrimBlanks(pageNumberBox_->text())},
        {modem, QStringLiteral("PauseRuf"), TrimBlanks(pagePauseBox_->text())},
        {modem, QStringLiteral("PauseUmb"), TrimBlanks(reRegistrationPauseBox_->text())},
        {scall, QStringLiteral("UmbNummer"), TrimBlanks(reRegistrationNumberBox_->text())},
        {QStringLiteral("User"), QStringLiteral("SCALLNr."), TrimBlanks(ownNumberBox_->text())},
    };
    // Keys the Windows program does not know: a file without one gets none while the value is
    // the default, but a stored one is always written, emptied or not.
    const Entry ownEntries[] = {
        {modem, QStringLiteral("Modeminit"), TrimBlanks(modemInitBox_->text())},
        {scall, QStringLiteral("Wahlversuche"), QString::number((*redial)[0])},
        {scall, QStringLiteral("Wahlabstand"), QString::number((*redial)[1])},
    };
    const QString ownDefaults[] = {QString(), QString::number(Settings::DefaultDialAttempts),
                                   QString::number(Settings::DefaultRedialWaitSeconds)};
    const auto stored = [&ini](const Entry& e) {
        const QString absent1 = QStringLiteral("\x01");
        const QString absent2 = QStringLiteral("\x02");
        return ReadIniValue(ini, e.section, e.key, absent1) != absent1 ||
               ReadIniValue(ini, e.section, e.key, absent2) != absent2;
    };
    bool writeOwn[std::size(ownEntries)];
    for (std::size_t i = 0; i < std::size(ownEntries); ++i) {
        writeOwn[i] = stored(ownEntries[i]) || ownEntries[i].value != ownDefaults[i];
    }
    bool allWritten = true;
    for (const Entry& e : entries) {
        // Go on after a failure: every key that can be saved is saved.
        if (!WriteIniValue(ini, e.section, e.key, e.value)) {
            allWritten = false;
        }
    }
    for (std::size_t i = 0; i < std::size(ownEntries); ++i) {
        const Entry& e = ownEntries[i];
        if (writeOwn[i] && !WriteIniValue(ini, e.section, e.key, e.value)) {
            allWritten = false;
        }
    }
    // Whatever the file now holds is what the program works with.
    LoadSettings(ini, state_.Settings);
    if (!allWritten) {
        // The window closes once the user has read it.
        ShowMessage(state_, this,
                    QStringLiteral("Die Einstellungen konnten nicht gespeichert werden!"),
                    MsgIcon::Stop, [this] { accept(); });
        return;
    }
    accept();
}

void FrmOption::EditPorts() {
    auto* ports = new FrmAnschluesse(state_, FindSerialDevices(), this);
    connect(ports, &QDialog::finished, this, [this](int result) {
        if (result == QDialog::Accepted) {
            ShowPortDevices();
            // The ports dialog has written them: calls use them from now on, saved settings or
            // not.
            ReadPortDevices(state_.Paths.IniPath(), state_.Settings);
        }
    });
    ShowModalDialog(ports);
}

void FrmOption::TestModem() {
    const LineTexts texts = ShownLineSettings();
    Settings line = state_.Settings;
    ApplyLineTexts(texts, line);
    ReadPortDevices(state_.Paths.IniPath(), line);
    const QString device =
        texts.Port.isEmpty() ? QString() : PortDevice(state_.Paths.IniPath(), texts.Port.toInt());
    ShowModalDialog(new FrmModemtest(state_, line, device, this));
}

}  // namespace rufblitz

// In this object rather than in one with every class's: what links a part gets only that part.
#include "moc_frmoption.cpp"
