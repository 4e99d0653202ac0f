/*
 * Runs a modal term lookup against a server lexicon and hands back the chosen entry as one string.
 * A search first asks for the match count and fetches the entries only when the count is within
 * the limit; the reply becomes tree nodes, and expanding a category asks for its members in the
 * same way. FExtend and FI10Active shape each request and are reset as the text or the buttons
 * change, so the order in which they are set matters. The default button moves between Search and
 * OK as the user goes from typing to choosing. LookUpCode sets up the dialog before showing it,
 * because the first show event consumes the settings.
 */
#include "encounter/fDSNLex.h"

#include "broker/busycursor.h"
#include "broker/rpccall.h"
#include "common/formscaling.h"
#include "common/msgbox.h"
#include "common/pieces.h"
#include "common/textmetrics.h"
#include "common/workstation.h"
#include "controls/captionedit.h"
#include "controls/qn508accessibilitymanager.h"
#include "controls/qn508statictext.h"
#include "encounter/lexrules.h"
#include "encounter/treegrid.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// The list panel's inner margins, left and right.
constexpr int kListMargin = 11;

// The same hint serves as the mouse tooltip and as the text registered for assistive technology,
// so a caller gives it once. The parent widget owns the button. An empty hint is allowed when the
// real one is set later, as setICD10Active does for the extended search.
QPushButton *makeButton(const char *name, const char *text, const char *hint, QWidget *parent,
                        TQN508AccessibilityManager *access)
{
    auto *b = new QPushButton(QString::fromLatin1(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(QString::fromLatin1(hint));
    access->setHint(b, QString::fromLatin1(hint));
    // The default button is chosen by the dialog's rules, never by the focus.
    b->setAutoDefault(false);
    return b;
}

// Copies one parsed entry into a node. A placeholder still shows its text in the tree, but its
// CodeDescription stays empty so the row carries no description of its own. A field added here
// must also be added to entryOfNode if the result string is to use it.
void setEntryFields(TLexTreeNode *node, const cvn::LexEntry &e)
{
    node->VUID = e.vuid;
    node->setText(e.text);
    node->CodeDescription = e.placeholder ? QString() : e.text;
    node->CodeSys = e.codeSys;
    node->Code = e.code;
    node->ParentIndex = e.parentIndex;
    node->CodeIEN = e.codeIen;
    node->TargetCode = e.targetCode;
}

// Goes the other way from setEntryFields, so that lexResultString can work on a plain entry
// without knowing the tree. The placeholder flag is not stored in the node and therefore keeps its
// default here.
cvn::LexEntry entryOfNode(const TLexTreeNode &node)
{
    cvn::LexEntry e;
    e.vuid = node.VUID;
    e.text = node.text();
    e.codeSys = node.CodeSys;
    e.code = node.Code;
    e.targetCode = node.TargetCode;
    e.codeIen = node.CodeIEN;
    e.parentIndex = node.ParentIndex;
    return e;
}

// An entry that may be accepted: neither a category nor the placeholder under one.
bool acceptable(const TLexTreeNode *node)
{
    // A VUID of "+" marks a category. An entry without a VUID still passes if it has a Code; only
    // when both are empty does it count as a placeholder. A null node, meaning no selection, is
    // refused as well.
    return node && node->VUID != u"+" && !(node->VUID.isEmpty() && node->Code.isEmpty());
}

// Gives the row among the item's siblings as the tree stands now, so the number is outdated after
// a sort. The item must already belong to a tree, because a top-level item is looked up through
// treeWidget(). The casts are there because Qt's index functions take a non-const pointer, though
// they change nothing.
int siblingIndex(const QTreeWidgetItem *item)
{
    if (QTreeWidgetItem *parent = item->parent())
        return parent->indexOfChild(const_cast<QTreeWidgetItem *>(item));
    return item->treeWidget()->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(item));
}

} // namespace

