/*
 * Runs the letter templates through ReportProject: tests write small HTML pages into a temporary
 * folder, point the project at folder and file name, open it, set parameters and look at the HTML
 * that fill returns. The calls follow that order because fill works on the page that open has
 * read. Failures come back as false or an empty string, with the reason in error(), while log()
 * collects parameters that the page has no field for. The last test takes the same path through
 * FillReport, which is handed one project for several letters and returns html and error together.
 */
#include "app/letters/reportproject.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using cvn::ReportProject;

namespace {

// Returns the folder, not the file path, because setProjectFile takes folder and name separately;
// the call can then stand as its first argument. The local QFile closes on return, so the text is
// on disk before the project opens it. A failed open is only an EXPECT, since ASSERT macros need a
// function that returns void.
QString writeTemplate(const QTemporaryDir &dir, const char *name, const QByteArray &text)
{
    QFile file(dir.filePath(QLatin1String(name)));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return dir.path();
}

// The meta tag holds the report name that fill has to be given, here VComp. The page has three
// fields, X, addtext and sig, and several tests set only some of them.
const QByteArray kPage = "<html><head><meta name=\"report\" content=\"VComp\"></head>"
                         "<body><p>Dear {{X}}:</p><p>{{addtext}}</p><p>{{sig}}</p></body></html>";

} // namespace

