/*
 * Shows lexicon entries in a tree and the selected entry's description, code and target code in
 * three rows below it. A change of the current item goes through tvChange to setSelectedNode,
 * which brings selection and current item together and then has refreshDetail fill the rows;
 * layoutDetail measures the texts and sizes the rows. Switches, spacings, font and width changes
 * lead to layoutDetail as well, so it needs all the widgets to exist. An expansion is passed on as
 * nodeExpanding, except while FindNode opens the ancestors of its match.
 */
#include "encounter/treegrid.h"

#include "common/textmetrics.h"
#include "encounter/lexrules.h"
#include "encounter/treegridlayout.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <functional>

namespace {

// The word breaks of the detail texts: a code or a parenthesis stays with its word.
const QString kOpeners = QStringLiteral("\"'([{");
const QString kClosers = QStringLiteral("\"'),-./:;=?]}");

QPlainTextEdit *makeMemo(const char *name, QWidget *parent)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(QString::fromLatin1(name));
    memo->setReadOnly(true);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setFocusPolicy(Qt::NoFocus);
    // The memo cannot scroll, so its whole text shows only if layoutDetail gives the row enough
    // height.
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // layoutDetail counts lines for the full memo width; a document margin would narrow the text
    // and make that count too low.
    memo->document()->setDocumentMargin(0);
    QPalette p = memo->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    memo->setPalette(p);
    return memo;
}

QLabel *makeCaption(const char *name, QWidget *parent)
{
    auto *caption = new QLabel(parent);
    caption->setObjectName(QString::fromLatin1(name));
    caption->setAlignment(Qt::AlignRight | Qt::AlignTop);
    return caption;
}

// A row caption ("Description:  ") as the spoken name of the text beside it.
QString captionName(const QString &caption)
{
    // Trimmed first because blanks follow the colon: "Code:  " becomes "Code:" and then "Code".
    QString name = caption.trimmed();
    if (name.endsWith(u':'))
        name.chop(1);
    return name;
}

} // namespace

TLexTreeNode::TLexTreeNode()
    : QTreeWidgetItem(QTreeWidgetItem::UserType)
{ }

bool TLexTreeNode::operator<(const QTreeWidgetItem &other) const
{
    // other may be a plain item, so its text is read through the base class. Column 0 is compared
    // whatever column the tree sorts by.
    return QTreeWidgetItem::text(0).compare(other.text(0), Qt::CaseInsensitive) < 0;
}

TTreeGridFrame::TTreeGridFrame(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("TTreeGridFrame"));
    // The frame is a tab stop through its tree: Tab lands in the tree, never on the bare
    // frame, which a screen reader would announce as an unnamed box.
    setFocusPolicy(Qt::NoFocus);
    resize(426, 400);

    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setFixedHeight(24);
    stTitle = new QLabel(pnlTop);
    stTitle->setObjectName(QStringLiteral("stTitle"));
    stTitle->move(8, 4);
    // The top panel is as wide as the frame, so eventFilter learns of a new frame width from its
    // resize.
    pnlTop->installEventFilter(this);

    tv = new QTreeWidget(this);
    tv->setObjectName(QStringLiteral("tv"));
    tv->setHeaderHidden(true);
    tv->setColumnCount(1);
    tv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tv->setSelectionBehavior(QAbstractItemView::SelectRows);
    tv->setSelectionMode(QAbstractItemView::SingleSelection);
    tv->setMouseTracking(true); // hot tracking
    tv->setIndentation(19);
    tv->setFrameShape(QFrame::NoFrame);
    tv->setRootIsDecorated(true);
    // The one column spans the row, so a selection marks the whole row (the lookup widens
    // its dialog to the widest text).
    tv->header()->setStretchLastSection(true);
    tv->setAccessibleName(QStringLiteral("Matching terms"));
    setFocusProxy(tv);

    pnlHint = new QWidget(this);
    pnlHint->setObjectName(QStringLiteral("pnlHint"));
    pnlDesc = new QWidget(pnlHint);
    pnlDesc->setObjectName(QStringLiteral("pnlDesc"));
    pnlDescText = makeCaption("pnlDescText", pnlDesc);
    mmoDesc = makeMemo("mmoDesc", pnlDesc);
    pnlCode = new QWidget(pnlHint);
    pnlCode->setObjectName(QStringLiteral("pnlCode"));
    pnlCodeSys = makeCaption("pnlCodeSys", pnlCode);
    mmoCode = makeMemo("mmoCode", pnlCode);
    pnlTarget = new QWidget(pnlHint);
    pnlTarget->setObjectName(QStringLiteral("pnlTarget"));
    pnlTargetCodeSys = makeCaption("pnlTargetCodeSys", pnlTarget);
    mmoTargetCode = makeMemo("mmoTargetCode", pnlTarget);
    pnlSpace = new QWidget(this);
    pnlSpace->setObjectName(QStringLiteral("pnlSpace"));
    pnlSpace->setFixedHeight(8);
    for (QWidget *row : {pnlDesc, pnlCode, pnlTarget})
        row->setGeometry(0, 0, 426, 24);
    // Each title setter also names the memo beside the caption, so both widgets must exist by now.
    setDescTitle(QStringLiteral("Description:  "));
    setCodeTitle(QStringLiteral("Code:  "));
    setTargetTitle(QStringLiteral("Target Code:  "));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlTop);
    // The tree alone stretches; the other three have fixed heights, so it takes whatever they
    // leave.
    layout->addWidget(tv, 1);
    layout->addWidget(pnlHint);
    layout->addWidget(pnlSpace);

    connect(tv, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { tvChange(current); });
    connect(tv, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        // Only the frame's own nodes (a plain item added by hand is no lexicon entry).
        auto *node = dynamic_cast<TLexTreeNode *>(item);
        if (node && !m_revealing)
            Q_EMIT nodeExpanding(node);
    });
    layoutDetail();
}

