#include "app/record/chartpoints.h"

#include "common/pieces.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace cvn {

QString strippedInrValue(const QString &raw)
{
    QString value = raw;
    const auto greater = value.indexOf(u'>');
    if (greater >= 0)
        value = value.mid(greater + 1);
    const auto less = value.indexOf(u'<');
    if (less >= 0)
        value = value.mid(less + 1);
    return value;
}

std::optional<double> chartNumber(const QString &text)
{
    // Made once: the record load reads a number for every INR and every date.
    static const QLocale c = QLocale::c();
    bool ok = false;
    const double value = c.toDouble(QStringView(text).trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool localInrQualifies(const QString &plotted)
{
    const auto value = chartNumber(plotted);
    return value && *value != 999 && *value >= 0;
}

bool outsideInrQualifies(const QString &raw, const QString &plotted)
{
    const auto value = chartNumber(plotted);
    return !raw.isEmpty() && value && *value != 999;
}

SeriesValues::Offer SeriesValues::offerLocal(const QString &raw, const QString &x,
                                             const QString &label, const InsertChartPoint &insert)
{
    const QString plotted = strippedInrValue(raw);
    if (!localInrQualifies(plotted))
        return {};
    return add(raw, plotted, x, label, insert);
}

SeriesValues::Offer SeriesValues::offerOutside(const QString &raw, const QString &x,
                                               const QString &label, const InsertChartPoint &insert)
{
    const QString plotted = strippedInrValue(raw);
    if (!outsideInrQualifies(raw, plotted))
        return {};
    return add(raw, plotted, x, label, insert);
}

SeriesValues::Offer SeriesValues::add(const QString &raw, const QString &plotted, const QString &x,
                                      const QString &label, const InsertChartPoint &insert)
{
    const QString key = x + QChar(0x1f) + plotted;
    if (const auto found = m_byPoint.constFind(key); found != m_byPoint.cend()) {
        tSeriesValues &record = m_records[*found];
        // A raw text already on the point is not repeated (the same result offered twice).
        if (!record.SeriesValue.split(QStringLiteral(" / ")).contains(raw))
            record.SeriesValue += QStringLiteral(" / ") + raw;
        return {Outcome::Merged, -1};
    }

    const auto xValue = chartNumber(x);
    const auto yValue = chartNumber(plotted);
    if (!xValue || !yValue)
        return {};
    const int position = insert(*xValue, *yValue, label);
    // Results arrive in date order, so a point is mostly added last: only a point placed
    // among the others moves the records after it.
    if (position < m_byPosition.size()) {
        for (tSeriesValues &record : m_records) {
            if (record.SeriesIndex >= position)
                ++record.SeriesIndex;
        }
    }
    const int index = static_cast<int>(m_records.size());
    m_records.append({position, raw, x, plotted});
    m_byPoint.insert(key, index);
    m_byPosition.insert(std::clamp<qsizetype>(position, 0, m_byPosition.size()), index);
    return {Outcome::Added, position};
}

std::optional<QString> SeriesValues::markText(int position) const
{
    if (position < 0 || position >= m_byPosition.size())
        return std::nullopt;
    return m_records.at(m_byPosition.at(position)).SeriesValue;
}

QStringList chartDescription(const QVector<std::pair<QString, QString>> &points)
{
    QStringList spoken {QStringLiteral("This chart plots INR as a function of time.")};
    if (points.isEmpty())
        spoken << QStringLiteral("There are no INR values to report.");
    for (const auto &[value, label] : points)
        spoken << QStringLiteral("The INR value was ") + value << QStringLiteral("on ") + label;
    return spoken;
}

QString percentInGoalStableCaption()
{
    return QStringLiteral("Percent in Goal (stable):");
}

QString percentInGoalAllCaption()
{
    return QStringLiteral("Percent in Goal (ALL):");
}

QString percentInGoalMode(bool stableOnly)
{
    return stableOnly ? QStringLiteral("1") : QString();
}

PercentInGoalSwitch switchPercentInGoal(const QString &currentCaption)
{
    if (currentCaption != percentInGoalStableCaption())
        return {percentInGoalStableCaption(), percentInGoalMode(true)};
    return {percentInGoalAllCaption(), percentInGoalMode(false)};
}

PercentInGoalFigures readPercentInGoal(const QStringList &result)
{
    if (result.isEmpty())
        return {};
    const QString &line = result.first();
    return {true, Piece(line, 1) + QStringLiteral("%"),
            QStringLiteral("of ") + Piece(line, 2) + QStringLiteral(" INR values:")};
}

ShowRateFigures readShowRate(const QStringList &result)
{
    const QString line = result.isEmpty() ? QString() : result.first();
    const QString rate = Piece(line, 1);
    if (rate.isEmpty())
        return {QStringLiteral("None"), QString()};
    return {rate + QStringLiteral("%"),
            QStringLiteral("of ") + Piece(line, 2) + QStringLiteral(" visits:")};
}

} // namespace cvn
