// The patient's anticoagulation record: the heading the clinic keeps for each patient in
// its care (goal, indication, next draw, treatment dates, permissions, complexity, fee
// basis, reminder, draw-day restrictions, bridging) with its text lists. The program reads
// it with "QXKT1 ACDATA" at start-up and writes it back with "QXKT1 ADDTOP".
#pragma once

#include "server/core/store.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

namespace cvn::srv {

// The anticoagulation record's tables, schema version 3 (core/store.cpp runs the steps in
// order).
const char *recordSchema();

// A date field the user may also fill with a word: a start date "pending", a stop date
// "Indefinite" or "Inactive". Stored as YYYY-MM-DD when it is a date, else as the word.
struct DayOrWord
{
    QDate day;
    QString word; // used only when day is invalid

    static DayOrWord of(const QDate &d) { return {d, {}}; }
    static DayOrWord of(const QString &w) { return {{}, w}; }
    bool isEmpty() const { return !day.isValid() && word.isEmpty(); }
    bool operator==(const DayOrWord &o) const { return day == o.day && word == o.word; }
};

// The text lists of the record, in the order the program shows their lines.
enum class RecordList {
    Instructions, // special instructions
    Risks, // secondary indications and risks
    People, // who may take a message
    Reminder, // the reminder's text
    Bridging, // bridging comments
};
inline constexpr int kRecordListCount = 5;

// The list's name in the database and in the demo file ("instructions", "risks", ...);
// false for a name that is none of them.
bool recordListNamed(const QString &name, RecordList &out);

struct AnticoagRecord
{
    qint64 patientId = 0;
    // As written ("2.0", "3.5"); both or neither.
    QString goalLow;
    QString goalHigh;
    QString indication, indicationCode;
    QDate nextDrawDay; // invalid when no draw is due
    QTime nextDrawTime; // invalid when the draw has no time of day
    DayOrWord startDate, stopDate, orientationDate;
    QString duration; // the expected duration as written ("180", "Indefinite")
    QString signedAgreement; // "Y", "N" or empty
    int complexity = 0; // 0 standard, 1 complex, 2 inactive
    int messagePermission = 0; // 0 not asked, 1 not given, 2 given
    bool morningMeds = false;
    int feeBasis = 0; // 0 none, 1 primary, 2 secondary
    QDate feeBasisExpires, standingOrderExpires, reminderDay;
    QString noDrawDays; // weekday digits "1" (Monday) to "5" (Friday), ascending
    bool bridgingEligible = false;
    // "TEMPSAVE" while an unfinished visit is stored. Kept by save(); only the visit
    // filing sets it (setSavedEntryStatus).
    QString savedEntryStatus;
    QStringList lists[kRecordListCount];

    QStringList &list(RecordList l) { return lists[static_cast<int>(l)]; }
    const QStringList &list(RecordList l) const { return lists[static_cast<int>(l)]; }
};

class RecordStore
{
public:
    explicit RecordStore(Store &store)
        : m_store(store)
        , m_db(store.db())
    { }

    std::optional<AnticoagRecord> record(qint64 patientId);

    // Why the record cannot be stored as it is, or empty text when it can. Texts go into
    // result pieces, so none may hold "^", "|" or a control character; the indication
    // text and code are joined by "=" and may not hold one.
    static QString refusal(const AnticoagRecord &r);

    // Writes the heading and replaces the lists named in replaceLists (all by default);
    // empty list lines are dropped, since the program reads a list up to its first empty
    // line. The saved-entry status stays as it was. Returns refusal() text, or empty
    // text when stored; the patient must exist.
    QString save(const Actor &who, const AnticoagRecord &r,
                 unsigned replaceLists = (1u << kRecordListCount) - 1);
    static unsigned listBit(RecordList l) { return 1u << static_cast<int>(l); }

    // Stores the reminder (its day and lines, empty lines dropped) or, with no lines,
    // clears both, in one transaction with its audit row. Returns why it was refused (no
    // record, a line that would shift pieces, lines without a day), or empty text.
    QString setReminder(const Actor &who, qint64 patientId, const QDate &day,
                        const QStringList &lines);

    // False when the patient has no record.
    bool setSavedEntryStatus(const Actor &who, qint64 patientId, const QString &status);

private:
    Store &m_store;
    Database &m_db;
};

// The six lines of "QXKT1 ACDATA" for a record (none: every piece empty but the lock
// sub-fields and the bridging flag "0"). lockFlag is chartLockFlag's text.
QStringList anticoagDataLines(const std::optional<AnticoagRecord> &record, const QString &lockFlag);

} // namespace cvn::srv
