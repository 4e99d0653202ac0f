// A scoped message-box presenter for tests: it records every box, answers from a script
// and fails the test on a box it did not expect, so that no test ever blocks on a box.
//
//     ScriptedMessageBoxes boxes;
//     boxes.expect(u"Invalid Access/Verify Codes", IDOK);   // text contains this
//     ... run the code ...
//     EXPECT_EQ(boxes.shown().size(), 1);
//
// When it goes out of scope it restores the previous presenter and fails the test if an
// expected box was never shown.
#pragma once

#include "common/msgbox.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

class ScriptedMessageBoxes : public cvn::MessageBoxPresenter
{
public:
    struct Box
    {
        QString text;
        QString caption;
        unsigned flags = 0;
    };

    ScriptedMessageBoxes()
        : m_previous(cvn::setMessageBoxPresenter(this))
    { }
    ~ScriptedMessageBoxes() override
    {
        cvn::setMessageBoxPresenter(m_previous);
        if (m_failOnLeftover) {
            for (const Expectation &e : m_script)
                ADD_FAILURE() << "expected message box never shown: " << qPrintable(e.textPart);
        }
    }
    ScriptedMessageBoxes(const ScriptedMessageBoxes &) = delete;
    ScriptedMessageBoxes &operator=(const ScriptedMessageBoxes &) = delete;

    // The next box must contain textPart in its text; it is answered with answer.
    ScriptedMessageBoxes &expect(const QString &textPart, int answer = IDOK)
    {
        m_script.append({textPart, answer});
        return *this;
    }
    // Boxes not in the script are answered with their default button instead of failing.
    void allowUnexpected(bool allow = true) { m_allowUnexpected = allow; }
    // Do not fail when scripted boxes were left unshown.
    void allowLeftover() { m_failOnLeftover = false; }

    const QList<Box> &shown() const { return m_shown; }
    bool pending() const { return !m_script.isEmpty(); }

    int present(const QString &text, const QString &caption, unsigned flags) override
    {
        m_shown.append({text, caption, flags});
        if (!m_script.isEmpty()) {
            const Expectation e = m_script.takeFirst();
            if (!text.contains(e.textPart)) {
                ADD_FAILURE() << "message box \"" << qPrintable(text) << "\" ("
                              << qPrintable(caption) << ") shown where \"" << qPrintable(e.textPart)
                              << "\" was expected";
            }
            return e.answer;
        }
        if (!m_allowUnexpected) {
            ADD_FAILURE() << "unexpected message box \"" << qPrintable(text) << "\" ("
                          << qPrintable(caption) << ")";
        }
        return cvn::defaultAnswer(flags);
    }

private:
    struct Expectation
    {
        QString textPart;
        int answer;
    };
    cvn::MessageBoxPresenter *m_previous;
    QList<Expectation> m_script;
    QList<Box> m_shown;
    bool m_allowUnexpected = false;
    bool m_failOnLeftover = true;
};
