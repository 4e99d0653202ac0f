/*
 * Decides whether a note or an order needs a second person's signature and prepares what the
 * co-signer dialog shows. CheckCosigner reads CosignPurpose and ProviderId from the session's run
 * values, so both must be set before it is called. It asks the server, and only on the answer "1"
 * loads the default co-signer and opens the dialog. The remaining functions turn a chosen line or
 * a server reply into values and message boxes.
 */
#include "app/notes/cosigner.h"

#include "app/shell/visitsession.h"
#include "common/pieces.h"

namespace cvn {

namespace {

QString firstLine(const QStringList &lines)
{
    return lines.isEmpty() ? QString() : lines.first();
}

// Only an exact "1" counts as holding the key; an empty reply counts as not holding it.
bool holdsKey(VisitSession &session, const QString &key)
{
    return firstLine(session.procedureCall()(QStringLiteral("QXWU HASKEY"), {key}))
        == QLatin1String("1");
}

// Orders need a provider unless the user may order alone ("QXES"), or is a provider with
// ordering rights ("QXELSE" and "PROVIDER"). Each key is asked, as the server's records
// of the check expect.
QString ordersNeedProvider(VisitSession &session)
{
    const bool es = holdsKey(session, QStringLiteral("QXES"));
    const bool elsewhere = holdsKey(session, QStringLiteral("QXELSE"));
    const bool provider = holdsKey(session, QStringLiteral("PROVIDER"));
    if (es)
        return QStringLiteral("0");
    // Without "QXES" both other keys are required: "QXELSE" alone still gives "1", and only
    // together with "PROVIDER" does it give "0".
    return !elsewhere || !provider ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

QString cosignerSearchText(const QString &typed)
{
    // The last two characters are dropped to widen the search, so "smith" looks for "SMI". Three
    // characters are the least that leave something to search for.
    if (typed.size() < 3)
        return {};
    return typed.left(typed.size() - 2).toUpper();
}

CosignerDialogTexts cosignerDialogTexts(int purpose)
{
    if (purpose == CosignOrders)
        return {QStringLiteral("Choose a Provider for the Order(s)."),
                QStringLiteral("You must choose a Provider before placing order(s)."),
                QStringLiteral("&Cancel Order")};
    if (purpose == CosignNote)
        return {QStringLiteral("Choose a Co-signer:"),
                QStringLiteral("You must choose a co-signer before signing this document."),
                QStringLiteral("&Cancel Note")};
    return {QStringLiteral("Set Co-signer"),
            QStringLiteral("You must name a cosigner before signing this document"),
            QStringLiteral("&Cancel")};
}

QString CheckCosigner(VisitSession &session, const QString &title,
                      const ShowCosignerDialog &showDialog)
{
    // The earlier co-signer is cleared before anything is asked, so it cannot carry over to this
    // document. A note without a title, or another purpose, asks the server nothing and returns an
    // empty answer.
    RunValues &v = session.values();
    v.CosignerId.clear();
    QString answer;
    if (v.CosignPurpose == CosignNote && !title.isEmpty())
        answer = firstLine(session.procedureCall()(QStringLiteral("DQM REQUIRES COSIGNATURE"),
                                                   {title, QStringLiteral("0"), v.ProviderId}));
    else if (v.CosignPurpose == CosignOrders)
        answer = ordersNeedProvider(session);
    if (answer != QLatin1String("1"))
        return answer;

    CosignerDialogStart start;
    start.purpose = v.CosignPurpose;
    v.DefaultCosignerLine =
        firstLine(session.procedureCall()(QStringLiteral("QXWTPP GETDCOS"), {}));
    // A default line "17^NAME" gives the search name "NAME" and preselects "17". If the name piece
    // is empty, the list is still fetched but nothing is preselected; without a default line the
    // dialog starts with no list.
    if (!v.DefaultCosignerLine.isEmpty()) {
        start.name = Piece(v.DefaultCosignerLine, u'^', 2);
        start.lines = session.procedureCall()(QStringLiteral("QXWTPP GETCOS"),
                                              {start.name.toUpper(), QStringLiteral("1"), {}});
        if (!start.name.isEmpty())
            start.selectId = Piece(v.DefaultCosignerLine, u'^', 1);
    }
    if (showDialog)
        showDialog(start);
    // "1" says that a co-signer is required, not that one was chosen in the dialog.
    return answer;
}

CosignerChoice cosignerChoice(const QString &line)
{
    return {line, Piece(line, u'^', 1), Piece(line, u'^', 2)};
}

bool isRecognisedCosigner(const QString &id)
{
    // The comparison is by exact text, so "0" and "-1" are turned down just like an empty id.
    return !id.isEmpty() && id != QLatin1String("0") && id != QLatin1String("-1");
}

AppMessage noCosignerTypedMessage(int purpose)
{
    if (purpose == CosignOrders)
        return {QStringLiteral("No Pharmacist selected."), QStringLiteral("Need Pharmacist"),
                MB_OK | MB_ICONWARNING};
    return {QStringLiteral("No cosigner is selected."), QStringLiteral("Select Cosigner"),
            MB_OK | MB_ICONWARNING};
}

AppMessage unrecognisedCosignerMessage(int purpose)
{
    if (purpose == CosignOrders)
        return {QStringLiteral("Unrecognized selection.\r\nPlease click on the pharmacist who "
                               "will sign the lab order."),
                QStringLiteral("Select Pharmacist"), MB_OK | MB_ICONWARNING};
    return {
        QStringLiteral(
            "Unrecognized selection.\r\nPlease click on the provider who will cosign your note."),
        QStringLiteral("Select Cosigner"), MB_OK | MB_ICONWARNING};
}

AppMessage cosignerUpdateFailedMessage()
{
    return {QStringLiteral(
                "Unrecognized co-signer.\r\nPlease check in Calyx for the status of this note."),
            QStringLiteral("Problem Identifying Cosigner"), MB_OK | MB_ICONWARNING};
}

bool documentUpdateSucceeded(const QStringList &result)
{
    bool ok = false;
    // The whole first line must be a positive number: " 45 " succeeds, while "0", "-1", "45^text"
    // and an empty reply all fail.
    const qlonglong n = firstLine(result).trimmed().toLongLong(&ok);
    return ok && n > 0;
}

std::optional<AppMessage> noteDeletionRefusal(const QStringList &result)
{
    const QString line = firstLine(result);
    // Here "1" means refusal, unlike the consult reply where it means success. "1^Signed" gives
    // "Unable to delete note: Signed"; another first piece gives no box.
    if (Piece(line, u'^', 1) != QLatin1String("1"))
        return std::nullopt;
    return AppMessage {u"Unable to delete note: " + Piece(line, u'^', 2),
                       QStringLiteral("Deletion not Permitted"), MB_OK | MB_ICONWARNING};
}

} // namespace cvn
