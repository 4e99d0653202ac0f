// The diagnosis lookup against a real tessel-server with the demo lexicon: "Other" as the
// indication opens it; "atrial fib" finds the atrial fibrillation category, whose members
// (and theirs) come on expansion; OK returns code ^ text ^ number ^ system; Cancel and the
// close box return nothing. With CORVANE_SCREENSHOT_DIR set, the dialog with an expanded
// category is saved as lookup-expanded.png.
#include "app/shell/serverlink.h"
#include "controls/qn508statictext.h"
#include "controls/qxcombobox.h"
#include "corvane_tessel.h"
#include "encounter/fDSNLex.h"
#include "encounter/treegrid.h"
#include "modal_driver.h"
#include "msgbox_responder.h"
#include "widget_steps.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using cvn::test::child;
using cvn::test::waitUntil;

// The first test opens the diagnosis lookup through the form's indication box, the second calls
// LookUpCode directly and checks the string it returns. The dialog is modal, so its steps are
// handed to whenModal before the call that opens it, and each set of steps must end by closing the
// dialog. Inside those steps searchFor fills the tree, expandByKeyboard brings in deeper entries
// and itemNamed picks them out. An ASSERT that fails there leaves only the function or lambda it
// stands in.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

QTreeWidgetItem *itemNamed(QWidget *dialog, const char *text)
{
    // The whole text must match, at any depth, but only among items already in the tree, so a
    // parent has to be expanded before its children are looked up.
    const QList<QTreeWidgetItem *> found =
        child<QTreeWidget>(dialog, "tv")->findItems(s(text), Qt::MatchExactly | Qt::MatchRecursive);
    EXPECT_EQ(found.size(), 1) << text;
    // With no match this is a null pointer, which callers check before use; with several, the
    // first is returned although the test has already failed.
    return found.value(0);
}

// Selects item by the keyboard from where the tree's current item is, expanding on the way.
void expandByKeyboard(QWidget *dialog, QTreeWidgetItem *item)
{
    auto *tv = child<QTreeWidget>(dialog, "tv");
    tv->setFocus();
    tv->setCurrentItem(item);
    // The Right key acts on the current item, so the item must be made current first.
    QTest::keyClick(tv, Qt::Key_Right);
}

