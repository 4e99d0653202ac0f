// The diagnosis lookup driven by its keys and buttons over a recorded server call: which
// procedure each search calls with what, the status texts, the automatic extended search,
// the frequency limit, categories searched again on each expansion, the result strings,
// and Cancel and the close box returning nothing.
#include "accessible_checks.h"
#include "controls/qn508accessibilitymanager.h"
#include "controls/qn508statictext.h"
#include "encounter/fDSNLex.h"
#include "encounter/treegrid.h"
#include "modal_driver.h"
#include "msgbox_responder.h"
#include "widget_steps.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using cvn::test::child;
using cvn::test::waitUntil;

// Expected values go through this so that comparisons are made between QStrings; literals are read
// as UTF-8.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// The server as the dialog sees it: answers by procedure, every call recorded.
struct Lexicon
{
    struct Call
    {
        QString procedure;
        QStringList params;
    };
    // Kept in order of arrival. Tests index into it, with the frequency count at 0 and the search
    // at 1 after a first successful search, so an added server call in the dialog shifts those
    // indices.
    QList<Call> calls;
    // One answer for each frequency count, whatever the term. The default "3" is far below the
    // 5000 limit, so a search goes on unless a test raises it.
    QString frequency = s("3");
    // By the search text (the first parameter) of a search call.
    QHash<QString, QStringList> results;
    // The answer to QXWDSN LEXCODE, which is asked for when a procedure entry is accepted.
    QStringList codeLine {s("93000^Electrocardiogram^CPT-4")};
    // Makes the search calls fail only; the frequency count and the code request are answered
    // before this flag is looked at.
    bool failSearches = false;

    // The returned function keeps a pointer to this object, so the Lexicon must stay in place and
    // outlive the dialog that holds the function. The fields are read at each call, so a test can
    // change an answer between two searches.
    cvn::LexiconCall call()
    {
        return [this](const QString &procedure,
                      const QStringList &params) -> std::optional<QStringList> {
            // Recorded before any answer is chosen, so calls that then fail are counted too.
            calls.append({procedure, params});
            if (procedure == u"QXWLEX GETFREQ")
                return QStringList {frequency};
            if (procedure == u"QXWDSN LEXCODE")
                return codeLine;
            // No value stands for a call that failed. A search that ran and found nothing is
            // different: it answers with a "-1^" line, as below.
            if (failSearches)
                return std::nullopt;
            // The key must be written as the dialog sends the text, in upper case: "atrial fib"
            // typed is looked up as "ATRIAL FIB". A key in another case is not found and gives the
            // no-match line.
            return results.value(params.value(0), {s("-1^No matches found.")});
        };
    }
    // The names alone, in call order, for tests where the sequence matters and the parameters do
    // not.
    QStringList procedures() const
    {
        QStringList out;
        for (const Call &c : calls)
            out.append(c.procedure);
        return out;
    }
};

// Pieces are split by "^": entry number, text, code system, code, with the number again in the
// ninth piece. A "+" in place of the number makes the row a category that can be expanded. The
// category comes first here but is expected second in the tree, so a lost sort would show.
const QStringList kAtrialIcd10 {
    s("+^Atrial fibrillation and flutter^ICD-10-CM^I48^^^^^"),
    s("11^Atrial fibrillation *^ICD-10-CM^I48.91^^^^^11"),
    s("12^Paroxysmal atrial fibrillation^ICD-10-CM^I48.0^^^^^12"),
};
// The answer to expanding I48, again not in sorted order. Its second row is itself a category, so
// it must get a placeholder of its own.
const QStringList kI48Members {
    s("13^Typical atrial flutter^ICD-10-CM^I48.3^^^^^13"),
    s("+^Persistent atrial fibrillation^ICD-10-CM^I48.1^^^^^"),
};
// Concept rows carry the ICD-9-CM target code in the sixth piece, 427.31 for both. The eighth
// piece is empty in the first row and 1 in the second, which is expected to be placed beneath the
// first.
const QStringList kAtrialConcepts {
    s("77^Atrial fibrillation^SNOMED CT^9100001^^427.31^^^77"),
    s("78^Paroxysmal atrial fibrillation^SNOMED CT^9100002^^427.31^^1^78"),
};

