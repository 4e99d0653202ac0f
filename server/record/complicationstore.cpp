/*
 * Puts complications reported between visits into a patient's flowsheet and keeps a coded row for
 * each filing. A filing is checked first, without touching the database; then one write
 * transaction finds or makes the flowsheet entry, appends the text lines to it, adds the coded row
 * and writes the audit row. The entry is chosen by the complication's day, with completed visits
 * preferred over temp-saved ones. The coded row points at the entry but keeps its own day, since
 * the two can differ.
 */
#include "server/record/complicationstore.h"

#include "server/core/dates.h"

namespace cvn::srv {

// Version 6: one row per filing; the lines themselves are flowsheet lines of the entry.
const char *complicationSchema()
{
    // 116 is the largest code the page makes: 100 + 10 + 6. The CHECK holds only the range, so 17
    // would pass here; isComplicationCode() is what refuses its units digit.
    return R"sql(
CREATE TABLE complications (
    id INTEGER PRIMARY KEY,
    patient_id INTEGER NOT NULL REFERENCES patients(id) ON DELETE CASCADE,
    entry_id INTEGER NOT NULL REFERENCES flowsheet_entries(id) ON DELETE CASCADE,
    day TEXT NOT NULL,
    code INTEGER NOT NULL CHECK (code BETWEEN 1 AND 116),
    filed_by INTEGER NOT NULL,
    filed_at TEXT NOT NULL);
CREATE INDEX complications_by_patient ON complications(patient_id, day);
CREATE INDEX complications_by_entry ON complications(entry_id);
)sql";
}

// Each decimal digit is tested alone: 113 passes as 3, 1 and 1, while 27 fails on both its units
// and its tens. The test for a positive code is needed because the remainders of a negative number
// would slip under the upper limits.
bool isComplicationCode(int code)
{
    return code > 0 && code % 10 <= 6 && code / 10 % 10 <= 1 && code / 100 <= 1;
}

QString ComplicationStore::refusal(const ComplicationFiling &f)
{
    if (!isComplicationCode(f.code))
        return u"The complication code " + QString::number(f.code)
            + u" is not one the complications page makes (up to 6 major bleeds, a minor bleed "
              u"(10) and a thrombotic event (100)).";
    if (!f.day.isValid())
        return QStringLiteral("A complication needs the day it occurred.");
    // Without this a filing would leave a coded row that no line of the flowsheet shows.
    if (f.lines.isEmpty())
        return QStringLiteral("The complications text holds no item.");
    // The program reads the flowsheet's lines by count; a line break would add one.
    for (const QString &line : f.lines)
        for (QChar c : line)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                return QStringLiteral("The complications text holds a control character.");
    return {};
}

// With completed visits on 1 and 10 March, a complication of 5 March goes to 1 March, and so does
// one of 20 February, as the earliest visit there is. The temp-saved pass is reached only when the
// patient has no completed entry at all, even if a temp-saved one lies closer to the day.
qint64 ComplicationStore::entryFor(qint64 patientId, const QDate &day)
{
    // Completed visits first: a temp-saved entry is rewritten when its visit is completed.
    for (const int inProgress : {0, 1}) {
        {
            Statement st(m_db,
                         "SELECT id FROM flowsheet_entries WHERE patient_id = ?1 "
                         "AND in_progress = ?2 AND day <= ?3 ORDER BY day DESC, id DESC LIMIT 1");
            st.bind(1, patientId).bind(2, inProgress).bindDay(3, day);
            if (st.next())
                return st.integer(0);
        }
        Statement first(m_db,
                        "SELECT id FROM flowsheet_entries WHERE patient_id = ?1 "
                        "AND in_progress = ?2 ORDER BY day, id LIMIT 1");
        first.bind(1, patientId).bind(2, inProgress);
        if (first.next())
            return first.integer(0);
    }
    // No entry of either kind: file() takes 0 as the sign to add one.
    return 0;
}

qint64 ComplicationStore::addEntry(const ComplicationFiling &f)
{
    Statement st(m_db,
                 "INSERT INTO flowsheet_entries(patient_id, day, weekly_dose, entered_by, "
                 "filed_at) VALUES (?1, ?2, '---', ?3, ?4) RETURNING id");
    st.bind(1, f.patientId)
        .bindDay(2, f.day)
        .bind(3, f.enteredBy)
        .bind(4, isoUtc(QDateTime::currentDateTimeUtc()));
    // RETURNING hands the new id back as a row, so the insert is stepped with next() to read it.
    const qint64 id = st.next() ? st.integer(0) : 0;
    st.run();
    return id;
}

QString ComplicationStore::file(const Actor &who, const ComplicationFiling &f, qint64 &entryId)
{
    // Cleared first, so that a refused filing never leaves the caller with an old entry number.
    entryId = 0;
    if (QString why = refusal(f); !why.isEmpty())
        return why;
    // Opened before the lookups, because the entry chosen and the highest seq read below must
    // still hold when the lines are inserted.
    WriteTransaction tx(m_db);
    {
        Statement known(m_db, "SELECT 1 FROM patients WHERE id = ?1");
        known.bind(1, f.patientId);
        if (!known.next())
            return u"There is no patient with the number " + QString::number(f.patientId) + u'.';
    }
    const qint64 existing = entryFor(f.patientId, f.day);
    const qint64 entry = existing > 0 ? existing : addEntry(f);
    int seq = 0;
    {
        Statement last(m_db,
                       "SELECT coalesce(max(seq), 0) FROM flowsheet_lines "
                       "WHERE entry_id = ?1 AND kind = 'complication'");
        last.bind(1, entry);
        if (last.next())
            seq = static_cast<int>(last.integer(0));
    }
    for (const QString &line : f.lines) {
        Statement ins(m_db,
                      "INSERT INTO flowsheet_lines(entry_id, kind, seq, text) "
                      "VALUES (?1, 'complication', ?2, ?3)");
        ins.bind(1, entry).bind(2, ++seq).bind(3, line).run();
    }
    {
        Statement ins(m_db,
                      "INSERT INTO complications(patient_id, entry_id, day, code, filed_by, "
                      "filed_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        ins.bind(1, f.patientId)
            .bind(2, entry)
            .bindDay(3, f.day)
            .bind(4, f.code)
            .bind(5, who.duz)
            .bind(6, isoUtc(QDateTime::currentDateTimeUtc()))
            .run();
    }
    // Written before the commit, so the filing and its audit row are kept or lost together.
    m_store.audit(who, QStringLiteral("complication filed"),
                  u"patient " + QString::number(f.patientId) + u" entry " + QString::number(entry)
                      + (existing > 0 ? QString() : QStringLiteral(" (new)")) + u" code "
                      + QString::number(f.code) + u" day " + isoDay(f.day));
    tx.commit();
    entryId = entry;
    return {};
}

QList<StoredComplication> ComplicationStore::complications(qint64 patientId)
{
    // The id settles the order of filings that share a day; a patient without filings gives an
    // empty list.
    Statement st(m_db,
                 "SELECT id, entry_id, day, code, filed_by FROM complications "
                 "WHERE patient_id = ?1 ORDER BY day, id");
    st.bind(1, patientId);
    QList<StoredComplication> out;
    while (st.next())
        out.append({st.integer(0), st.integer(1), dayOfIso(st.text(2)),
                    static_cast<int>(st.integer(3)), st.integer(4)});
    return out;
}

} // namespace cvn::srv
