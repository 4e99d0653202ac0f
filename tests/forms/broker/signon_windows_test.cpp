// The sign-on, notification, division and verify-code windows, driven with keys and clicks
// against a session that answers from a table.
#include "accessible_checks.h"
#include "broker/registry.h"
#include "broker/scramble.h"
#include "broker/ui/fSelDiv.h"
#include "broker/ui/fSignon.h"
#include "broker/ui/fVCEdit.h"
#include "broker/ui/signontexts.h"
#include "broker/ui/widgetsignonui.h"
#include "common/screenreader.h"
#include "msgbox_responder.h"
#include "signon_fakes.h"
#include "widget_steps.h"

#include <QCheckBox>
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

using cvn::test::child;
using cvn::test::show;
using cvn::test::waitUntil;

// Tests the sign-on, notification, division and verify-code windows by typing and clicking in them
// while a FakeSession answers their calls from a table. A test queues replies and expected message
// boxes, acts on the widgets, then checks the window's result, the login record and the literals
// that were sent. Replies to one procedure are used in order and the last one repeats, so a test
// sets them up in the order of its tries. Cases in a loop that check sent calls mostly build their
// own session, which keeps the counts apart. The last test runs the same windows through the
// installed UI object, as modal windows.
void click(QWidget *w, const char *name)
{
    QTest::mouseClick(child<QPushButton>(w, name), Qt::LeftButton);
}

// Adds to what the field already holds, since keyClicks does not clear it. Taking the focus also
// makes the previous field lose it, which some tests rely on, so the window has to be shown first.
void type(QWidget *w, const char *name, const QString &text)
{
    auto *edit = child<QLineEdit>(w, name);
    edit->setFocus();
    QTest::keyClicks(edit, text);
}

// Builds the reply to "PBS AV CODE": user number, refused flag, change-verify-code flag, message,
// an empty line and the number of text lines that follow, here 0. A user number of 0 means not
// signed on; the refused flag then decides whether the window stays open for another try.
QStringList avReply(const char *duz, const char *refused, const char *mustChange,
                    const char *message)
{
    return {QString::fromLatin1(duz),
            QString::fromLatin1(refused),
            QString::fromLatin1(mustChange),
            QString::fromLatin1(message),
            QString(),
            u"0"_qs};
}

// The three codes of a "PBS CVC" parameter: each is scrambled on its own (two characters
// longer than the code) and the scrambled forms may themselves hold "^", so they are cut
// by length.
QStringList cvcCodes(const QString &parameter, const QList<int> &codeLengths)
{
    QStringList codes;
    qsizetype at = 0;
    for (int length : codeLengths) {
        codes.append(Decrypt(parameter.mid(at, length + 2)));
        // Steps over the scrambled code, two longer than the plain one, and the "^" after it.
        // Lengths 9, 10 and 10 start at 0, 12 and 25.
        at += length + 3;
    }
    return codes;
}

// The second line holds a web address so that the notification test can check that plain text is
// turned into a link.
const QStringList kIntro = {u"Welcome to the TESSEL training server."_qs,
                            u"Authorised use only: see https://tessel.example/policy"_qs};

class SignonWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cvn::setRegistryLocation(m_dir.path());
        // Queued once, it serves every window a test opens, because the last reply repeats.
        session.reply(u"PBS INTRO MSG"_qs, kIntro);
    }
    void TearDown() override { cvn::setRegistryLocation(QString()); }

    QTemporaryDir m_dir;
    FakeSession session;
    // Constant, so a test that needs a limit on tries works on a copy.
    const SignonWindowSetup setup {u"TESSEL"_qs, u"ROU"_qs, u"VAH"_qs, u"9200"_qs};
};

