// Drives a modal window that the code under test opens with exec(), for GUI tests:
//
//     auto driver = cvn::test::whenModal([](QWidget *w) {
//         auto *box = qobject_cast<QMessageBox *>(w);
//         ASSERT_TRUE(box);
//         box->button(QMessageBox::Yes)->click();
//     });
//     form.btnComp->click();          // opens the dialog, returns once it is closed
//     EXPECT_TRUE(driver->ran());
//
// The action runs on the first modal widget that becomes active after the driver was made
// (one that was already open does not count: to drive a second window that the first one
// opens, make its driver inside the first one's action). The test fails when none appears within
// the time allowed, and when the action leaves the window open (it is then closed so that the test
// does not hang). The driver stops watching when it is destroyed; one that never ran fails the test
// then.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace cvn::test {

class ModalDriver
{
public:
    ModalDriver(std::function<void(QWidget *)> action, int timeoutMs)
        : m_action(std::move(action))
        , m_timeoutMs(timeoutMs)
        , m_before(QApplication::activeModalWidget())
    {
        m_clock.start();
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this]() { poll(); });
        m_timer.start();
    }
    ~ModalDriver()
    {
        m_timer.stop();
        if (!m_ran && !m_timedOut)
            ADD_FAILURE() << "no modal window appeared for the driver";
    }
    ModalDriver(const ModalDriver &) = delete;
    ModalDriver &operator=(const ModalDriver &) = delete;

    bool ran() const { return m_ran; }
    // Waits (spinning the event loop) until the action ran or the time is up.
    bool waitUntilRan()
    {
        while (!m_ran && !m_timedOut)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        return m_ran;
    }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!m_ran) {
            if (modal && modal != m_before) {
                m_ran = true;
                m_target = modal;
                // On a loaded machine the window may be modal before it has the keyboard; the
                // action sends keys to the focused control, so it waits for that (bounded).
                QElapsedTimer activation;
                activation.start();
                while ((QApplication::activeWindow() != modal || !QApplication::focusWidget())
                       && activation.elapsed() < 2000)
                    QApplication::processEvents(QEventLoop::AllEvents, 10);
                m_clock.restart();
                m_action(modal);
                return;
            }
            if (m_clock.elapsed() > m_timeoutMs) {
                m_timedOut = true;
                m_timer.stop();
                ADD_FAILURE() << "no modal window appeared within " << m_timeoutMs << " ms";
            }
            return;
        }
        if (!m_target || !m_target->isVisible()) {
            m_timer.stop();
            return;
        }
        if (m_clock.elapsed() > m_timeoutMs) {
            m_timer.stop();
            ADD_FAILURE() << "the modal window was left open by the test's action";
            if (auto *dialog = qobject_cast<QDialog *>(m_target.data()))
                dialog->reject();
            else
                m_target->close();
        }
    }

    std::function<void(QWidget *)> m_action;
    int m_timeoutMs;
    QPointer<QWidget> m_before;
    QPointer<QWidget> m_target;
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_ran = false;
    bool m_timedOut = false;
};

[[nodiscard]] inline std::unique_ptr<ModalDriver> whenModal(std::function<void(QWidget *)> action,
                                                            int timeoutMs = 5000)
{
    return std::make_unique<ModalDriver>(std::move(action), timeoutMs);
}

} // namespace cvn::test
