/*
 * Decides which INR results become chart points, keeps a record for each point, and words the
 * chart's description and the two figures. An offer is stripped of its comparison sign, checked,
 * and then either merged into an existing point or inserted through the caller's callback.
 * SeriesValues keeps three containers in step: the records in order of arrival, an index by x and
 * value, and an index by chart position. The remaining functions hold no state and only turn texts
 * into other texts or numbers.
 */
#include "app/record/chartpoints.h"

#include "common/pieces.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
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
    // Blanks after the sign stay: "> 8" gives " 8", which chartNumber trims when reading it.
    return value;
}

namespace {

// A plain decimal ("-12.5", "46377.375"): what the server sends for every INR and date.
std::optional<double> plainDecimal(QStringView text)
{
    char digits[32] = {};
    // At most 31 characters fit with the closing zero. Longer text is not refused for good;
    // chartNumber hands it to the locale's reader.
    if (text.isEmpty() || text.size() >= qsizetype(sizeof digits))
        return std::nullopt;
    bool point = false;
    bool digit = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if (c == u'.' && !point)
            point = true;
        else if (!(c == u'-' && i == 0))
            return std::nullopt;
        // Only digits, a point or a leading minus get this far, so the narrowing cast loses
        // nothing.
        digits[i] = static_cast<char>(c);
    }
    double value = 0;
    const char *end = digits + text.size();
    const auto [at, error] = std::from_chars(digits, end, value);
    // The digit flag turns away "-" and ".", and the end check makes sure the whole text was read,
    // not just its beginning.
    if (!digit || error != std::errc() || at != end)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> chartNumber(const QString &text)
{
    const QStringView trimmed = QStringView(text).trimmed();
    // The locale's reader is slow next to one number, and the record load reads thousands:
    // plain decimals are read directly, to the same correctly rounded value.
    if (const std::optional<double> plain = plainDecimal(trimmed))
        return plain;
    // The C locale fixes the point as decimal sign whatever the user's regional settings are.
    static const QLocale c = QLocale::c();
    bool ok = false;
    const double value = c.toDouble(trimmed, &ok);
    // The locale's reader also accepts "inf" and "nan"; neither has a place on an axis.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool localInrQualifies(const QString &plotted)
{
    const auto value = chartNumber(plotted);
    // Compared as a number, so "999.0" is turned away like "999". Zero qualifies.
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
    // Both texts are passed on: "<1.0" is plotted at 1.0 but marked "<1.0".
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
    // The separator keeps x "1" with value "23" apart from x "12" with value "3". The key compares
    // texts, so "2.5" and "2.50" are different values here.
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
    // Checked before the insert, so a result that cannot be placed leaves chart and records
    // untouched.
    if (!xValue || !yValue)
        return {};
    // The returned position must be the index the point now has in the chart. The new record does
    // not exist while the callback runs.
    const int position = insert(*xValue, *yValue, label);
    // Results arrive in date order, so a point is mostly added last: only a point placed
    // among the others moves the records after it.
    if (position < m_byPosition.size()) {
        // With points at 0, 1 and 2, an insert at 1 moves the last two to 2 and 3, and the new
        // record takes 1.
        for (tSeriesValues &record : m_records) {
            if (record.SeriesIndex >= position)
                ++record.SeriesIndex;
        }
    }
    // Records are appended and never reordered, so indexes held in both lookups stay valid until
    // clear. In the example above, m_byPosition goes from 0, 1, 2 to 0, 3, 1, 2.
    const int index = static_cast<int>(m_records.size());
    m_records.append({position, raw, x, plotted});
    m_byPoint.insert(key, index);
    // The clamp keeps the insert within the list's bounds.
    m_byPosition.insert(std::clamp<qsizetype>(position, 0, m_byPosition.size()), index);
    return {Outcome::Added, position};
}

std::optional<QString> SeriesValues::markText(int position) const
{
    if (position < 0 || position >= m_byPosition.size())
        return std::nullopt;
    // Two steps: position to record index, then the record's text.
    return m_records.at(m_byPosition.at(position)).SeriesValue;
}

QStringList chartDescription(const QVector<std::pair<QString, QString>> &points)
{
    QStringList spoken {QStringLiteral("This chart plots INR as a function of time.")};
    if (points.isEmpty())
        spoken << QStringLiteral("There are no INR values to report.");
    // Each point adds two texts, the value and "on " with its label, so they are spoken as
    // separate utterances.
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
    // Anything other than the stable caption leads back to the stable figure, so an unexpected
    // title still gives a valid mode.
    if (currentCaption != percentInGoalStableCaption())
        return {percentInGoalStableCaption(), percentInGoalMode(true)};
    return {percentInGoalAllCaption(), percentInGoalMode(false)};
}

PercentInGoalFigures readPercentInGoal(const QStringList &result)
{
    if (result.isEmpty())
        return {};
    // Only the first line is read: "62^45" gives "62%" and "of 45 INR values:".
    const QString &line = result.first();
    return {true, Piece(line, 1) + QStringLiteral("%"),
            QStringLiteral("of ") + Piece(line, 2) + QStringLiteral(" INR values:")};
}

ShowRateFigures readShowRate(const QStringList &result)
{
    // An empty result is read as an empty line, so both cases end in "None". "87^30" gives "87%"
    // and "of 30 visits:".
    const QString line = result.isEmpty() ? QString() : result.first();
    const QString rate = Piece(line, 1);
    if (rate.isEmpty())
        return {QStringLiteral("None"), QString()};
    return {rate + QStringLiteral("%"),
            QStringLiteral("of ") + Piece(line, 2) + QStringLiteral(" visits:")};
}

} // namespace cvn
