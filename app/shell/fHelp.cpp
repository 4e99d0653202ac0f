/*
 * Shows an HTML help file in a text browser beside a list of topics drawn from the file's markup.
 * showTopic has load read the file and fill the list, then selects the matching topic and scrolls
 * to its anchor. Each list item keeps its anchor under Qt::UserRole, so a chosen item can scroll
 * the text.
 */
#include "app/shell/fHelp.h"

#include "controls/qn508accessibilitymanager.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace cvn {

QString helpAnchorFor(const QString &keyword)
{
    QString anchor = keyword;
    anchor.remove(u' ');
    return anchor;
}

} // namespace cvn

TfrmHelp::TfrmHelp(QWidget *parent)
    : QDialog(parent)
    , lstContents(new QListWidget(this))
    , txtHelp(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Corvane Help"));
    lstContents->setObjectName(QStringLiteral("lstContents"));
    lstContents->setMaximumWidth(200);
    txtHelp->setObjectName(QStringLiteral("txtHelp"));
    txtHelp->setOpenExternalLinks(false);
    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    // Neither pane has a label of its own.
    auto *access = new TQN508AccessibilityManager(this);
    access->setAccessibleText(lstContents, QStringLiteral("Help topics"));
    access->setAccessibleText(txtHelp, QStringLiteral("Help text"));

    auto *panes = new QHBoxLayout;
    panes->addWidget(lstContents);
    panes->addWidget(txtHelp, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(panes, 1);
    layout->addLayout(buttons);
    resize(640, 480);

    // Activation also covers the keyboard. Where one click raises both signals, the second merely
    // repeats the same scroll.
    connect(lstContents, &QListWidget::itemActivated, this, &TfrmHelp::lstContentsActivated);
    connect(lstContents, &QListWidget::itemClicked, this, &TfrmHelp::lstContentsActivated);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

void TfrmHelp::load(const QString &file)
{
    if (file == m_file)
        return;
    // Remembered before the file is opened, so a path that failed is not tried again until another
    // path has been loaded.
    m_file = file;
    lstContents->clear();
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        txtHelp->setPlainText(QStringLiteral("The help file %1 could not be read.").arg(file));
        return;
    }
    const QString html = QString::fromUtf8(in.readAll());
    // Relative images and links resolve against the help file's folder.
    txtHelp->setSearchPaths({QFileInfo(file).absolutePath()});
    txtHelp->setHtml(html);
    // The topics are the file's headings and terms that carry an id.
    static const QRegularExpression topic(
        QStringLiteral(R"re(<(h[1-3]|dt)\s+id="([^"]+)"[^>]*>(.*?)</\1>)re"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    // A heading or term is listed only when id is its first attribute, in lower case and double
    // quotes. Group 2 becomes the anchor; group 3, without inner tags and extra blanks, becomes
    // the title.
    for (QRegularExpressionMatchIterator it = topic.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString title = m.captured(3);
        title.remove(tags);
        auto *item = new QListWidgetItem(title.simplified(), lstContents);
        item->setData(Qt::UserRole, m.captured(2));
        // Terms are indented only now, because simplified() would strip the leading blanks.
        if (m.captured(1) == u"dt")
            item->setText(QStringLiteral("    ") + item->text());
    }
}

void TfrmHelp::showTopic(const QString &file, const QString &anchor)
{
    load(file);
    // Listed ids have at least one character, so an empty anchor selects no row.
    for (int i = 0; i < lstContents->count(); ++i) {
        if (lstContents->item(i)->data(Qt::UserRole).toString() == anchor) {
            lstContents->setCurrentRow(i);
            break;
        }
    }
    if (anchor.isEmpty())
        txtHelp->moveCursor(QTextCursor::Start);
    else
        txtHelp->scrollToAnchor(anchor);
    show();
    raise();
    activateWindow();
    txtHelp->setFocus(Qt::OtherFocusReason);
}

void TfrmHelp::lstContentsActivated()
{
    // The list has no current item after a failed load.
    if (QListWidgetItem *item = lstContents->currentItem())
        txtHelp->scrollToAnchor(item->data(Qt::UserRole).toString());
}
