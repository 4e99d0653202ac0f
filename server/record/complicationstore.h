// Complications filed alone, between visits ("QXKT3 COMPENT"): each filing is kept with its
// code and day, and its lines are added to the complication lines of the flowsheet entry
// it falls in, which is how the flowsheet shows it at the next start.
#pragma once

#include "server/core/store.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace cvn::srv {

// The complications table, schema version 6 (core/store.cpp runs the steps in order).
const char *complicationSchema();

// The codes the complications page makes: units 0 to 6 major bleeds, tens 0 or 1 the
// minor bleed, hundreds 0 or 1 the thrombotic event; 0 is nothing to file.
bool isComplicationCode(int code);

struct ComplicationFiling
{
    qint64 patientId = 0;
    QDate day; // when the complication occurred
    int code = 0;
    QStringList lines; // shown as the entry's complication lines, in order
    QString enteredBy; // LAST,FIRST, for an entry made to hold the lines
};

struct StoredComplication
{
    qint64 id = 0;
    qint64 entryId = 0;
    QDate day;
    int code = 0;
    qint64 filedBy = 0;
};

class ComplicationStore
{
public:
    explicit ComplicationStore(Store &store)
        : m_store(store)
        , m_db(store.db())
    { }

    // Why a filing is refused (a code the page cannot make, no lines, a line with a control
    // character, no day), or empty text.
    static QString refusal(const ComplicationFiling &f);

    // Files the complication in one transaction with its audit row. Its lines go to the
    // newest completed entry on or before its day, else the patient's first completed entry
    // (a complication older than every visit), else the same choice among temp-saved
    // entries; a patient without any entry gets an entry of that day holding only the lines,
    // so that a later visit's entry stays the newest. Returns why it was refused (refusal(),
    // an unknown patient), or empty text; entryId is the entry that holds the lines.
    QString file(const Actor &who, const ComplicationFiling &f, qint64 &entryId);

    // The patient's filings, oldest first.
    QList<StoredComplication> complications(qint64 patientId);

private:
    qint64 entryFor(qint64 patientId, const QDate &day);
    qint64 addEntry(const ComplicationFiling &f);
    Store &m_store;
    Database &m_db;
};

} // namespace cvn::srv
