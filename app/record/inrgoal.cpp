/*
 * Decides which keys the goal boxes take, reads goal ranges typed with the workstation's decimal
 * separator, and builds the goal text or the message to show. The key filters work on single
 * characters and so let incomplete texts through; isGoalRangeText and applyOtherGoalRange
 * therefore read the whole text again through readBound. Nothing is kept between calls.
 */
#include "app/record/inrgoal.h"

namespace cvn {

namespace {

constexpr QChar backspace = u'\b';
constexpr QChar enter = u'\r';

bool readBound(const QString &text, QChar decimalSeparator, double &value)
{
    QString normal = text.trimmed();
    if (decimalSeparator != u'.')
        normal.replace(decimalSeparator, u'.');
    bool ok = false;
    value = normal.toDouble(&ok);
    return ok;
}

} // namespace

// "Other" must stay at position OtherGoalIndex (3); a range added before it means changing that
// constant too.
QStringList goalRangeItems()
{
    return {QStringLiteral("1.5-2.5"), QStringLiteral("2.0-3.0"), QStringLiteral("2.5-3.5"),
            QStringLiteral("Other")};
}

// The separator is tested first: a second one is refused, while one typed over a selection that
// holds the old one is accepted, because the selection is no longer in textWithoutKey.
bool goalBoundKeyAccepted(QChar key, QChar decimalSeparator, const QString &textWithoutKey)
{
    if (key == decimalSeparator)
        return !textWithoutKey.contains(decimalSeparator);
    return key == backspace || (key >= u'0' && key <= u'9');
}

bool isGoalRangeText(const QString &text, QChar decimalSeparator)
{
    // Exactly two parts are needed: "2.0" gives one and "-2.0-3.0" gives three, so both fail.
    const QStringList bounds = text.split(u'-');
    double low = 0;
    double high = 0;
    return bounds.size() == 2 && !bounds[0].trimmed().isEmpty() && !bounds[1].trimmed().isEmpty()
        && readBound(bounds[0], decimalSeparator, low)
        && readBound(bounds[1], decimalSeparator, high);
}

bool goalKeyAccepted(QChar key, QChar decimalSeparator)
{
    // No box text is passed on, so the separator is accepted repeatedly; a range such as "2.0-3.0"
    // needs it twice.
    return goalBoundKeyAccepted(key, decimalSeparator) || key == enter || key == u'-' || key == u'O'
        || key == u'o';
}

QString chartTitleForGoal(const QString &goal)
{
    return QStringLiteral("INR  (Goal: ") + goal + u')';
}

OtherGoalResult applyOtherGoalRange(const QString &minimum, const QString &maximum,
                                    QChar decimalSeparator)
{
    OtherGoalResult result;
    double low = 0;
    double high = 0;
    // Only digits and separators can be typed, so "1..2" is possible: such a bound is as
    // incomplete as an empty one.
    if (!readBound(minimum, decimalSeparator, low) || !readBound(maximum, decimalSeparator, high)) {
        // The three texts stay empty when a message is returned, so test message before using
        // them.
        result.message = AppMessage {QStringLiteral("Please complete all fields"),
                                     QStringLiteral("Incomplete Record"), MB_OK | MB_ICONWARNING};
        return result;
    }
    // The numbers only decide the order; the texts are kept as typed. "3.5" and "2.50" give
    // "2.50-3.5".
    result.minimumText = low > high ? maximum : minimum;
    result.maximumText = low > high ? minimum : maximum;
    result.goalText = result.minimumText + u'-' + result.maximumText;
    return result;
}

std::optional<AppMessage> checkGoalOnLeave(bool isNewPatient, const QString &goalText,
                                           bool otherRangeVisible, QChar decimalSeparator)
{
    const QString caption = QStringLiteral("INR Goal Range Required");
    if (isNewPatient && goalText.isEmpty()) {
        return AppMessage {QStringLiteral("INR Goal Range is required for New Patients.\r\n"
                                          "Please choose a valid range..."),
                           caption, MB_OK | MB_ICONWARNING};
    }
    const bool unspecific = goalText == u"Other"
        || (!goalText.isEmpty() && goalText != u"Other"
            && !isGoalRangeText(goalText, decimalSeparator));
    // While the other-range group is showing, the range is still being entered there, so this
    // message waits. The new-patient check above does not.
    if (!otherRangeVisible && unspecific) {
        return AppMessage {QStringLiteral("No specific INR Goal Range entered.\r\n"
                                          "Please specify a valid range..."),
                           caption, MB_OK | MB_ICONWARNING};
    }
    return std::nullopt;
}

} // namespace cvn
