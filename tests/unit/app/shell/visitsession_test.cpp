/*
 * Runs VisitSession's guarded calls against a scripted procedure call that either answers or
 * throws, and checks what the user sees and whether the session survives. A failure is thrown
 * inside the call, caught by the guard, shown as a box unless it was shown already, and turned
 * into an empty result. If the connection is gone, the session also emits endProgramRequested and
 * reports itself unreachable from then on. The message boxes are scripted before the call that
 * raises them, and the signal spy has to exist before that call too.
 */
#include "app/shell/visitsession.h"
#include "broker/plainerror.h"
#include "broker/wsockerror.h"
#include "msgbox_responder.h"

#include <QSignalSpy>

#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace cvn;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// A session whose procedure call runs `fail` (which throws) or answers "1".
struct GuardRig
{
    // Left empty, the call succeeds. The function is looked up on each call, so a test can install
    // or replace it after the session is built.
    std::function<void()> fail;
    bool connected = true;
    int calls = 0;
    // The callbacks capture this, so a rig must stay where it was built. A copy would carry
    // callbacks that still point at the first rig.
    VisitSession session {{[this](const QString &, const QStringList &) {
                               ++calls;
                               if (fail)
                                   fail();
                               return QStringList {s("1")};
                           },
                           [this]() { return connected; },
                           {}}};
};

TEST(VisitSessionGuard, AFailedCallIsShownAndEndsTheRunOnlyWhenTheConnectionIsGone)
{
    const struct
    {
        const char *name;
        std::function<void()> fail;
        // What the broker reports once the call has failed. The same 10060 time-out keeps the
        // session with true here and ends it with false, while 10054 ends it even with true.
        bool connectedAfter;
        const char *boxText; // nullptr: no box
        bool ends;
    } cases[] = {
        {"time-out on a live connection", [] { throw makeBrokerError(s("recv"), 10060); }, true,
         "WSAETIMEDOUT", false},
        {"connection reset", [] { throw makeBrokerError(s("recv"), 10054); }, true,
         "Function was: recv", true},
        {"server closed the connection", [] { throw makeBrokerError(s("connection lost"), 0); },
         true, "connection lost", true},
        {"broker reports itself disconnected", [] { throw makeBrokerError(s("send"), 10060); },
         false, "WSAETIMEDOUT", true},
        {"server error already shown", [] { throw ServerErrorShown(); }, true, nullptr, false},
        {"server error that took the connection", [] { throw ServerErrorShown(); }, false, nullptr,
         true},
        {"refused parameters", [] { throw PlainError(s("No RPC Name")); }, true, "No RPC Name",
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        GuardRig rig;
        rig.fail = [&rig, &c]() {
            // The connection state changes just before the throw, so the session still looks
            // connected when the call starts and the guard meets the new state only while handling
            // the failure.
            rig.connected = c.connectedAfter;
            c.fail();
        };
        QSignalSpy ended(&rig.session, &VisitSession::endProgramRequested);
        ScriptedMessageBoxes boxes;
        if (c.boxText)
            boxes.expect(s(c.boxText));

        EXPECT_FALSE(rig.session.guardedCall(s("QXKT1 GETPT")).has_value());

        if (c.boxText) {
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_EQ(boxes.shown()[0].caption, s("Error"));
            // MB_TOPMOST is masked out because only the button and the icon matter here.
            EXPECT_EQ(boxes.shown()[0].flags & ~unsigned(MB_TOPMOST),
                      unsigned(MB_OK | MB_ICONSTOP));
        }
        EXPECT_EQ(ended.count(), c.ends ? 1 : 0);
        EXPECT_EQ(rig.session.connectionLost(), c.ends);
        EXPECT_EQ(rig.session.serverReachable(), !c.ends);
    }
}

TEST(VisitSessionGuard, AfterTheConnectionIsLostFurtherFailuresAreQuiet)
{
    GuardRig rig;
    rig.fail = [] { throw makeBrokerError(s("recv"), 10054); };
    QSignalSpy ended(&rig.session, &VisitSession::endProgramRequested);
    ScriptedMessageBoxes boxes;
    // One box is scripted for two failing calls, because the second failure has to be silent.
    boxes.expect(s("WSAECONNRESET"));
    EXPECT_FALSE(rig.session.guardedCall(s("QXKT1 GETPT")));
    // Closing tries again (the unlock): no second box, no second request to end.
    EXPECT_FALSE(rig.session.guardedCall(s("QXKT1 UNLOCK"), {s("123")}));
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(ended.count(), 1);
}

TEST(VisitSessionGuard, ASequenceGivesItsResultOrNothing)
{
    GuardRig rig;
    ScriptedMessageBoxes noBoxes;
    // The result type follows the sequence's own, here int. Each answer holds one string, so the
    // two calls give 1 + 1 = 2.
    const std::optional<int> sum = rig.session.guarded([&rig]() {
        return static_cast<int>(rig.session.procedureCall()(s("A"), {}).size()
                                + rig.session.procedureCall()(s("B"), {}).size());
    });
    EXPECT_EQ(sum, 2);
    EXPECT_EQ(rig.calls, 2);

    // A failure half-way stops the sequence: what it would have done after is not done.
    int calls = 0;
    // This local counter starts at 0, unlike rig.calls, which already stands at 2. Call A passes
    // as number 1 and call B throws as number 2, so the line after B is not reached.
    rig.fail = [&calls] {
        if (++calls == 2)
            throw makeBrokerError(s("recv"), 10060);
    };
    bool finished = false;
    ScriptedMessageBoxes boxes;
    boxes.expect(s("WSAETIMEDOUT"));
    EXPECT_FALSE(rig.session.guardedAction([&]() {
        rig.session.procedureCall()(s("A"), {});
        rig.session.procedureCall()(s("B"), {});
        finished = true;
    }));
    EXPECT_FALSE(finished);
    // A time-out on a live connection abandons the sequence but leaves the session usable.
    EXPECT_TRUE(rig.session.serverReachable());
}

} // namespace