// Types the term into a dialog that has just opened and presses Enter (the window may not
// have given the focus out yet).
void searchIn(QWidget *dialog, const char *term)
{
    auto *edit = child<QLineEdit>(dialog, "txtSearch");
    edit->setFocus();
    // A failed assertion leaves only this function; the test that called it carries on.
    ASSERT_TRUE(waitUntil([edit]() { return edit->hasFocus(); }));
    QTest::keyClicks(edit, s(term));
    QTest::keyClick(edit, Qt::Key_Return);
}

// GoogleTest builds a new fixture for each test, so no calls, answers or dialog state carry over.
// A test fills lexicon.results, calls open(), and then drives the dialog through the helpers and
// reads the recorded calls.
class Lookup : public ::testing::Test
{
protected:
    // The dialog as the lookup entry configures it, shown (not modal) so that the test
    // drives it.
    void open(bool icd10, int app = 12)
    {
        dialog = std::make_unique<TfrmDSNLex>(lexicon.call());
        dialog->setLexApp(app);
        dialog->setDate(3261222.093);
        dialog->setICD10Active(icd10);
        dialog->setExtend(app == 12 ? true : false);
        cvn::test::show(*dialog);
        search = child<QLineEdit>(dialog.get(), "txtSearch");
        tree = child<TTreeGridFrame>(dialog.get(), "tgfLex");
        status = child<TQN508StaticText>(dialog.get(), "lblStatus");
        ok = child<QPushButton>(dialog.get(), "cmdOK");
        extend = child<QPushButton>(dialog.get(), "cmdExtendedSearch");
        search->setFocus();
        // typeAndSearch() sends its keys to whichever widget has the focus, so the window must
        // have received it before a test goes on.
        ASSERT_TRUE(waitUntil([this]() { return search->hasFocus(); }));
    }
    // Types into the search box and presses Enter, which the default button takes.
    void typeAndSearch(const char *text)
    {
        search->setFocus();
        // The new text has to replace what an earlier search left. Without this, "427.31" typed
        // after "atrial fib" would be added to the old term.
        search->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), s(text));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    // Top-level rows only, in the order shown. A concept nested under a broader one is missing
    // here: the two rows of kAtrialConcepts give one text.
    QStringList topTexts() const
    {
        QStringList out;
        for (int i = 0; i < tree->tree()->topLevelItemCount(); ++i)
            out.append(tree->tree()->topLevelItem(i)->text(0));
        return out;
    }
    // Searches at any depth in spite of its name, so it also finds nested concepts. The text must
    // be unique in the tree; with no match the expectation fails and null is returned.
    QTreeWidgetItem *top(const char *text) const
    {
        const QList<QTreeWidgetItem *> found =
            tree->tree()->findItems(s(text), Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(found.size(), 1) << text;
        return found.value(0);
    }
    // The press and release of a first click, then the second click's.
    void doubleClick(QTreeWidgetItem *item)
    {
        // The item's rectangle is in viewport coordinates, so the row has to be scrolled into view
        // before its centre can be clicked.
        tree->tree()->scrollToItem(item);
        const QPoint at = tree->tree()->visualItemRect(item).center();
        QTest::mouseClick(tree->tree()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->tree()->viewport(), Qt::LeftButton, {}, at);
    }
    void select(QTreeWidgetItem *item)
    {
        // The focus goes to the tree first because tests follow this with keys sent to the focus
        // widget, such as Enter to accept.
        tree->tree()->setFocus();
        tree->tree()->setCurrentItem(item);
    }

    ScriptedMessageBoxes boxes;
    Lexicon lexicon;
    // Declared after the lexicon so that it is destroyed before it: members are destroyed in
    // reverse order, and the dialog holds a function that points into the lexicon.
    std::unique_ptr<TfrmDSNLex> dialog;
    // This and the pointers below are null until open() sets them. The dialog owns the widgets, so
    // they are valid only while it lives.
    QLineEdit *search = nullptr;
    TTreeGridFrame *tree = nullptr;
    TQN508StaticText *status = nullptr;
    QPushButton *ok = nullptr;
    QPushButton *extend = nullptr;
};

