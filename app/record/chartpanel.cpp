/*
 * Shows the INR history as a chart beside the percent-in-goal and show-rate figures. Offered
 * results go to m_seriesValues, which decides whether they are plotted and calls back into the
 * chart to insert a point; the chart in turn asks those records for its mark texts. Chart and
 * records therefore have to be filled and emptied together. Server results for the figures are
 * parsed by free functions and put into the labels. The caption of gbxPC is also the state that
 * tells which percent-in-goal figure is on show.
 */
#include "app/record/chartpanel.h"

#include "app/shell/visitsession.h"
#include "controls/inrchart.h"
#include "controls/qn508accessibilitymanager.h"
#include "controls/qn508statictext.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace cvn {

namespace {

// Hands the widget back with its own type, so creating, naming and assigning fit in one statement.
template<typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

// The session is kept by reference and used again on later clicks and on entering the chart, so it
// must outlive the panel.
InrChartPanel::InrChartPanel(VisitSession &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("pnlINRChart"));

    chrtINR = named(new InrChart(this), "chrtINR");
    chrtINR->setTitle(session.chartTitle().isEmpty() ? QStringLiteral("INR")
                                                     : session.chartTitle());
    // The chart asks by position. Where no record exists, value_or keeps the chart's own value
    // text as the mark.
    chrtINR->setMarkText([this](int position, const QString &valueText) {
        return m_seriesValues.markText(position).value_or(valueText);
    });

    // This caption has to match the figure shown first, the one for stable visits, because
    // btnSwitchClick works out the next mode from the title.
    gbxPC = named(new QGroupBox(percentInGoalStableCaption(), this), "gbxPC");
    gbxPC->setToolTip(
        QStringLiteral("Excludes visits in which the patient was considered COMPLEX"));
    lblPCgoal = named(new TQN508StaticText(gbxPC), "lblPCgoal");
    // The X is a placeholder that stands until showPercentInGoal receives an answer.
    lbldenom = named(new TQN508StaticText(QStringLiteral("of X INR values:"), gbxPC), "lbldenom");
    btnSwitch = named(new QPushButton(QStringLiteral("&Switch"), gbxPC), "btnSwitch");
    btnSwitch->setToolTip(QStringLiteral("This button toggles Percent in Goal to include or "
                                         "exclude visits in which the patient was considered "
                                         "Complex"));
    auto *pcLayout = new QGridLayout(gbxPC);
    pcLayout->addWidget(lbldenom, 0, 0);
    pcLayout->addWidget(lblPCgoal, 0, 1);
    pcLayout->addWidget(btnSwitch, 1, 0, 1, 2, Qt::AlignLeft);

    gbxShow = named(new QGroupBox(QStringLiteral("Show Rate"), this), "gbxShow");
    lblRSR = named(new TQN508StaticText(gbxShow), "lblRSR");
    lblPctOfVisits = named(new TQN508StaticText(QStringLiteral("of x visits available"), gbxShow),
                           "lblPctOfVisits");
    auto *showLayout = new QHBoxLayout(gbxShow);
    showLayout->addWidget(lblRSR);
    showLayout->addWidget(lblPctOfVisits, 1);

    auto *figures = new QVBoxLayout;
    figures->addWidget(gbxPC);
    figures->addWidget(gbxShow);
    figures->addStretch(1);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chrtINR, 1);
    layout->addLayout(figures);

    // The figures read with what they are: "Percent in Goal (stable) 62%", "Show Rate 87%".
    auto *access = new TQN508AccessibilityManager(this);
    // The name is built by a function from the current title and caption, so after a switch it can
    // be read afresh instead of being set again.
    access->setValueName(lblPCgoal,
                         [this]() { return spokenValue(gbxPC->title(), lblPCgoal->caption()); },
                         {lblPCgoal});
    access->setValueName(
        lblRSR, [this]() { return spokenValue(gbxShow->title(), lblRSR->caption()); }, {lblRSR});

    // Tab order: the chart (which describes itself), then the figures.
    setTabOrder(chrtINR, lbldenom);
    setTabOrder(lbldenom, lblPCgoal);
    setTabOrder(lblPCgoal, btnSwitch);
    setTabOrder(btnSwitch, lblRSR);
    setTabOrder(lblRSR, lblPctOfVisits);

    connect(btnSwitch, &QPushButton::clicked, this, &InrChartPanel::btnSwitchClick);
    connect(chrtINR, &InrChart::entered, this, &InrChartPanel::chrtINREnter);
    // What a screen reader reads as the chart's description is what entering it speaks.
    connect(chrtINR, &InrChart::pointsChanged, this, &InrChartPanel::describeChart);
    // No point has been added yet, so this first call gives the empty chart its description.
    describeChart();
    connect(&session, &VisitSession::chartTitleChanged, this, &InrChartPanel::setTitle);
}

