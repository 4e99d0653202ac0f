// Choosing a server, adding one, showing its address, and the sign-on properties.
#include "broker/registry.h"
#include "broker/ui/fRpcConfig.h"
#include "broker/ui/fSignon.h"
#include "broker/ui/fSignonConfig.h"
#include "broker/ui/serverentries.h"
#include "msgbox_responder.h"
#include "signon_fakes.h"
#include "widget_steps.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using cvn::test::child;
using cvn::test::show;
using cvn::test::waitUntil;

// Drives the server choice and sign-on property dialogs against a registry redirected into a
// temporary directory. Tests seed values with WriteRegData, work the real widgets by object name,
// then compare what the widgets show with what is stored. A modal dialog blocks the call that
// opens it, so its driver is set up beforehand and does the clicking from inside that call. The
// SignonProperties fixture adds a fake session to the same redirect, because its dialog edits a
// live sign-on window.
void click(QWidget *w, const char *name)
{
    QTest::mouseClick(child<QAbstractButton>(w, name), Qt::LeftButton);
}

QString userValue(const QString &key, const QString &name)
{
    return ReadRegData(RegRoot::CurrentUser, key, name);
}

// Lines come back as name=value, so an entry stored with an empty value still shows, as in
// "localhost,9200=".
QStringList userValues(const QString &key)
{
    QStringList lines;
    ReadRegValues(RegRoot::CurrentUser, key, lines);
    return lines;
}

class ServerWindows : public ::testing::Test
{
protected:
    void SetUp() override { cvn::setRegistryLocation(m_dir.path()); }
    // Runs before m_dir is destroyed, so the registry has let go of the directory by the time it
    // is deleted.
    void TearDown() override { cvn::setRegistryLocation(QString()); }

    // GoogleTest builds a new fixture for each test, so entries written by one test cannot turn up
    // in the next.
    QTemporaryDir m_dir;
};

TEST_F(ServerWindows, NoneOrOneKnownServerIsTakenWithoutAsking)
{
    // If GetServerInfo did open a window, its modal loop would hang the test; this guard closes
    // the window and records a failure.
    NoModalExpected noWindow;
    // The "x" filler shows that the call overwrites all three values, including the SSH name,
    // which must come back empty.
    QString server = u"x"_qs, port = u"x"_qs, ssh = u"x"_qs;
    EXPECT_EQ(GetServerInfo(server, port, ssh), 1);
    EXPECT_EQ(server, u"localhost");
    EXPECT_EQ(port, u"9200");
    EXPECT_EQ(ssh, QString());
    // With no server known, the default is also stored under the current user, not just returned.
    EXPECT_EQ(userValues(kServersKey), QStringList({u"localhost,9200="_qs}));

    // A fresh location drops the default stored above; kept beside the new entry it would make two
    // servers, and two are offered in a window.
    cvn::setRegistryLocation(m_dir.path() + u"/other"_qs);
    WriteRegData(RegRoot::LocalMachine, kServersKey, u"prod.tessel,9210"_qs, u"opstessel"_qs);
    EXPECT_EQ(GetServerInfo(server, port, ssh), 1);
    EXPECT_EQ(server, u"prod.tessel");
    EXPECT_EQ(port, u"9210");
    EXPECT_EQ(ssh, u"opstessel");
    EXPECT_TRUE(userValues(kServersKey).isEmpty()) << "no default added beside a known server";
}

