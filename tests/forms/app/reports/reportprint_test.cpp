// The printed clinic reports: the 45-day chart's bars against the totals, and each report
// laid out on the engine's Letter page, painted and saved as PDF. With CORVANE_REPORT_SHOTS
// naming a folder, the pages are also saved there as PNG and PDF for a look by eye.
#include "app/letters/reportengine.h"
#include "app/reports/clinicloadchart.h"
#include "app/reports/clinicreports.h"
#include "common/clock.h"
#include "common/workstation.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

using namespace cvn;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

const QRgb kBar = qRgb(46, 110, 168);

// The bars of a chart image from left to right: for each run of columns holding the bar
// colour, its height in pixels (the tallest column of the run).
QList<int> barHeights(const QImage &image)
{
    QList<int> heights;
    bool inBar = false;
    for (int x = 0; x < image.width(); ++x) {
        int column = 0;
        for (int y = 0; y < image.height(); ++y)
            column += image.pixel(x, y) == kBar ? 1 : 0;
        if (column > 0 && !inBar)
            heights.append(column);
        else if (column > 0)
            heights.last() = std::max(heights.last(), column);
        inBar = column > 0;
    }
    return heights;
}

int barPixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == kBar ? 1 : 0;
    return n;
}

QImage pageImage(const QTextDocument &document, int page)
{
    QImage image(document.pageSize().toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintReportPage(painter, document, page);
    painter.end();
    return image;
}

QString pdfText(const QString &path)
{
    const QString tool = QStandardPaths::findExecutable(s("pdftotext"));
    if (tool.isEmpty())
        return {};
    QProcess process;
    process.start(tool, {s("-layout"), path, s("-")});
    if (!process.waitForFinished(20000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput())
        .normalized(QString::NormalizationForm_KC);
}

// Where a look-by-eye copy goes, or nothing.
QString shotPath(const char *name)
{
    const QString dir = qEnvironmentVariable("CORVANE_REPORT_SHOTS");
    return dir.isEmpty() ? QString() : QDir(dir).filePath(s(name));
}

TEST(ClinicLoadChart, EachDayWithPatientsIsABarAsTallAsItsTotal)
{
    const QDate from(2026, 12, 22);
    const QList<DayLoad> bars = clinicLoadChartDays(
        {{from.addDays(1), 5}, {from.addDays(6), 10}, {from.addDays(13), 2}, {from.addDays(40), 8}},
        from);
    const QImage image = clinicLoadChartImage(bars, 1);
    EXPECT_EQ(image.size(), QSize(kClinicLoadChartWidth, kClinicLoadChartHeight));
    const QList<int> heights = barHeights(image);
    // Four bars in date order, heights in proportion to 5, 10, 2 and 8 (within a pixel or
    // two of rounding), the days without patients left empty.
    ASSERT_EQ(heights.size(), 4);
    EXPECT_NEAR(heights[1], 2.0 * heights[0], 2);
    EXPECT_NEAR(heights[2], 0.4 * heights[0], 2);
    EXPECT_NEAR(heights[3], 1.6 * heights[0], 2);
    EXPECT_GT(heights[1], kClinicLoadChartHeight / 2) << "the tallest bar uses the chart's height";

    // The same chart three times as sharp.
    const QList<int> sharp = barHeights(clinicLoadChartImage(bars, 3));
    ASSERT_EQ(sharp.size(), 4);
    EXPECT_NEAR(sharp[1], 3 * heights[1], 4);

    // Days read far apart: only those, each with its bar.
    const QList<int> far = barHeights(
        clinicLoadChartImage(clinicLoadChartDays({{from, 3}, {from.addDays(300), 3}}, from), 1));
    EXPECT_EQ(far.size(), 2);
    EXPECT_EQ(barHeights(clinicLoadChartImage({}, 1)).size(), 0);
    if (!shotPath("chart.png").isEmpty())
        clinicLoadChartImage(bars).save(shotPath("chart.png"));
}

struct PrintedReport
{
    const char *name;
    ReportSnapshot report;
};

ReportSnapshot snapshot(ReportSnapshot::Kind kind, QString caption, QStringList lines)
{
    return {kind,    s("ANTICOAG CLINIC"), QDateTime(QDate(2026, 12, 22), QTime(9, 30)),
            s("30"), std::move(caption),   std::move(lines)};
}

QString pageHtml(const ReportSnapshot &report)
{
    if (report.kind != ReportSnapshot::Kind::ClinicLoad)
        return reportPageHtml(report);
    const ClinicLoadReading reading = readClinicLoad(report.lines);
    return reportPageHtml(
        report, clinicLoadChartDataUrl(clinicLoadChartDays(reading.days, report.ranAt.date())),
        reading.unread);
}

TEST(ReportPrint, EachReportOnItsPageAndInItsPdf)
{
    const FixedClock clock(QDate(2026, 12, 22));
    const ScopedWorkstationLocale en(QLocale(QLocale::English, QLocale::UnitedStates));
    QStringList load;
    for (int day = 0; day < 45; ++day) {
        const QDate d = QDate(2026, 12, 22).addDays(day);
        if (d.dayOfWeek() < 6 && day % 4 != 3)
            load.append(d.toString(s("MM/dd/yy")) + s("    ")
                        + QString::number(4 + (day * 7) % 19));
    }
    load.append(s("Holiday: clinic closed 01/01/27"));
    QStringList lost;
    for (int i = 0; i < 120; ++i)
        lost.append(s("PATIENT%1,TEST   last flow sheet entry 09/%2/26").arg(i).arg(1 + i % 28));

    const PrintedReport reports[] = {
        {"percent",
         snapshot(ReportSnapshot::Kind::PercentInGoal, s("ANTICOAG CLINIC: 66.7% Last 30 days."),
                  {s("SMITH,ANN        INR 1.4"), s("BROWN,BOB        no INR")})},
        {"load",
         snapshot(ReportSnapshot::Kind::ClinicLoad,
                  s("ANTICOAG CLINIC: Forty-five Day Clinic Load"), load)},
        {"lost",
         snapshot(ReportSnapshot::Kind::LostToFollowUp,
                  s("ANTICOAG CLINIC: Patients Lost to Follow-Up"), lost)},
    };
    QTemporaryDir dir;
    for (const PrintedReport &r : reports) {
        SCOPED_TRACE(r.name);
        const QString html = pageHtml(r.report);
        QPdfWriter probe(dir.filePath(s("probe.pdf")));
        QTextDocument document;
        layoutReport(document, html, probe);
        const QString text = document.toPlainText();
        EXPECT_TRUE(text.startsWith(reportTitle(r.report.kind) + u'\n')) << qPrintable(text);
        EXPECT_TRUE(text.contains(s("Clinic: ANTICOAG CLINIC\nRun Tuesday, December 22, 2026 at "
                                    "9:30:00 AM")));
        EXPECT_TRUE(text.contains(r.report.caption));
        // Every line as received, blanks inside it kept, in order, to the last.
        EXPECT_TRUE(text.endsWith(r.report.lines.join(u'\n'))) << qPrintable(text.right(200));

        // The page as painted: the chart's bars are on the load's first page only.
        const QImage first = pageImage(document, 0);
        if (r.report.kind == ReportSnapshot::Kind::ClinicLoad) {
            EXPECT_GT(barPixels(first), 2000);
            EXPECT_TRUE(text.contains(s("1 line is not charted (no date and total read): "
                                        "Holiday: clinic closed 01/01/27")));
            for (int page = 1; page < document.pageCount(); ++page) {
                EXPECT_EQ(barPixels(pageImage(document, page)), 0);
            }
        } else {
            EXPECT_EQ(barPixels(first), 0);
        }
        if (r.report.kind == ReportSnapshot::Kind::LostToFollowUp) {
            EXPECT_GE(document.pageCount(), 2) << "a long list goes on over pages";
        }

        const QString pdf = dir.filePath(s(r.name) + s(".pdf"));
        ASSERT_TRUE(saveReportPdf(html, pdf));
        const QString shot = shotPath(r.name);
        if (!shot.isEmpty()) {
            QFile::copy(pdf, shot + s(".pdf"));
            for (int page = 0; page < document.pageCount(); ++page)
                pageImage(document, page).save(shot + s("-%1.png").arg(page + 1));
        }
        const QString printed = pdfText(pdf);
        if (printed.isEmpty())
            continue; // no pdftotext here: the layout above stands for the file
        // pdftotext spaces words by their place on the page: compared with blanks run together.
        const QString words = printed.simplified();
        EXPECT_TRUE(words.contains(reportTitle(r.report.kind)));
        EXPECT_TRUE(words.contains(r.report.lines.first().simplified())) << qPrintable(words);
        EXPECT_TRUE(words.contains(r.report.lines.last().simplified()));
    }
}

} // namespace