void InrChartPanel::clearPoints()
{
    // Records refer to points by position. Clearing one side without the other would leave marks
    // belonging to points that are gone.
    m_seriesValues.clear();
    chrtINR->clear();
}

SeriesValues::Offer InrChartPanel::offerLocalInr(const QString &raw, const QString &x,
                                                 const QString &label)
{
    // The callback runs only for a result that needs a new point; the position returned by
    // addPoint is what the record is filed under.
    return merged(
        m_seriesValues.offerLocal(raw, x, label, [this](double px, double py, const QString &l) {
            return chrtINR->addPoint(px, py, l);
        }));
}

SeriesValues::Offer InrChartPanel::offerOutsideInr(const QString &raw, const QString &x,
                                                   const QString &label)
{
    // Differs from the local offer in the qualifying rule: a negative value is accepted here.
    return merged(
        m_seriesValues.offerOutside(raw, x, label, [this](double px, double py, const QString &l) {
            return chrtINR->addPoint(px, py, l);
        }));
}

SeriesValues::Offer InrChartPanel::merged(SeriesValues::Offer offer)
{
    // A result merged into a point changes only that point's mark text, which the chart
    // reads from the records: it is told to draw the marks again.
    if (offer.outcome == SeriesValues::Outcome::Merged)
        chrtINR->marksChanged();
    return offer;
}

void InrChartPanel::setLeftAxisMaximum(double maximum)
{
    chrtINR->setLeftMaximum(maximum);
}

void InrChartPanel::setTitle(const QString &title)
{
    chrtINR->setTitle(title);
}

void InrChartPanel::showPercentInGoal(const QStringList &result)
{
    const PercentInGoalFigures figures = readPercentInGoal(result);
    // Without an answer both labels keep their texts. The caption is not touched here, so the
    // caller must make sure that it fits the result.
    if (!figures.answered)
        return;
    lblPCgoal->setCaption(figures.percent);
    lbldenom->setCaption(figures.denominator);
}

void InrChartPanel::showShowRate(const QStringList &result)
{
    // Unlike percent in goal, an empty result does overwrite the labels, with "None" and an empty
    // text.
    const ShowRateFigures figures = readShowRate(result);
    lblRSR->setCaption(figures.rate);
    lblPctOfVisits->setCaption(figures.visits);
}

void InrChartPanel::goalRangeChanged()
{
    // The label is disabled but keeps its text, so the earlier percentage can still be read.
    lblPCgoal->setEnabled(false);
}

QStringList InrChartPanel::chartDescription() const
{
    QVector<std::pair<QString, QString>> points;
    points.reserve(chrtINR->count());
    for (int i = 0; i < chrtINR->count(); ++i)
        points.append({chrtINR->valueText(i), chrtINR->point(i).label});
    // The qualification is needed: inside this class the plain name finds the member function,
    // which hides the free one.
    return cvn::chartDescription(points);
}

void InrChartPanel::describeChart()
{
    // Joined into a single text here, whereas chrtINREnter speaks the same list piece by piece.
    chrtINR->setAccessibleDescription(chartDescription().join(u' '));
}

void InrChartPanel::btnSwitchClick()
{
    if (!m_session.running())
        return;
    // Only computes the other caption and mode. The title stays as it is until the server has
    // answered, so a failed call needs no undoing.
    const PercentInGoalSwitch next = switchPercentInGoal(gbxPC->title());
    const auto result = m_session.guardedCall(QStringLiteral("QXKT1 PCGOAL"),
                                              {m_session.values().PatientId, next.mode});
    // A failed call, or one that answered nothing, leaves the group showing the figure it
    // had under the caption that names it.
    if (!result || !readPercentInGoal(*result).answered)
        return;
    // Title and labels are both changed before the refresh, because the accessible name is put
    // together from the two.
    gbxPC->setTitle(next.caption);
    showPercentInGoal(*result);
    TQN508AccessibilityManager::of(this)->refresh();
    // Spoken as caption, count, percentage: for example "Percent in Goal (ALL):", "of 45 INR
    // values:", "62%".
    m_session.speak(gbxPC->title());
    m_session.speak(lbldenom->text());
    m_session.speak(lblPCgoal->text());
    // Emitted last, when the panel already shows the figure for this mode.
    Q_EMIT percentInGoalSwitched(next.mode);
}

void InrChartPanel::chrtINREnter()
{
    for (const QString &text : chartDescription())
        m_session.speak(text);
}

} // namespace cvn