// The status line's values are heard with their captions, and a screen reader's user reaches
// them with Tab after the buttons; without a screen reader Tab goes past them.
TEST_F(SignonWindows, StatusValuesAreNamedAndReachedByTabWithAScreenReader)
{
    const struct
    {
        const char *name;
        const char16_t *spoken;
    } values[] = {{"lblServer", u"Server TESSEL"},
                  {"lblVolume", u"Volume ROU"},
                  {"lblUCI", u"UCI VAH"},
                  {"lblPort", u"Port 9200"}};
    for (const bool reader : {true, false}) {
        SCOPED_TRACE(reader);
        // The first two probes find nothing, so the third alone decides whether a screen reader
        // counts as running, whatever the test machine has installed. They are set before the
        // window is built.
        cvn::setScreenReaderProbes({[](cvn::ProcessDetail) { return QList<cvn::ProcessEntry> {}; },
                                    [] { return QStringList {}; }, [reader] { return reader; }});
        TfrmSignon w(session, setup);
        show(w);
        QStringList expectedStops;
        for (const auto &value : values) {
            // Asks the accessibility layer rather than the label, because its name carries the
            // caption as well as the value.
            QAccessibleInterface *node = cvn::test::accessibleOf(child<QWidget>(&w, value.name));
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->text(QAccessible::Name), QString::fromUtf16(value.spoken));
            EXPECT_EQ(node->role(), QAccessible::StaticText);
            EXPECT_EQ(node->state().focusable, reader) << value.name;
            expectedStops.append(QString::fromLatin1(value.name));
        }
        // Four stops after Cancel, one for each status value. With a screen reader they must be
        // exactly these labels in this order.
        const QStringList afterCancel = cvn::test::tabCycle(child<QWidget>(&w, "btnCancel"), 4);
        if (reader)
            EXPECT_EQ(afterCancel.join(u' '), expectedStops.join(u' '));
        else
            EXPECT_FALSE(afterCancel.contains(u"lblServer"_qs));
        // Joining the names makes a failure print which widgets lack one.
        EXPECT_EQ(cvn::test::unnamedNodes(&w).join(u','), QString());
    }
    // The probes are shared by the process and TearDown does not touch them, so they are cleared
    // here.
    cvn::setScreenReaderProbes({});
}

TEST_F(SignonWindows, WrongCodesKeepTheWindowOpenThenRightCodesSignOn)
{
    // User number 0 without the refused flag: wrong codes, but another try is allowed. The second
    // reply accepts the next one.
    session.reply(u"PBS AV CODE"_qs,
                  avReply("0", "0", "0", "Not a valid ACCESS CODE/VERIFY CODE pair."));
    session.reply(u"PBS AV CODE"_qs, avReply("42", "0", "0", ""));
    TfrmSignon w(session, setup);
    show(w);
    EXPECT_EQ(w.windowTitle(), u"Tessel Sign-on");
    EXPECT_TRUE(child<QTextBrowser>(&w, "introText")->toPlainText().contains(kIntro.first()));
    EXPECT_EQ(child<QLabel>(&w, "lblServer")->text(), u"TESSEL");
    EXPECT_EQ(child<QLabel>(&w, "lblVolume")->text(), u"ROU");
    EXPECT_EQ(child<QLabel>(&w, "lblUCI")->text(), u"VAH");
    EXPECT_EQ(child<QLabel>(&w, "lblPort")->text(), u"9200");

    auto *access = child<QLineEdit>(&w, "accessCode");
    auto *verify = child<QLineEdit>(&w, "verifyCode");
    EXPECT_EQ(access->echoMode(), QLineEdit::Password);
    EXPECT_EQ(verify->echoMode(), QLineEdit::Password);

    ScriptedMessageBoxes boxes;
    // Queued before the click, as the box comes up while the click is being handled.
    boxes.expect(u"Not a valid ACCESS CODE/VERIFY CODE pair."_qs);
    type(&w, "accessCode", u"wrong1"_qs);
    type(&w, "verifyCode", u"wrong2"_qs);
    click(&w, "btnOk");
    // Stops the test here if no box was shown, as first() below needs one.
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().caption, u"Error");
    EXPECT_EQ(boxes.shown().first().flags & MB_ICONMASK, unsigned(MB_ICONERROR));
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(access->text().isEmpty());
    EXPECT_TRUE(verify->text().isEmpty());
    EXPECT_FALSE(access->isUndoAvailable()) << "a cleared code must not stay in the undo history";
    // Focus may return through the event loop after the click, so it is waited for.
    EXPECT_TRUE(waitUntil([&] { return access->hasFocus(); }));

    type(&w, "accessCode", u"doe1234"_qs);
    type(&w, "verifyCode", u"secret.99"_qs);
    click(&w, "btnOk");
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.signedOn());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(session.login().DUZ, u"42");
    EXPECT_TRUE(access->text().isEmpty() && verify->text().isEmpty());

    const QList<QStringList> sent = session.sent(u"PBS AV CODE"_qs);
    ASSERT_EQ(sent.size(), 2);
    // Codes are upper-cased, joined by a semicolon and then scrambled, so wrong1 and wrong2
    // unscramble to WRONG1;WRONG2.
    EXPECT_EQ(Decrypt(sent.at(0).value(0)), u"WRONG1;WRONG2");
    EXPECT_EQ(Decrypt(sent.at(1).value(0)), u"DOE1234;SECRET.99");
    // Checks the raw literal: the verify code must not be readable in what is sent.
    EXPECT_FALSE(sent.at(1).value(0).contains(u"SECRET"_qs));
}