TEST_F(ServerWindows, TwoServersAreOfferedInConnectTo)
{
    WriteRegData(RegRoot::LocalMachine, kServersKey, u"10.0.0.5,9200"_qs, QString());
    WriteRegData(RegRoot::CurrentUser, kServersKey, u"10.0.0.6,9300"_qs, u"jdoetessel"_qs);
    // The same server as the first entry but under the other root: three writes, two servers in
    // the list.
    WriteRegData(RegRoot::CurrentUser, kServersKey, u"10.0.0.5,9200"_qs, QString());

    // The second pass works on the same stored servers, so it also shows that accepting one leaves
    // the list as it was.
    for (bool choose : {true, false}) {
        auto driver = whenModalNamed("TrpcConfig", [choose](QWidget *d) {
            EXPECT_EQ(d->windowTitle(), u"Connect To");
            auto *combo = child<QComboBox>(d, "cboServer");
            EXPECT_EQ(combo->count(), 2) << "the same server under both roots is listed once";
            EXPECT_EQ(combo->currentIndex(), 0);
            EXPECT_EQ(child<QLabel>(d, "pnlPort")->text(), u"9200");
            EXPECT_EQ(child<QLabel>(d, "pnlAddress")->text(), u"10.0.0.5");
            EXPECT_TRUE(child<QPushButton>(d, "btnOk")->isDefault());
            // Leaves the preselected entry, so the values returned after OK prove that the
            // selection is used and not simply the first server.
            combo->setCurrentIndex(1);
            EXPECT_EQ(child<QLabel>(d, "pnlPort")->text(), u"9300");
            EXPECT_EQ(child<QLabel>(d, "pnlSSHUsername")->text(), u"jdoetessel");
            EXPECT_EQ(child<QLabel>(d, "pnlAddress")->text(), u"10.0.0.6");
            click(d, choose ? "btnOk" : "btnCancel");
        });
        // The filler tells a server the call left alone from one it set.
        QString server = u"unset"_qs, port = u"unset"_qs, ssh = u"unset"_qs;
        const int result = GetServerInfo(server, port, ssh);
        EXPECT_TRUE(driver->ran());
        if (choose) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(server, u"10.0.0.6");
            EXPECT_EQ(port, u"9300");
            EXPECT_EQ(ssh, u"jdoetessel");
        } else {
            // A cancel is told from a choice by the return value, 2 against 1, and the caller's
            // server name stays as it was.
            EXPECT_EQ(result, 2);
            EXPECT_EQ(server, u"unset");
        }
    }
}

TEST_F(ServerWindows, AddServerStoresSelectsAndShowsTheEntry)
{
    // Entries have the form address,port=SSH name; the name may be empty, as it is in both of
    // these.
    TrpcConfig w({u"a.tessel,9200="_qs, u"b.tessel,9200="_qs});
    show(w);
    auto add = whenModalNamed("TfrmAddServer", [](QWidget *d) {
        auto *ok = child<QPushButton>(d, "btnOK");
        EXPECT_FALSE(ok->isEnabled());
        QTest::keyClicks(child<QLineEdit>(d, "edtAddress"), u"10.1.2.3"_qs);
        // The letter is typed on purpose: the field drops it, and 93x00 leaves 9300.
        QTest::keyClicks(child<QLineEdit>(d, "edtPortNumber"), u"93x00"_qs);
        EXPECT_EQ(child<QLineEdit>(d, "edtPortNumber")->text(), u"9300");
        QTest::keyClicks(child<QLineEdit>(d, "edtSSHusername"), u"jdoetessel"_qs);
        EXPECT_TRUE(ok->isEnabled());
        click(d, "btnOK");
    });
    // The click returns after the modal window has closed, so the results can be checked straight
    // away.
    click(&w, "btnNew");
    EXPECT_TRUE(add->ran());
    // Address and port together form the value's name and the SSH name is its data, so two ports
    // on one address are two entries.
    EXPECT_EQ(userValue(kServersKey, u"10.1.2.3,9300"_qs), u"jdoetessel");
    auto *combo = child<QComboBox>(&w, "cboServer");
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), u"10.1.2.3,9300=jdoetessel");
    EXPECT_EQ(child<QLabel>(&w, "pnlPort")->text(), u"9300");
    EXPECT_EQ(child<QLabel>(&w, "pnlSSHUsername")->text(), u"jdoetessel");
    EXPECT_EQ(child<QLabel>(&w, "pnlAddress")->text(), u"10.1.2.3");

    // A driver serves a single window, so the second opening needs a new one.
    auto cancel = whenModalNamed("TfrmAddServer", [](QWidget *d) { click(d, "btnCancel"); });
    click(&w, "btnNew"); // cancelled: nothing added
    EXPECT_TRUE(cancel->ran());
    EXPECT_EQ(combo->count(), 3);

    click(&w, "btnOk");
    // The result outlives the list: server() and port() still answer after closing has emptied the
    // combo box.
    EXPECT_EQ(w.server(), u"10.1.2.3");
    EXPECT_EQ(w.port(), u"9300");
    EXPECT_EQ(combo->count(), 0) << "closing clears the list";
}

