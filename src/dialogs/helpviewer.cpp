// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/helpviewer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

namespace rufblitz {

namespace {

QString TopicHtml(const HelpTopic& topic, const QList<HelpTopic>& all) {
    QString html = QStringLiteral("<h2>%1</h2>").arg(topic.Title.toHtmlEscaped());
    bool inList = false;
    for (const QString& para : topic.Body.split(QStringLiteral("\n\n"))) {
        for (const QString& raw : para.split(QLatin1Char('\n'))) {
            const QString line = raw.trimmed();
            if (line.startsWith(QLatin1String("- "))) {
                if (!inList) {
                    html += QStringLiteral("<ul>");
                    inList = true;
                }
                html += QStringLiteral("<li>%1</li>").arg(line.mid(2).toHtmlEscaped());
                continue;
            }
            if (inList) {
                html += QStringLiteral("</ul>");
                inList = false;
            }
            if (!line.isEmpty()) {
                html += line.toHtmlEscaped() + QLatin1Char(' ');
            }
        }
        if (inList) {
            html += QStringLiteral("</ul>");
            inList = false;
        }
        html += QStringLiteral("<p></p>");
    }
    QStringList links;
    for (int c : topic.SeeAlso) {
        for (const HelpTopic& t : all) {
            if (t.Context == c) {
                links << QStringLiteral("<a href=\"topic:%1\">%2</a>")
                             .arg(c)
                             .arg(t.Title.toHtmlEscaped());
                break;
            }
        }
    }
    if (!links.isEmpty()) {
        html +=
            QStringLiteral("<p><b>Siehe auch:</b> %1</p>").arg(links.join(QStringLiteral(", ")));
    }
    return html;
}

QAccessibleInterface* HelpWindowAccessible(const QString& className, QObject* object);

}  // namespace

// The window: a search box and the topic list on the left, the topic on the right.
class HelpWindow final : public QWidget {
  public:
    HelpWindow(const QList<HelpTopic>* topics, QWidget* owner)
        : QWidget(owner, Qt::Window), topics_(topics) {
        static const bool installed = [] {
            QAccessible::installFactory(&HelpWindowAccessible);
            return true;
        }();
        Q_UNUSED(installed);
        setObjectName(QStringLiteral("frmHilfe"));
        setWindowTitle(QStringLiteral("Rufblitz-Hilfe"));
        setAttribute(Qt::WA_DeleteOnClose);
        resize(640, 420);

        auto* label = new QLabel(QStringLiteral("&Suchen nach:"), this);
        label->setObjectName(QStringLiteral("lblSuchen"));
        search_ = new QLineEdit(this);
        search_->setObjectName(QStringLiteral("txtSuchen"));
        label->setBuddy(search_);
        list_ = new QListWidget(this);
        list_->setObjectName(QStringLiteral("lstThemen"));
        text_ = new QTextBrowser(this);
        text_->setObjectName(QStringLiteral("txtThema"));
        // What a screen reader calls them, as they have no label of their own.
        search_->setAccessibleName(QStringLiteral("Suchen nach"));
        list_->setAccessibleName(QStringLiteral("Themen"));
        text_->setAccessibleName(QStringLiteral("Thema"));
        text_->setOpenLinks(false);
        auto* contents = new QPushButton(QStringLiteral("&Inhalt"), this);
        contents->setObjectName(QStringLiteral("cmdInhalt"));
        auto* close = new QPushButton(QStringLiteral("S&chließen"), this);
        close->setObjectName(QStringLiteral("cmdSchliessen"));

        auto* left = new QVBoxLayout;
        left->addWidget(label);
        left->addWidget(search_);
        left->addWidget(list_, 1);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(contents);
        buttons->addWidget(close);
        left->addLayout(buttons);
        auto* layout = new QHBoxLayout(this);
        layout->addLayout(left, 1);
        layout->addWidget(text_, 2);

        connect(search_, &QLineEdit::textChanged, this, [this](const QString& key) { Fill(key); });
        connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
            if (row >= 0) {
                ShowContext(list_->item(row)->data(Qt::UserRole).toInt());
            }
        });
        connect(text_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
            if (url.scheme() == QLatin1String("topic")) {
                ShowTopic(url.path().toInt());
            }
        });
        connect(contents, &QPushButton::clicked, this, [this] { ShowContents(); });
        connect(close, &QPushButton::clicked, this, &QWidget::close);
        // Esc closes the window as it closes every other window of the program, wherever the
        // focus is in it.
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        connect(escape, &QShortcut::activated, this, &QWidget::close);
        Fill({});
        // Every title whole, at any scale, without scrolling sideways.
        list_->setMinimumWidth(list_->sizeHintForColumn(0) + 2 * list_->frameWidth() +
                               list_->verticalScrollBar()->sizeHint().width());
    }

    void ShowTopic(int context) {
        search_->blockSignals(true);
        search_->clear();
        search_->blockSignals(false);
        Fill({});
        for (int row = 0; row < list_->count(); ++row) {
            if (list_->item(row)->data(Qt::UserRole).toInt() == context) {
                list_->setCurrentRow(row);
                ShowContext(context);
                return;
            }
        }
        ShowContents(QStringLiteral("Zu diesem Thema gibt es keine Hilfe."));
    }

    void ShowContents(const QString& note = {}) {
        QString html = QStringLiteral("<h2>Inhalt</h2>");
        if (!note.isEmpty()) {
            html += QStringLiteral("<p><i>%1</i></p>").arg(note.toHtmlEscaped());
        }
        html += QStringLiteral("<ul>");
        for (const HelpTopic& t : *topics_) {
            html += QStringLiteral("<li><a href=\"topic:%1\">%2</a></li>")
                        .arg(t.Context)
                        .arg(t.Title.toHtmlEscaped());
        }
        html += QStringLiteral("</ul>");
        text_->setHtml(html);
        shown_ = 0;
    }

    void ShowSearch() {
        search_->clear();
        search_->setFocus();
        ShowContents();
    }

    void Reload() { Fill(search_->text()); }
    int Shown() const { return shown_; }

  private:
    void Fill(const QString& key) {
        list_->blockSignals(true);
        list_->clear();
        for (const HelpTopic& t : SearchHelp(*topics_, key)) {
            auto* item = new QListWidgetItem(t.Title, list_);
            item->setData(Qt::UserRole, t.Context);
        }
        list_->blockSignals(false);
    }

    void ShowContext(int context) {
        for (const HelpTopic& t : *topics_) {
            if (t.Context == context) {
                text_->setHtml(TopicHtml(t, *topics_));
                shown_ = context;
                return;
            }
        }
    }

    const QList<HelpTopic>* topics_;
    QLineEdit* search_;
    QListWidget* list_;
    QTextBrowser* text_;
    int shown_ = 0;
};