// With the verify field empty, the access field may carry both codes, so ab12;cd34 signs on like
// two separate entries. With a verify code typed, the semicolon has no special meaning and the
// code is simply added: ab12;xy and cd34 give AB12;XY;CD34.
TEST_F(SignonWindows, CodesTypedInTheAccessFieldJoinedBySemicolon)
{
    const struct
    {
        const char *access;
        const char *verify;
        const char *sent;
    } cases[] = {
        {"ab12;cd34", "", "AB12;CD34"},
        {"ab12", "cd34", "AB12;CD34"},
        // a verify code is there: the access field is taken as it stands
        {"ab12;xy", "cd34", "AB12;XY;CD34"},
    };
    for (const auto &c : cases) {
        FakeSession s;
        s.reply(u"PBS INTRO MSG"_qs, kIntro);
        s.reply(u"PBS AV CODE"_qs, avReply("7", "0", "0", ""));
        TfrmSignon w(s, setup);
        show(w);
        type(&w, "accessCode", QString::fromLatin1(c.access));
        type(&w, "verifyCode", QString::fromLatin1(c.verify));
        click(&w, "btnOk");
        EXPECT_TRUE(w.signedOn()) << c.access;
        ASSERT_EQ(s.sent(u"PBS AV CODE"_qs).size(), 1);
        EXPECT_EQ(Decrypt(s.sent(u"PBS AV CODE"_qs).first().value(0)), QString::fromLatin1(c.sent));
    }
}

TEST_F(SignonWindows, RefusedUserSeesTheReasonAndTheWindowCloses)
{
    // The refused flag is what closes the window after the message; a plain wrong pair would leave
    // it open.
    session.reply(u"PBS AV CODE"_qs, avReply("0", "1", "0", "Your access has been revoked."));
    TfrmSignon w(session, setup);
    show(w);
    ScriptedMessageBoxes boxes;
    boxes.expect(u"Your access has been revoked."_qs);
    type(&w, "accessCode", u"doe1234"_qs);
    type(&w, "verifyCode", u"secret.99"_qs);
    click(&w, "btnOk");
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.signedOn());
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_EQ(boxes.shown().value(0).caption, u"Error");
    // The server's words are the reason of the failed sign-on, not a cancel.
    EXPECT_EQ(session.login().ErrorText, u"Your access has been revoked.");
}

TEST_F(SignonWindows, VerifyCodeChangeWhenRequiredOrAsked)
{
    // What the user does in the verify-code window once it is up.
    enum class Then { Change, Cancel };
    const struct
    {
        bool mustChange;
        bool ticked;
        Then then;
        // A required change that is cancelled undoes the sign-on; a change the user merely asked
        // for does not.
        bool signedOn;
    } cases[] = {
        {true, false, Then::Change, true},
        {true, false, Then::Cancel, false},
        // asked for after a good sign-on: the change's outcome does not matter
        {false, true, Then::Cancel, true},
    };
    for (const auto &c : cases) {
        FakeSession s;
        s.reply(u"PBS INTRO MSG"_qs, kIntro);
        s.reply(u"PBS AV CODE"_qs, avReply("42", "0", c.mustChange ? "1" : "0", ""));
        // 0 as the first line means that the server took the new code.
        s.reply(u"PBS CVC"_qs, {u"0"_qs});
        TfrmSignon w(s, setup);
        show(w);
        ScriptedMessageBoxes boxes;
        if (c.mustChange)
            boxes.expect(u"You must change your VERIFY CODE at this time."_qs);
        // Boxes are expected in the order they appear: first the notice that a change is required,
        // if there is one, then the outcome.
        boxes.expect(c.then == Then::Change ? u"Your VERIFY CODE has been changed"_qs
                                            : u"You chose to cancel the change."_qs);
        auto driver = whenModalNamed("TfrmVCEdit", [&](QWidget *d) {
            auto *old = child<QLineEdit>(d, "edtOldVC");
            // The old code is filled in and locked, so the user does not retype it. It was typed
            // in lower case and appears in upper case.
            EXPECT_EQ(old->text(), u"SECRET.99") << "the typed code is the old code";
            EXPECT_FALSE(old->isEnabled());
            if (c.then == Then::Cancel) {
                click(d, "btnCancel");
                return;
            }
            type(d, "edtNewVC", u"newcode.42"_qs);
            type(d, "edtConfirmVC", u"newcode.42"_qs);
            click(d, "btnOK");
        });
        type(&w, "accessCode", u"doe1234"_qs);
        type(&w, "verifyCode", u"secret.99"_qs);
        if (c.ticked)
            QTest::mouseClick(child<QCheckBox>(&w, "cbxChangeVerifyCode"), Qt::LeftButton);
        click(&w, "btnOk");
        EXPECT_TRUE(driver->ran());
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.signedOn(), c.signedOn) << c.mustChange << c.ticked;
        if (c.then == Then::Change) {
            ASSERT_EQ(s.sent(u"PBS CVC"_qs).size(), 1);
            // SECRET.99 has 9 characters and NEWCODE.42 has 10, sent twice as new code and
            // confirmation; these lengths tell cvcCodes where to cut.
            EXPECT_EQ(cvcCodes(s.sent(u"PBS CVC"_qs).first().value(0), {9, 10, 10}),
                      QStringList({u"SECRET.99"_qs, u"NEWCODE.42"_qs, u"NEWCODE.42"_qs}));
        }
    }
}

