/*
 * Reads the demo file and writes what it describes to the database: anticoagulation records, lab
 * results, flowsheet visits and attendance. The first field of a line picks its parser, and day
 * offsets are turned into dates from one shared today. Reading only gathers the data, mostly in
 * maps keyed by patient. Writing starts after the read has succeeded: records first, then all
 * history in one call, then the saved-entry status. A patient's record line has to precede that
 * patient's list, history and visit lines, which look it up. A history line expands into a whole
 * past, drawn from a seeded number sequence.
 */
#include "server/record/recorddemo.h"

#include "server/core/dates.h"
#include "server/core/demofile.h"
#include "server/core/procedures.h"
#include "server/patient/clinicstore.h"
#include "server/record/historystore.h"
#include "server/record/recordstore.h"

#include <QMap>

#include <cmath>

namespace cvn::srv {

namespace {

// An offset, or a word such as "pending" or "Indefinite".
DayOrWord dayOrWord(const QString &text, const QDate &today)
{
    QDate d;
    if (offsetDay(text, today, d))
        return DayOrWord::of(d);
    return DayOrWord::of(text);
}

// Field i counts from 0 but the message counts from 1, so index 10 is reported as field 11. An
// empty field is refused as well, because toInt does not accept it. Ranges are not checked here,
// which leaves them to the caller or to RecordStore::refusal.
bool integer(DemoLine &l, int i, int &out)
{
    bool ok = false;
    out = l.at(i).toInt(&ok);
    return ok || l.fail(u"field " + QString::number(i + 1) + u" is not a whole number");
}

// Fills r from one record line and gives up at the first field that fails. The patient must
// already exist and be enrolled. The list texts are not part of this line: "line" lines add them
// to the stored copy later.
bool recordLine(ClinicStore &clinics, DemoLine &l, const QDate &today, AnticoagRecord &r)
{
    bool ok = false;
    r.patientId = l.at(1).toLongLong(&ok);
    if (!ok || !clinics.patient(r.patientId))
        return l.fail(u"unknown patient " + l.at(1));
    if (!clinics.isEnrolled(r.patientId))
        return l.fail(u"patient " + l.at(1) + u" is not enrolled in the clinic");
    // "2.0-3.0" gives 2.0 and 3.0. Without a hyphen the high value stays empty, and "2-3-4" makes
    // it "3-4"; the refusal check at the end catches both.
    if (!l.at(2).isEmpty()) {
        r.goalLow = l.at(2).section(u'-', 0, 0);
        r.goalHigh = l.at(2).section(u'-', 1);
    }
    // The file gives the code alone. The name comes from the clinic's list, whose entries hold the
    // name in the first piece and the code in the second. A code that matches nothing leaves
    // r.indication empty, which is what the test after the loop looks for.
    if (!l.at(3).isEmpty()) {
        // The indication as the clinic's list names it, so the program's box finds it.
        for (const QString &entry : clinics.indications(QString::fromLatin1(kIcd10)))
            if (entry.section(u'^', 1, 1) == l.at(3))
                r.indication = entry.section(u'^', 0, 0);
        if (r.indication.isEmpty())
            return l.fail(u"indication " + l.at(3)
                          + u" is not one of the clinic's ICD-10-CM "
                            u"indications");
        r.indicationCode = l.at(3);
    }
    // "14@09:30" is the day offset 14 with the time 09:30. Without "@" the time stays invalid,
    // which the store keeps as NULL.
    const QString draw = l.at(4);
    if (!offsetDay(draw.section(u'@', 0, 0), today, r.nextDrawDay))
        return l.fail(QStringLiteral("the next draw is not a day offset, optionally @HH:MM"));
    if (draw.contains(u'@')) {
        r.nextDrawTime = QTime::fromString(draw.section(u'@', 1), u"HH:mm");
        if (!r.nextDrawTime.isValid())
            return l.fail(QStringLiteral("the next draw time is not HH:MM"));
    }
    r.startDate = dayOrWord(l.at(5), today);
    r.stopDate = dayOrWord(l.at(6), today);
    r.duration = l.at(7);
    r.signedAgreement = l.at(8);
    r.orientationDate = dayOrWord(l.at(9), today);
    int morning = 0, bridging = 0;
    // The chain stops at the first field that fails. The integer helper has then already reported
    // its field, so a bare false is enough here.
    if (!integer(l, 10, r.complexity) || !integer(l, 11, r.messagePermission)
        || !integer(l, 12, morning) || !integer(l, 13, r.feeBasis)
        || !l.dayAt(14, today, r.feeBasisExpires) || !l.dayAt(15, today, r.standingOrderExpires)
        || !l.dayAt(16, today, r.reminderDay) || !integer(l, 18, bridging))
        return false;
    // Tested while the values are still numbers: after the comparison with 1 below, a 2 would
    // silently turn into "no".
    if ((morning != 0 && morning != 1) || (bridging != 0 && bridging != 1))
        return l.fail(QStringLiteral("morning medication and bridging are 0 or 1"));
    r.morningMeds = morning == 1;
    r.bridgingEligible = bridging == 1;
    r.noDrawDays = l.at(17);
    // The same check that save makes, run early so that a failure is reported for this line. The
    // lists are still empty here, so their texts are first checked by save.
    const QString why = RecordStore::refusal(r);
    return why.isEmpty() || l.fail(why);
}

// A day offset with an optional time of day: "-30@08:30"; the time defaults to dflt.
bool dayTimeAt(DemoLine &l, int i, const QDate &today, const QTime &dflt, QDateTime &out)
{
    QDate d;
    const QString text = l.at(i);
    // The day is required, so an invalid date is refused even when offsetDay accepts the text. The
    // next draw in recordLine has no such test.
    if (!offsetDay(text.section(u'@', 0, 0), today, d) || !d.isValid())
        return l.fail(u"field " + QString::number(i + 1) + u" is not a day offset[@HH:MM]");
    QTime t = dflt;
    if (text.contains(u'@')) {
        t = QTime::fromString(text.section(u'@', 1), u"HH:mm");
        if (!t.isValid())
            return l.fail(u"field " + QString::number(i + 1) + u" has a time that is not HH:MM");
    }
    // Without a time zone argument this is local time on the machine that runs the init.
    out = QDateTime(d, t);
    return true;
}

// The word must match exactly, upper and lower case included. An unknown word leaves out as it
// was.
bool labKindNamed(const QString &name, LabKind &out)
{
    if (name == u"inr")
        out = LabKind::Inr;
    else if (name == u"outside_inr")
        out = LabKind::OutsideInr;
    else if (name == u"hct")
        out = LabKind::Hematocrit;
    else
        return false;
    return true;
}

// The goal of a record as the visits file it ("2.0-3.0"), and its middle.
QString goalText(const AnticoagRecord &r)
{
    // Testing the low value is enough, since RecordStore::refusal lets no record through with just
    // one of the two.
    return r.goalLow.isEmpty() ? QString() : r.goalLow + u'-' + r.goalHigh;
}

// A small deterministic generator, so that every init makes the same history.
class Sequence
{
public:
    // The seed is mixed by one multiply and add, so that neighboring seeds do not start from
    // neighboring states. The same seed gives the same numbers on every run.
    explicit Sequence(quint64 seed)
        : m_state(seed * 2862933555777941757ULL + 3037000493ULL)
    { }
    // A number in [0, 1).
    double next()
    {
        // A linear congruential step modulo 2^64, where the unsigned overflow is intended. The low
        // bits of such a generator repeat after short periods, so the top 53 bits are used, as
        // many as a double holds exactly.
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(m_state >> 11) / static_cast<double>(1ULL << 53);
    }
    // Cutting off the fraction gives 0 to n - 1; with n = 6, a draw of 0.5 gives 3. Each call
    // moves the sequence on by one step, so an added or removed call changes everything drawn
    // after it.
    int below(int n) { return static_cast<int>(next() * n); }

private:
    quint64 m_state;
};

// One history line in parsed form, as historyLine checks it and generateHistory expands it.
struct HistorySpec
{
    qint64 patientId = 0;
    qint64 clinicId = 0;
    QDate first, last;
    // localInrs is the total that includes the INRs of the kept visits, not a number on top of
    // them. historyLine keeps missed below visits, and complications and complexVisits no greater
    // than visits.
    int visits = 0, localInrs = 0, outsideInrs = 0, complications = 0, missed = 0,
        complexVisits = 0;
    quint64 seed = 0;
};

// k of n items spread evenly: is item i one of them?
bool spreadPick(int i, int k, int n)
{
    // With k = 2 and n = 5 the running share (i + 1) * 2 / 5 is 0, 0, 1, 1, 2, so items 2 and 4
    // are picked. For k up to n exactly k items are picked. The 64-bit products keep large counts
    // from overflowing.
    if (k <= 0 || n <= 0)
        return false;
    // Item i is picked when the running share k/n crosses a whole number at i.
    return (static_cast<qint64>(i + 1) * k) / n != (static_cast<qint64>(i) * k) / n;
}

// Keeps the trailing zero, so an INR of 3 reads "3.0".
QString oneDecimal(double v)
{
    return QString::number(v, 'f', 1);
}

QString mgText(double v)
{
    return QString::number(v, 'g', 6);
}

// Visits evenly over the days with a local INR each (or a missed appointment), the extra
// local INRs between visits, outside INRs, complications and a run of complex visits in
// the middle. The INRs scatter around the middle of the goal.
PatientHistory generateHistory(const HistorySpec &h, const AnticoagRecord &record)
{
    // The sizes of these tables are repeated below as plain numbers, such as i % 4, i % 3 and
    // below(6). A table that changes its length needs its number changed too, or entries go unused
    // or an index runs past the end.
    static const char *const kNotices[] = {"Phone", "In person", "Letter", "Phone"};
    static const char *const kUsers[] = {"DEMO,CLINICIAN", "DEMO,PHARMACIST", "DEMO,NURSE"};
    static const char *const kComments[] = {
        "No missed doses, no changes in medications",
        "Diet stable; reminded to keep vitamin K intake steady",
        "Started a course of antibiotics; recheck in one week",
        "Dose adjusted for the INR; patient repeated the new schedule",
        "Traveling next month; INR before leaving",
        "Reports one missed dose last week",
    };
    static const char *const kComplications[] = {
        "Minor bleeding: gums after brushing",
        "Bruising on both forearms",
        "Nosebleed of 20 minutes, stopped with pressure",
        "Blood in the urine; referred to urology",
    };
    static const char *const kOutsideLabs[] = {"Naples Community Lab", "Chatham Family Practice"};
    // Sunday to Saturday, mg of 5 mg tablets.
    static const double kPatterns[][7] = {
        {5, 5, 5, 5, 5, 5, 5},       {2.5, 5, 5, 5, 5, 5, 5},       {2.5, 5, 5, 2.5, 5, 5, 5},
        {5, 7.5, 5, 7.5, 5, 7.5, 5}, {2.5, 5, 2.5, 5, 2.5, 5, 2.5},
    };
    // The one source of chance for this history. The order of the draws below is part of the
    // result, so moving a draw changes the data even with the same seed.
    Sequence random(h.seed);
    // The range used when the record has no goal. It steers just the INRs; goalText still leaves
    // the goal of the entries empty.
    double low = 2.0, high = 3.0;
    if (!record.goalLow.isEmpty()) {
        low = record.goalLow.toDouble();
        high = record.goalHigh.toDouble();
    }
    const double middle = (low + high) / 2;
    const auto inr = [&] {
        // Three draws from [0, 1) less 1.5 lie between -1.5 and 1.5 and gather around 0. Around a
        // middle of 2.5 the factor 1.6 gives about 0.1 to 4.9, and the clamp lifts the lowest to
        // 0.9.
        const double spread = random.next() + random.next() + random.next() - 1.5;
        return oneDecimal(std::clamp(middle + spread * 1.6, 0.9, 6.8));
    };
    PatientHistory out;
    const int n = std::max(h.visits, 1);
    const qint64 span = h.first.daysTo(h.last);
    QList<QDate> days;
    // Whole-number division spaces the visits so that the first and last day are both hit: 5
    // visits over 90 days fall on days 0, 22, 45, 67 and 90. A single visit takes the first day,
    // which also avoids dividing by zero.
    for (int i = 0; i < n; ++i)
        days.append(h.first.addDays(n == 1 ? 0 : span * i / (n - 1)));
    // Centers the run of complex visits: 4 of 10 start at index 3 and end at index 6.
    const int complexStart = (n - h.complexVisits) / 2;
    // The dose pattern lives outside the loop, so it carries over from visit to visit until a draw
    // replaces it.
    int pattern = 0, keptVisits = 0;
    for (int i = 0; i < n; ++i) {
        const QDate day = days.at(i);
        // The newest visit is always kept, so the header has its INR.
        const bool missed = i < n - 1 && spreadPick(i, h.missed, n - 1);
        out.appointments.append({h.patientId, h.clinicId, QDateTime(day, QTime(9, 0)), !missed});
        FlowsheetEntry e;
        e.patientId = h.patientId;
        e.day = day;
        // The encounter's .0900 is the same 9:00 as the appointment above; a change to one needs
        // the other.
        e.encounter = serverDate(day) + QStringLiteral(".0900");
        e.enteredBy = QLatin1String(kUsers[i % 3]);
        e.indication = record.indication;
        e.goal = goalText(record);
        e.complex = i >= complexStart && i < complexStart + h.complexVisits;
        e.pillStrength = QStringLiteral("5");
        // About one visit in six draws a new pattern, which can turn out to be the old one again.
        if (random.below(6) == 0)
            pattern = random.below(5);
        double weekly = 0;
        QStringList daily;
        // The daily doses and their sum come from the same row, so they agree: 2.5 and six times 5
        // give "2.5|5|5|5|5|5|5" and a weekly dose of 32.5.
        for (double mg : kPatterns[pattern]) {
            daily.append(mgText(mg));
            weekly += mg;
        }
        e.dailyMg = daily.join(u'|');
        e.weeklyDose = mgText(weekly);
        // A missed visit still gets an entry with its dose, but no INR and no lab result, and it
        // does not count in keptVisits.
        if (missed) {
            e.adherence = 3;
            e.comments = {QStringLiteral("Missed appointment; left a message to reschedule")};
        } else {
            ++keptVisits;
            e.inr = inr();
            e.location = QStringLiteral("QNMC");
            e.patientNotice = QLatin1String(kNotices[i % 4]);
            e.adherence = random.below(8) == 0 ? 1 : 0;
            // The lab result takes the entry's own text instead of a new draw, so flowsheet and
            // lab history show the same INR. It is timed half an hour before the appointment.
            out.labs.append({h.patientId,
                             LabKind::Inr,
                             QDateTime(day, QTime(8, 30)),
                             e.inr,
                             QStringLiteral("INR"),
                             {}});
            const int lines = random.below(3); // 0 comments shows "none"
            for (int c = 0; c < lines; ++c)
                e.comments.append(QLatin1String(kComments[random.below(6)]));
        }
        // Spread over all n visits, while the missed ones are spread over the first n - 1.
        if (spreadPick(i, h.complications, n))
            e.complications = {QLatin1String(kComplications[random.below(4)]),
                               QStringLiteral("Reviewed bleeding precautions with the patient")};
        out.entries.append(e);
    }
    // The extra local INRs between visits (rechecks), and the outside ones.
    const int gaps = std::max(n - 1, 1);
    // The kept visits have supplied one INR each, so just the rest is added: 12 local INRs with 8
    // kept visits leave 4. When fewer are asked for than visits were kept, nothing is added and
    // nothing is taken away.
    const int extra = std::max(h.localInrs - keptVisits, 0);
    // The quotient rounded up: 4 extra INRs over 3 gaps make room for 2 in each gap.
    const int perGap = (extra + gaps - 1) / gaps;
    for (int j = 0; j < extra; ++j) {
        // Goes round the gaps first and then starts a second slot in each. With 3 gaps, j = 0, 1,
        // 2 take slot 1 of gaps 0, 1, 2, and j = 3 takes slot 2 of gap 0.
        const int gap = j % gaps;
        const int slot = j / gaps + 1;
        // With a single visit the min keeps the index inside the list, and both ends are that
        // visit's day.
        const QDate from = days.at(gap), to = days.at(std::min(gap + 1, n - 1));
        // Dividing by perGap + 1 keeps the slots off the next visit's day: in a gap of 30 days
        // with perGap 2 they fall on days 10 and 20.
        const QDate day = from.addDays(from.daysTo(to) * slot / (perGap + 1));
        out.labs.append({h.patientId,
                         LabKind::Inr,
                         QDateTime(day, QTime(14, 0)),
                         inr(),
                         QStringLiteral("INR"),
                         {}});
    }
    for (int j = 0; j < h.outsideInrs; ++j) {
        // The half step aims at the middle of each share, so 3 results over 9 gaps go to gaps 1, 4
        // and 7, and the index stays below gaps.
        const int gap = static_cast<int>((j + 0.5) * gaps / h.outsideInrs);
        const QDate from = days.at(gap), to = days.at(std::min(gap + 1, n - 1));
        out.labs.append({h.patientId, LabKind::OutsideInr,
                         QDateTime(from.addDays(from.daysTo(to) / 2), QTime(10, 15)), inr(),
                         QStringLiteral("INR"), QLatin1String(kOutsideLabs[j % 2])});
    }
    // The entries run from oldest to newest, but the labs do not: those of the visits come first,
    // then the extra ones, then the outside ones.
    return out;
}

// Like integer, with a lowest allowed value that the message names too. An upper limit is left to
// the caller.
bool integerAt(DemoLine &l, int i, int &out, int lowest)
{
    bool ok = false;
    out = l.at(i).toInt(&ok);
    return (ok && out >= lowest)
        || l.fail(u"field " + QString::number(i + 1) + u" is not a whole number from "
                  + QString::number(lowest));
}

// Checks everything generateHistory relies on, such as at least one visit and a last day not
// before the first. Equal days pass, and then all visits share that day.
bool historyLine(ClinicStore &clinics, DemoLine &l, const QDate &today, HistorySpec &h)
{
    bool ok = false;
    h.patientId = l.at(1).toLongLong(&ok);
    if (!ok || !clinics.patient(h.patientId))
        return l.fail(u"unknown patient " + l.at(1));
    h.clinicId = l.at(2).toLongLong(&ok);
    if (!ok || !clinics.clinic(h.clinicId))
        return l.fail(u"unknown clinic " + l.at(2));
    if (!l.dayAt(3, today, h.first) || !l.dayAt(4, today, h.last))
        return false;
    if (!h.first.isValid() || !h.last.isValid() || h.last < h.first)
        return l.fail(QStringLiteral("a history needs a first and a later last day"));
    int seed = 0;
    if (!integerAt(l, 5, h.visits, 1) || !integerAt(l, 6, h.localInrs, 0)
        || !integerAt(l, 7, h.outsideInrs, 0) || !integerAt(l, 8, h.complications, 0)
        || !integerAt(l, 9, h.missed, 0) || !integerAt(l, 10, h.complexVisits, 0)
        || !integerAt(l, 11, seed, 0))
        return false;
    // missed has to stay below visits because the newest visit is always kept, so at most visits -
    // 1 can be missed. The other two may reach the number of visits.
    if (h.missed >= h.visits || h.complexVisits > h.visits || h.complications > h.visits)
        return l.fail(QStringLiteral("missed, complex and complicated visits are fewer than "
                                     "the visits"));
    h.seed = static_cast<quint64>(seed);
    return true;
}

// Fills one flowsheet entry written out in the file. Indication and goal are taken from the
// patient's record, which is why the caller looks that up first.
bool visitLine(DemoLine &l, const QDate &today, const AnticoagRecord &record, FlowsheetEntry &e)
{
    e.patientId = record.patientId;
    if (!l.dayAt(2, today, e.day) || !e.day.isValid())
        return l.fail(QStringLiteral("a visit needs its day"));
    e.inr = l.at(3);
    e.location = l.at(4);
    e.locationPhone = l.at(5);
    e.locationFax = l.at(6);
    e.pillStrength = l.at(7);
    e.weeklyDose = l.at(8);
    // Commas in the file stand for the "|" that no field may hold.
    e.dailyMg = l.at(9).split(u',', Qt::SkipEmptyParts).join(u'|');
    e.patientNotice = l.at(10);
    int complex = 0, inProgress = 0;
    // An empty field is stored as -1, which keeps "not given" apart from a real 0; integerAt would
    // refuse the empty text.
    if (l.at(11).isEmpty())
        e.adherence = -1;
    else if (!integerAt(l, 11, e.adherence, 0))
        return false;
    if (!integerAt(l, 12, complex, 0) || !integerAt(l, 13, inProgress, 0))
        return false;
    if (complex > 1 || inProgress > 1)
        return l.fail(QStringLiteral("complex and in progress are 0 or 1"));
    e.complex = complex == 1;
    e.inProgress = inProgress == 1;
    e.enteredBy = l.at(14);
    e.encounter = serverDate(e.day) + QStringLiteral(".0900");
    e.indication = record.indication;
    e.goal = goalText(record);
    const QString why = HistoryStore::refusal(e);
    return why.isEmpty() || l.fail(why);
}

} // namespace

bool loadRecordDemoData(Store &store, const QString &path, QString &error)
{
    ClinicStore clinics(store);
    // Taken once, so that all offsets in the file count from the same day even if the init runs
    // past midnight.
    const QDate today = clinicNow(store, ServerConfig {}).date();
    // Maps sorted by patient number: the later loops go through patients in that order, wherever
    // their lines stand in the file.
    QMap<qint64, AnticoagRecord> records;
    QMap<qint64, QString> recordWhere;
    QMap<qint64, HistorySpec> histories;
    QMap<qint64, QList<FlowsheetEntry>> visits;
    QMap<qint64, QString> lastVisitWhere;
    PatientHistory history; // the lab and attendance lines, in file order
    const bool read = readDemoFile(path, error, [&](DemoLine &l) {
        const QString kind = l.at(0);
        bool ok = true;
        // Each kind asks for a minimum number of fields. A line of a known kind that is too short
        // therefore ends in the last else, whose message mentions the fields for that reason.
        if (kind == u"record" && l.fields.size() >= 19) {
            AnticoagRecord r;
            ok = recordLine(clinics, l, today, r);
            if (ok && records.contains(r.patientId))
                ok = l.fail(u"patient " + l.at(1) + u" has a second record line");
            if (ok) {
                records.insert(r.patientId, r);
                recordWhere.insert(r.patientId, l.where);
            }
        } else if (kind == u"line" && l.fields.size() >= 4) {
            RecordList list {};
            // A text that is no number reads as 0 and so meets the test for a record line. The
            // visit, comment and complication lines work the same way.
            const qint64 id = l.at(1).toLongLong();
            if (!records.contains(id))
                ok = l.fail(u"no record line for patient " + l.at(1) + u" before this line");
            else if (!recordListNamed(l.at(2), list))
                ok = l.fail(u"unknown list " + l.at(2));
            else if (l.at(3).isEmpty())
                ok = l.fail(QStringLiteral("a list line needs a text"));
            else
                records[id].list(list).append(l.at(3));
        } else if (kind == u"history" && l.fields.size() >= 12) {
            HistorySpec h;
            ok = historyLine(clinics, l, today, h);
            if (ok && !records.contains(h.patientId))
                ok = l.fail(u"no record line for patient " + l.at(1) + u" before this line");
            if (ok && histories.contains(h.patientId))
                ok = l.fail(u"patient " + l.at(1) + u" has a second history line");
            if (ok)
                histories.insert(h.patientId, h);
        } else if (kind == u"visit" && l.fields.size() >= 15) {
            const qint64 id = l.at(1).toLongLong();
            FlowsheetEntry e;
            if (!records.contains(id))
                ok = l.fail(u"no record line for patient " + l.at(1) + u" before this line");
            else
                ok = visitLine(l, today, records.value(id), e);
            if (ok) {
                // The file's order is kept, and comment and complication lines attach to the visit
                // added last for their patient.
                visits[id].append(e);
                lastVisitWhere.insert(id, l.where);
            }
        } else if ((kind == u"comment" || kind == u"complication") && l.fields.size() >= 3) {
            const qint64 id = l.at(1).toLongLong();
            // value reads without inserting; the [] operator would leave an empty list in the map
            // for a patient who has no visit.
            if (visits.value(id).isEmpty())
                ok = l.fail(u"no visit line for patient " + l.at(1) + u" before this line");
            else
                (kind == u"comment" ? visits[id].last().comments : visits[id].last().complications)
                    .append(l.at(2));
        } else if (kind == u"lab" && l.fields.size() >= 6) {
            LabResult r;
            bool known = false;
            r.patientId = l.at(1).toLongLong(&known);
            ok = known && clinics.patient(r.patientId);
            if (!ok)
                ok = l.fail(u"unknown patient " + l.at(1));
            else if (!labKindNamed(l.at(2), r.kind))
                ok = l.fail(u"unknown lab kind " + l.at(2) + u" (inr, outside_inr, hct)");
            else
                ok = dayTimeAt(l, 3, today, QTime(8, 30), r.takenAt);
            if (ok) {
                r.value = l.at(4);
                r.testName = l.at(5);
                r.location = l.at(6);
                const QString why = HistoryStore::refusal(r);
                ok = why.isEmpty() || l.fail(why);
            }
            if (ok)
                history.labs.append(r);
        } else if (kind == u"attendance" && l.fields.size() >= 5) {
            AppointmentOutcome a;
            bool known = false;
            a.patientId = l.at(1).toLongLong(&known);
            ok = known && clinics.patient(a.patientId);
            if (!ok)
                ok = l.fail(u"unknown patient " + l.at(1));
            else if (!clinics.clinic(a.clinicId = l.at(2).toLongLong()))
                ok = l.fail(u"unknown clinic " + l.at(2));
            else if (l.at(4) != u"kept" && l.at(4) != u"missed")
                ok = l.fail(QStringLiteral("an attendance is kept or missed"));
            else
                ok = dayTimeAt(l, 3, today, QTime(9, 0), a.clinicTime);
            a.kept = l.at(4) == u"kept";
            if (ok)
                history.appointments.append(a);
        } else {
            ok = l.fail(QStringLiteral("not a record, line, history, visit, comment, "
                                       "complication, lab or attendance line with all its "
                                       "fields"));
        }
        return ok;
    });
    if (!read)
        return false;
    const Actor who {0, QStringLiteral("init --demo")};
    RecordStore recordStore(store);
    // The records go in before the history and the saved-entry status, because the status can be
    // set just on an existing record. An error here names the patient's record line, also when the
    // text of a later list line caused it.
    for (const AnticoagRecord &r : std::as_const(records)) {
        const QString why = recordStore.save(who, r);
        if (!why.isEmpty()) {
            error = recordWhere.value(r.patientId) + why;
            return false;
        }
    }
    // Each patient's generated history first, then its visit lines: the visits are
    // numbered in that order, so the last visit line is the newest entry.
    PatientHistory all;
    for (const HistorySpec &h : std::as_const(histories)) {
        const PatientHistory made = generateHistory(h, records.value(h.patientId));
        all.labs.append(made.labs);
        all.entries.append(made.entries);
        all.appointments.append(made.appointments);
    }
    for (const QList<FlowsheetEntry> &list : std::as_const(visits))
        all.entries.append(list);
    // Lab and attendance lines from the file are added to the generated ones and do not replace
    // them.
    all.labs.append(history.labs);
    all.appointments.append(history.appointments);
    const QString why = HistoryStore(store).addHistory(who, all);
    if (!why.isEmpty()) {
        error = path + u": " + why;
        return false;
    }
    // A visit left in progress is what the record's saved-entry status announces.
    for (auto it = visits.cbegin(); it != visits.cend(); ++it) {
        // Only the last visit line of a patient counts; an earlier one in progress sets nothing.
        // It is a step of its own because RecordStore::save does not write the saved-entry status.
        if (!it->isEmpty() && it->last().inProgress
            && !recordStore.setSavedEntryStatus(who, it.key(), QStringLiteral("TEMPSAVE"))) {
            error = lastVisitWhere.value(it.key()) + u"the patient has no record";
            return false;
        }
    }
    return true;
}

} // namespace cvn::srv
