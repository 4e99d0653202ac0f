// Speech: texts are said one after another, and the program's spoken texts reach the speaker
// only when a screen reader runs.
#include "app/shell/speaker.h"
#include "common/screenreader.h"
#include "controls/inrchart.h"
#include "corvane_rig.h"

#include <QTabWidget>
#include <QTest>

namespace {

using namespace corvane_test;

TEST(SpeechQueue, SaysOneTextAtATimeInOrder)
{
    QStringList said;
    cvn::SpeechQueue queue([&said](const QString &text) { said.append(text); });
    queue.add(s("This chart plots INR as a function of time."));
    queue.add(s("The INR value was 2.4"));
    queue.add(s("   "));
    queue.add(s("on 12/01/26"));
    // The first is being said; the others wait for it instead of cutting it off.
    EXPECT_EQ(said, QStringList {s("This chart plots INR as a function of time.")});
    EXPECT_TRUE(queue.speaking());
    queue.finished();
    queue.finished();
    EXPECT_EQ(said.size(), 3);
    EXPECT_EQ(said.last(), s("on 12/01/26"));
    queue.finished();
    EXPECT_FALSE(queue.speaking());
    // Idle again: the next text goes at once.
    queue.add(s("Enter the date of the Reminder."));
    EXPECT_EQ(said.size(), 4);
    // A failed engine drops what waits, and speaks again when asked.
    queue.add(s("dropped"));
    queue.clear();
    EXPECT_TRUE(queue.waiting().isEmpty());
    queue.add(s("again"));
    EXPECT_EQ(said.last(), s("again"));
}

// Entering the chart speaks its description through the speaker, and nothing without a
// screen reader.
TEST(Speech, TheChartDescriptionIsSpokenOnlyWithAScreenReader)
{
    for (const bool reader : {true, false}) {
        SCOPED_TRACE(reader);
        cvn::setScreenReaderProbes({[](cvn::ProcessDetail) { return QList<cvn::ProcessEntry> {}; },
                                    [] { return QStringList {}; }, [reader] { return reader; }});
        QStringList spoken;
        const cvn::Speaker previous =
            cvn::setSpeaker([&spoken](const QString &text) { spoken.append(text); });
        CorvaneRig rig;
        rig.server.answer(s("QXKT INR"), {s("2.4^x^12/01/26^3261201.0900")});
        ScriptedMessageBoxes boxes;
        std::unique_ptr<TfrmCorvane> form = rig.start();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        auto *chart = child<cvn::InrChart>(form.get(), "chrtINR");
        chart->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(chart->hasFocus());
        if (reader) {
            ASSERT_FALSE(spoken.isEmpty());
            EXPECT_EQ(spoken.first(), s("This chart plots INR as a function of time."));
            EXPECT_TRUE(spoken.join(u' ').contains(s("The INR value was 2.4")));
        } else {
            EXPECT_EQ(spoken, QStringList {});
        }
        form->close();
        cvn::setSpeaker(previous);
    }
    cvn::setScreenReaderProbes({});
}

} // namespace