TEST_F(SignonWindows, CancelEndsWithTheCancelTextAndNoBox)
{
    const struct
    {
        const char *how;
        std::function<void(TfrmSignon &)> act;
    } cases[] = {
        {"button", [](TfrmSignon &w) { click(&w, "btnCancel"); }},
        {"escape", [](TfrmSignon &w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"close", [](TfrmSignon &w) { w.close(); }},
    };
    for (const auto &c : cases) {
        FakeSession s;
        s.reply(u"PBS INTRO MSG"_qs, kIntro);
        TfrmSignon w(s, setup);
        show(w);
        ScriptedMessageBoxes boxes; // any box fails the test
        c.act(w);
        EXPECT_FALSE(w.isVisible()) << c.how;
        EXPECT_FALSE(w.signedOn()) << c.how;
        EXPECT_EQ(s.login().ErrorText, u"User Cancelled Login Process") << c.how;
        // A cancel sets the login's error text but is not recorded as an error of the session.
        EXPECT_TRUE(s.errors.isEmpty()) << c.how;
    }
}

// A failure that is not the user's cancel closes the window with its own reason: a server
// error is shown here, a failed connection is left to the broker's caller to report once.
TEST_F(SignonWindows, AFailedCallIsNoCancel)
{
    const struct
    {
        const char *how;
        EBrokerError error;
        // Whether this window shows the failure itself.
        bool box;
    } cases[] = {
        {"server error",
         EBrokerError(u"Error encountered.\r\nFunction was: <UNDEF>AV^XUS\r\nError was: M"_qs,
                      20002, u"<UNDEF>AV^XUS"_qs, u"M"_qs),
         true},
        {"time-out",
         EBrokerError(u"Error encountered.\r\nFunction was: recv\r\nError was: WSAETIMEDOUT"_qs,
                      10060, u"recv"_qs, u"WSAETIMEDOUT"_qs),
         false},
    };
    for (const auto &c : cases) {
        FakeSession s;
        s.reply(u"PBS INTRO MSG"_qs, kIntro);
        // The call raises the error instead of answering, so the window has to handle an exception
        // and not a reply.
        s.fail(u"PBS AV CODE"_qs, c.error);
        TfrmSignon w(s, setup);
        show(w);
        ScriptedMessageBoxes boxes;
        if (c.box)
            boxes.expect(u"<UNDEF>AV^XUS"_qs);
        type(&w, "accessCode", u"doe1234"_qs);
        type(&w, "verifyCode", u"secret.99"_qs);
        click(&w, "btnOk");
        EXPECT_FALSE(w.isVisible()) << c.how;
        EXPECT_FALSE(w.signedOn()) << c.how;
        // With or without a box, the whole message is kept as the reason and recorded once, so the
        // caller can still report it.
        EXPECT_EQ(s.login().ErrorText, c.error.Message) << c.how;
        EXPECT_EQ(s.errors, QStringList {c.error.Message}) << c.how;
    }
}

// The server allows so many tries on a connection ("PBS SIGNON SETUP" line 5): after the
// last one the window says why and closes instead of inviting a try the server refuses.
TEST_F(SignonWindows, NoTryBeyondTheServersLimit)
{
    const QStringList wrong = avReply("0", "0", "0", "Not a valid ACCESS CODE/VERIFY CODE pair.");
    SignonWindowSetup limited = setup;
    limited.attempts = 3;
    // A single reply is enough for three tries, since the last one repeats.
    session.reply(u"PBS AV CODE"_qs, wrong);
    TfrmSignon w(session, limited);
    show(w);
    ScriptedMessageBoxes boxes;
    // Tries one and two get the usual message; the third gets the limit text in its place, so
    // there are three boxes and not four.
    for (int i = 0; i < 2; ++i)
        boxes.expect(u"Not a valid ACCESS CODE/VERIFY CODE pair."_qs);
    boxes.expect(u"No further sign-on attempts are allowed on this connection."_qs);
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(w.isVisible()) << "try " << i;
        type(&w, "accessCode", u"doe1234"_qs);
        type(&w, "verifyCode", u"wrong"_qs);
        click(&w, "btnOk");
    }
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.signedOn());
    EXPECT_EQ(session.sent(u"PBS AV CODE"_qs).size(), 3);
    // The reason kept is the server's answer, not the limit text shown on screen.
    EXPECT_EQ(session.login().ErrorText, u"Not a valid ACCESS CODE/VERIFY CODE pair.");
    EXPECT_FALSE(boxes.shown().last().text.contains(u"Try"_qs, Qt::CaseInsensitive));
}