TLexTreeNode *TTreeGridFrame::SelectedNode() const
{
    const QList<QTreeWidgetItem *> selected = tv->selectedItems();
    // In single selection mode the first item is the only one. A selected plain item gives null,
    // just as no selection does.
    return selected.isEmpty() ? nullptr : dynamic_cast<TLexTreeNode *>(selected.first());
}

void TTreeGridFrame::setSelectedNode(TLexTreeNode *node)
{
    // Qt keeps the selected and the current item apart, so a node that is selected but not current
    // still has to go through here.
    if (node != SelectedNode() || (node && tv->currentItem() != node)) {
        // Without the blocker setCurrentItem would emit currentItemChanged and come back here
        // through tvChange. Other listeners to the tree's own signals do not hear of this change
        // either.
        const QSignalBlocker block(tv);
        if (node) {
            tv->setCurrentItem(node);
            node->setSelected(true);
        } else {
            tv->clearSelection();
            tv->setCurrentItem(nullptr);
        }
    }
    // Runs even when the selection stayed the same, so selecting a node again shows fields changed
    // since.
    refreshDetail();
}

void TTreeGridFrame::tvChange(QTreeWidgetItem *current)
{
    // A plain item casts to null. If it is the selected one, SelectedNode is null as well, so it
    // keeps its selection and the visible memos are emptied.
    setSelectedNode(dynamic_cast<TLexTreeNode *>(current));
}

void TTreeGridFrame::refreshDetail()
{
    if (TLexTreeNode *node = SelectedNode()) {
        // isVisibleTo asks whether the memo would show once the frame does, so a frame not yet on
        // screen still gets its texts.
        if (mmoDesc->isVisibleTo(this))
            mmoDesc->setPlainText(node->CodeDescription);
        if (pnlCodeSys->isVisibleTo(this) && !node->CodeSys.isEmpty())
            pnlCodeSys->setText(node->CodeSys + u":  ");
        if (mmoCode->isVisibleTo(this) && !node->Code.isEmpty())
            mmoCode->setPlainText(node->Code);
        if (pnlTargetCodeSys->isVisibleTo(this) && !node->TargetCodeSys.isEmpty())
            pnlTargetCodeSys->setText(node->TargetCodeSys + u":  ");
        if (mmoTargetCode->isVisibleTo(this) && !node->TargetCode.isEmpty())
            mmoTargetCode->setPlainText(node->TargetCode);
    } else {
        for (QPlainTextEdit *memo : {mmoDesc, mmoCode, mmoTargetCode})
            if (memo->isVisibleTo(this))
                memo->clear();
    }
    // New texts can wrap to another number of lines and new captions can be wider, so the rows are
    // measured again.
    layoutDetail();
}

void TTreeGridFrame::layoutDetail()
{
    const QFont frameFont = font();
    // The frame's width: the panel itself may not have followed a resize yet.
    const int width = std::max(this->width(), 1);
    struct Row
    {
        bool shown;
        QWidget *panel;
        QLabel *caption;
        QPlainTextEdit *memo;
    };
    // The index ties a row to its input and to its top and height in the result, so all three must
    // keep the same order.
    const Row rows[3] = {{fShowDesc, pnlDesc, pnlDescText, mmoDesc},
                         {fShowCode, pnlCode, pnlCodeSys, mmoCode},
                         {fShowTargetCode, pnlTarget, pnlTargetCodeSys, mmoTargetCode}};
    std::array<cvn::DetailRowInput, 3> input;
    for (size_t i = 0; i < 3; ++i) {
        const Row &r = rows[i];
        const QString text = r.memo->toPlainText();
        const int lines = static_cast<int>(
            WrapTextToWidth(text, r.memo->width(), r.memo->fontMetrics(), kOpeners, kClosers)
                .size());
        // At least one line is counted, so an empty memo is measured like a one-line text.
        input[i] = {r.shown, std::max(lines, 1), TextHeightForFont(frameFont, text),
                    TextWidthForFont(frameFont, r.caption->text())};
    }
    const cvn::DetailLayout out = cvn::layoutDetailPanel(input, fHorizPanelSpace, fVertPanelSpace);
    for (size_t i = 0; i < 3; ++i) {
        const Row &r = rows[i];
        r.panel->setGeometry(0, out.tops[i], width, out.heights[i]);
        // The switch acts on the caption and memo, whose visibility refreshDetail tests; the row's
        // panel is not hidden, only given the computed geometry.
        r.caption->setVisible(r.shown);
        r.memo->setVisible(r.shown);
        r.caption->setGeometry(0, 0, out.captionWidth, out.heights[i]);
        // The memos share one left edge, the common caption width. In a frame narrower than that
        // the width stops at 0: 60 minus 90 gives 0, not -30.
        r.memo->setGeometry(out.captionWidth, 0, std::max(width - out.captionWidth, 0),
                            out.heights[i]);
    }
    // With its height fixed, the panel grows and shrinks at the expense of the tree above it.
    pnlHint->setFixedHeight(out.panelHeight);
}