// A search is two calls: the count for the term, then the search itself with the same upper-cased
// term and the date as text. The status counts the category row as a match, giving 3.
TEST_F(Lookup, Icd10SearchFindsTheTypedTermAndHidesTheTargetRow)
{
    lexicon.results.insert(s("ATRIAL FIBRILLATION"), kAtrialIcd10);
    open(true);
    typeAndSearch("Atrial Fibrillation");
    ASSERT_EQ(lexicon.calls.size(), 2);
    EXPECT_EQ(lexicon.calls[0].procedure, s("QXWLEX GETFREQ"));
    EXPECT_EQ(lexicon.calls[0].params, QStringList {s("ATRIAL FIBRILLATION")});
    EXPECT_EQ(lexicon.calls[1].procedure, s("QXWLEX GETI10DX"));
    EXPECT_EQ(lexicon.calls[1].params, (QStringList {s("ATRIAL FIBRILLATION"), s("3261222.093")}));
    EXPECT_EQ(status->text(), s("3 matches found by ICD-10-CM Diagnoses Search."));
    // Sorted by text; the entry whose text before " *" is the term is selected.
    EXPECT_EQ(topTexts(),
              (QStringList {s("Atrial fibrillation *"), s("Atrial fibrillation and flutter"),
                            s("Paroxysmal atrial fibrillation")}));
    // The typed "Atrial Fibrillation" matches "Atrial fibrillation *" without regard to case once
    // the " *" is left off, so entry 11 with I48.91 is selected, not the category beside it.
    ASSERT_NE(tree->SelectedNode(), nullptr);
    EXPECT_EQ(tree->SelectedNode()->Code, s("I48.91"));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(tree->tree()->hasFocus());
    EXPECT_FALSE(child<QPlainTextEdit>(dialog.get(), "mmoTargetCode")->isVisible());
    EXPECT_EQ(child<QPlainTextEdit>(dialog.get(), "mmoCode")->toPlainText(), s("I48.91"));
    EXPECT_FALSE(extend->isVisible());
    EXPECT_TRUE(child<QWidget>(dialog.get(), "lblSelect")->isVisible());

    // OK returns code ^ text ^ number ^ system.
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(dialog->code(), s("I48.91^Atrial fibrillation *^11^ICD-10-CM"));
    EXPECT_FALSE(dialog->isVisible());
}

// The fourth search parameter tells the two kinds of search apart: "0" for the plain one, "1" for
// the extended one. The test follows it through a text search, its extension and a search for a
// number.
TEST_F(Lookup, Icd9PlainSearchOffersTheExtendedSearchUnlessTheTextIsANumber)
{
    lexicon.results.insert(s("ATRIAL FIB"), kAtrialConcepts);
    lexicon.results.insert(s("427.31"), {s("20^Atrial fibrillation^ICD-9-CM^427.31^^^^^20")});
    open(false);
    typeAndSearch("atrial fib");
    ASSERT_EQ(lexicon.calls.size(), 2);
    EXPECT_EQ(lexicon.calls[1].procedure, s("QXWDSN4 LEX"));
    EXPECT_EQ(lexicon.calls[1].params,
              (QStringList {s("ATRIAL FIB"), s("ICD"), s("3261222.093"), s("0"), s("1")}));
    // Both rows are counted although only one stands at the top level.
    EXPECT_EQ(status->text(), s("2 matches found."));
    EXPECT_TRUE(extend->isVisible() && extend->isEnabled());
    EXPECT_EQ(extend->toolTip(), s("Search ICD-9-CM Diagnoses..."));
    // The narrower concept sits under its broader one; nothing is selected.
    EXPECT_EQ(topTexts(), QStringList {s("Atrial fibrillation")});
    EXPECT_EQ(tree->SelectedNode(), nullptr);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_TRUE(child<QPlainTextEdit>(dialog.get(), "mmoTargetCode")->isVisibleTo(dialog.get()));

    // Extend Search: directly in ICD-9-CM, then the button goes.
    lexicon.results.insert(s("ATRIAL FIB"), {s("20^Atrial fibrillation^ICD-9-CM^427.31^^^^^20")});
    // The insert above replaced the concepts stored under the same key, so the same term now
    // answers with a single ICD-9-CM row.
    QTest::mouseClick(extend, Qt::LeftButton);
    EXPECT_EQ(lexicon.calls.last().params.value(3), s("1"));
    EXPECT_EQ(status->text(), s("1 matches found by ICD-9-CM Diagnoses Search."));
    EXPECT_FALSE(extend->isVisible());

    typeAndSearch("427.31");
    EXPECT_EQ(lexicon.calls.last().params.value(3), s("0"));
    EXPECT_EQ(status->text(), s("1 matches found."));
    EXPECT_FALSE(extend->isVisible()) << "a number is a code: no concept search to extend";
}

