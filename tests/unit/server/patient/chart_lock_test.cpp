// Who a chart lock belongs to: the user and the sign-on that took it. The next user on
// the same connection neither inherits it nor sees the chart free while it stands, and
// the unlock utility releases another user's lock only once its holder is gone.
#include "server/patient/clinicstore.h"
#include "tests/unit/server/procedure_rig.h"

#include <gtest/gtest.h>

using namespace cvn::srv;

namespace {

class ChartLockOwnerTest : public test::ProcedureRig
{
protected:
    void SetUp() override
    {
        ProcedureRig::SetUp();
        clinics = std::make_unique<ClinicStore>(*store);
        doctor = QString::number(duzOf("DEMO,CLINICIAN"));
    }

    QString first(Session &s, const char *name, const QStringList &literals = {})
    {
        return lines(s, QString::fromLatin1(name), literals).value(0);
    }

    // Signs another user on on the connection of s, as a second "PBS AV CODE" on it does.
    void signOnAgain(Session &s, const char *access, const char *verify)
    {
        const QString codes = QString::fromLatin1(access) + u';' + QString::fromLatin1(verify);
        call(s, QStringLiteral("PBS AV CODE"), {scramble(codes, 4, 11)});
        ASSERT_TRUE(s.signedOn());
        call(s, QStringLiteral("ZRQ CREATE CONTEXT"),
             {scramble(QString::fromLatin1(kClinicContext), 6, 13)});
    }

    QStringList auditSince(qsizetype n) { return store->auditTrail().mid(n); }

    std::unique_ptr<ClinicStore> clinics;
    QString doctor;
};

} // namespace

TEST_F(ChartLockOwnerTest, TheNextUserOnAConnectionDoesNotInheritTheLock)
{
    Session s = signOn("DEMO1", "DEMO1!");
    ASSERT_EQ(first(s, "QXKT1 LOCK", {u"1001^" + doctor}), u"1");
    const Session firstSignOn = s; // its key, as the lock row holds it
    const qsizetype audited = store->auditTrail().size();

    // A new sign-on on the connection ends the clinician's session and its lock with it.
    signOnAgain(s, "NURSE1", "NURSE1!");
    EXPECT_FALSE(clinics->chartLock(1001).has_value());
    ASSERT_FALSE(auditSince(audited).isEmpty());
    EXPECT_TRUE(auditSince(audited).first().contains(u"^chart unlocked^1001, the user's session "
                                                     u"ended by a new sign-on"));
    EXPECT_EQ(first(s, "QXKT1 LOCK", {QStringLiteral("1001^0")}), u"1");
    EXPECT_EQ(clinics->chartLock(1001)->holderName, u"DEMO,NURSE");
    EXPECT_EQ(first(s, "QXKT1 UNLOCK", {QStringLiteral("1001")}), u"1");

    // A lock of the earlier sign-on on this connection that is still there (the clinician
    // signed on again elsewhere and the row is the old one's) stays the clinician's: the
    // nurse sees the chart in use and cannot take it until it is released.
    ASSERT_EQ(clinics->lockChart(admin, 1001, duzOf("DEMO,CLINICIAN"), sessionKey(firstSignOn),
                                 firstSignOn.peer, now),
              LockResult::Taken);
    EXPECT_EQ(chartLockFlag(*clinics, 1001, s), u"1|DEMO,CLINICIAN");
    EXPECT_EQ(first(s, "QXKT1 LOCK", {QStringLiteral("1001^0")}), u"0^in use by DEMO,CLINICIAN");
    EXPECT_EQ(clinics->chartLock(1001)->duz, duzOf("DEMO,CLINICIAN"));
    // Even a row that names this very sign-on but another user is not the nurse's.
    const QString nursesKey = sessionKey(s);
    store->db().execScript("DELETE FROM chart_locks");
    ASSERT_EQ(clinics->lockChart(admin, 1001, duzOf("DEMO,CLINICIAN"), nursesKey, s.peer, now),
              LockResult::Taken);
    EXPECT_EQ(chartLockFlag(*clinics, 1001, s), u"1|DEMO,CLINICIAN");
    EXPECT_EQ(first(s, "QXKT1 LOCK", {QStringLiteral("1001^0")}), u"0^in use by DEMO,CLINICIAN");
    // Until its user releases it.
    EXPECT_EQ(first(clinician, "QXKT1 UNLOCK", {QStringLiteral("1001")}), u"1");
    EXPECT_EQ(chartLockFlag(*clinics, 1001, s), u"0");
}

TEST_F(ChartLockOwnerTest, AnotherUsersLiveLockIsReleasedOnlyOnceItsConnectionIsGone)
{
    ASSERT_EQ(first(clinician, "QXKT1 LOCK", {u"1001^" + doctor}), u"1");
    const qsizetype audited = store->auditTrail().size();
    // The holder is signed on: the nurse is told who holds the chart, which stays locked.
    EXPECT_EQ(first(nurse, "QXKT1 UNLOCK", {QStringLiteral("1001")}),
              u"0^in use by DEMO,CLINICIAN");
    EXPECT_EQ(chartLockFlag(*clinics, 1001, nurse), u"1|DEMO,CLINICIAN");
    EXPECT_TRUE(auditSince(audited).value(0).contains(u"^chart unlock refused, holder signed on^"
                                                      u"1001 held by user "
                                                      + doctor));
    // One's own lock may always be released, also from another connection.
    Session elsewhere = signOn("DEMO1", "DEMO1!");
    EXPECT_EQ(first(elsewhere, "QXKT1 UNLOCK", {QStringLiteral("1001")}), u"1");
    EXPECT_FALSE(clinics->chartLock(1001).has_value());

    // Once the holder's connection is gone (the listener drops its session), the lock is
    // stale and the nurse may release it.
    ASSERT_EQ(first(clinician, "QXKT1 LOCK", {u"1001^" + doctor}), u"1");
    const QString key = sessionKey(clinician);
    EXPECT_TRUE(isLiveSession(key));
    clinician.liveHold.reset();
    EXPECT_FALSE(isLiveSession(key));
    const qsizetype before = store->auditTrail().size();
    EXPECT_EQ(first(nurse, "QXKT1 UNLOCK", {QStringLiteral("1001")}), u"1");
    EXPECT_TRUE(auditSince(before).value(0).contains(u"^stale chart lock released^1001 held by "
                                                     u"user "
                                                     + doctor));
    // The demo's chart left locked by a connection long gone is stale as well.
    EXPECT_EQ(first(clinician, "QXKT1 UNLOCK", {QStringLiteral("1006")}), u"1");
    EXPECT_EQ(first(nurse, "QXKT1 UNLOCK", {QStringLiteral("1006")}), u"0");
}

TEST_F(ChartLockOwnerTest, ASessionIsLiveWhileAnyHoldOfItLasts)
{
    const QString key = QStringLiteral("run/7.1");
    EXPECT_FALSE(isLiveSession(key));
    std::shared_ptr<const void> one = liveSessionHold(key);
    std::shared_ptr<const void> two = liveSessionHold(key);
    std::shared_ptr<const void> copy = one;
    one.reset();
    EXPECT_TRUE(isLiveSession(key));
    two.reset();
    EXPECT_TRUE(isLiveSession(key));
    copy.reset();
    EXPECT_FALSE(isLiveSession(key));
}
