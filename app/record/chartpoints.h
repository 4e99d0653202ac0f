// The INR chart's points as the record load offers them (SeriesValues), the spoken
// description of the chart, and the two figures beside it: percent in goal ("QXKT1 PCGOAL")
// and show rate ("QXKT2 SHOWRATE").
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>
#include <utility>

namespace cvn {

// One chart point as it was offered: its position in the series (x order), its mark text
// (the raw results joined by " / " when several fell on it), x as received, and the value
// plotted.
struct tSeriesValues
{
    int SeriesIndex = 0;
    QString SeriesValue;
    QString SeriesDTH;
    QString SeriesFloat;

    friend bool operator==(const tSeriesValues &a, const tSeriesValues &b)
    {
        return a.SeriesIndex == b.SeriesIndex && a.SeriesValue == b.SeriesValue
            && a.SeriesDTH == b.SeriesDTH && a.SeriesFloat == b.SeriesFloat;
    }
};

// The value plotted for a raw INR text: the text after the first ">", then after the first
// "<" ("<1.0" -> "1.0", ">8" -> "8").
QString strippedInrValue(const QString &raw);
// A number as the chart reads one; nothing for other text.
std::optional<double> chartNumber(const QString &text);

// A local result becomes a point when its plotted value is a number, not 999 and not
// negative; an outside result when its raw text is non-empty and its value a number other
// than 999.
bool localInrQualifies(const QString &plotted);
bool outsideInrQualifies(const QString &raw, const QString &plotted);

// The chart's part of adding a point: inserts it in x order and returns the position.
using InsertChartPoint = std::function<int(double x, double y, const QString &label)>;

class SeriesValues
{
public:
    enum class Outcome { NotPlotted, Merged, Added };
    struct Offer
    {
        Outcome outcome = Outcome::NotPlotted;
        int position = -1; // the point's position when it was added
    };

    // A line of the local INR history (value, x, date text) or of the outside INRs.
    Offer offerLocal(const QString &raw, const QString &x, const QString &label,
                     const InsertChartPoint &insert);
    Offer offerOutside(const QString &raw, const QString &x, const QString &label,
                       const InsertChartPoint &insert);

    // A qualifying result. One at the same x with the same plotted value adds its raw text
    // to that point's mark (unless the mark already holds it) instead of a second point. Otherwise
    // the chart inserts the point, every record at or after its position moves up by one, and its
    // record is appended. An x that is no number cannot be placed and adds nothing.
    Offer add(const QString &raw, const QString &plotted, const QString &x, const QString &label,
              const InsertChartPoint &insert);

    // The mark of the point at a position: the first record at that position; nothing when
    // none is (the chart keeps its own mark, the value).
    std::optional<QString> markText(int position) const;

    void clear()
    {
        m_records.clear();
        m_byPoint.clear();
        m_byPosition.clear();
    }
    const QVector<tSeriesValues> &records() const { return m_records; }

private:
    // Ten years of history are a thousand points: the record of a point (x and plotted
    // value) and of a position are looked up, not searched for.
    QVector<tSeriesValues> m_records;
    QHash<QString, int> m_byPoint;
    QVector<int> m_byPosition;
};

// What is spoken on entering the chart: the chart's purpose, then for each point, in order,
// its value (as the chart writes it) and "on " its label; or that there are none.
// points: value text and label of each point in series order.
QStringList chartDescription(const QVector<std::pair<QString, QString>> &points);

// Percent in goal. The group's caption tells which figure is shown; btnSwitch shows the
// other one.
QString percentInGoalStableCaption(); // "Percent in Goal (stable):"
QString percentInGoalAllCaption(); // "Percent in Goal (ALL):"
// The mode parameter of "QXKT1 PCGOAL": "1" for stable visits only, empty for all.
QString percentInGoalMode(bool stableOnly);

struct PercentInGoalSwitch
{
    QString caption; // the group's caption after the switch
    QString mode; // for "QXKT1 PCGOAL"
};
PercentInGoalSwitch switchPercentInGoal(const QString &currentCaption);

// lblPCgoal and lbldenom from a "QXKT1 PCGOAL" result (percentage ^ count). An empty
// result answers nothing: answered is false and the labels keep what they show.
struct PercentInGoalFigures
{
    bool answered = false;
    QString percent; // lblPCgoal: piece 1 + "%"
    QString denominator; // lbldenom: "of " + piece 2 + " INR values:"
};
PercentInGoalFigures readPercentInGoal(const QStringList &result);

// lblRSR and lblPctOfVisits from a "QXKT2 SHOWRATE" result (percentage ^ count): "None"
// and nothing when the first piece is empty (also for an empty result).
struct ShowRateFigures
{
    QString rate;
    QString visits;
};
ShowRateFigures readShowRate(const QStringList &result);

} // namespace cvn
