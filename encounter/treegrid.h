// TTreeGridFrame: lexicon entries as a tree with a detail panel under it whose rows
// (description, code, target code) follow the selected entry and grow to fit their text.
// The lookup dialog fills and expands the tree itself; the frame keeps the selection, the
// node lookup and the display switches.
#pragma once

#include <QFrame>
#include <QTreeWidget>
#include <QTreeWidgetItem>

class QLabel;
class QPlainTextEdit;

// A node of the frame's tree: the term text is the node's own text (column 0).
class TLexTreeNode : public QTreeWidgetItem
{
public:
    TLexTreeNode();

    QString VUID;
    QString Code;
    QString CodeSys;
    QString CodeIEN;
    QString CodeDescription;
    QString TargetCodeSys;
    QString TargetCode;
    QString TargetCodeIEN;
    QString TargetCodeDescription;
    QString ParentIndex;
    QString ResultLine;

    QString text() const { return QTreeWidgetItem::text(0); }
    void setText(const QString &text) { QTreeWidgetItem::setText(0, text); }

    // Alphabetical by text, case ignored, as the tree sorts every level.
    bool operator<(const QTreeWidgetItem &other) const override;
};

class TTreeGridFrame : public QFrame
{
    Q_OBJECT

public:
    explicit TTreeGridFrame(QWidget *parent = nullptr);

    QTreeWidget *tree() const { return tv; }

    TLexTreeNode *SelectedNode() const;
    void setSelectedNode(TLexTreeNode *node);

    bool ShowDescription() const { return fShowDesc; }
    void setShowDescription(bool show);
    bool ShowCode() const { return fShowCode; }
    void setShowCode(bool show);
    bool ShowTargetCode() const { return fShowTargetCode; }
    void setShowTargetCode(bool show);

    QString Title() const;
    void setTitle(const QString &title);
    int HorizPanelSpace() const { return fHorizPanelSpace; }
    void setHorizPanelSpace(int space);
    int VertPanelSpace() const { return fVertPanelSpace; }
    void setVertPanelSpace(int space);
    QString DescTitle() const;
    void setDescTitle(const QString &title);
    QString CodeTitle() const;
    void setCodeTitle(const QString &title);
    QString TargetTitle() const;
    void setTargetTitle(const QString &title);
    int SeparatorSpace() const;
    void setSeparatorSpace(int space);

    // The first node (depth first) whose text before any " *" equals value, case ignored:
    // made visible and selected. Null, with nothing changed, when none matches. Revealing
    // it expands its ancestors without the expansion signal, so that an expansion that
    // fetches members anew cannot delete the node being returned.
    TLexTreeNode *FindNode(const QString &AValue);

    // Lays out the detail panel again (after the caption texts or the font changed).
    void layoutDetail();

Q_SIGNALS:
    // A node was expanded by the user (or by the program outside FindNode).
    void nodeExpanding(TLexTreeNode *node);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tvChange(QTreeWidgetItem *current);
    void refreshDetail();

    QWidget *pnlTop = nullptr;
    QLabel *stTitle = nullptr;
    QTreeWidget *tv = nullptr;
    QWidget *pnlHint = nullptr;
    QWidget *pnlDesc = nullptr;
    QLabel *pnlDescText = nullptr;
    QPlainTextEdit *mmoDesc = nullptr;
    QWidget *pnlCode = nullptr;
    QLabel *pnlCodeSys = nullptr;
    QPlainTextEdit *mmoCode = nullptr;
    QWidget *pnlTarget = nullptr;
    QLabel *pnlTargetCodeSys = nullptr;
    QPlainTextEdit *mmoTargetCode = nullptr;
    QWidget *pnlSpace = nullptr;

    int fHorizPanelSpace = 8;
    int fVertPanelSpace = 4;
    bool fShowDesc = true;
    bool fShowCode = true;
    bool fShowTargetCode = true;
    bool m_revealing = false;
};
