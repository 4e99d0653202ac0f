// TfrmDSNLex ("Lookup Other Diagnosis"): the user types a term, the server's lexicon is asked
// how many entries match and then for them, and the matches are shown in the tree grid;
// categories fetch their members each time they are expanded. OK returns one caret string
// with the code, its text, the code's internal number and its coding system.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTreeWidgetItem;
class TCaptionEdit;
class TLexTreeNode;
class TQN508AccessibilityManager;
class TQN508StaticText;
class TTreeGridFrame;

namespace cvn {
// A server call of a handler: the result lines, or nothing when it failed (the failure has
// been shown to the user already).
using LexiconCall =
    std::function<std::optional<QStringList>(const QString &procedure, const QStringList &params)>;
} // namespace cvn

class TfrmDSNLex : public QDialog
{
    Q_OBJECT

public:
    TfrmDSNLex(cvn::LexiconCall call, QWidget *owner = nullptr);

    // The values the lookup entry applies before the dialog is shown.
    void setLexApp(int app);
    void setDate(double date) { FDate = date; }
    void setICD10Active(bool active);
    void setMessage(const QString &message) { FMessage = message; }
    void setExtend(bool extend) { FExtend = extend; }
    void setSuppressCodes(bool suppress) { FSuppressCodes = suppress; }

    // The result: empty until OK, cleared by Cancel and the close box.
    QString code() const { return FCode; }

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void txtSearchChange();
    void cmdSearchClick();
    void cmdExtendedSearchClick();
    void cmdOKClick();
    void search();
    void fillTree(const QStringList &lines);
    void expandCategory(TLexTreeNode *node);
    void tvChange();
    void tvClick();
    void tvDblClick();
    void setStatus(const QString &text);
    void sizeToTree();
    void applyClientWidth(int value);
    std::optional<QStringList> callServer(const QString &procedure, const QStringList &params);
    QString dateText() const;

    cvn::LexiconCall m_call;
    TQN508AccessibilityManager *m_access = nullptr;

    QLabel *lblSearch = nullptr;
    TCaptionEdit *txtSearch = nullptr;
    QPushButton *cmdSearch = nullptr;
    QWidget *pnlSearch = nullptr;
    QWidget *pnlList = nullptr;
    TQN508StaticText *lblSelect = nullptr;
    TTreeGridFrame *tgfLex = nullptr;
    QPushButton *cmdExtendedSearch = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
    TQN508StaticText *lblStatus = nullptr;

    int FLexApp = 12;
    bool FSuppressCodes = false;
    QString FCode;
    double FDate = -1;
    QString FICDVersion;
    bool FI10Active = false;
    bool FExtend = false;
    QString FMessage;
    bool m_shownOnce = false;
};

// Opens a fresh lookup dialog over owner for the application app and returns its result
// (empty when cancelled). For the diagnosis application extend starts true whatever was
// passed; the Search button then decides by the coding system (Search and Extend Search).
QString LookUpCode(int app, bool extend, double date, const QString &message, bool icd10Active,
                   const cvn::LexiconCall &call, QWidget *owner);