TEST_F(SignonWindows, RememberedPlaceAndSizeAreStoredOnClose)
{
    // Option 2 remembers the position, top before left: 2^20^30 opens at x 30, y 20.
    WriteRegData(RegRoot::CurrentUser, kSignonKey, u"SignonPos"_qs, u"2^20^30"_qs);
    WriteRegData(RegRoot::CurrentUser, kSignonKey, u"SignonSiz"_qs, u"1^700^500"_qs);
    TfrmSignon w(session, setup);
    // Checked before show, so the stored geometry is applied as the window is built.
    EXPECT_EQ(w.geometry(), QRect(30, 20, 700, 500));
    show(w);
    w.setGeometry(40, 50, 720, 520);
    click(&w, "btnCancel");
    // Cancel stores the position too. The window moved to x 40, y 50, hence 2^50^40.
    EXPECT_EQ(ReadRegData(RegRoot::CurrentUser, kSignonKey, u"SignonPos"_qs), u"2^50^40");
    // "Current" is not written back
    EXPECT_EQ(ReadRegData(RegRoot::CurrentUser, kSignonKey, u"SignonSiz"_qs), u"1^700^500");
}

TEST_F(SignonWindows, StoredLookDressesTheIntroText)
{
    // Colours are decimal numbers with red in the lowest byte: 255 is pure red, and 16711680,
    // which is 255 times 65536, is pure blue.
    WriteRegData(RegRoot::CurrentUser, kSignonKey, u"IntroBackClr"_qs, u"255"_qs); // red
    WriteRegData(RegRoot::CurrentUser, kSignonKey, u"IntroTextClr"_qs, u"16711680"_qs); // blue
    WriteRegData(RegRoot::CurrentUser, kSignonKey, u"IntroTextFont"_qs, u"Serif^15"_qs);
    // One letter per attribute: B and U give bold and underlined, and italic stays off because
    // there is no I.
    WriteRegData(RegRoot::CurrentUser, kSignonKey, u"IntroTextStyle"_qs, u"BU"_qs);
    TfrmSignon w(session, setup);
    auto *intro = child<QTextBrowser>(&w, "introText");
    EXPECT_EQ(intro->palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(intro->palette().color(QPalette::Text), QColor(0, 0, 255));
    EXPECT_EQ(intro->font().family(), u"Serif");
    EXPECT_EQ(intro->font().pointSize(), 15);
    EXPECT_TRUE(intro->font().bold() && intro->font().underline());
    EXPECT_FALSE(intro->font().italic());
}

TEST_F(SignonWindows, MessagesAfterSignOnAreShown)
{
    // The sixth line says that two lines of text follow; the window shows these in one box, joined
    // by a line break.
    session.reply(u"PBS AV CODE"_qs,
                  {u"42"_qs, u"0"_qs, u"0"_qs, QString(), QString(), u"2"_qs,
                   u"You last signed on yesterday."_qs, u"You have 3 new messages."_qs});
    TfrmSignon w(session, setup);
    show(w);
    ScriptedMessageBoxes boxes;
    boxes.expect(u"You last signed on yesterday.\nYou have 3 new messages."_qs);
    // Both codes go into the access field, which works while the verify field is empty.
    type(&w, "accessCode", u"doe1234;secret.99"_qs);
    click(&w, "btnOk");
    EXPECT_TRUE(w.signedOn());
}

TEST_F(SignonWindows, NotificationShowsLinksAndTheConnection)
{
    // The session's values are set before the window is built, as they make up the connection
    // line. The IPv4 in it comes from the fake session's protocol, 4.
    session.logonName = u"JDOE"_qs;
    session.ipsec = 2;
    session.login().DomainName = u"TESSEL.EXAMPLE"_qs;
    TfrmSignonMsg w(session);
    show(w);
    EXPECT_EQ(w.windowTitle(), u"System Use Notification");
    auto *msg = child<QTextBrowser>(&w, "mmoMsg");
    EXPECT_TRUE(msg->isReadOnly());
    // The text view does not open links by itself.
    EXPECT_FALSE(msg->openExternalLinks());
    EXPECT_TRUE(msg->toHtml().contains(u"href=\"https://tessel.example/policy\""_qs));
    EXPECT_EQ(child<QLabel>(&w, "lblConnection")->text(),
              u"JDOE has an encrypted connection to TESSEL.EXAMPLE using IPv4.");
    click(&w, "BitBtn1");
    EXPECT_FALSE(w.isVisible());

    FakeSession plain;
    plain.reply(u"PBS INTRO MSG"_qs, kIntro);
    TfrmSignonMsg quiet(plain);
    show(quiet);
    // Without a logon name and with security left at 0, the line is hidden. The window is shown
    // first because a label in a hidden window reports itself as not visible anyway.
    EXPECT_FALSE(child<QLabel>(&quiet, "lblConnection")->isVisible());
}

TEST_F(SignonWindows, AboutShowsTheBrokerVersion)
{
    TfrmSignon w(session, setup);
    show(w);
    // Copied out of the dialog, which is gone by the time the text is compared.
    QString shown;
    auto driver = whenModalNamed("TfrmBrokerAbout", [&](QWidget *d) {
        EXPECT_EQ(d->windowTitle(), u"About ZEDOvorod");
        shown = child<QLabel>(d, "lblVersion")->text();
        click(d, "btnOk");
    });
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(driver->waitUntilRan());
    // The number is the one the fake session gives as its broker version.
    EXPECT_EQ(shown, u"ZEDOvorod Version is 1.1.60");
    // With this policy the window's own actions make up its context menu, so the shortcuts and the
    // menu share the same two actions.
    EXPECT_EQ(w.contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_EQ(w.actions().size(), 2);
}

// Pieces of a line: running number, name, station number and a flag for the default. The list
// shows "(number) name", and the station number is what a choice returns. The lines are
// deliberately not in station order.
const QStringList kDivisions = {u"1^WEST CLINIC^612^0"_qs, u"2^EAST CLINIC^500^0"_qs,
                                u"3^MAIN^612A^0"_qs};

TEST_F(SignonWindows, DivisionMustBeChosen)
{
    TSelDivForm w(kDivisions);
    show(w);
    auto *list = child<QListWidget>(&w, "DivListBox");
    ASSERT_EQ(list->count(), 3);
    // The list is sorted by station number: 500 comes first although it was second in the input,
    // followed by 612 and 612A.
    EXPECT_EQ(list->item(0)->text(), u"(500) EAST CLINIC");
    EXPECT_TRUE(list->selectedItems().isEmpty());

    ScriptedMessageBoxes boxes;
    boxes.expect(u"A Division was not selected!"_qs);
    click(&w, "btnOK");
    // OK without a selection warns and leaves the window open, so the user cannot go on without a
    // division.
    EXPECT_TRUE(w.isVisible());

    boxes.expect(u"A division must be selected in order to continue"_qs);
    click(&w, "btnHelp");
    EXPECT_TRUE(w.isVisible());

    // Item views receive the mouse on their viewport, and visualItemRect gives positions in the
    // viewport's coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(2)).center());
    click(&w, "btnOK");
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.chosenDivision(), u"612A");
}

TEST_F(SignonWindows, DivisionDefaultIsPreselectedAndDoubleClickChooses)
{
    QStringList lines = kDivisions;
    // Sets the default flag on the first line, 612, which sorting moves to row 1.
    lines[0] = u"1^WEST CLINIC^612^1"_qs;
    {
        TSelDivForm w(lines);
        show(w);
        auto *list = child<QListWidget>(&w, "DivListBox");
        EXPECT_EQ(list->currentRow(), 1);
        click(&w, "btnOK");
        EXPECT_EQ(w.chosenDivision(), u"612");
    }
    {
        TSelDivForm w(lines);
        show(w);
        auto *list = child<QListWidget>(&w, "DivListBox");
        const QPoint at = list->visualItemRect(list->item(0)).center();
        // An item view takes a double click as such only on the item that was pressed before, so a
        // press on the same spot comes first.
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_EQ(w.chosenDivision(), u"500");
    }
    {
        TSelDivForm w(lines);
        show(w);
        click(&w, "btnCancel");
        EXPECT_EQ(w.result(), QDialog::Rejected);
        // Cancel returns nothing even though the default was preselected.
        EXPECT_TRUE(w.chosenDivision().isEmpty());
    }
}

// Eight characters is the limit: SEVEN77 has seven and is ignored, leaving an empty field the user
// can fill, while EIGHT888 is taken over and the field locked.
TEST_F(SignonWindows, VerifyCodeOldCodeIsUsedOnlyWhenLongEnough)
{
    const struct
    {
        const char *supplied;
        bool filled;
    } cases[] = {{"", false}, {"SEVEN77", false}, {"EIGHT888", true}};
    for (const auto &c : cases) {
        TfrmVCEdit d(session, QString::fromLatin1(c.supplied));
        auto *old = child<QLineEdit>(&d, "edtOldVC");
        EXPECT_EQ(old->text(), c.filled ? QString::fromLatin1(c.supplied) : QString())
            << c.supplied;
        EXPECT_EQ(old->isEnabled(), !c.filled) << c.supplied;
        EXPECT_EQ(old->echoMode(), QLineEdit::Password);
    }
}

TEST_F(SignonWindows, VerifyCodeConfirmationFailures)
{
    // n mismatching confirmations; the fourth in a row clears both new-code fields
    for (int n : {3, 4}) {
        TfrmVCEdit d(session, u"OLDCODE99"_qs);
        show(d);
        ScriptedMessageBoxes boxes;
        type(&d, "edtNewVC", u"newcode.1"_qs);
        for (int i = 0; i < n; ++i) {
            // The expected text is matched as a part of the box's text, so it fits with and
            // without "Try again" at the end.
            boxes.expect(u"The confirmation code does not match."_qs);
            // A different wrong code on each round; the new code above is typed once and has to
            // survive the first three failures.
            type(&d, "edtConfirmVC", u"other"_qs + QString::number(i));
            click(&d, "btnOK");
        }
        auto *newCode = child<QLineEdit>(&d, "edtNewVC");
        auto *confirm = child<QLineEdit>(&d, "edtConfirmVC");
        EXPECT_TRUE(confirm->text().isEmpty());
        // After three failures the new code stays and the focus goes to the confirmation; the
        // fourth clears both fields and sends the user back to the new code.
        if (n == 3) {
            EXPECT_EQ(boxes.shown().last().text,
                      u"The confirmation code does not match.  Try again.");
            EXPECT_EQ(newCode->text(), u"NEWCODE.1");
            EXPECT_TRUE(waitUntil([&] { return confirm->hasFocus(); }));
        } else {
            EXPECT_EQ(boxes.shown().last().text, u"The confirmation code does not match.");
            EXPECT_TRUE(newCode->text().isEmpty());
            EXPECT_TRUE(waitUntil([&] { return newCode->hasFocus(); }));
        }
        EXPECT_TRUE(d.isVisible());
        // A mismatch is found in the window itself, so the server is not asked.
        EXPECT_TRUE(session.sent(u"PBS CVC"_qs).isEmpty());
    }
}

TEST_F(SignonWindows, VerifyCodeNewCodeTypedAfreshRestartsTheCount)
{
    TfrmVCEdit d(session, u"OLDCODE99"_qs);
    show(d);
    ScriptedMessageBoxes boxes;
    // The texts of the first boxes do not matter here; the last one is checked below.
    boxes.allowUnexpected();
    type(&d, "edtNewVC", u"newcode.1"_qs);
    for (int i = 0; i < 3; ++i) {
        type(&d, "edtConfirmVC", u"other"_qs);
        click(&d, "btnOK");
    }
    EXPECT_EQ(d.confirmFailures(), 3);
    // Added to the code already there, giving NEWCODE.12. The count is reset when the changed
    // field loses the focus.
    type(&d, "edtNewVC", u"2"_qs); // changed ...
    child<QLineEdit>(&d, "edtConfirmVC")->setFocus(); // ... and left
    EXPECT_EQ(d.confirmFailures(), 0);
    type(&d, "edtConfirmVC", u"other"_qs);
    click(&d, "btnOK");
    // Without the reset this would be the fourth failure, which clears the new code and leaves out
    // "Try again".
    EXPECT_EQ(boxes.shown().last().text, u"The confirmation code does not match.  Try again.");
    EXPECT_EQ(child<QLineEdit>(&d, "edtNewVC")->text(), u"NEWCODE.12");
}

TEST_F(SignonWindows, VerifyCodeServerAnswers)
{
    // The first answer refuses the code with a reason, the second accepts. The attempt to reuse
    // the old code must not use up either.
    session.reply(u"PBS CVC"_qs, {u"1"_qs, u"This code was used before."_qs});
    session.reply(u"PBS CVC"_qs, {u"0"_qs});
    // With no code supplied, the old-code field is open for typing.
    TfrmVCEdit d(session, QString());
    show(d);
    auto *ok = child<QPushButton>(&d, "btnOK");
    ScriptedMessageBoxes boxes;

    type(&d, "edtOldVC", u"oldcode.1"_qs);
    type(&d, "edtNewVC", u"oldcode.1"_qs);
    // OK becomes the default button only when the confirmation is filled in, so Enter does not
    // submit a half-filled form.
    EXPECT_FALSE(ok->isDefault());
    type(&d, "edtConfirmVC", u"oldcode.1"_qs);
    EXPECT_TRUE(ok->isDefault());
    // The window compares the codes itself and clears the two new-code fields, which also takes
    // the default away from OK.
    boxes.expect(u"The new code is the same as the current one."_qs);
    click(&d, "btnOK");
    EXPECT_TRUE(child<QLineEdit>(&d, "edtNewVC")->text().isEmpty());
    EXPECT_TRUE(child<QLineEdit>(&d, "edtConfirmVC")->text().isEmpty());
    EXPECT_FALSE(ok->isDefault());

    type(&d, "edtNewVC", u"newcode.22"_qs);
    type(&d, "edtConfirmVC", u"newcode.22"_qs);
    boxes.expect(u"This code was used before."_qs);
    click(&d, "btnOK");
    // The server's reason is set between the window's own first line and a closing line break.
    EXPECT_EQ(boxes.shown().last().text,
              u"Your VERIFY code was not changed.\nThis code was used before.\n");
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(child<QLineEdit>(&d, "edtNewVC")->text().isEmpty());

    // The old code is not typed again: it survived both failures, as the last request shows.
    type(&d, "edtNewVC", u"newcode.33"_qs);
    type(&d, "edtConfirmVC", u"newcode.33"_qs);
    boxes.expect(u"Your VERIFY CODE has been changed"_qs);
    click(&d, "btnOK");
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const QList<QStringList> sent = session.sent(u"PBS CVC"_qs);
    // Three clicks on OK but two requests, since the reused code was stopped in the window.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(cvcCodes(sent.at(1).value(0), {9, 10, 10}),
              QStringList({u"OLDCODE.1"_qs, u"NEWCODE.33"_qs, u"NEWCODE.33"_qs}));
    EXPECT_TRUE(child<QLineEdit>(&d, "edtOldVC")->text().isEmpty()) << "codes wiped on close";
}