// One press of Enter leads to four calls, because the extended search asks for the frequency again
// before it runs. Only the fourth parameter differs between the two search calls.
TEST_F(Lookup, Icd9SearchWithoutMatchesExtendsByItself)
{
    lexicon.results.insert(s("ZZTOP"), {s("-1^No matches found.")});
    open(false);
    typeAndSearch("zztop");
    EXPECT_EQ(lexicon.procedures(),
              (QStringList {s("QXWLEX GETFREQ"), s("QXWDSN4 LEX"), s("QXWLEX GETFREQ"),
                            s("QXWDSN4 LEX")}));
    EXPECT_EQ(lexicon.calls[1].params.value(3), s("0"));
    EXPECT_EQ(lexicon.calls[3].params.value(3), s("1"));
    EXPECT_EQ(status->text(), s("0 matches found by ICD-9-CM Diagnoses Search."));
    EXPECT_FALSE(tree->tree()->isEnabled());
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_TRUE(search->hasFocus());
    // The box keeps the text as typed, in lower case, although the server got "ZZTOP". It is
    // selected so that the next key replaces it.
    EXPECT_EQ(search->selectedText(), s("zztop"));
    EXPECT_TRUE(child<QPushButton>(dialog.get(), "cmdSearch")->isDefault());
}

// Tests both sides of the limit: 5001 is refused with a message, 5000 is still searched. A first
// search fills the tree, so there is something that the refusal could wrongly clear.
TEST_F(Lookup, FrequencyAboveFiveThousandAsksToRefine)
{
    lexicon.results.insert(s("HEART"), kAtrialIcd10);
    open(true);
    typeAndSearch("heart");
    ASSERT_EQ(topTexts().size(), 3);
    const qsizetype before = lexicon.calls.size();

    lexicon.frequency = s("5001");
    // Set up before the key press, since the message appears while that press is being handled.
    boxes.expect(s("Your search 'HEART' matched 5001 records, too many to display."));
    QTest::keyClick(child<QPushButton>(dialog.get(), "cmdSearch"), Qt::Key_Space);
    EXPECT_EQ(boxes.shown().value(0).caption, s("Refine Search"));
    // Only bits 4 to 7 of the flags are compared; the other bits can change without failing this
    // test.
    EXPECT_EQ(boxes.shown().value(0).flags & 0xF0, 0x40u);
    EXPECT_EQ(lexicon.calls.size(), before + 1) << "no search call after the count";
    EXPECT_EQ(status->text(), QString());
    EXPECT_EQ(topTexts().size(), 3) << "the tree keeps what it showed";

    lexicon.frequency = s("5000");
    QTest::keyClick(child<QPushButton>(dialog.get(), "cmdSearch"), Qt::Key_Space);
    EXPECT_EQ(lexicon.calls.last().procedure, s("QXWLEX GETI10DX"));
}

// The empty text is caught before anything is sent, so not even the frequency count is recorded.
TEST_F(Lookup, EmptySearchTextAsksForATerm)
{
    open(true);
    boxes.expect(s("Enter a term to search for, then click \"SEARCH\""));
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(boxes.shown().value(0).caption, s("Information"));
    EXPECT_TRUE(lexicon.calls.isEmpty());
}

TEST_F(Lookup, AcceptingAConceptReturnsItsTargetCode)
{
    lexicon.results.insert(s("PAROXYSMAL"), kAtrialConcepts);
    open(false);
    typeAndSearch("paroxysmal");
    QTreeWidgetItem *narrow = top("Paroxysmal atrial fibrillation");
    ASSERT_NE(narrow, nullptr);
    select(narrow);
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(ok->isDefault());
    // The focus is in the tree after select(), so this Enter reaches OK as the default button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(dialog->code(),
              s("427.31^Paroxysmal atrial fibrillation (SNOMED CT 9100002)^9100002^SNOMED CT"));
}

