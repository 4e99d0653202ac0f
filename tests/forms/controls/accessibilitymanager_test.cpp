// The accessibility manager of a form: spoken names, composed value names, the
// screen-reader tab stops, and the combo box's name.
#include "accessible_checks.h"
#include "common/screenreader.h"
#include "controls/qn508accessibilitymanager.h"
#include "controls/qn508statictext.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// Replaces the three probes with fixed ones. The first two report nothing, so the answer depends
// on reader alone and not on what runs on the test machine.
void useScreenReader(bool reader)
{
    cvn::setScreenReaderProbes({[](cvn::ProcessDetail) { return QList<cvn::ProcessEntry> {}; },
                                [] { return QStringList {}; }, [reader] { return reader; }});
}

TEST(SpokenValue, NamesWhatALabelShows)
{
    const struct
    {
        const char *caption;
        const char *value;
        // The accelerator mark and the closing colon are dropped, the value is trimmed and an
        // empty value is spoken as "none". "&Server:" with " TESSEL " gives "Server TESSEL", and
        // "&&" stands for one real ampersand.
        const char *spoken;
    } cases[] = {
        {"Last INR:", "2.4", "Last INR 2.4"},    {"&Server:", " TESSEL ", "Server TESSEL"},
        {"Note date:", "", "Note date none"},    {"Weekly dose (mg):", "35", "Weekly dose (mg) 35"},
        {"Tom && Jerry:", "x", "Tom & Jerry x"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cvn::spokenValue(q(c.caption), q(c.value)), q(c.spoken)) << c.caption;
}

TEST(AccessibilityManager, AValueNameFollowsItsSourcesAndIsAnnounced)
{
    QWidget form;
    auto *value = new TQN508StaticText(&form);
    auto *date = new TQN508StaticText(&form);
    auto *access = new TQN508AccessibilityManager(&form);
    EXPECT_EQ(TQN508AccessibilityManager::of(&form), access);
    QString caption = q("Last INR:");
    // The function composes the name and the list holds the widgets whose changes make it run
    // again. The string caption is captured by reference but is no widget, so the manager cannot
    // notice when it changes.
    access->setValueName(value,
                         [&]() -> QString {
                             return cvn::spokenValue(caption, value->caption()) + q(" on ")
                                 + date->caption();
                         },
                         {value, date});
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(value);
    // Neither text has a caption yet: the empty value is spoken as "none", while the empty date
    // adds nothing and leaves the trailing space after "on".
    EXPECT_EQ(node->text(QAccessible::Name), q("Last INR none on "));

    // (Each change reaches assistive technology as the widget's NameChanged event; the
    // offscreen platform has no bridge to watch it with.)
    value->setCaption(q("2.4"));
    // Each source is changed once, so the name below is right only if both of them are followed.
    date->setCaption(q("12/01/26"));
    EXPECT_EQ(node->text(QAccessible::Name), q("Last INR 2.4 on 12/01/26"));
    // A part no source reports is taken up at refresh().
    caption = q("Old INR:");
    // Still the old name, because no source reported the new caption.
    EXPECT_EQ(node->text(QAccessible::Name), q("Last INR 2.4 on 12/01/26"));
    access->refresh();
    EXPECT_EQ(node->text(QAccessible::Name), q("Old INR 2.4 on 12/01/26"));
    // A control gone is left alone.
    delete value;
    // There is no check here; the point is that refresh() gets through. The name function uses
    // value, so running it now would touch a deleted widget.
    access->refresh();
}

TEST(AccessibilityManager, TheFormsFirstShowingAsksForAScreenReader)
{
    for (const bool reader : {true, false}) {
        SCOPED_TRACE(reader);
        // Starts from the opposite of the expected answer, so the tab stops come out right only if
        // showing the form really asks and applies the result.
        TQN508StaticText::setScreenReaderTabStops(!reader);
        // Has to come before form.show(), which is when the probes are asked.
        useScreenReader(reader);
        QWidget form;
        auto *layout = new QVBoxLayout(&form);
        auto *edit = new QLineEdit(&form);
        edit->setObjectName(q("edit"));
        auto *text = new TQN508StaticText(q("Last Call Minus: 0"), &form);
        text->setObjectName(q("text"));
        auto *memo = new QPlainTextEdit(&form);
        memo->setObjectName(q("memo"));
        // Click focus keeps Tab from stopping at the memo, so reaching it with Tab proves that the
        // manager made it a stop.
        memo->setFocusPolicy(Qt::ClickFocus);
        // Otherwise the memo would take Tab as a typed character and the cycle would never leave
        // it.
        memo->setTabChangesFocus(true);
        for (QWidget *w : std::initializer_list<QWidget *> {edit, text, memo})
            layout->addWidget(w);
        auto *access = new TQN508AccessibilityManager(&form);
        access->setAccessibleText(memo, q("Instructions"), q("Read only"));
        access->addScreenReaderStop(memo, Qt::ClickFocus);
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        // Three Tab presses starting at edit. With a reader they reach text, memo and edit again;
        // without one edit is the only stop, so it is reached three times.
        const QStringList stops = cvn::test::tabCycle(edit, 3);
        EXPECT_EQ(stops.join(u' '), reader ? q("text memo edit") : q("edit edit edit"));
        EXPECT_EQ(cvn::test::accessibleOf(memo)->text(QAccessible::Name), q("Instructions"));
        EXPECT_EQ(cvn::test::accessibleOf(memo)->text(QAccessible::Description), q("Read only"));
        // Only the line edit was given no name, so it alone is listed, as its role and object
        // name. The static text is named by its own text.
        EXPECT_EQ(cvn::test::unnamedNodes(&form).join(u','), q("EditableText edit"));
    }
    // The probes are shared by the program and would otherwise stay in force for later tests.
    cvn::setScreenReaderProbes({});
}

// A window shown while the answer is being found does not wait for it.
TEST(AccessibilityManager, AFormThatNeverAsksDoesNotWaitForTheAnswer)
{
    int asked = 0;
    // The last probe counts its calls in a local variable of this test, so the probes have to be
    // cleared before the test ends.
    cvn::setScreenReaderProbes({[](cvn::ProcessDetail) { return QList<cvn::ProcessEntry> {}; },
                                [] { return QStringList {}; },
                                [&asked] {
                                    ++asked;
                                    return true;
                                }});
    TQN508StaticText::setScreenReaderTabStops(false);
    QWidget splash;
    auto *title = new TQN508StaticText(q("Corvane Flow Sheet"), &splash);
    // The manager is a child of the window it serves, which therefore deletes it.
    new TQN508AccessibilityManager(&splash, TQN508AccessibilityManager::Ask::Never);
    splash.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    // Showing the splash window asked nothing, so it cannot be held up by a slow probe.
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(title->focusPolicy(), Qt::NoFocus);

    QWidget form;
    new TQN508AccessibilityManager(&form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(asked, 1);
    // The answer found for the second window also reaches the text of the first, which was made
    // and shown earlier: the tab stop setting is shared by all static texts.
    EXPECT_EQ(title->focusPolicy(), Qt::StrongFocus);
    cvn::setScreenReaderProbes({});
    // Undoes the answer of true, which would otherwise make static texts tab stops in later tests.
    TQN508StaticText::setScreenReaderTabStops(false);
}

TEST(AccessibilityManager, AComboBoxKeepsItsNameAndItsEditPartIsNamed)
{
    for (const bool editable : {true, false}) {
        SCOPED_TRACE(editable);
        QWidget form;
        auto *access = new TQN508AccessibilityManager(&form);
        auto *box = new QComboBox(&form);
        box->setEditable(editable);
        box->addItems({q("1.5-2.5"), q("2.0-3.0"), q("Other")});
        access->setAccessibleText(box, q("INR Goal Range"));
        form.show();
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->role(), QAccessible::ComboBox);
        // Choosing an item must change only the value. A name that followed the current text would
        // hide what the box is for.
        box->setCurrentIndex(1);
        EXPECT_EQ(node->text(QAccessible::Name), q("INR Goal Range"));
        EXPECT_EQ(node->text(QAccessible::Value), q("2.0-3.0"));
        if (editable) {
            box->setEditText(q("2.2-3.2"));
            EXPECT_EQ(node->text(QAccessible::Name), q("INR Goal Range"));
            EXPECT_EQ(node->text(QAccessible::Value), q("2.2-3.2"));
            // Qt puts the popup list at child 0 and the line edit of an editable box at child 1.
            // The line edit is what takes the focus, so it needs the name too.
            QAccessibleInterface *edit = node->child(1);
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->object(), box->lineEdit());
            EXPECT_EQ(edit->text(QAccessible::Name), q("INR Goal Range"));
            EXPECT_EQ(node->indexOfChild(edit), 1);
        } else {
            // Without a line edit only the popup list is left.
            EXPECT_EQ(node->childCount(), 1);
        }
        // The second argument includes hidden controls, and so the closed popup list.
        EXPECT_EQ(cvn::test::unnamedNodes(&form, true).join(u','), QString());
        EXPECT_EQ(node->child(0)->text(QAccessible::Name), q("INR Goal Range"));
    }
}