TEST_F(SignonWindows, VerifyCodeHelpAndCancel)
{
    for (const char *supplied : {"", "OLDCODE99"}) {
        FakeSession s;
        s.reply(u"PBS AV HELP"_qs, {u"Use 8 to 20 characters."_qs});
        TfrmVCEdit d(s, QString::fromLatin1(supplied));
        show(d);
        ScriptedMessageBoxes boxes;
        // One expectation for each click: the help is shown twice although the rules are fetched
        // once.
        boxes.expect(u"Use 8 to 20 characters."_qs).expect(u"Use 8 to 20 characters."_qs);
        click(&d, "btnHelp");
        click(&d, "btnHelp");
        EXPECT_EQ(s.sent(u"PBS AV HELP"_qs).size(), 1) << "the rules are asked for once";
        // The help text depends on whether an old code was supplied, hence the two cases.
        EXPECT_EQ(boxes.shown().first().text,
                  cvn::VerifyCodeHelp(u"Use 8 to 20 characters."_qs, *supplied != '\0'));
        boxes.expect(u"You chose to cancel the change."_qs);
        click(&d, "btnCancel");
        EXPECT_EQ(boxes.shown().last().text,
                  u"Your VERIFY code was not changed.\nYou chose to cancel the change.\n");
        // A cancel reports that nothing changed before it ends the window.
        EXPECT_EQ(d.result(), QDialog::Rejected);
    }
}