TEST_F(ServerWindows, AddressDisplayTexts)
{
    // The signal carries the name that was asked for as argument 0 and the text to display as
    // argument 1.
    cvn::ServerAddressLookup lookup;
    QSignalSpy found(&lookup, &cvn::ServerAddressLookup::addressFound);
    // Needs at least one recorded signal, since last() on an empty spy is not allowed.
    const auto last = [&] { return found.last().at(1).toString(); };

    // An empty name and a numeric address are answered inside lookUp itself, so the signal is
    // already there when it returns.
    lookup.lookUp(QString());
    EXPECT_EQ(last(), u"No Name to Resolve!");
    lookup.lookUp(u"10.20.30.40"_qs);
    EXPECT_EQ(last(), u"10.20.30.40");
    EXPECT_FALSE(lookup.busy());

    found.clear();
    lookup.lookUp(u"localhost"_qs);
    EXPECT_TRUE(lookup.busy());
    EXPECT_TRUE(found.isEmpty()) << "a name is looked up without blocking";
    // A second name is not queued while a lookup runs: it gets "Call in Progress" at once, under
    // its own name, and the first lookup carries on.
    lookup.lookUp(u"tessel.example"_qs);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.last().at(0).toString(), u"tessel.example");
    EXPECT_EQ(last(), u"Call in Progress");
    // One signal for the turned-down name plus one for localhost makes two.
    ASSERT_TRUE(waitUntil([&] { return found.size() == 2; }));
    EXPECT_EQ(found.last().at(0).toString(), u"localhost");
    EXPECT_EQ(last(), u"127.0.0.1");
    EXPECT_FALSE(lookup.busy());
}

TEST_F(ServerWindows, AddressOfTheSelectedServerFollowsTheSelection)
{
    TrpcConfig w({u"localhost,9200="_qs, u"10.9.8.7,9200="_qs});
    show(w);
    auto *address = child<QLabel>(&w, "pnlAddress");
    auto *combo = child<QComboBox>(&w, "cboServer");
    // the lookup of the first entry is still running when the second is chosen
    combo->setCurrentIndex(1);
    // A numeric address needs no lookup, so it is shown at once even with the first one pending.
    EXPECT_EQ(address->text(), u"10.9.8.7");
    combo->setCurrentIndex(0);
    // The name is resolved in the background, so the label has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return address->text() == u"127.0.0.1"; }))
        << qPrintable(address->text());
    click(&w, "btnCancel");
    EXPECT_EQ(w.result(), QDialog::Rejected);
}

class SignonProperties : public ServerWindows
{
protected:
    void SetUp() override
    {
        // The override replaces the base version; without this call the tests would work outside
        // the temporary directory.
        ServerWindows::SetUp();
        // The sign-on window asks for this text, and the fake session raises an error for a
        // procedure without a reply.
        session.reply(u"PBS INTRO MSG"_qs, {u"Welcome."_qs});
    }

    static void store(const char *name, const char *value)
    {
        WriteRegData(RegRoot::CurrentUser, kSignonKey, QString::fromLatin1(name),
                     QString::fromLatin1(value));
    }
    // Returns the option number of the checked button, taken from the last character of its object
    // name: rgrWindowPosition2 gives 2. Gives -1 when none is checked, and works for single-digit
    // options.
    static int checked(QWidget *d, const char *group)
    {
        auto *box = child<QGroupBox>(d, group);
        const QList<QRadioButton *> radios = box->findChildren<QRadioButton *>();
        for (int i = 0; i < radios.size(); ++i) {
            if (radios.at(i)->isChecked())
                return radios.at(i)->objectName().right(1).toInt();
        }
        return -1;
    }

    FakeSession session;
    // Server, volume, UCI and port, in that order.
    const SignonWindowSetup setup {u"S"_qs, u"V"_qs, u"U"_qs, u"9200"_qs};
};

