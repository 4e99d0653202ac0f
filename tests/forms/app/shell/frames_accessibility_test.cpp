// The main window's pages as a screen reader's user finds them: no control without a name on
// any page, shown or hidden (panels that open later, the edit mode, the letter panels), and the
// Tab cycle of the pages walked with real keys.
#include "accessible_checks.h"
#include "app/letters/letterpanels.h"
#include "app/record/fraDemographics.h"
#include "app/shell/fCorvane.h"
#include "app/visit/fraExit.h"
#include "common/screenreader.h"
#include "corvane_rig.h"
#include "reader_window.h"

#include <QApplication>
#include <QHash>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <algorithm>

namespace {

using namespace corvane_test;
using cvn::test::accessibleOf;
using cvn::test::tabCycle;
using cvn::test::unnamedNodes;

QTabWidget *pagesOf(const ReaderWindow &w)
{
    return w.get<QTabWidget>("pcMain");
}

TEST(FrameAccessibility, EveryPageNamesEveryControlShownOrNot)
{
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    ReaderWindow w(true, rig);
    auto *pages = w.get<QTabWidget>("pcMain");
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        QWidget *page = pages->widget(i);
        EXPECT_EQ(unnamedNodes(page, true).join(u'\n'), QString())
            << page->objectName().toStdString();
    }
}

QString nameOf(QWidget *w)
{
    QAccessibleInterface *node = accessibleOf(w);
    return node ? node->text(QAccessible::Name) : s("<no node>");
}

// Value labels say what they show, with the caption beside them, and follow a new value.
TEST(FrameAccessibility, ValueLabelsAreNamedByWhatTheyShow)
{
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    ReaderWindow w(true, rig);
    auto *exit = w.get<TfraExit>("tsExit");
    auto *dem = w.get<TfraDemographics>("tsDem");
    exit->showNoDrawDays(s("MON,THU"));
    exit->showIndicationCode(s("I48.91"));
    dem->showLastHct(s("41"), s("12/10/26"), false);
    const struct
    {
        const char *name;
        const char *spoken;
    } values[] = {
        {"lblNoDraw", "Do NOT draw on MON,THU"},
        {"lblICDPrimCode", "Primary ICD-9 I48.91"},
        {"lblHCT", "Last HCT 41"},
        {"lblHCTdate", "Last HCT date 12/10/26"},
        {"gbxDC", "Progress Note"},
    };
    for (const auto &v : values)
        EXPECT_EQ(nameOf(w.get(v.name)), s(v.spoken)) << v.name;
    // A hemoglobin is heard as one, an empty value as none.
    dem->showLastHct(s("13.5"), QString(), true);
    EXPECT_EQ(nameOf(w.get("lblHCT")), s("Last Hgb 13.5"));
    EXPECT_EQ(nameOf(w.get("lblHCTdate")), s("Last Hgb date none"));
    exit->showIndicationCode(QString());
    EXPECT_EQ(nameOf(w.get("lblICDPrimCode")), s("Primary ICD-9 none"));

    // The missed-appointment letter reads the new appointment with its date.
    pagesOf(w)->setCurrentWidget(exit);
    exit->letters().open(cvn::LetterPanels::Letter::MissedAppointment);
    EXPECT_TRUE(nameOf(w.get("lblNAppt")).startsWith(s("New Appointment ")));
    EXPECT_NE(nameOf(w.get("lblNAppt")), s("New Appointment none"));
    EXPECT_EQ(unnamedNodes(w.get("gbxMA")).join(u'\n'), QString());
    exit->letters().open(cvn::LetterPanels::Letter::CompletedVisit);
    EXPECT_EQ(unnamedNodes(w.get("gbxCA")).join(u'\n'), QString());
}

// Real Tab keys from a page's first stop reach every control of the page that takes the
// focus by Tab, with a screen reader (the value labels too) and without one. Of a group of
// radio buttons Tab reaches one (the arrows move inside it).
TEST(FrameAccessibility, TabReachesEveryStopOfEachPage)
{
    for (const bool reader : {true, false}) {
        SCOPED_TRACE(reader ? "screen reader" : "no screen reader");
        CorvaneRig rig;
        ScriptedMessageBoxes boxes;
        // Leaving an empty field on the way may ask for it; only the focus is looked at.
        boxes.allowUnexpected();
        ReaderWindow w(reader, rig);
        const auto tabStop = [](QWidget *c) {
            return c->isVisible() && c->isEnabled() && (c->focusPolicy() & Qt::TabFocus)
                && !c->focusProxy();
        };
        auto *pages = pagesOf(w);
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            QWidget *page = pages->widget(i);
            SCOPED_TRACE(page->objectName().toStdString());
            // Stops of the page, a radio group as the names of its buttons.
            QList<QStringList> stops;
            QHash<QWidget *, int> radioGroups;
            QWidget *first = nullptr;
            for (QWidget *c : page->findChildren<QWidget *>()) {
                if (!tabStop(c))
                    continue;
                if (!first)
                    first = c;
                if (auto *radio = qobject_cast<QRadioButton *>(c);
                    radio && radio->autoExclusive()) {
                    const int at = radioGroups.value(c->parentWidget(), -1);
                    if (at >= 0) {
                        stops[at] << c->objectName();
                        continue;
                    }
                    radioGroups.insert(c->parentWidget(), int(stops.size()));
                }
                stops.append({c->objectName()});
            }
            ASSERT_NE(first, nullptr);
            int windowStops = 0;
            for (QWidget *c : w.form->findChildren<QWidget *>())
                windowStops += tabStop(c) ? 1 : 0;
            const QStringList met = tabCycle(first, windowStops + 2);
            QStringList missed;
            for (const QStringList &stop : std::as_const(stops)) {
                if (std::none_of(stop.begin(), stop.end(),
                                 [&met](const QString &n) { return met.contains(n); }))
                    missed << stop.join(u'|');
            }
            EXPECT_EQ(missed.join(u' '), QString()) << "met: " << met.join(u' ').toStdString();
        }
    }
}

} // namespace
