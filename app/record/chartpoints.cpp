#include "app/record/chartpoints.h"

#include "common/pieces.h"

#include <QLocale>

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
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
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
    bool matched = false;
    for (tSeriesValues &record : m_records) {
        if (record.SeriesDTH != x || record.SeriesFloat != plotted)
            continue;
        matched = true;
        // A raw text already on the point is not repeated (the same result offered twice).
        if (!record.SeriesValue.split(QStringLiteral(" / ")).contains(raw))
            record.SeriesValue += QStringLiteral(" / ") + raw;
    }
    if (matched)
        return {Outcome::Merged, -1};

    const auto xValue = chartNumber(x);
    const auto yValue = chartNumber(plotted);
    if (!xValue || !yValue)
        return {};
    const int position = insert(*xValue, *yValue, label);
    for (tSeriesValues &record : m_records) {
        if (record.SeriesIndex >= position)
            ++record.SeriesIndex;
    }
    m_records.append({position, raw, x, plotted});
    return {Outcome::Added, position};
}

std::optional<QString> SeriesValues::markText(int position) const
{
    for (const tSeriesValues &record : m_records) {
        if (record.SeriesIndex == position)
            return record.SeriesValue;
    }
    return std::nullopt;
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
