// The main window for the accessibility tests, with or without a screen reader running: DOE,JOHN
// with a last INR of 2.4 on 12/01/26, shown and active.
#pragma once

#include "common/screenreader.h"
#include "corvane_rig.h"

#include <QTest>

namespace corvane_test {

// The screen-reader check answers reader, without looking at processes or the bus.
inline void useScreenReader(bool reader)
{
    cvn::setScreenReaderProbes({[](cvn::ProcessDetail) { return QList<cvn::ProcessEntry> {}; },
                                [] { return QStringList {}; }, [reader] { return reader; }});
}

struct ReaderWindow
{
    explicit ReaderWindow(bool reader, CorvaneRig &rig)
    {
        useScreenReader(reader);
        rig.server.answer(s("QXKT INR"), {s("2.4^x^12/01/26^3261201.0900")});
        form = rig.start();
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    ~ReaderWindow()
    {
        form->close();
        cvn::setScreenReaderProbes({});
    }
    ReaderWindow(const ReaderWindow &) = delete;
    ReaderWindow &operator=(const ReaderWindow &) = delete;
    template<class T = QWidget>
    T *get(const char *name) const
    {
        return cvn::test::child<T>(form.get(), name);
    }
    std::unique_ptr<TfrmCorvane> form;
};

} // namespace corvane_test