void TTreeGridFrame::setShowDescription(bool show)
{
    fShowDesc = show;
    layoutDetail();
}

void TTreeGridFrame::setShowCode(bool show)
{
    fShowCode = show;
    layoutDetail();
}

void TTreeGridFrame::setShowTargetCode(bool show)
{
    fShowTargetCode = show;
    layoutDetail();
}

QString TTreeGridFrame::Title() const
{
    return stTitle->text();
}

void TTreeGridFrame::setTitle(const QString &title)
{
    stTitle->setText(title);
    // The label sits in no layout, so nothing else would fit it to the new text.
    stTitle->adjustSize();
    // From here on the title replaces "Matching terms" as the tree's spoken name.
    tv->setAccessibleName(title);
}

void TTreeGridFrame::setHorizPanelSpace(int space)
{
    fHorizPanelSpace = space;
    layoutDetail();
}

void TTreeGridFrame::setVertPanelSpace(int space)
{
    fVertPanelSpace = space;
    layoutDetail();
}

QString TTreeGridFrame::DescTitle() const
{
    return pnlDescText->text();
}

// Unlike the spacing setters, the three title setters do not run layoutDetail, so a changed
// caption width counts only from the next layout.
void TTreeGridFrame::setDescTitle(const QString &title)
{
    pnlDescText->setText(title);
    mmoDesc->setAccessibleName(captionName(title));
}

QString TTreeGridFrame::CodeTitle() const
{
    // The caption as it stands now: refreshDetail overwrites a visible one with the entry's coding
    // system, so after a SNOMED CT entry this returns "SNOMED CT:  ".
    return pnlCodeSys->text();
}

void TTreeGridFrame::setCodeTitle(const QString &title)
{
    pnlCodeSys->setText(title);
    // The spoken name comes from the title alone; refreshDetail changes the caption but not this
    // name.
    mmoCode->setAccessibleName(captionName(title));
}

QString TTreeGridFrame::TargetTitle() const
{
    return pnlTargetCodeSys->text();
}

void TTreeGridFrame::setTargetTitle(const QString &title)
{
    pnlTargetCodeSys->setText(title);
    mmoTargetCode->setAccessibleName(captionName(title));
}

int TTreeGridFrame::SeparatorSpace() const
{
    return pnlSpace->height();
}

void TTreeGridFrame::setSeparatorSpace(int space)
{
    pnlSpace->setFixedHeight(space);
}

TLexTreeNode *TTreeGridFrame::FindNode(const QString &AValue)
{
    TLexTreeNode *found = nullptr;
    // Tests an item before its children and stops at the first match. A plain item cannot match,
    // but its children are still searched. The std::function is captured by reference so that the
    // lambda can call itself.
    const std::function<bool(QTreeWidgetItem *)> visit = [&](QTreeWidgetItem *item) {
        auto *node = dynamic_cast<TLexTreeNode *>(item);
        if (node && cvn::lexTextMatches(node->text(), AValue)) {
            found = node;
            return true;
        }
        for (int i = 0; i < item->childCount(); ++i)
            if (visit(item->child(i)))
                return true;
        return false;
    };
    for (int i = 0; i < tv->topLevelItemCount() && !found; ++i)
        visit(tv->topLevelItem(i));
    // Leaves before anything is expanded or selected.
    if (!found)
        return nullptr;
    // itemExpanded arrives during setExpanded, so the flag must be set before the loop and cleared
    // after it; left set, it would silence the user's own expansions.
    m_revealing = true;
    // Starts at the parent, so the match itself is not expanded.
    for (QTreeWidgetItem *up = found->parent(); up; up = up->parent())
        up->setExpanded(true);
    m_revealing = false;
    tv->scrollToItem(found);
    // Also refills the detail rows, which the blocked tree signal would not do.
    setSelectedNode(found);
    return found;
}

void TTreeGridFrame::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // Text heights and caption widths are measured with the frame's font, so a new font makes the
    // old geometry stale.
    if (event->type() == QEvent::FontChange)
        layoutDetail();
}

bool TTreeGridFrame::eventFilter(QObject *watched, QEvent *event)
{
    // The panel's height is fixed, so a resize after the first means a new width, to which the
    // memos must be fitted. The event is only watched and still reaches the panel.
    if (watched == pnlTop && event->type() == QEvent::Resize)
        layoutDetail();
    return QFrame::eventFilter(watched, event);
}