// A category starts with one placeholder child, which the server's answer replaces on expansion.
// It is never a result itself; only its members can be accepted.
TEST_F(Lookup, CategoriesAreSearchedAgainOnEachExpansionAndNeverAccepted)
{
    lexicon.results.insert(s("ATRIAL FIBRILLATION"), kAtrialIcd10);
    lexicon.results.insert(s("I48"), kI48Members);
    open(true);
    typeAndSearch("atrial fibrillation");
    QTreeWidgetItem *category = top("Atrial fibrillation and flutter");
    ASSERT_NE(category, nullptr);
    ASSERT_EQ(category->childCount(), 1);
    // The cast is unchecked, so it relies on the tree's items being TLexTreeNode objects.
    auto *placeholder = static_cast<TLexTreeNode *>(category->child(0));
    EXPECT_EQ(placeholder->text(), s("Searching..."));
    EXPECT_EQ(placeholder->CodeSys, s("ICD-10-CM"));

    // Selecting a category does not allow OK; a double click does not accept it.
    select(category);
    EXPECT_FALSE(ok->isEnabled());
    doubleClick(category);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->code().isEmpty());

    // Expanding by the keyboard asks for the members, sorted, with their own placeholders.
    if (category->isExpanded())
        QTest::keyClick(tree->tree(), Qt::Key_Left);
    // Taken after the collapse above, so a search caused by the double click is not counted.
    const qsizetype before = lexicon.calls.size();
    QTest::keyClick(tree->tree(), Qt::Key_Right);
    ASSERT_TRUE(category->isExpanded());
    // Exactly one more call: expanding goes straight to the search and does not ask for the
    // frequency. The category's code, I48, is the search text.
    ASSERT_EQ(lexicon.calls.size(), before + 1);
    EXPECT_EQ(lexicon.calls.last().procedure, s("QXWLEX GETI10DX"));
    EXPECT_EQ(lexicon.calls.last().params, (QStringList {s("I48"), s("3261222.093")}));
    ASSERT_EQ(category->childCount(), 2);
    EXPECT_EQ(category->child(0)->text(0), s("Persistent atrial fibrillation"));
    EXPECT_EQ(category->child(0)->child(0)->text(0), s("Searching..."));
    EXPECT_EQ(static_cast<TLexTreeNode *>(category->child(0)->child(0))->ParentIndex, s("1"))
        << "the expanded category is the second at the top";
    EXPECT_EQ(category->child(1)->text(0), s("Typical atrial flutter"));

    // Collapsed and expanded again: searched again.
    QTest::keyClick(tree->tree(), Qt::Key_Left);
    QTest::keyClick(tree->tree(), Qt::Key_Right);
    EXPECT_EQ(lexicon.calls.size(), before + 2);

    // A member double-clicked is accepted.
    QTreeWidgetItem *member = category->child(1);
    // The member was read after the second expansion. An item kept from the first might be gone,
    // since each expansion searches for the children again.
    select(member);
    doubleClick(member);
    EXPECT_EQ(dialog->code(), s("I48.3^Typical atrial flutter^13^ICD-10-CM"));
}

// The results belong to the text that was searched, so one more letter is enough to drop them. The
// default then has to go back from OK to Search, or Enter would not start the new search.
TEST_F(Lookup, TypingAfterASearchEmptiesTheTreeAndHidesExtendSearch)
{
    lexicon.results.insert(s("ATRIAL FIB"), kAtrialConcepts);
    open(false);
    typeAndSearch("atrial fib");
    ASSERT_TRUE(extend->isVisible());
    search->setFocus();
    QTest::keyClick(search, Qt::Key_R);
    EXPECT_EQ(tree->tree()->topLevelItemCount(), 0);
    EXPECT_FALSE(extend->isVisible());
    EXPECT_FALSE(extend->isEnabled());
    EXPECT_TRUE(child<QPushButton>(dialog.get(), "cmdSearch")->isDefault());
    EXPECT_FALSE(ok->isDefault());
}