TEST_F(SignonWindows, InstalledUiRunsTheWindows)
{
    cvn::WidgetSignonUi *ui = cvn::installWidgetSignonUi();
    EXPECT_EQ(cvn::signonUi(), ui);

    {
        auto driver = whenModalNamed("TSelDivForm", [](QWidget *d) {
            // Row 1 of the sorted list is 612, the first line of the input.
            child<QListWidget>(d, "DivListBox")->setCurrentRow(1);
            click(d, "btnOK");
        });
        EXPECT_EQ(ui->selectDivision(kDivisions), std::optional<QString>(u"612"_qs));
    }
    {
        auto driver = whenModalNamed("TSelDivForm", [](QWidget *d) { click(d, "btnCancel"); });
        // No value stands for a cancelled choice, so the caller can tell it from a chosen
        // division.
        EXPECT_EQ(ui->selectDivision(kDivisions), std::nullopt);
    }
    session.reply(u"PBS AV CODE"_qs, avReply("42", "0", "0", ""));
    {
        auto driver = whenModalNamed("TfrmSignon", [](QWidget *d) {
            type(d, "accessCode", u"doe1234;secret.99"_qs);
            // Enter in the access field presses the default button, OK
            QTest::keyClick(child<QLineEdit>(d, "accessCode"), Qt::Key_Return);
        });
        // Returns once the driver has closed the window; true means signed on, and the user number
        // is then in the session's login.
        EXPECT_TRUE(ui->runSignonWindow(session, setup));
        EXPECT_EQ(session.login().DUZ, u"42");
    }
    {
        auto driver = whenModalNamed("TfrmSignonMsg", [](QWidget *d) { click(d, "BitBtn1"); });
        ui->showSystemUseNotification(session);
        // The call gives no result, so the driver is asked whether the window came up at all.
        EXPECT_TRUE(driver->ran());
    }
    // The UI is installed for the whole process and this fixture's TearDown does not remove it, so
    // later tests would otherwise still find it.
    cvn::setSignonUi(nullptr);
}

} // namespace