namespace {

// A window to a screen reader, as every other window of the program; a plain widget would be a
// filler.
QAccessibleInterface* HelpWindowAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("QWidget") && dynamic_cast<HelpWindow*>(object) != nullptr) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    }
    return nullptr;
}

}  // namespace

HelpViewer::HelpViewer(QObject* parent) : QObject(parent) {}

HelpViewer::~HelpViewer() {
    Quit();
}

void HelpViewer::SetHelpFile(const QString& path) {
    path_ = path;
    loadedStamp_ = {};
}

QWidget* HelpViewer::Window() const {
    return window_;
}

bool HelpViewer::Load(QWidget* owner) {
    const QFileInfo info(path_);
    if (info.isFile() && info.lastModified() == loadedStamp_ && !topics_.isEmpty()) {
        return true;
    }
    QFile file(path_);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        QMessageBox::critical(owner, QStringLiteral("Rufblitz"),
                              QStringLiteral("Die Hilfedatei konnte nicht geöffnet werden:\n%1")
                                  .arg(path_.isEmpty() ? QStringLiteral("RUFBLITZ.HLP") : path_));
        return false;
    }
    topics_ = ParseHelpFile(QString::fromUtf8(file.readAll()));
    loadedStamp_ = info.lastModified();
    if (window_ != nullptr) {
        window_->Reload();
    }
    return true;
}

HelpWindow* HelpViewer::EnsureWindow(QWidget* owner) {
    // Help asked for from a modal dialog must not be blocked by that dialog: it then belongs to
    // the dialog while the dialog is open.
    QWidget* parent =
        QApplication::activeModalWidget() != nullptr ? QApplication::activeModalWidget() : owner;
    if (window_ == nullptr) {
        window_ = new HelpWindow(&topics_, parent);
    } else if (window_->parentWidget() != parent) {
        const QRect where = window_->geometry();
        window_->setParent(parent, Qt::Window);
        window_->setGeometry(where);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
    return window_;
}

void HelpViewer::ShowTopic(int context, QWidget* owner) {
    if (Load(owner)) {
        EnsureWindow(owner)->ShowTopic(context);
    }
}

void HelpViewer::ShowContents(QWidget* owner) {
    if (Load(owner)) {
        EnsureWindow(owner)->ShowContents();
    }
}

void HelpViewer::ShowSearch(QWidget* owner) {
    if (Load(owner)) {
        EnsureWindow(owner)->ShowSearch();
    }
}

void HelpViewer::Quit() {
    if (window_ != nullptr) {
        window_->close();
    }
}

}  // namespace rufblitz

// In this object rather than in one with every class's: what links a part gets only that part.
#include "moc_helpviewer.cpp"
