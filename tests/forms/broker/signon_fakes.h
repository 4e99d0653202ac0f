// Test doubles for the sign-on windows: a session that answers procedures from a table and
// records what was sent, and checks on the modal windows the code under test opens.
#pragma once

#include "broker/signonui.h"
#include "modal_driver.h"

#include <QApplication>
#include <QList>
#include <QMap>
#include <QPair>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <gtest/gtest.h>
#include <memory>

class FakeSession : public SignonSession
{
public:
    // Successive calls of a procedure take successive replies; the last one repeats.
    FakeSession &reply(const QString &procedure, const QStringList &lines)
    {
        m_replies[procedure].append(lines);
        return *this;
    }

    // Calls of the procedure raise the error.
    FakeSession &fail(const QString &procedure, const EBrokerError &error)
    {
        m_failures.insert(procedure, error);
        return *this;
    }

    QStringList call(const QString &procedure, const QStringList &literals) override
    {
        calls.append({procedure, literals});
        if (auto failure = m_failures.find(procedure); failure != m_failures.end())
            throw *failure;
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
    QMap<QString, EBrokerError> m_failures;
    TTesselLogin m_login;
};

// The next modal window to come up must be the named one; action runs on it (through the
// shared modal driver, which also fails the test when no window comes up or the action
// leaves it open).
[[nodiscard]] inline std::unique_ptr<cvn::test::ModalDriver>
whenModalNamed(const char *objectName, std::function<void(QWidget *)> action)
{
    return cvn::test::whenModal([name = QString::fromLatin1(objectName), action](QWidget *w) {
        if (w->objectName() != name) {
            ADD_FAILURE() << "modal window " << qPrintable(w->objectName()) << " came up, not "
                          << qPrintable(name);
            w->close();
            return;
        }
        action(w);
    });
}

// For code that must not open a modal window: one that comes up fails the test and is
// closed, so the test does not hang on it.
class NoModalExpected
{
public:
    NoModalExpected()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "unexpected modal window " << qPrintable(modal->objectName());
                modal->close();
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};