TEST_F(SignonProperties, DefaultsRemoveEverySetting)
{
    // The fields are option, top and left, so 10 becomes y and 20 becomes x. The size below is
    // option, width and height.
    store("SignonPos", "2^10^20");
    store("SignonSiz", "1^700^500");
    store("IntroBackClr", "255");
    store("IntroTextFont", "Serif^14");
    store("IntroTextClr", "65280");
    store("IntroTextStyle", "BI");
    TfrmSignon target(session, setup);
    show(target);
    EXPECT_EQ(target.geometry(), QRect(20, 10, 700, 500));

    TfrmSignonConfig d(&target);
    show(d);
    EXPECT_EQ(d.windowTitle(), u"Sign-on Properties");
    EXPECT_EQ(checked(&d, "rgrWindowPosition"), 2);
    EXPECT_EQ(checked(&d, "rgrWindowSize"), 1);
    // Enter therefore cancels instead of storing.
    EXPECT_TRUE(child<QPushButton>(&d, "CancelBtn")->isDefault());

    ScriptedMessageBoxes boxes;
    // Answering No must keep the settings; one stored value is checked as a sample.
    boxes.expect(u"Are you sure you want to reset all settings to their defaults?"_qs, IDNO);
    click(&d, "btnDefaults");
    EXPECT_EQ(userValue(kSignonKey, u"IntroBackClr"_qs), u"255");

    boxes.expect(u"Are you sure you want to reset all settings to their defaults?"_qs, IDYES);
    click(&d, "btnDefaults");
    // The mask strips the button bits, leaving the icon to compare.
    EXPECT_EQ(boxes.shown().last().flags & MB_ICONMASK, unsigned(MB_ICONWARNING));
    EXPECT_TRUE(userValues(kSignonKey).isEmpty()) << qPrintable(userValues(kSignonKey).join(u' '));
    EXPECT_EQ(checked(&d, "rgrWindowPosition"), 0);
    EXPECT_EQ(checked(&d, "rgrWindowSize"), 0);
    // The reset reaches the open sign-on window at once, without OK: default size, centred on the
    // usable part of its screen.
    EXPECT_EQ(target.geometry().size(), QSize(771, 546));
    EXPECT_EQ(target.geometry().center(), target.screen()->availableGeometry().center());
}

TEST_F(SignonProperties, OkStoresChoicesAndDropsDefaults)
{
    store("IntroBackClr", "255");
    TfrmSignon target(session, setup);
    show(target);
    // Moved after opening, so the values stored below can come only from the window's present
    // geometry.
    target.setGeometry(33, 44, 720, 510);

    TfrmSignonConfig d(&target);
    show(d);
    click(&d, "rgrWindowPosition2"); // Remember
    click(&d, "rgrWindowSize1"); // Current
    ScriptedMessageBoxes boxes;
    // The question runs inside the click, so its answer has to be queued first.
    boxes.expect(u"Do you want to use the standard Windows Window Background Color?"_qs, IDYES);
    click(&d, "rgrIntroBackClr1");
    EXPECT_EQ(boxes.shown().last().caption, u"Configuration Selection Question");
    boxes.expect(u"Do you want to use the Default Font face and size?"_qs, IDYES);
    click(&d, "Button1");
    click(&d, "OKBtn");
    EXPECT_EQ(d.result(), QDialog::Accepted);

    // Top comes before left: the window at x 33, y 44 is stored as 2^44^33.
    EXPECT_EQ(userValue(kSignonKey, u"SignonPos"_qs), u"2^44^33");
    EXPECT_EQ(userValue(kSignonKey, u"SignonSiz"_qs), u"1^720^510");
    // back to the standard colour and font: nothing stored for them
    EXPECT_EQ(userValues(kSignonKey).size(), 2) << qPrintable(userValues(kSignonKey).join(u' '));
    EXPECT_EQ(target.geometry(), QRect(33, 44, 720, 510));
}

TEST_F(SignonProperties, CancelChangesNothingAndThePropertiesItemOpensIt)
{
    store("SignonPos", "1^10^20");
    TfrmSignon target(session, setup);
    show(target);
    auto driver = whenModalNamed("TfrmSignonConfig", [](QWidget *d) {
        click(d, "rgrWindowPosition0");
        click(d, "CancelBtn");
    });
    // The wait keeps the test from relying on the dialog being finished when keyClick returns.
    QTest::keyClick(&target, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(driver->waitUntilRan());
    EXPECT_EQ(userValues(kSignonKey), QStringList({u"SignonPos=1^10^20"_qs}));
}

} // namespace
