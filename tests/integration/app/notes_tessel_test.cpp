// A progress note against a real tessel-server on a temporary demo database: composed on
// the Exit page for the demo clinician's patient, submitted with the demo clinician's
// signature code, signed (as the visit's completion signs it), and then found stored and
// signed with its text by the administrator's command. Nothing of the signature code is in
// the server's database, its log (at the level that logs every call) or the call log.
#include "app/notes/fraNoteEditor.h"
#include "corvane_tessel.h"
#include "msgbox_responder.h"
#include "widget_steps.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

using cvn::test::child;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

class NotesTessel : public cvn::test::CorvaneTesselSuite
{
protected:
    static void SetUpTestSuite()
    {
        server = std::make_unique<cvn::test::TesselServerProcess>();
        server->initAndStart({QStringLiteral("--log-level"), QStringLiteral("calls")});
    }
};

TEST_F(NotesTessel, ANoteIsSubmittedWithTheSignatureCodeSignedAndStored)
{
    const QString code = s("DEMOSIG1");
    QStringList callLog;
    QString noteText;
    {
        ScriptedMessageBoxes boxes;
        std::unique_ptr<TfrmCorvane> form = start("D=1001");
        ASSERT_FALSE(form->startupEnded());
        cvn::test::show(*form);
        child<QTabWidget>(form.get(), "pcMain")
            ->setCurrentWidget(child<QWidget>(form.get(), "tsExit"));
        auto *none = child<QCheckBox>(form.get(), "ckbNone");
        if (!none->isChecked())
            QTest::mouseClick(none, Qt::LeftButton, {}, QPoint(4, none->height() / 2));
        QTest::mouseClick(child<QPushButton>(form.get(), "btnInterimNote"), Qt::LeftButton);
        auto *editor = child<TfraNoteEditor>(form.get(), "gbxDC");
        ASSERT_TRUE(editor->isVisible());
        noteText = child<QPlainTextEdit>(form.get(), "memDCnote")->toPlainText();
        EXPECT_TRUE(noteText.startsWith(s("Patient continues to be followed in the Riverside "
                                          "Anticoagulation Clinic\n")))
            << qPrintable(noteText);
        auto *sig = child<QLineEdit>(form.get(), "edtSigDC");
        QTest::mouseClick(sig, Qt::LeftButton);
        QTest::keyClicks(QApplication::focusWidget(), code);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(boxes.shown().isEmpty());
        const QString id = form->runValues().NoteDocumentId;
        ASSERT_GT(id.toLongLong(), 0) << qPrintable(id);
        EXPECT_FALSE(editor->isVisible());

        // The completion of the visit signs the pending note.
        ASSERT_TRUE(editor->notePending());
        editor->signPendingNote();
        EXPECT_FALSE(editor->notePending());
        EXPECT_TRUE(sig->text().isEmpty());
        EXPECT_TRUE(boxes.shown().isEmpty());
        for (int i = 0; i < RPCLogCount(); ++i) {
            QStringList entry;
            RPCLogEntry(i, entry);
            callLog += entry;
        }
        form->close(); // nothing is pending: no question
        EXPECT_TRUE(boxes.shown().isEmpty());
        form.reset();
        cvn::resetCallLayer();
    }

    // The administrator's list: the note signed by its author, with its text.
    const cvn::test::ToolRun listed =
        server->runTool({s("notes"), s("--database"), server->databasePath(), s("--patient"),
                         s("1001"), s("--text")});
    ASSERT_EQ(listed.status, 0) << listed.err.toStdString();
    const QStringList out = QString::fromUtf8(listed.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(out.isEmpty());
    const QStringList head = out.first().split(u'\t');
    ASSERT_GE(head.size(), 9) << qPrintable(out.first());
    EXPECT_EQ(head.at(1), s("signed"));
    EXPECT_EQ(head.at(2), s("ANTICOAGULATION INTERIM NOTE"));
    EXPECT_TRUE(head.at(3).endsWith(s("DEMO,CLINICIAN"))) << qPrintable(head.at(3));
    EXPECT_TRUE(head.at(5).endsWith(s("DEMO,CLINICIAN"))) << qPrintable(head.at(5));
    EXPECT_EQ(out.value(1),
              s("    Patient continues to be followed in the Riverside "
                "Anticoagulation Clinic"));
    EXPECT_GE(out.size(), noteText.split(u'\n').size());

    // The signature code: masked in the call log, nowhere in the server's log or database.
    EXPECT_TRUE(callLog.contains(s("literal\t********")));
    const QString logged = callLog.join(u'\n');
    EXPECT_TRUE(logged.contains(s("QXKT SIGCHECK")) && logged.contains(s("DQM SIGN RECORD")));
    EXPECT_FALSE(logged.contains(code, Qt::CaseInsensitive));
    server->readLog();
    const QByteArray serverLog = server->stop();
    EXPECT_TRUE(serverLog.contains("DQM SIGN RECORD")) << "the calls were not logged";
    for (const char *suffix : {"", "-wal", "-shm"}) {
        QFile f(server->databasePath() + QLatin1String(suffix));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = f.readAll();
        for (const QByteArray &secret : {QByteArray("DEMOSIG1"), QByteArray("demosig1")})
            EXPECT_FALSE(bytes.contains(secret)) << "database file" << suffix;
    }
    for (const QByteArray &secret : {QByteArray("DEMOSIG1"), QByteArray("demosig1")})
        EXPECT_FALSE(serverLog.contains(secret));
}

} // namespace