void searchFor(QWidget *dialog, const char *text)
{
    auto *edit = child<QLineEdit>(dialog, "txtSearch");
    edit->setFocus();
    ASSERT_TRUE(waitUntil([edit]() { return edit->hasFocus(); }));
    // Keys go to whichever widget has the focus, so without the wait above they could land outside
    // the search field.
    QTest::keyClicks(QApplication::focusWidget(), s(text));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

// Adds nothing to the base; the separate type gives these tests their own suite name.
class LookupTessel : public cvn::test::CorvaneTesselSuite
{ };

TEST_F(LookupTessel, OtherIndicationFindsExpandsAndChoosesACode)
{
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form = start("D=1001");
    ASSERT_FALSE(form->startupEnded());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto *indic = child<TQXComboBox>(form.get(), "cbxIndic");
    const int other = static_cast<int>(indic->items().toStringList().indexOf(s("Other")));
    // indexOf gives -1 for a missing entry, so this rejects that as well as "Other" standing first
    // in the list.
    ASSERT_GT(other, 0);

    auto driver = cvn::test::whenModal([](QWidget *dialog) {
        EXPECT_EQ(dialog->objectName(), s("frmDSNLex"));
        EXPECT_EQ(dialog->windowTitle(), s("Lookup Diagnosis"));
        searchFor(dialog, "atrial fib");
        EXPECT_EQ(child<TQN508StaticText>(dialog, "lblStatus")->text(),
                  s("1 matches found by ICD-10-CM Diagnoses Search."));
        QTreeWidgetItem *category = itemNamed(dialog, "Atrial fibrillation and flutter");
        ASSERT_NE(category, nullptr);
        expandByKeyboard(dialog, category);
        // A lower bound, so further members in the lexicon do not break the test.
        ASSERT_GE(category->childCount(), 6);
        QTreeWidgetItem *chronic = itemNamed(dialog, "Chronic atrial fibrillation");
        ASSERT_NE(chronic, nullptr);
        expandByKeyboard(dialog, chronic);
        // Two expansions are needed to get here: the category shows the chronic entry, and that
        // one shows the permanent entry.
        QTreeWidgetItem *permanent = itemNamed(dialog, "Permanent atrial fibrillation");
        ASSERT_NE(permanent, nullptr);
        auto *tv = child<QTreeWidget>(dialog, "tv");
        tv->setCurrentItem(permanent);
        tv->scrollToItem(permanent);
        // Gives the event loop time to finish scrolling and painting before the screenshot is
        // taken.
        QTest::qWait(30);
        cvn::test::saveScreenshot(*dialog, s("lookup-expanded.png"));
        ASSERT_TRUE(child<QPushButton>(dialog, "cmdOK")->isEnabled());
        QTest::keyClick(tv, Qt::Key_Return);
    });
    indic->setItemIndex(other);
    // The signal is emitted by hand so that the form's handler runs whether or not setting the
    // index in code does so. The checks below expect the dialog to have opened and closed by the
    // time this returns.
    Q_EMIT indic->change();
    EXPECT_TRUE(driver->ran());
    EXPECT_EQ(child<QLineEdit>(form.get(), "edtICD9")->text(), s("I48.21"));
    // The chosen diagnosis joins the list as text^code, and "Other" must still come last.
    EXPECT_TRUE(indic->items().toStringList().contains(s("Permanent atrial fibrillation^I48.21")));
    EXPECT_EQ(indic->items().toStringList().last(), s("Other"));
    form->close();
}

TEST_F(LookupTessel, OkReturnsCodeTextNumberAndSystemCancelAndCloseReturnNothing)
{
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form = start("D=1001");
    ASSERT_FALSE(form->startupEnded());
    // Adapts the server call to the type LookUpCode takes; the optional is always filled here,
    // even when the list in it is empty.
    const cvn::LexiconCall call = [](const QString &procedure,
                                     const QStringList &params) -> std::optional<QStringList> {
        return cvn::callServerProcedure(procedure, params);
    };
    {
        auto driver = cvn::test::whenModal([](QWidget *dialog) {
            searchFor(dialog, "paroxysmal atrial fibrillation");
            // The typed term is the entry's text: found and selected.
            ASSERT_TRUE(child<QPushButton>(dialog, "cmdOK")->isEnabled());
            child<QPushButton>(dialog, "cmdOK")->click();
        });
        const QString result =
            LookUpCode(12, false, 3261222.093, QString(), true, call, form.get());
        const QStringList pieces = result.split(u'^');
        // Stops here on a wrong count, because the indexes 0 to 3 below would otherwise run past
        // the list.
        ASSERT_EQ(pieces.size(), 4) << result.toStdString();
        EXPECT_EQ(pieces[0], s("I48.0"));
        EXPECT_EQ(pieces[1], s("Paroxysmal atrial fibrillation"));
        // toLongLong gives 0 for text that is not a number, so this also rejects an empty or
        // malformed piece.
        EXPECT_GT(pieces[2].toLongLong(), 0);
        EXPECT_EQ(pieces[3], s("ICD-10-CM"));
        // The number is the server's: its code is the entry's.
        EXPECT_EQ(cvn::callServerProcedure(s("QXWDSN LEXCODE"), {pieces[2], s("ICD"), s("3261222")})
                      .value(0)
                      .section(u'^', 0, 0),
                  s("I48.0"));
    }
    // ICD-9-CM: a plain search by concept; a concept returns its mapped ICD-9-CM code.
    {
        auto driver = cvn::test::whenModal([](QWidget *dialog) {
            searchFor(dialog, "paroxysmal atrial fibrillation");
            EXPECT_EQ(child<TQN508StaticText>(dialog, "lblStatus")->text(), s("1 matches found."));
            child<QPushButton>(dialog, "cmdOK")->click();
        });
        // Same arguments as above except the fifth, which is now false: the result carries 427.31
        // and SNOMED CT where true gave I48.0 and ICD-10-CM.
        const QString result =
            LookUpCode(12, false, 3261222.093, QString(), false, call, form.get());
        // The text goes on after "SNOMED CT ", so only the start and the end of the result are
        // compared.
        EXPECT_TRUE(result.startsWith(s("427.31^Paroxysmal atrial fibrillation (SNOMED CT ")))
            << result.toStdString();
        EXPECT_TRUE(result.endsWith(s("^SNOMED CT")));
    }
    // Both endings search first, so an entry has been found and the empty result comes from the
    // way the dialog is left.
    const std::function<void(QWidget *)> endings[] = {
        [](QWidget *dialog) {
            searchFor(dialog, "paroxysmal atrial fibrillation");
            child<QPushButton>(dialog, "cmdCancel")->click();
        },
        [](QWidget *dialog) {
            searchFor(dialog, "paroxysmal atrial fibrillation");
            dialog->close();
        },
    };
    for (const auto &end : endings) {
        // Each round needs its own driver, set up before LookUpCode opens the next dialog.
        auto driver = cvn::test::whenModal(end);
        // A null and an empty QString compare equal, so either one passes.
        EXPECT_EQ(LookUpCode(12, false, 3261222.093, QString(), true, call, form.get()), QString());
    }
    form->close();
}

} // namespace
