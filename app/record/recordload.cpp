/*
 * Runs the server calls of the record load, passes most answers to the parsers of recorddata.h and
 * writes the derived values straight into the session's run values. The calls made through
 * callOrTell survive a broker failure; the direct calls let the exception leave the method.
 * loadHead belongs before loadTail, because loadTail weighs the outside INRs against the visit INR
 * date that loadHead sets. applyAnticoagData makes no call itself and works on lines handed to it.
 */
#include "app/record/recordload.h"

#include "app/shell/visitsession.h"
#include "broker/brokertypes.h"
#include "common/clock.h"
#include "common/workstation.h"

#include <QRegularExpression>

namespace cvn {

namespace {

// A call whose broker failure is reported as the record says, after which the load goes on.
// A server error has been shown by the call layer already.
std::optional<QStringList> callOrTell(VisitSession &session, const QString &procedure,
                                      const QStringList &parameters, const AppMessage &message)
{
    // ServerErrorShown ends quietly so that the user is not told twice; another EBrokerError shows
    // the caller's message. Both give nullopt, which lets the caller tell a failed call from an
    // answer without lines.
    try {
        return session.procedureCall()(procedure, parameters);
    } catch (const ServerErrorShown &) {
        return std::nullopt;
    } catch (const EBrokerError &) {
        session.showMessage(message);
        return std::nullopt;
    }
}

} // namespace

QDateTime readDateTimeText(const QString &text)
{
    // A run of blanks and "@" counts as one separator, so "3/14/2024@09:30" and "3/14/2024 @
    // 09:30" split into the same two parts.
    static const QRegularExpression split(QStringLiteral("[ @]+"));
    const QStringList parts = text.trimmed().split(split, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    const QDate date = readShortDate(parts.at(0));
    if (!date.isValid())
        return {};
    // Midnight stands when no time follows or no format fits, so an unreadable time does not lose
    // a good date.
    QTime time(0, 0);
    if (parts.size() > 1) {
        // The split also parts "9:30" from "AM"; the pieces are joined again so that the AM/PM
        // formats can match.
        const QString clock = parts.mid(1).join(u' ');
        // The first format that fits wins. "0930" has no colon, so it falls through to "HHmm" and
        // gives 9:30.
        for (const char *format : {"h:mm AP", "h:mm ap", "H:mm", "H:mm:ss", "HHmm"}) {
            const QTime t = QTime::fromString(clock, QString::fromLatin1(format));
            if (t.isValid()) {
                time = t;
                break;
            }
        }
    }
    return QDateTime(date, time);
}

RecordLoad::RecordLoad(VisitSession &session)
    : m_session(session)
{ }

RecordHead RecordLoad::loadHead()
{
    RunValues &values = m_session.values();
    const ProcedureCall &call = m_session.procedureCall();
    RecordHead head;
    // Not guarded: a failure here leaves loadHead before the contact data is read.
    head.hematocrit = parseHematocrit(call(QStringLiteral("QXKT HCT"), {values.PatientId}));
    values.HgbInsteadOfHct = head.hematocrit.hemoglobin;
    head.hematocrit.dateText = shortDateTextOfServer(head.hematocrit.dateText);

    // On failure head.inr stays empty, inrHistoryRead stays false, and the last INR value and the
    // visit INR keep what they had.
    if (const std::optional<QStringList> inr =
            callOrTell(m_session, QStringLiteral("QXKT INR"), {values.PatientId},
                       inrHistoryConnectionError())) {
        head.inr = parseInrHistory(*inr);
        head.inrHistoryRead = true;
        values.LastINRValue = head.inr.lastValue;
        m_session.setVisitInr(head.inr.lastValue, shortDateTextOfServer(head.inr.lastDateText));
    }

    // In this order: the address, then the phones.
    const QStringList address = call(QStringLiteral("QXKT3 PTADR"), {values.PatientId});
    const QStringList phones = call(QStringLiteral("QXKT3 PTFONE"), {values.PatientId});
    head.contact = parseContact(address, phones);
    if (head.contact.badAddress)
        m_session.showMessage(badAddressMessage());
    return head;
}

// Most pieces are written only when the record carries them, so an empty piece leaves the earlier
// run value standing. Problems are reported but do not stop the rest from being applied.
AnticoagRecord RecordLoad::applyAnticoagData(const QStringList &lines)
{
    RunValues &values = m_session.values();
    AnticoagRecord record = parseAnticoagRecord(lines);
    if (!record.problems.isEmpty())
        m_session.showMessage(
            incompleteRecordMessage(QStringLiteral("QXKT1 ACDATA"), record.problems));

    // Assigned without a test, unlike the values below: a record without comments empties the
    // list.
    values.BridgingComments = record.bridgingComments;
    if (!record.nextDrawText.isEmpty())
        values.NextDrawDateTime = readDateTimeText(record.nextDrawText);
    if (!record.signedAgreement.isEmpty())
        values.SignedAgreement = record.signedAgreement;
    // 0 standard, 1 complex, 2 inactive; other values change nothing.
    if (record.complexity && *record.complexity >= 0 && *record.complexity <= 2)
        values.ComplexityLevel = *record.complexity;
    if (!record.savedEntryStatus.isEmpty())
        values.SavedEntryStatus = record.savedEntryStatus;
    if (record.feeBasis)
        values.FeeBasisCode = *record.feeBasis;
    // Today comes from the session's clock. State 0 means no reminder, and then both reminder run
    // values are left alone.
    const ReminderPresentation reminder =
        reminderFor(record.reminderDateText, record.reminderLines, values.PatientName,
                    m_session.clock().now().date());
    if (reminder.state != 0) {
        values.ReminderState = reminder.state;
        values.ReminderMessage = reminder.message;
    }
    if (!record.noDrawDays.isEmpty())
        values.NoDrawDays = record.noDrawDays;
    return record;
}

QStringList RecordLoad::loadFlowsheet()
{
    return m_session.procedureCall()(QStringLiteral("QXKT1 FLOWTT"),
                                     {m_session.values().PatientId});
}

RecordTail RecordLoad::loadTail(const QString &recentInrs)
{
    RunValues &values = m_session.values();
    const ProcedureCall &call = m_session.procedureCall();
    // The salutation comes first because the letter name is built from it.
    values.Salutation = salutationFor(values.PatientSex);
    values.LetterName = letterNameFor(values.Salutation, values.PatientName);

    RecordTail tail;
    if (const std::optional<QStringList> outside = callOrTell(
            m_session, QStringLiteral("QXKT1 OUTINR"), {recentInrs}, outsideInrConnectionError())) {
        tail.outside = parseOutsideInrs(*outside);
        tail.outsideRead = true;
        // Without a newest value the comparison and the visit INR stay as loadHead left them.
        if (!tail.outside.newestValue.isEmpty()) {
            const QString headerDate = m_session.visitInrDate();
            values.OutsideINRCompare = outsideInrCompare(tail.outside.newestDateText, headerDate);
            // With a header date of 3/1, an outside result of 3/5 compares as 2 and replaces the
            // INR, while one of 3/1 compares as 1 and does not. An empty header date lets the
            // outside result in whatever the comparison says.
            if (values.OutsideINRCompare == 2 || headerDate.isEmpty()) {
                values.LastINRValue = tail.outside.newestValue;
                m_session.setVisitInr(tail.outside.newestValue,
                                      shortDateTextOfServer(tail.outside.newestDateText));
            }
        }
    }
    // Not guarded: if this or the next call throws, the outside INR has already been written to
    // the session but no tail is returned.
    tail.percentInGoal =
        call(QStringLiteral("QXKT1 PCGOAL"), {values.PatientId, QStringLiteral("1")});
    tail.showRate = call(QStringLiteral("QXKT2 SHOWRATE"), {values.PatientId});
    return tail;
}

} // namespace cvn