TEST(AccessibilityManager, UnnamedNodesListsReachableControlsWithoutAName)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *named = new QLineEdit(&form);
    named->setAccessibleName(q("Named"));
    auto *unnamed = new QLineEdit(&form);
    unnamed->setObjectName(q("edtBare"));
    auto *hidden = new QLineEdit(&form);
    hidden->setObjectName(q("edtHidden"));
    auto *caption = new QLabel(q("A caption"), &form);
    auto *picture = new QLabel(&form);
    picture->setObjectName(q("imgLogo"));
    // A label with a pixmap and no text is exposed as a graphic and has nothing to be named by,
    // unlike the caption label, whose text is its name.
    QPixmap pixels(8, 8);
    pixels.fill(Qt::red);
    picture->setPixmap(pixels);
    for (QWidget *w : std::initializer_list<QWidget *> {named, unnamed, hidden, caption, picture})
        layout->addWidget(w);
    form.show();
    // Hidden only after the form is shown, so it is a control that exists but cannot be reached.
    hidden->hide();
    // The result follows the order in which the controls were made. The hidden edit appears only
    // in the second call, which asks for hidden controls as well.
    EXPECT_EQ(cvn::test::unnamedNodes(&form).join(u','), q("EditableText edtBare,Graphic imgLogo"));
    EXPECT_EQ(cvn::test::unnamedNodes(&form, true).join(u','),
              q("EditableText edtBare,EditableText edtHidden,Graphic imgLogo"));
}

} // namespace