// Application 13 searches with "CHP" where the ICD-9-CM diagnosis search passes "ICD". Accepting
// an entry costs a further server call, which sends the entry number, "CHP" and the date.
TEST_F(Lookup, ProcedureEntriesAskTheServerForTheirCode)
{
    lexicon.results.insert(s("ECG"), {s("4512^Electrocardiogram^CPT-4^93000^^^^^4512")});
    open(true, 13);
    EXPECT_EQ(dialog->windowTitle(), s("Lookup Procedure"));
    EXPECT_EQ(child<QLabel>(dialog.get(), "lblSearch")->text(), s("Search for Procedure:"));
    typeAndSearch("ecg");
    EXPECT_EQ(lexicon.calls[1].params.value(1), s("CHP"));
    EXPECT_EQ(status->text(), s("1 matches found by Current Procedural Terminology (CPT) Search."))
        << "extend was passed and is kept for other applications";
    select(top("Electrocardiogram"));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(lexicon.calls.last().procedure, s("QXWDSN LEXCODE"));
    EXPECT_EQ(lexicon.calls.last().params, (QStringList {s("4512"), s("CHP"), s("3261222.093")}));
    // Equal to the first two pieces of codeLine; the system, "CPT-4", is not part of the result.
    EXPECT_EQ(dialog->code(), s("93000^Electrocardiogram"));
}

// Covers both ways to search: expanding a category and pressing Search. The frequency is still
// answered with 3, so the failure is in the search call itself.
TEST_F(Lookup, AFailedSearchClearsTheStatusAndKeepsTheTree)
{
    lexicon.results.insert(s("ATRIAL FIBRILLATION"), kAtrialIcd10);
    open(true);
    typeAndSearch("atrial fibrillation");
    QTreeWidgetItem *category = top("Atrial fibrillation and flutter");
    // Set only after the first search succeeded, so that there is a tree and a status text to
    // compare with afterwards.
    lexicon.failSearches = true;
    select(category);
    QTest::keyClick(tree->tree(), Qt::Key_Right);
    EXPECT_EQ(category->childCount(), 1) << "the placeholder stays";
    EXPECT_EQ(category->child(0)->text(0), s("Searching..."));
    // The placeholder is no entry to accept.
    select(category->child(0));
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClick(child<QPushButton>(dialog.get(), "cmdSearch"), Qt::Key_Space);
    EXPECT_EQ(status->text(), QString());
    EXPECT_EQ(topTexts().size(), 3);
}

TEST_F(Lookup, WideEntriesWidenTheDialogAndTypingShrinksIt)
{
    const QString wide(160, u'W');
    lexicon.results.insert(s("W"), {s("1^") + wide + s("^ICD-10-CM^X1^^^^^1")});
    open(true);
    const int narrow = dialog->width();
    EXPECT_GE(narrow, 640);
    typeAndSearch("w");
    // The text is measured in the dialog's own font, so the expected width follows the fonts of
    // the machine. The 160 letters make the row wider than the 640 minimum.
    const int wanted = QFontMetrics(dialog->font()).horizontalAdvance(wide) + 30 + 22;
    EXPECT_EQ(dialog->width(), wanted);
    QTest::keyClick(search, Qt::Key_X);
    // Typing goes back to a fixed width, 640 + 22 = 662, the same 22 being part of the widened
    // size as well.
    EXPECT_EQ(dialog->width(), 640 + 22);
}

// A message goes above the search label with an empty line, and the dialog grows by it.
TEST(LookupMessage, StandsAboveTheSearchLabel)
{
    Lexicon lexicon;
    TfrmDSNLex plain(lexicon.call());
    cvn::test::show(plain);
    // Both dialogs are set up alike except for the message, so the difference in height comes from
    // the message alone. Neither one searches, so they can share the lexicon.
    TfrmDSNLex told(lexicon.call());
    told.setMessage(s("Choose the diagnosis of this visit."));
    cvn::test::show(told);
    EXPECT_EQ(child<QLabel>(&told, "lblSearch")->text(),
              s("Choose the diagnosis of this visit.\n\nSearch for Diagnosis:"));
    // Two lines at least: the message and the empty line after it.
    EXPECT_GE(told.height() - plain.height(), 2 * QFontMetrics(told.font()).height());
}

