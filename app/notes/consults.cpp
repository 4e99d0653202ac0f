/*
 * Fetches a patient's pending consults and turns the server's lines into list texts, a chosen
 * consult number and message boxes. Nothing is shown or stored here: boxes are returned as values,
 * and the caller keeps the fetched lines, since consultToResolve needs them unaltered.
 */
#include "app/notes/consults.h"

#include "app/shell/visitsession.h"
#include "common/pieces.h"

namespace cvn {

std::optional<QStringList> pendingConsults(VisitSession &session)
{
    if (session.site().ConsultsEnabled == 0)
        return std::nullopt;
    const RunValues &v = session.values();
    return session.guardedCall(QStringLiteral("QXKTX CONSULT"),
                               {v.PatientId, session.site().ConsultService});
}

AppMessage pendingConsultsQuestion()
{
    return {QStringLiteral("There are pending anticoagulation consults.\r\nDo you want to resolve "
                           "with the same note?"),
            QStringLiteral("Pending Consult(s)"), MB_YESNO | MB_ICONQUESTION};
}

std::variant<QString, AppMessage> consultToResolve(const QStringList &lines, int highlighted)
{
    // A single line is taken whatever is highlighted. An empty list falls through to the range
    // check below, which gives the box for every row.
    if (lines.size() == 1)
        return Piece(lines.first(), u'^', 2);
    if (highlighted < 0 || highlighted >= lines.size())
        return AppMessage {QStringLiteral("Please highlight consult to complete"),
                           QStringLiteral("Choose Consult"), MB_OK | MB_ICONWARNING};
    return Piece(lines.at(highlighted), u'^', 2);
}

bool consultCompleted(const QStringList &result)
{
    return !result.isEmpty() && result.first() == QLatin1String("1");
}

AppMessage consultResolvedMessage(bool completed)
{
    if (completed)
        return {QStringLiteral("Consult completed; alert sent."),
                QStringLiteral("Consult Complete"), MB_OK | MB_ICONWARNING};
    return {QStringLiteral("Unable to complete consult."), QStringLiteral("Consult Incomplete"),
            MB_OK | MB_ICONWARNING};
}

QString consultDisplayText(const QString &line)
{
    // The number is removed by position before empty pieces are dropped, as dropping them first
    // could shift it: "A^12^^B" shows as "A   B".
    QStringList shown = line.split(u'^');
    if (shown.size() > 1)
        shown.removeAt(1);
    shown.removeAll(QString());
    return shown.join(QStringLiteral("   "));
}

} // namespace cvn