TfrmDSNLex::TfrmDSNLex(cvn::LexiconCall call, QWidget *owner)
    : QDialog(owner)
    , m_call(std::move(call))
{
    setObjectName(QStringLiteral("frmDSNLex"));
    setWindowTitle(QStringLiteral("Lookup Other Diagnosis"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    m_access = new TQN508AccessibilityManager(this);
    m_access->setAccessibleText(this, QStringLiteral("Other Diagnosis search dialog"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    pnlSearch = new QWidget(this);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    pnlSearch->setMinimumHeight(52);
    lblSearch = new QLabel(QStringLiteral("Search for Diagnosis:"), pnlSearch);
    lblSearch->setObjectName(QStringLiteral("lblSearch"));
    lblSearch->setWordWrap(true);
    txtSearch = new TCaptionEdit(pnlSearch);
    txtSearch->setObjectName(QStringLiteral("txtSearch"));
    txtSearch->setCaption(QStringLiteral("Search for Diagnosis"));
    lblSearch->setBuddy(txtSearch);
    cmdSearch =
        makeButton("cmdSearch", "&Search", "Click to execute the search.", pnlSearch, m_access);
    auto *searchLayout = new QGridLayout(pnlSearch);
    searchLayout->setContentsMargins(11, 3, 11, 3);
    searchLayout->addWidget(lblSearch, 0, 0, 1, 2);
    searchLayout->addWidget(txtSearch, 1, 0);
    searchLayout->addWidget(cmdSearch, 1, 1);

    pnlList = new QWidget(this);
    pnlList->setObjectName(QStringLiteral("pnlList"));
    lblSelect =
        new TQN508StaticText(QStringLiteral("Select from one of the following items:"), pnlList);
    lblSelect->setObjectName(QStringLiteral("lblSelect"));
    lblSelect->hide();
    tgfLex = new TTreeGridFrame(pnlList);
    tgfLex->setObjectName(QStringLiteral("tgfLex"));
    tgfLex->setTitle(QStringLiteral("Term"));
    tgfLex->setDescTitle(QStringLiteral("Description:  "));
    tgfLex->setCodeTitle(QStringLiteral("SNOMED CT:  "));
    tgfLex->setTargetTitle(QStringLiteral("ICD-10-CM:  "));
    auto *listLayout = new QVBoxLayout(pnlList);
    listLayout->setContentsMargins(kListMargin, 0, kListMargin, 0);
    listLayout->addWidget(lblSelect);
    listLayout->addWidget(tgfLex, 1);

    auto *pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->setMinimumHeight(25);
    pnlButtons->setMaximumHeight(33);
    cmdExtendedSearch = makeButton("cmdExtendedSearch", "&Extend Search", "", pnlButtons, m_access);
    cmdExtendedSearch->hide();
    cmdExtendedSearch->setEnabled(false);
    cmdOK = makeButton("cmdOK", "&OK", "Click to accept selected term.", pnlButtons, m_access);
    cmdOK->setEnabled(false);
    cmdCancel =
        makeButton("cmdCancel", "&Cancel", "Click to cancel the search.", pnlButtons, m_access);
    auto *buttonLayout = new QHBoxLayout(pnlButtons);
    buttonLayout->setContentsMargins(kListMargin, 3, kListMargin, 3);
    buttonLayout->addWidget(cmdExtendedSearch);
    buttonLayout->addStretch(1);
    buttonLayout->addWidget(cmdOK);
    buttonLayout->addWidget(cmdCancel);

    lblStatus = new TQN508StaticText(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setFixedHeight(25);
    lblStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The status line is heard with what it is and what it says.
    m_access->setValueName(lblStatus,
                           [this]() {
                               return cvn::spokenValue(QStringLiteral("Search status:"),
                                                       lblStatus->caption());
                           },
                           {lblStatus});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlSearch);
    layout->addWidget(pnlList, 1);
    layout->addWidget(pnlButtons);
    layout->addWidget(lblStatus);

    // Typing comes first, so Enter starts as Search. From here on, txtSearchChange, search and the
    // tree handlers move the default by hand.
    cmdSearch->setDefault(true);
    setMinimumSize(640, 480);
    resize(640, 480);
    FitFormToFont(this);

    connect(txtSearch, &QLineEdit::textChanged, this, &TfrmDSNLex::txtSearchChange);
    connect(cmdSearch, &QPushButton::clicked, this, &TfrmDSNLex::cmdSearchClick);
    connect(cmdExtendedSearch, &QPushButton::clicked, this, &TfrmDSNLex::cmdExtendedSearchClick);
    connect(cmdOK, &QPushButton::clicked, this, &TfrmDSNLex::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &TfrmDSNLex::reject);
    QTreeWidget *tv = tgfLex->tree();
    // After the frame's own handler, which has moved the detail panel to the new node.
    connect(tv, &QTreeWidget::currentItemChanged, this, &TfrmDSNLex::tvChange);
    connect(tv, &QTreeWidget::itemClicked, this, &TfrmDSNLex::tvClick);
    connect(tv, &QTreeWidget::itemDoubleClicked, this, &TfrmDSNLex::tvDblClick);
    connect(tgfLex, &TTreeGridFrame::nodeExpanding, this, &TfrmDSNLex::expandCategory);
    tv->installEventFilter(this);
    // This call comes last because it writes to the tree frame, the extended search button and the
    // accessibility manager, which must all exist. It also replaces the provisional target title
    // and the empty hint given above.
    setICD10Active(false);
}

void TfrmDSNLex::setLexApp(int app)
{
    FLexApp = app;
    const cvn::LexAppTexts texts = cvn::lexAppTexts(app);
    // An application without its own caption or label keeps the text already in place, which is
    // the constructor's on a new dialog. Call this before the first show: showEvent puts the
    // message in front of the label, and setting the label afterwards would wipe the message out.
    if (!texts.caption.isEmpty())
        setWindowTitle(texts.caption);
    if (!texts.searchLabel.isEmpty())
        lblSearch->setText(texts.searchLabel);
}

// Switches everything that names the diagnosis coding system together: the target title in the
// detail panel and the hint of the extended search button. It does not touch FExtend, which
// follows the flag only at the next text change or after an extended search.
void TfrmDSNLex::setICD10Active(bool active)
{
    FI10Active = active;
    FICDVersion = cvn::icdVersion(active);
    const QString system = cvn::diagnosisSystemName(active);
    tgfLex->setTargetTitle(system + u":  ");
    const QString hint = u"Search " + system + u" Diagnoses...";
    cmdExtendedSearch->setToolTip(hint);
    m_access->setHint(cmdExtendedSearch, hint);
}

QString TfrmDSNLex::dateText() const
{
    return cvn::rpcFloatText(FDate);
}

std::optional<QStringList> TfrmDSNLex::callServer(const QString &procedure,
                                                  const QStringList &params)
{
    // Invoking an empty std::function would throw, so a dialog built without a call behaves as if
    // each request had failed, and callers need just one failure path.
    if (!m_call)
        return std::nullopt;
    return m_call(procedure, params);
}

void TfrmDSNLex::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shownOnce)
        return;
    // The message is put in front of the label below, so running this part on a second show would
    // repeat the message and enlarge the window again.
    m_shownOnce = true;
    tgfLex->setShowDescription(true);
    tgfLex->setShowCode(!FSuppressCodes);
    tgfLex->setShowTargetCode(!FSuppressCodes && !FI10Active);
    tgfLex->setHorizPanelSpace(8);
    tgfLex->setVertPanelSpace(4);
    if (!FMessage.isEmpty()) {
        // The label wraps, so its height depends on its width. The window grows by exactly the
        // difference, leaving the tree its room: a label going from 16 to 58 pixels adds 42 to the
        // height.
        const int before = lblSearch->heightForWidth(lblSearch->width());
        lblSearch->setText(FMessage + u"\n\n" + lblSearch->text());
        const int added = lblSearch->heightForWidth(lblSearch->width()) - before;
        if (added > 0)
            resize(width(), height() + added);
    }
    applyClientWidth(tgfLex->contentsRect().width());
}

void TfrmDSNLex::keyPressEvent(QKeyEvent *event)
{
    // Enter on a focused button presses that button, not the dialog's default (Search or
    // OK): the buttons never take the default by the focus.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto *button = qobject_cast<QPushButton *>(focusWidget())) {
            // A disabled button does nothing, yet the key is still consumed; otherwise QDialog
            // would go on to press the default button instead.
            if (button->isEnabled())
                button->click();
            event->accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

bool TfrmDSNLex::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == tgfLex->tree()
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        cmdOK->setEnabled(tgfLex->SelectedNode() != nullptr);
    return QDialog::eventFilter(watched, event);
}

void TfrmDSNLex::setStatus(const QString &text)
{
    lblStatus->setCaption(text);
    // repaint draws at once, whereas update would only queue the drawing. The searching status
    // thus appears before the server calls that follow it in the same method.
    lblStatus->repaint();
}

// Any edit makes the listed matches outdated, so the dialog goes back to its searching state:
// Search is the default, the extended search is withdrawn and the tree is emptied.
void TfrmDSNLex::txtSearchChange()
{
    cmdSearch->setDefault(true);
    cmdOK->setDefault(false);
    cmdCancel->setDefault(false);
    cmdExtendedSearch->hide();
    cmdExtendedSearch->setEnabled(false);
    FExtend = FI10Active;
    QTreeWidget *tv = tgfLex->tree();
    if (tv->topLevelItemCount() > 0) {
        // The selection is dropped first because clear() deletes the nodes, and the frame should
        // not be left holding one of them. The window then shrinks back to its smallest lookup
        // width, since no terms need the room.
        tgfLex->setSelectedNode(nullptr);
        tv->clear();
        applyClientWidth(cvn::kLexMinWidth);
    }
}

// A diagnosis search outside ICD-10 always begins as the plain one, even if FExtend was set
// before. The target code is switched back on here because an extended search switches it off when
// it finishes.
void TfrmDSNLex::cmdSearchClick()
{
    if (!FI10Active && FLexApp == cvn::kLexDiagnosis)
        FExtend = false;
    if (!FSuppressCodes && !tgfLex->ShowTargetCode())
        tgfLex->setShowTargetCode(true);
    search();
}

// FExtend must be true before search() runs, as the label, the request and the status all read it.
// Afterwards it returns to the coding system's own value, so the next Search is not extended by
// accident. The button is hidden whatever the outcome and comes back only after another plain
// search with matches.
void TfrmDSNLex::cmdExtendedSearchClick()
{
    FExtend = true;
    search();
    cmdExtendedSearch->hide();
    cmdExtendedSearch->setEnabled(false);
    FExtend = FI10Active;
}

// Works in two steps, counting and then fetching, and leaves early with a cleared status line if a
// call fails or the count is too high. Those early exits leave the tree as it was, since it is
// changed only once the entries have arrived.
void TfrmDSNLex::search()
{
    if (txtSearch->text().isEmpty()) {
        ShowMsgBox(QString::fromLatin1(cvn::kLexEmptySearchText), QStringLiteral("Information"),
                   MB_ICONINFORMATION);
        return;
    }
    const QString label = cvn::lexSearchLabel(FLexApp, FExtend, FI10Active);
    bool extendNow = false;
    {
        // The busy cursor lasts for this block only, so it has ended before the extended search at
        // the bottom starts with a cursor of its own.
        const cvn::BusyCursor busy;
        setStatus(cvn::lexSearchingStatus(label));
        // The upper-case form goes into both requests, the too-many message and the exact-match
        // lookup in the tree; the edit box keeps what the user typed.
        const QString text = txtSearch->text().toUpper();
        const cvn::LexCall freqCall = cvn::lexFrequencyCall(text);
        const std::optional<QStringList> freq = callServer(freqCall.procedure, freqCall.parameters);
        if (!freq) {
            setStatus(QString());
            return;
        }
        const int matches = cvn::lexFrequency(*freq);
        // A count equal to the limit is still fetched; only one above it asks the user to refine
        // the term.
        if (matches > cvn::kMaxLexMatches) {
            ShowMsgBox(cvn::lexTooManyText(text, matches), QStringLiteral("Refine Search"),
                       MB_ICONINFORMATION);
            setStatus(QString());
            return;
        }
        const cvn::LexCall searchCall =
            cvn::lexSearchCall(FLexApp, FExtend, FI10Active, text, dateText());
        const std::optional<QStringList> lines =
            callServer(searchCall.procedure, searchCall.parameters);
        if (!lines) {
            setStatus(QString());
            return;
        }
        QTreeWidget *tv = tgfLex->tree();
        QString status;
        if (cvn::lexNoMatches(*lines)) {
            status = cvn::lexMatchStatus(0, FExtend, label);
            lblSelect->hide();
            // Focus goes back to the search box with its text selected, so the next keystroke
            // replaces the term that failed. The emptied tree stays disabled until a later search
            // finds something.
            txtSearch->setFocus(Qt::OtherFocusReason);
            txtSearch->selectAll();
            cmdOK->setEnabled(false);
            cmdOK->setDefault(false);
            tgfLex->setSelectedNode(nullptr);
            tv->clear();
            tv->setEnabled(false);
            cmdCancel->setDefault(false);
            cmdSearch->setDefault(true);
            // Only a plain diagnosis search can set this. The follow-up runs with FExtend true, so
            // it cannot set it again and the search repeats at most once.
            extendNow = !FExtend && FLexApp == cvn::kLexDiagnosis;
        } else {
            status = cvn::lexMatchStatus(static_cast<int>(lines->size()), FExtend, label);
            // The tree must be filled before sizeToTree, which measures the nodes' texts to choose
            // the window width.
            fillTree(*lines);
            sizeToTree();
            lblSelect->show();
            tv->setEnabled(true);
            tv->setFocus(Qt::OtherFocusReason);
            // A term that FindNode locates can be accepted right away; otherwise the user has to
            // choose from the list.
            if (tgfLex->FindNode(text)) {
                cmdOK->setEnabled(true);
                tv->setFocus(Qt::OtherFocusReason);
            } else {
                // Focusing the tree may have selected its first entry: nothing is chosen.
                tgfLex->setSelectedNode(nullptr);
                cmdOK->setEnabled(false);
                cmdOK->setDefault(false);
            }
            // The wider search is offered only after a plain diagnosis search on words. When the
            // typed text is a number, the button stays hidden.
            if (!FExtend && FLexApp == cvn::kLexDiagnosis
                && !cvn::isLexNumber(txtSearch->text(), cvn::decimalSeparator())) {
                cmdExtendedSearch->show();
                cmdExtendedSearch->setEnabled(true);
            }
            cmdSearch->setDefault(false);
        }
        // When an extended search follows at once, its own status replaces this one, so the "no
        // matches" text is not shown in between.
        if (!extendNow) {
            setStatus(status);
            if (FExtend)
                tgfLex->setShowTargetCode(false);
        }
    }
    // The plain diagnosis search found nothing: straight on to the extended one.
    if (extendNow)
        cmdExtendedSearchClick();
}

void TfrmDSNLex::fillTree(const QStringList &lines)
{
    QTreeWidget *tv = tgfLex->tree();
    tgfLex->setSelectedNode(nullptr);
    tv->clear();
    // Each parent is an index into this same list and a negative one means top level. With parents
    // -1, 0, 0 the first entry is a root and the next two become its children. A parent has to
    // come before its children, because nodes holds only the entries made so far.
    const std::vector<cvn::PlacedEntry> placed = cvn::placeLexEntries(lines);
    std::vector<TLexTreeNode *> nodes;
    nodes.reserve(placed.size());
    QList<QTreeWidgetItem *> top;
    for (const cvn::PlacedEntry &p : placed) {
        auto *node = new TLexTreeNode;
        setEntryFields(node, p.entry);
        if (p.parent >= 0)
            nodes[static_cast<size_t>(p.parent)]->addChild(node);
        else
            top.append(node);
        nodes.push_back(node);
    }
    // The roots join the tree together, which takes ownership of them and their children. Sorting
    // waits until then, as the parent indexes follow the server's order and not the displayed one.
    tv->addTopLevelItems(top);
    tv->sortItems(0, Qt::AscendingOrder);
}

void TfrmDSNLex::expandCategory(TLexTreeNode *node)
{
    if (!node || node->VUID != u"+")
        return;
    const cvn::BusyCursor busy;
    // The category's Code is sent as the search text, and extend is passed as true whatever
    // FExtend says, so expanding does not depend on the last search mode.
    const cvn::LexCall call = cvn::lexSearchCall(FLexApp, true, FI10Active, node->Code, dateText());
    const std::optional<QStringList> lines = callServer(call.procedure, call.parameters);
    // A failed call leaves the category as it was; one that finds nothing empties it.
    if (!lines)
        return;
    if (tgfLex->SelectedNode() && tgfLex->SelectedNode()->parent() == node)
        tgfLex->setSelectedNode(nullptr);
    // takeChildren only detaches the nodes and leaves the caller to delete them. Old members, or
    // the placeholder, go before new ones are added, so expanding again does not produce
    // duplicates.
    qDeleteAll(node->takeChildren());
    if (!cvn::lexNoMatches(*lines)) {
        const std::vector<cvn::PlacedEntry> members =
            cvn::memberLexEntries(*lines, siblingIndex(node));
        std::vector<TLexTreeNode *> made;
        for (const cvn::PlacedEntry &m : members) {
            auto *child = new TLexTreeNode;
            setEntryFields(child, m.entry);
            // Indexes count within this reply only. A negative parent hangs the member directly
            // under the category, not at the top of the tree as in fillTree.
            if (m.parent >= 0)
                made[static_cast<size_t>(m.parent)]->addChild(child);
            else
                node->addChild(child);
            made.push_back(child);
        }
    }
    node->sortChildren(0, Qt::AscendingOrder);
    tgfLex->tree()->viewport()->update();
}

// Follows the current node in both directions: an acceptable one makes OK the default, while a
// category, a placeholder or no node at all disables it.
void TfrmDSNLex::tvChange()
{
    if (acceptable(tgfLex->SelectedNode())) {
        cmdOK->setEnabled(true);
        cmdOK->setDefault(true);
        cmdSearch->setDefault(false);
    } else {
        cmdOK->setEnabled(false);
        cmdOK->setDefault(false);
    }
}

// Clicking the node that is already current emits no currentItemChanged, so the click has to make
// OK the default again itself. It only ever enables; disabling is left to tvChange.
void TfrmDSNLex::tvClick()
{
    if (acceptable(tgfLex->SelectedNode())) {
        cmdOK->setEnabled(true);
        cmdOK->setDefault(true);
        cmdSearch->setDefault(false);
    }
}

void TfrmDSNLex::tvDblClick()
{
    tvClick();
    // Double-clicking a category must not close the dialog, so the node is tested again before
    // accepting.
    if (acceptable(tgfLex->SelectedNode()))
        cmdOKClick();
}

void TfrmDSNLex::cmdOKClick()
{
    const TLexTreeNode *node = tgfLex->SelectedNode();
    if (!node)
        return;
    bool codeFailed = false;
    // The lambda looks up the code by the node's VUID and hands it to lexResultString. It can
    // return only a string, so codeFailed carries a failed call out to the check below. value(0)
    // gives an empty string when the reply has no lines.
    const QString result = cvn::lexResultString(FLexApp, entryOfNode(*node), [&]() {
        const cvn::LexCall call = cvn::lexCodeCall(node->VUID, FLexApp, dateText());
        const std::optional<QStringList> lines = callServer(call.procedure, call.parameters);
        if (!lines) {
            codeFailed = true;
            return QString();
        }
        return Piece(lines->value(0), u'^', 1);
    });
    // Without the code there is nothing to return: the dialog stays for another try.
    if (codeFailed)
        return;
    // The result is stored before accept() ends exec(), since LookUpCode reads it straight
    // afterwards.
    FCode = result;
    accept();
}

void TfrmDSNLex::reject()
{
    // The Cancel button, Escape and the close box all arrive here, so a cancelled lookup returns
    // an empty string.
    FCode.clear();
    QDialog::reject();
}

void TfrmDSNLex::sizeToTree()
{
    const QFont f = font();
    int widest = 0;
    // The measuring recurses through every level, so a long term inside a collapsed category
    // counts too. An empty tree leaves the width at 0.
    const std::function<void(QTreeWidgetItem *)> measure = [&](QTreeWidgetItem *item) {
        widest = std::max(widest, TextWidthForFont(f, item->text(0)));
        for (int i = 0; i < item->childCount(); ++i)
            measure(item->child(i));
    };
    QTreeWidget *tv = tgfLex->tree();
    for (int i = 0; i < tv->topLevelItemCount(); ++i)
        measure(tv->topLevelItem(i));
    // The width of a window here is its client width, so the client-width rule always
    // applies: the text's width plus the margins and the frame's border.
    applyClientWidth(cvn::lexWantedWidth(widest));
}

void TfrmDSNLex::applyClientWidth(int value)
{
    QWidget *main = parentWidget() ? parentWidget()->window() : nullptr;
    // The frame's border is what remains when its contents width is taken from its full width: 620
    // less 618 gives 2. Without a parent window, 0 is passed as the main width.
    const int border = tgfLex->width() - tgfLex->contentsRect().width();
    const int w = cvn::lexClientWidth(value, main ? main->width() : 0, 2 * kListMargin, border);
    resize(std::max(w, minimumWidth()), height());
    if (main) {
        // The dialog is centred horizontally after the resize, so the new width is used, and its
        // vertical position is kept. With a main window at 100 that is 1000 wide and a dialog of
        // 700, the left edge becomes 100 + 300 / 2 = 250.
        const QRect m = main->frameGeometry();
        move(m.left() + (m.width() - frameGeometry().width()) / 2, y());
    }
}

// The dialog lives on the stack for one lookup, so no text, matches or result carry over to the
// next. All setters run before exec(), because showEvent reads the message and the coding system
// just once.
QString LookUpCode(int app, bool extend, double date, const QString &message, bool icd10Active,
                   const cvn::LexiconCall &call, QWidget *owner)
{
    TfrmDSNLex dialog(call, owner);
    FitAlignedFormToFont(&dialog);
    dialog.setLexApp(app);
    dialog.setDate(date);
    dialog.setICD10Active(icd10Active);
    dialog.setMessage(message);
    dialog.setExtend(app == cvn::kLexDiagnosis ? true : extend);
    dialog.exec();
    return dialog.code();
}
