// The INR chart of the Demographics page with its two figures: the chart chrtINR, the group
// gbxPC (lblPCgoal, lbldenom, btnSwitch) and the group gbxShow (lblRSR, lblPctOfVisits). The
// record load offers the INR results and shows the figures through the published methods;
// btnSwitch asks the server for the other percent-in-goal figure itself.
#pragma once

#include "app/record/chartpoints.h"

#include <QWidget>

class QGroupBox;
class QPushButton;
class TQN508StaticText;

namespace cvn {

class InrChart;
class VisitSession;

class InrChartPanel : public QWidget
{
    Q_OBJECT

public:
    explicit InrChartPanel(VisitSession &session, QWidget *parent = nullptr);

    // Empties the chart and SeriesValues (before the INR history is read).
    void clearPoints();
    // A "QXKT INR" line (value, x = piece 4, label = piece 3) and a "QXKT1 OUTINR" line
    // (value, x = piece 2, label = piece 3): a point, a merge, or nothing, as the rules say.
    SeriesValues::Offer offerLocalInr(const QString &raw, const QString &x, const QString &label);
    SeriesValues::Offer offerOutsideInr(const QString &raw, const QString &x, const QString &label);
    // The left axis maximum (7 until an outside INR above it raises it).
    void setLeftAxisMaximum(double maximum);
    // The chart title follows the session's (chartTitleChanged); this sets it directly.
    void setTitle(const QString &title);

    // The results of "QXKT1 PCGOAL" (mode "1" at load) and "QXKT2 SHOWRATE".
    void showPercentInGoal(const QStringList &result);
    void showShowRate(const QStringList &result);
    // The goal range changed: the figure was computed for the stored goal.
    void goalRangeChanged();

    // The spoken description, one text per utterance (what entering the chart speaks).
    QStringList chartDescription() const;

    InrChart *chart() const { return chrtINR; }
    const SeriesValues &seriesValues() const { return m_seriesValues; }

Q_SIGNALS:
    // btnSwitch showed the other figure; mode "1" stable visits only, empty all visits.
    void percentInGoalSwitched(const QString &mode);

private:
    SeriesValues::Offer merged(SeriesValues::Offer offer);
    void btnSwitchClick();
    void chrtINREnter();
    void describeChart();

    VisitSession &m_session;
    SeriesValues m_seriesValues;
    InrChart *chrtINR = nullptr;
    QGroupBox *gbxPC = nullptr;
    TQN508StaticText *lblPCgoal = nullptr;
    TQN508StaticText *lbldenom = nullptr;
    QPushButton *btnSwitch = nullptr;
    QGroupBox *gbxShow = nullptr;
    TQN508StaticText *lblRSR = nullptr;
    TQN508StaticText *lblPctOfVisits = nullptr;
};

} // namespace cvn
