// Test doubles for the sign-on windows: a session that answers procedures from a table and
// records what was sent, and a driver for the modal windows the code under test opens.
#pragma once

#include "broker/signonui.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QPair>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <gtest/gtest.h>

class FakeSession : public SignonSession
{
public:
    // Successive calls of a procedure take successive replies; the last one repeats.
    FakeSession &reply(const QString &procedure, const QStringList &lines)
    {
        m_replies[procedure].append(lines);
        return *this;
    }

    QStringList call(const QString &procedure, const QStringList &literals) override
    {
        calls.append({procedure, literals});
        auto it = m_replies.find(procedure);
        if (it == m_replies.end() || it->isEmpty())
            throw EBrokerError(u"No reply for "_qs + procedure, 20002, procedure,
                               u"Server Error"_qs);
        return it->size() > 1 ? it->takeFirst() : it->first();
    }
    void recordError(const QString &message) override { errors.append(message); }
    TTesselLogin &login() override { return m_login; }
    QString brokerVersion() const override { return u"1.1.60"_qs; }
    int ipsecSecurity() const override { return ipsec; }
    int ipProtocol() const override { return protocol; }
    QString ssoiLogonName() const override { return logonName; }

    // The literals of each call of the procedure, in order.
    QList<QStringList> sent(const QString &procedure) const
    {
        QList<QStringList> out;
        for (const auto &c : calls) {
            if (c.first == procedure)
                out.append(c.second);
        }
        return out;
    }

    QList<QPair<QString, QStringList>> calls;
    QStringList errors;
    int ipsec = 0;
    int protocol = 4;
    QString logonName;

private:
    QMap<QString, QList<QStringList>> m_replies;
    TTesselLogin m_login;
};

// Acts on the modal windows that come up, in order: each step waits until the active
// modal window has the step's object name, then runs its action on it (from the event
// loop, so an action may itself open another modal window). A window that does not come
// up fails the test, and whatever modal window is up then is closed so nothing hangs; so
// does a modal window that comes up when no step is left.
class ModalSteps
{
public:
    ModalSteps()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
        m_clock.start();
    }
    ~ModalSteps()
    {
        for (const Step &s : m_steps)
            ADD_FAILURE() << "modal window never came up: " << qPrintable(s.name);
    }
    ModalSteps(const ModalSteps &) = delete;
    ModalSteps &operator=(const ModalSteps &) = delete;

    ModalSteps &then(const QString &objectName, std::function<void(QWidget *)> action)
    {
        m_steps.append({objectName, std::move(action)});
        return *this;
    }
    bool done() const { return m_steps.isEmpty() && m_running == 0; }

private:
    struct Step
    {
        QString name;
        std::function<void(QWidget *)> action;
    };

    void tick()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (m_steps.isEmpty()) {
            // Nothing more is expected: a window that comes up now would block the test.
            if (modal && modal->isVisible() && !modal->property(kHandled).toBool()) {
                ADD_FAILURE() << "unexpected modal window " << qPrintable(modal->objectName());
                modal->setProperty(kHandled, true);
                modal->close();
            }
            return;
        }
        if (modal && modal->isVisible() && modal->objectName() == m_steps.first().name
            && !modal->property(kHandled).toBool()) {
            Step step = m_steps.takeFirst();
            modal->setProperty(kHandled, true);
            m_clock.restart();
            ++m_running;
            QTimer::singleShot(0, modal, [this, modal, step] {
                step.action(modal);
                --m_running;
            });
            return;
        }
        // Only a wrong window that stays up blocks; time without one does not count.
        if (!modal || !modal->isVisible())
            m_clock.restart();
        if (m_clock.elapsed() > 5000) {
            ADD_FAILURE() << "waited for modal window " << qPrintable(m_steps.first().name)
                          << "; up is " << (modal ? qPrintable(modal->objectName()) : "nothing");
            m_steps.clear();
            if (modal)
                modal->close();
        }
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    QList<Step> m_steps;
    static constexpr const char *kHandled = "modalStepsHandled";
    int m_running = 0;
};
