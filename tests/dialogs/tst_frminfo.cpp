// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include "common/programstate.h"
#include "dialogs/frminfo.h"
#include "support/dialogsupport.h"
#include "support/fakemainwindow.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

// How many different colours a widget paints: a blank picture paints one.
int Colours(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, which would otherwise be counted as colours.
    image.fill(Qt::transparent);
    widget->render(&image);
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The set keeps each colour once, so an evenly filled widget ends with a count of 1.
            colours.insert(image.pixel(x, y));
        }
    }
    return int(colours.size());
}

}  // namespace

class FrmInfoTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void showsNameVersionAndPictures();
    void hiddenSpotNamesReleaseDate();
    void closes_data();
    void closes();
    void movesByBackgroundOnly_data();
    void movesByBackgroundOnly();

  private:
    void OpenActive();

    std::unique_ptr<ProgramState> state_;
    std::unique_ptr<FakeMainWindow> main_;
    std::unique_ptr<FrmInfo> dlg_;
};

void FrmInfoTest::init() {
    state_ = std::make_unique<ProgramState>();
    main_ = std::make_unique<FakeMainWindow>(*state_);
}

// The dialog goes first because it was built from the other two.
void FrmInfoTest::cleanup() {
    dlg_.reset();
    main_.reset();
    state_.reset();
}

// Leaves the dialog open and returns, unlike a modal run; cleanup() destroys it if the test has
// not closed it.
void FrmInfoTest::OpenActive() {
    dlg_ = std::make_unique<FrmInfo>(*state_, main_.get());
    ShowActive(dlg_.get(), "about box");
}

void FrmInfoTest::showsNameVersionAndPictures() {
    OpenActive();
    QCOMPARE(dlg_->objectName(), QStringLiteral("frmInfo"));
    QVERIFY(dlg_->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(dlg_->minimumSize(), dlg_->maximumSize());
    auto* version = dlg_->findChild<QLabel*>("txtVersion");
    QVERIFY(version != nullptr);
    QCOMPARE(version->text(), QStringLiteral("Rufblitz 1.20"));
    auto* button = dlg_->findChild<QPushButton*>("Befehl1");
    QVERIFY(button != nullptr);
    QCOMPARE(button->text(), QStringLiteral("&Ach so..."));
    QVERIFY(button->isDefault());

    auto* pager = dlg_->findChild<QWidget*>("Bild1");
    auto* name = dlg_->findChild<QWidget*>("Bild2");
    auto* spot = dlg_->findChild<QWidget*>("Bild3");
    QVERIFY(pager != nullptr && name != nullptr && spot != nullptr);
    // Roughly square: the sides may differ by a fifth of the height, so a height of 50 allows 10
    // pixels.
    QVERIFY(qAbs(pager->width() - pager->height()) <= pager->height() / 5);
    QVERIFY(name->width() >= 2 * name->height());
    QVERIFY(name->x() > pager->x() && qAbs(name->y() - pager->y()) < 5);
    QVERIFY(version->y() > pager->geometry().bottom());
    QVERIFY(spot->width() <= 10 && spot->height() <= 10);
    // The spot has to count as visible although it paints nothing of its own, because a hidden
    // widget gets no mouse events.
    QVERIFY(spot->isVisible());
    // The logos are drawn; the hidden spot is not.
    QVERIFY(Colours(pager) > 8);
    QVERIFY(Colours(name) > 8);
    // One colour is the plain background, so nothing gives the spot away.
    QCOMPARE(Colours(spot), 1);
}

void FrmInfoTest::hiddenSpotNamesReleaseDate() {
    OpenActive();
    auto* spot = dlg_->findChild<QWidget*>("Bild3");
    QVERIFY(spot != nullptr);
    // Kept to show that the double click does not move the window, which can be dragged elsewhere.
    const QPoint before = dlg_->pos();
    MessageBoxAnswerer answerer;
    // Set before the double click, since the message box may already be open and waiting when that
    // call is still running.
    answerer.Answer(QMessageBox::Ok);
    QTest::mouseDClick(spot, Qt::LeftButton);
    QTRY_COMPARE(answerer.Texts(), QStringList({"Rufblitz 1.20 vom 19.06.1995"}));
    QCOMPARE(answerer.Icons(), QList<QMessageBox::Icon>({QMessageBox::NoIcon}));
    QVERIFY(dlg_->isVisible());
    QCOMPARE(dlg_->pos(), before);
}

void FrmInfoTest::closes_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("Esc") << int(Qt::Key_Escape) << int(QDialog::Rejected);
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(QDialog::Accepted);
    // The access key comes from the & in "&Ach so...", so a changed button text changes this row
    // too.
    QTest::newRow("Alt+A") << int(Qt::Key_A) << int(QDialog::Accepted);
}

void FrmInfoTest::closes() {
    QFETCH(int, key);
    QFETCH(int, result);
    OpenActive();
    // Only the A needs Alt; Esc and Return are sent without a modifier.
    QTest::keyClick(dlg_.get(), Qt::Key(key), key == Qt::Key_A ? Qt::AltModifier : Qt::NoModifier);
    QTRY_VERIFY(!dlg_->isVisible());  // an access key clicks the button after a short flash
    QCOMPARE(dlg_->result(), result);
}

void FrmInfoTest::movesByBackgroundOnly_data() {
    QTest::addColumn<QString>("element");
    QTest::addColumn<bool>("moves");
    // An empty name stands for the dialog itself.
    QTest::newRow("background") << "" << true;
    QTest::newRow("version label") << "txtVersion" << false;
    QTest::newRow("pager logo") << "Bild1" << false;
    QTest::newRow("name logo") << "Bild2" << false;
    QTest::newRow("hidden spot") << "Bild3" << false;
}

void FrmInfoTest::movesByBackgroundOnly() {
    QFETCH(QString, element);
    QFETCH(bool, moves);
    OpenActive();
    QWidget* target = element.isEmpty() ? dlg_.get() : dlg_->findChild<QWidget*>(element);
    QVERIFY(target != nullptr);
    // Background: the strip between the line and the button's left edge.
    const QPoint grip = element.isEmpty() ? QPoint(dlg_->width() / 3, dlg_->height() - 12)
                                          : QPoint(target->width() / 2, target->height() / 2);
    // Events go straight to the target, so a badly placed grip would go unnoticed; this makes sure
    // that no child covers the point.
    QVERIFY(!element.isEmpty() || dlg_->childAt(grip) == nullptr);
    const QPoint before = dlg_->pos();
    // Positions are relative to the target, and the move of 25 by 15 pixels is made with the
    // button still down.
    QTest::mousePress(target, Qt::LeftButton, {}, grip);
    QTest::mouseMove(target, grip + QPoint(25, 15));
    QTest::mouseRelease(target, Qt::LeftButton, {}, grip + QPoint(25, 15));
    // Qt hands a mouse event that a child ignores to its parent, so the rows with false also show
    // that a press on a child does not start a drag. Only the fact of moving is compared, not the
    // distance.
    QCOMPARE(dlg_->pos() != before, moves);
}

QTEST_MAIN(FrmInfoTest)
#include "tst_frminfo.moc"