TEST(ReportProject, FillsFieldsAsEscapedTextAndLeavesUnsetOnesEmpty)
{
    QTemporaryDir dir;
    ReportProject project;
    project.setProjectFile(writeTemplate(dir, "CVisit.rav", kPage), QStringLiteral("CVisit.rav"));
    ASSERT_TRUE(project.open()) << project.error().toStdString();
    project.setParameter(QStringLiteral("X"), QStringLiteral("Smith & <b>Jones</b>"));
    // The pair \r\n must come out as a single <br/>, with nothing left of the \r.
    project.setParameter(QStringLiteral("addtext"), QStringLiteral("one\r\ntwo"));
    const QString html = project.fill(QStringLiteral("VComp"));
    EXPECT_TRUE(html.contains(QStringLiteral("Smith &amp; &lt;b&gt;Jones&lt;/b&gt;")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>Jones")));
    EXPECT_TRUE(html.contains(QStringLiteral("one<br/>two")));
    // sig was not set, so a result without any {{ shows that an unset field is replaced by nothing
    // instead of keeping its marker.
    EXPECT_FALSE(html.contains(QStringLiteral("{{")));
    EXPECT_TRUE(project.log().isEmpty());
}

// An address line of its own ({{?name}}) leaves no line when its value is empty or blank, and
// counts as a field the page names.
TEST(ReportProject, LineFieldIsLeftOutWhenEmpty)
{
    QTemporaryDir dir;
    ReportProject project;
    // The page has no html, head or body tags: the meta tag alone is enough for open to succeed.
    // adr1 to adr3 are line fields, adr4 is an ordinary one.
    project.setProjectFile(writeTemplate(dir, "MAppt.rav",
                                         "<meta name=\"report\" content=\"rptNoShow\">"
                                         "<p>{{X}}<br/>{{?adr1}}{{?adr2}}{{?adr3}}{{adr4}}</p>"),
                           QStringLiteral("MAppt.rav"));
    ASSERT_TRUE(project.open());
    project.setParameter(QStringLiteral("X"), QStringLiteral("Ann"));
    project.setParameter(QStringLiteral("adr1"), QStringLiteral("12 Elm & Oak"));
    // Three blanks here, while adr3 is not set at all: both kinds of empty must take their line
    // break with them.
    project.setParameter(QStringLiteral("adr2"), QStringLiteral("   "));
    project.setParameter(QStringLiteral("adr4"), QStringLiteral("Springfield"));
    const QString html = project.fill(QStringLiteral("rptNoShow"));
    // Each filled value sits in a span that keeps its white space. The argument is the text as it
    // stands in the HTML, so a caller passes it already escaped.
    const auto span = [](const char *text) -> QString {
        return QStringLiteral("<span style=\"white-space: pre-wrap;\">") + QLatin1String(text)
            + QStringLiteral("</span>");
    };
    // adr1 gives its span and a <br/> of its own, adr2 and adr3 give nothing, and adr4 gives a
    // span without a break. The <br/> after X belongs to the page.
    EXPECT_TRUE(html.contains(u"<p>" + span("Ann") + u"<br/>" + span("12 Elm &amp; Oak") + u"<br/>"
                              + span("Springfield") + u"</p>"))
        << html.toStdString();
    EXPECT_TRUE(project.log().isEmpty());
    // The names come in page order and without the question mark, including the two whose lines
    // were left out.
    EXPECT_EQ(project.fieldNames(),
              (QStringList {QStringLiteral("X"), QStringLiteral("adr1"), QStringLiteral("adr2"),
                            QStringLiteral("adr3"), QStringLiteral("adr4")}));
}

TEST(ReportProject, ParameterThePageLacksIsLoggedOnce)
{
    QTemporaryDir dir;
    ReportProject project;
    project.setProjectFile(writeTemplate(dir, "CVisit.rav", kPage), QStringLiteral("CVisit.rav"));
    ASSERT_TRUE(project.open());
    project.setParameter(QStringLiteral("ProvN"), QStringLiteral("Dr"));
    project.fill(QStringLiteral("VComp"));
    // The second fill finds the same surplus parameter again and must not add a second entry.
    project.fill(QStringLiteral("VComp"));
    ASSERT_EQ(project.log().size(), 1);
    EXPECT_TRUE(project.log().first().contains(QStringLiteral("\"ProvN\"")));
}

TEST(ReportProject, ClearParametersEmptiesEarlierValues)
{
    QTemporaryDir dir;
    ReportProject project;
    project.setProjectFile(writeTemplate(dir, "CVisit.rav", kPage), QStringLiteral("CVisit.rav"));
    ASSERT_TRUE(project.open());
    project.setParameter(QStringLiteral("sig"), QStringLiteral("Nurse Ratched"));
    // Cleared while the project stays open: the values go, and the next fill needs no new open.
    project.clearParameters();
    EXPECT_FALSE(project.fill(QStringLiteral("VComp")).contains(QStringLiteral("Ratched")));
}

TEST(ReportProject, MissingFileOrReportGivesAMessageNamingIt)
{
    QTemporaryDir dir;
    ReportProject project;
    // The folder exists but nothing has been written to it yet, so it is open that fails.
    project.setProjectFile(dir.path(), QStringLiteral("MAppt.rav"));
    EXPECT_FALSE(project.open());
    EXPECT_TRUE(project.error().contains(QStringLiteral("MAppt.rav")));

    // The same object is used again after a failed open; a new setProjectFile and open are enough
    // to recover.
    project.setProjectFile(writeTemplate(dir, "CVisit.rav", kPage), QStringLiteral("CVisit.rav"));
    ASSERT_TRUE(project.open());
    // An unknown report name shows up at fill, not at open, because the page itself is valid. The
    // error names both the report asked for and the file searched.
    EXPECT_TRUE(project.fill(QStringLiteral("rptNoShow")).isEmpty());
    EXPECT_TRUE(project.error().contains(QStringLiteral("rptNoShow")));
    EXPECT_TRUE(project.error().contains(QStringLiteral("CVisit.rav")));

    // Without a meta tag naming a report the page is turned down by open already, although the
    // file can be read.
    writeTemplate(dir, "Bare.rav", "<html><body>{{X}}</body></html>");
    project.setProjectFile(dir.path(), QStringLiteral("Bare.rav"));
    EXPECT_FALSE(project.open());
    EXPECT_TRUE(project.error().contains(QStringLiteral("Bare.rav")));
}

TEST(ReportProject, RelativeFolderIsBesideTheProgram)
{
    // A relative name is resolved against the program's folder, not the current directory; an
    // absolute path comes back unchanged.
    EXPECT_EQ(ReportProject::resolveFolder(QStringLiteral("letters")),
              QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("letters")));
    EXPECT_EQ(ReportProject::resolveFolder(QStringLiteral("/srv/t")), QStringLiteral("/srv/t"));
}

TEST(FillReport, EachLetterStartsFromNoParameters)
{
    QTemporaryDir dir;
    writeTemplate(dir, "CVisit.rav", kPage);
    writeTemplate(dir, "MAppt.rav",
                  "<html><head><meta name=\"report\" content=\"rptNoShow\"></head>"
                  "<body>{{X}} {{sig}}</body></html>");
    // One project serves all four calls below, so whatever a run left behind in it would show up
    // in the next letter.
    ReportProject project;
    const cvn::FilledReport visit =
        cvn::FillReport(project, dir.path(), QStringLiteral("CVisit.rav"), QStringLiteral("VComp"),
                        {{QStringLiteral("X"), QStringLiteral("Ann")},
                         {QStringLiteral("sig"), QStringLiteral("Pat Nurse")}});
    EXPECT_TRUE(visit.error.isEmpty());
    EXPECT_TRUE(visit.html.contains(QStringLiteral("Pat Nurse")));
    // FillReport leaves the project closed.
    EXPECT_FALSE(project.isOpen());

    const cvn::FilledReport missed =
        cvn::FillReport(project, dir.path(), QStringLiteral("MAppt.rav"),
                        QStringLiteral("rptNoShow"), {{QStringLiteral("X"), QStringLiteral("Bo")}});
    EXPECT_TRUE(missed.error.isEmpty());
    EXPECT_TRUE(missed.html.contains(QStringLiteral("Bo")));
    // This page has a sig field too and no value was passed for it, so the first letter's signer
    // would appear here if parameters survived between runs.
    EXPECT_FALSE(missed.html.contains(QStringLiteral("Pat Nurse")));

    // The completed-visit letter too: the signer of the first run is not carried over.
    const cvn::FilledReport again = cvn::FillReport(
        project, dir.path(), QStringLiteral("CVisit.rav"), QStringLiteral("VComp"), {});
    EXPECT_TRUE(again.error.isEmpty());
    EXPECT_FALSE(again.html.contains(QStringLiteral("Pat Nurse")));
    EXPECT_FALSE(again.html.contains(QStringLiteral("Bo")));

    // A page that cannot be opened gives an empty html and an error with the file name, in the
    // same struct as a success.
    const cvn::FilledReport none = cvn::FillReport(project, dir.path(), QStringLiteral("Gone.rav"),
                                                   QStringLiteral("VComp"), {});
    EXPECT_TRUE(none.html.isEmpty());
    EXPECT_TRUE(none.error.contains(QStringLiteral("Gone.rav")));
}