// Every control speaks its name; the hints are the descriptions.
TEST_F(Lookup, EveryControlIsNamedForAScreenReader)
{
    open(false);
    EXPECT_EQ(dialog->accessibleName(), s("Other Diagnosis search dialog"));
    // Names are required of hidden controls too: cmdExtendedSearch is not shown until a search
    // offers it.
    for (const char *name :
         {"txtSearch", "cmdSearch", "lblSelect", "tv", "cmdExtendedSearch", "cmdOK", "cmdCancel",
          "lblStatus", "mmoDesc", "mmoCode", "mmoTargetCode"}) {
        QWidget *w = child<QWidget>(dialog.get(), name);
        ASSERT_NE(w, nullptr);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_FALSE(a->text(QAccessible::Name).trimmed().isEmpty()) << name;
        // A control without a hint is checked for its name only.
        if (!w->toolTip().isEmpty()) {
            EXPECT_EQ(a->text(QAccessible::Description), w->toolTip()) << name;
        }
    }
    // The spoken name is the label's text without its closing colon.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(child<QWidget>(dialog.get(), "txtSearch"))
                  ->text(QAccessible::Name),
              s("Search for Diagnosis"));
}

// What a keyboard and screen-reader user meets after a search: the manager's names (the status
// heard with its text), nothing unnamed, the Tab cycle, and Enter on a focused Cancel cancels
// rather than searching again.
TEST_F(Lookup, AfterASearchEverythingIsNamedAndEnterOnCancelCancels)
{
    lexicon.results.insert(s("ATRIAL FIBRILLATION"), kAtrialIcd10);
    open(true);
    EXPECT_NE(TQN508AccessibilityManager::of(dialog.get()), nullptr);
    // Before any search the status is empty, and "none" is spoken in its place.
    EXPECT_EQ(status->accessibleName(), s("Search status none"));
    typeAndSearch("Atrial Fibrillation");
    EXPECT_EQ(status->accessibleName(),
              s("Search status 3 matches found by ICD-10-CM Diagnoses Search."));
    EXPECT_EQ(cvn::test::unnamedNodes(dialog.get()), QStringList());
    // Starting from the search box, the fifth Tab must come back to it, which shows that the cycle
    // closes. The hidden Extend Search button takes no part.
    EXPECT_EQ(cvn::test::tabCycle(search, 5),
              (QStringList {s("cmdSearch"), s("tv"), s("cmdOK"), s("cmdCancel"), s("txtSearch")}));
    const int calls = int(lexicon.calls.size());
    // After this search OK is usable and an entry is selected, so Enter has other buttons it could
    // go to; the focused Cancel must win.
    child<QPushButton>(dialog.get(), "cmdCancel")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(lexicon.calls.size(), calls) << "Enter on Cancel searched again";
    EXPECT_EQ(dialog->code(), QString());
}

// The entry: a fresh modal dialog; OK returns the result, Cancel, Esc and the close box
// return nothing.
TEST(LookUpCode, ReturnsTheAcceptedEntryAndNothingOtherwise)
{
    ScriptedMessageBoxes boxes;
    Lexicon lexicon;
    lexicon.results.insert(s("PAROXYSMAL ATRIAL FIBRILLATION"), kAtrialIcd10);
    const auto accept = [](QWidget *w) {
        EXPECT_EQ(w->windowTitle(), s("Lookup Diagnosis"));
        searchIn(w, "paroxysmal atrial fibrillation");
        // The typed term was found and selected; Enter on the tree is OK's.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
    };
    {
        // The driver has to exist before LookUpCode() is called, because that call blocks until
        // the modal dialog ends. The typed term equals the text of entry 12, hence I48.0 in the
        // result.
        auto driver = cvn::test::whenModal(accept);
        EXPECT_EQ(LookUpCode(12, false, 3261222.093, QString(), true, lexicon.call(), nullptr),
                  s("I48.0^Paroxysmal atrial fibrillation^12^ICD-10-CM"));
    }
    // Each ending first runs a search that finds and selects an entry. An empty return then shows
    // that the ending dropped the selection, not that there was none.
    const std::function<void(QWidget *)> endings[] = {
        [](QWidget *w) {
            searchIn(w, "paroxysmal atrial fibrillation");
            child<QPushButton>(w, "cmdCancel")->click();
        },
        [](QWidget *w) {
            searchIn(w, "paroxysmal atrial fibrillation");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        },
        [](QWidget *w) {
            searchIn(w, "paroxysmal atrial fibrillation");
            w->close();
        },
    };
    for (const auto &end : endings) {
        // A new driver for each round, since each call to LookUpCode() opens its own dialog.
        auto driver = cvn::test::whenModal(end);
        EXPECT_EQ(LookUpCode(12, false, 3261222.093, QString(), true, lexicon.call(), nullptr),
                  QString());
    }
}

} // namespace
