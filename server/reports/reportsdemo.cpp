/*
 * Fills the database with a made-up clinic so that the reports have data to show. The loader reads
 * a demo file line by line, adds clinics and their parameters, and hands each "generate" line to
 * the generator, which writes patients, records, visits, lab results and appointments in one
 * transaction. A clinic must exist before a "param" or "generate" line names it. All variation
 * comes from one number stream per patient, so the same plan on the same day gives the same
 * patients and visits; adding, dropping or reordering a draw changes what that patient gets
 * afterwards.
 */
#include "server/reports/reportsdemo.h"

#include "server/core/dates.h"
#include "server/core/demofile.h"
#include "server/core/procedures.h"
#include "server/core/text.h"
#include "server/patient/clinicstore.h"

#include <QList>

#include <algorithm>

namespace cvn::srv {

namespace {

// splitmix64: a small generator whose sequence is the same on every platform (the
// standard library's distributions are not), one stream per patient.
class Rng
{
public:
    // Any seed works, 0 included, because next() adds a constant to the state before mixing it.
    explicit Rng(quint64 seed)
        : m_state(seed)
    { }
    quint64 next()
    {
        // The state moves by a fixed step and only the copy z is mixed. The arithmetic is
        // unsigned, so overflow wraps in a defined way and the sequence stays the same everywhere.
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. n must be positive: 0 would divide by zero, and a negative n would turn
    // into a huge unsigned divisor.
    int below(int n) { return static_cast<int>(next() % static_cast<quint64>(n)); }

private:
    quint64 m_state;
};

const char16_t *const kSurnames[] = {
    u"ABERNATHY",  u"ALCOTT",    u"BALDRIDGE", u"BECKWITH",     u"BRANDT",    u"CALLOWAY",
    u"CARVER",     u"CHALMERS",  u"DALTON",    u"DELACROIX",    u"DRUMMOND",  u"EASTWICK",
    u"ELLSWORTH",  u"FAIRBANKS", u"FENWICK",   u"GALLOWAY",     u"GARRISON",  u"HADLEY",
    u"HALVORSEN",  u"HOLLOWAY",  u"IRVING",    u"JESSUP",       u"KEARNEY",   u"KINCAID",
    u"LANGLEY",    u"LOCKHART",  u"MADDOX",    u"MERRIWEATHER", u"MORROW",    u"NEWCOMB",
    u"NORTHRUP",   u"OAKLEY",    u"OSGOOD",    u"PEMBERTON",    u"PRESCOTT",  u"QUINLAN",
    u"RADCLIFFE",  u"REMINGTON", u"ROWLAND",   u"SALTONSTALL",  u"SHERIDAN",  u"STANHOPE",
    u"SUTCLIFFE",  u"TALBOT",    u"THORNBURY", u"TREMAINE",     u"UPTON",     u"VANCE",
    u"WAINWRIGHT", u"WESTBROOK", u"WHITCOMB",  u"WINSLOW",      u"YARBROUGH", u"YOUNGBLOOD",
    u"ZIMMERLY",   u"ASHBY",     u"BRISCOE",   u"CROWLEY",      u"DUNMORE",   u"EVERLY"};
// Taken from the array, so the name arithmetic in generateClinic follows when a name is added; the
// names given to existing patient positions then change too.
constexpr int kSurnameCount = static_cast<int>(sizeof(kSurnames) / sizeof(kSurnames[0]));

// The sex travels with the name so that the patient row's two columns agree.
struct FirstName
{
    const char16_t *name;
    char16_t sex;
};
const FirstName kFirstNames[] = {
    {u"ADA", u'F'},      {u"ALBERT", u'M'},   {u"BEATRICE", u'F'}, {u"BERNARD", u'M'},
    {u"CLARA", u'F'},    {u"CLIFFORD", u'M'}, {u"DOROTHY", u'F'},  {u"DOUGLAS", u'M'},
    {u"EDITH", u'F'},    {u"EUGENE", u'M'},   {u"FLORENCE", u'F'}, {u"FRANKLIN", u'M'},
    {u"GLADYS", u'F'},   {u"GORDON", u'M'},   {u"HAZEL", u'F'},    {u"HAROLD", u'M'},
    {u"IRENE", u'F'},    {u"IRVIN", u'M'},    {u"JUNE", u'F'},     {u"JEROME", u'M'},
    {u"LORRAINE", u'F'}, {u"LEONARD", u'M'},  {u"MABEL", u'F'},    {u"MELVIN", u'M'},
    {u"NORMA", u'F'},    {u"NORMAN", u'M'},   {u"OPAL", u'F'},     {u"OSCAR", u'M'},
    {u"PEARL", u'F'},    {u"PERCY", u'M'},    {u"RUTH", u'F'},     {u"RALPH", u'M'},
    {u"SYLVIA", u'F'},   {u"STANLEY", u'M'},  {u"THELMA", u'F'},   {u"THEODORE", u'M'},
    {u"VIOLET", u'F'},   {u"VERNON", u'M'},   {u"WILMA", u'F'},    {u"WALTER", u'M'}};
constexpr int kFirstNameCount = static_cast<int>(sizeof(kFirstNames) / sizeof(kFirstNames[0]));

struct Indication
{
    const char16_t *text;
    const char16_t *code;
    const char16_t *goalLow;
    const char16_t *goalHigh;
};
// The draw is even over the rows, so the repeated first row gives atrial fibrillation two chances
// in six. Goals need exactly one decimal, because generateClinic drops the point to get tenths.
const Indication kIndications[] = {
    {u"Atrial fibrillation, unspecified", u"I48.91", u"2.0", u"3.0"},
    {u"Atrial fibrillation, unspecified", u"I48.91", u"2.0", u"3.0"},
    {u"Deep vein thrombosis of lower extremity, unspecified", u"I82.409", u"2.0", u"3.0"},
    {u"Pulmonary embolism without acute cor pulmonale", u"I26.99", u"2.0", u"3.0"},
    {u"Presence of prosthetic heart valve (mechanical)", u"Z95.2", u"2.5", u"3.5"},
    {u"Cerebral infarction, unspecified", u"I63.9", u"2.0", u"3.0"},
};
constexpr int kIndicationCount = static_cast<int>(sizeof(kIndications) / sizeof(kIndications[0]));

struct DoseTier
{
    const char16_t *daily;
    const char16_t *weekly;
};
// Seven daily amounts joined by "|", with their sum as the weekly dose: 4 x 5 + 3 x 7.5 = 42.5.
// The sum is not computed anywhere, so change both together. The draw in generateClinic uses a
// literal 4, which must match the number of rows.
const DoseTier kDoses[] = {{u"2.5|2.5|2.5|2.5|2.5|2.5|2.5", u"17.5"},
                           {u"5|5|5|5|5|5|5", u"35"},
                           {u"5|7.5|5|7.5|5|7.5|5", u"42.5"},
                           {u"7.5|7.5|7.5|7.5|7.5|7.5|7.5", u"52.5"}};

// The visit insert picks one with a literal 3, so a new entry is not used until that number
// changes.
const char16_t *const kNotices[] = {u"Phone", u"In person", u"Letter"};

// Clinic days fall on weekdays: a Saturday or Sunday moves to the Monday after.
QDate weekday(const QDate &d)
{
    // Qt counts Monday as 1 and Sunday as 7. An invalid date gives 0 and comes back unchanged.
    const int w = d.dayOfWeek();
    return w == 6 ? d.addDays(2) : w == 7 ? d.addDays(1) : d;
}

// Earlier days move back to the Friday before instead, so a visit is never after its
// successor.
QDate weekdayBefore(const QDate &d)
{
    const int w = d.dayOfWeek();
    return w == 6 ? d.addDays(-1) : w == 7 ? d.addDays(-2) : d;
}

// 25 becomes "2.5" and 8 becomes "0.8". The value must not be negative, or the sign would show up
// in the digit after the point.
QString tenths(int value)
{
    return QString::number(value / 10) + u'.' + QString::number(value % 10);
}

// An INR around the goal: mostly within it, some below, fewer above, a few visits without
// one (empty text).
QString inrFor(Rng &rng, int lowTenths, int highTenths, bool complex)
{
    // One draw picks the band. Ordinary patients: 0-69 in goal, 70-87 below, 88-97 above, 98-99 no
    // value. Complex patients: 0-54, 55-72, 73-97 and the same last two.
    const int r = rng.below(100);
    const int inGoal = complex ? 55 : 70;
    if (r < inGoal)
        return tenths(lowTenths + rng.below(highTenths - lowTenths + 1));
    if (r < inGoal + 18)
        return tenths(std::max(8, lowTenths - 1 - rng.below(9)));
    if (r < 98)
        return tenths(highTenths + 1 + rng.below(16));
    return {};
}

} // namespace

// Returns empty text when the clinic was stored, else the reason it was refused.
QString generateClinic(Store &store, const GeneratedClinic &plan)
{
    Database &db = store.db();
    if (plan.patients <= 0 || plan.firstPatient <= 0 || !plan.today.isValid())
        return QStringLiteral("the generated clinic needs patients, a first number and a day");
    // Both checks below run inside the transaction that does the inserts, and the single commit
    // comes at the very end, so a refusal returns before anything is written.
    WriteTransaction tx(db);
    {
        Statement known(db, "SELECT 1 FROM clinics WHERE id = ?1");
        known.bind(1, plan.clinicId);
        if (!known.next())
            return u"there is no clinic " + QString::number(plan.clinicId);
    }
    {
        // One number in use refuses the whole plan: first number 1000 with 50 patients needs 1000
        // to 1049 free. Running the same plan twice is therefore refused.
        Statement taken(db, "SELECT count(*) FROM patients WHERE id BETWEEN ?1 AND ?2");
        taken.bind(1, plan.firstPatient).bind(2, plan.firstPatient + plan.patients - 1);
        if (taken.next() && taken.integer(0) > 0)
            return u"the patient numbers from " + QString::number(plan.firstPatient)
                + u" are taken";
    }
    // Comes from the real clock, unlike the other dates, which count from plan.today; it is the
    // one stored value here that differs between two runs of a plan on the same day.
    const QString filedAt = isoUtc(QDateTime::currentDateTimeUtc());
    const QDate &today = plan.today;
    qint64 visits = 0;
    for (int i = 0; i < plan.patients; ++i) {
        // Seeding by position keeps patients independent: how many draws one patient uses does not
        // affect the next, and raising the patient count leaves the earlier ones as they were.
        Rng rng(plan.seed * 0x100000001B3ull + static_cast<quint64>(i));
        const qint64 id = plan.firstPatient + i;
        const int a = i % kSurnameCount;
        const int b = (i / kSurnameCount) % kFirstNameCount;
        // For a fixed surname, b runs through all first names, so the 60 x 40 = 2400 pairs are
        // distinct. The 3 * a shift keeps neighbours from sharing a first name: i = 0 is
        // ABERNATHY,ADA, i = 1 is ALCOTT,BERNARD and i = 61 is ALCOTT,CLARA.
        const FirstName &first = kFirstNames[(b + 3 * a) % kFirstNameCount];
        // A middle initial once every pair of names is used, so that names stay apart.
        const int round = i / (kSurnameCount * kFirstNameCount);
        const QString name = QString::fromUtf16(kSurnames[a]) + u','
            + QString::fromUtf16(first.name)
            + (round > 0 ? u' ' + QString(QChar(u'A' + (round - 1) % 26)) : QString());
        // 0-3 are discharged, 4-11 lost to follow-up, and the remaining 88 in 100 come regularly.
        const int kind = rng.below(100);
        const bool discharged = kind < 4;
        const bool lost = !discharged && kind < 12;
        const bool complex = rng.below(10) == 0;
        // Whole weeks, so a weekday plus the interval is again a weekday. 28 stands twice to make
        // it twice as likely.
        static const int kIntervals[] = {14, 21, 28, 28, 35, 42};
        const int interval = kIntervals[rng.below(6)];
        const Indication &ind = kIndications[rng.below(kIndicationCount)];
        const DoseTier &dose = kDoses[rng.below(4)];
        // "2.5" becomes 25, so the INR arithmetic stays in whole tenths without rounding.
        const int lowTenths = QString::fromUtf16(ind.goalLow).remove(u'.').toInt();
        const int highTenths = QString::fromUtf16(ind.goalHigh).remove(u'.').toInt();

        {
            Statement st(db,
                         "INSERT INTO patients(id, name, sex, ssn, birth_date, street1, city, "
                         "state, zip, phone_home, active, home_clinic_id) VALUES (?1, ?2, ?3, "
                         "?4, ?5, ?6, 'Springfield', 'IL', '62707', ?7, ?8, ?9)");
            // The identifiers cannot belong to a real person: no social security number starts
            // with 666, and 555-0100 to 555-0199 are set aside for fiction. The number's last six
            // digits count up from 300000, which keeps it unique for up to 700000 patients. Birth
            // dates give ages of about 45 to 85.
            st.bind(1, id)
                .bind(2, name)
                .bind(3, QString(QChar(first.sex)))
                .bind(4, u"666" + QString::number(300000 + i % 700000).rightJustified(6, u'0'))
                .bindDay(5, today.addDays(-(365 * 45 + rng.below(365 * 40))))
                .bind(6, QString::number(100 + rng.below(9800)) + u" Shoreline Road")
                .bind(7, u"(217) 555-01" + QString::number(rng.below(100)).rightJustified(2, u'0'))
                .bind(8, discharged ? 0 : 1)
                .bind(9, plan.clinicId)
                .run();
        }
        // 400 to 2999 days ago. The last visit is at most 321 days back, even after the weekend
        // shift, so each patient has at least one visit after the start.
        const QDate start = today.addDays(-(400 + rng.below(2600)));
        {
            Statement st(db,
                         "INSERT INTO clinic_patients(patient_id, clinic_id, entered_at) "
                         "VALUES (?1, ?2, ?3)");
            st.bind(1, id).bind(2, plan.clinicId).bind(3, isoDay(start) + u"T15:00:00Z").run();
        }

        // The visits, newest first: the last one within the patient's interval for those
        // who come, months ago for the lost and the discharged.
        QDate last = discharged ? today.addDays(-(120 + rng.below(200)))
            : lost              ? today.addDays(-(60 + rng.below(150)))
                                : today.addDays(-rng.below(interval + 1));
        // The shift can put the last visit up to two days beyond the interval, so a regular
        // patient's next draw may already lie a day or two in the past.
        last = weekdayBefore(last);
        const QDate firstDay = discharged ? last.addDays(-200) : last.addDays(-365);
        QList<QDate> days;
        // Steps back by the interval give or take two days, then to a weekday: 28 gives 26 to 30
        // days, at most 32 after the shift. Prepending leaves the list oldest first, as the visit
        // loop needs. The start date cuts the history short for recent patients.
        for (QDate d = last; d >= firstDay && d >= start;
             d = weekdayBefore(d.addDays(-(interval + rng.below(5) - 2))))
            days.prepend(d);
        // Invalid for the discharged, meaning no draw is due. For the lost it is always overdue:
        // the last visit is at least 60 days back and the interval at most 42.
        const QDate nextDraw = discharged ? QDate() : weekday(last.addDays(interval));
        {
            Statement st(db,
                         "INSERT INTO anticoag_records(patient_id, goal_low, goal_high, "
                         "indication, indication_code, next_draw_day, start_date, stop_date, "
                         "duration, signed_agreement, orientation_date, complexity, "
                         "message_permission, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, "
                         "?8, 'Indefinite', 'Y', ?9, ?10, ?11, ?12)");
            // Start and stop dates are bound as text because these columns may hold a word instead
            // of a day. Discharge wins over the complex flag, giving complexity 2, and message
            // permission is 1 or 2, so it is never "not asked".
            st.bind(1, id)
                .bind(2, QString::fromUtf16(ind.goalLow))
                .bind(3, QString::fromUtf16(ind.goalHigh))
                .bind(4, QString::fromUtf16(ind.text))
                .bind(5, QString::fromUtf16(ind.code))
                .bindDay(6, nextDraw)
                .bind(7, isoDay(start))
                .bind(8, discharged ? QStringLiteral("Inactive") : QStringLiteral("Indefinite"))
                .bind(9, isoDay(start.addDays(2)))
                .bind(10,
                      discharged    ? 2
                          : complex ? 1
                                    : 0)
                .bind(11, 1 + rng.below(2))
                .bind(12, filedAt)
                .run();
        }
        for (qsizetype v = 0; v < days.size(); ++v) {
            const QDate &day = days.at(v);
            const QString inr = inrFor(rng, lowTenths, highTenths, complex);
            // Each visit names the day of the visit that really followed; the newest has none, so
            // it uses the same sum as nextDraw.
            const QDate next =
                v + 1 < days.size() ? days.at(v + 1) : weekday(day.addDays(interval));
            qint64 entry = 0;
            {
                Statement st(db,
                             "INSERT INTO flowsheet_entries(patient_id, day, inr, location, "
                             "pill_strength, weekly_dose, daily_mg, patient_notice, encounter, "
                             "entered_by, indication, goal, adherence, complex, filed_at) VALUES "
                             "(?1, ?2, ?3, 'QNMC', '5', ?4, ?5, ?6, ?7, 'DEMO,CLINICIAN', ?8, ?9, "
                             "0, ?10, ?11) RETURNING id");
                st.bind(1, id)
                    .bindDay(2, day)
                    .bind(3, inr)
                    .bind(4, QString::fromUtf16(dose.weekly))
                    .bind(5, QString::fromUtf16(dose.daily))
                    .bind(6, QString::fromUtf16(kNotices[rng.below(3)]))
                    .bind(7, serverDate(day) + u".09")
                    .bind(8, QString::fromUtf16(ind.code))
                    .bind(9,
                          QString::fromUtf16(ind.goalLow) + u'-' + QString::fromUtf16(ind.goalHigh))
                    .bind(10, complex ? 1 : 0)
                    .bind(11, filedAt);
                // RETURNING hands back the new entry's id, which ties the comment line below to
                // it.
                if (st.next())
                    entry = st.integer(0);
                st.run();
            }
            {
                Statement st(db,
                             "INSERT INTO flowsheet_lines(entry_id, kind, seq, text) "
                             "VALUES (?1, 'comment', 1, ?2)");
                st.bind(1, entry).bind(2, u"Next draw: " + shortDate(next)).run();
            }
            // The lab result and the kept appointment share this time, so they line up as one
            // visit.
            const QString at = isoDay(day) + u"T08:30";
            // A visit without an INR still has its flowsheet entry, with empty text, and its
            // appointment, but no lab result.
            if (!inr.isEmpty()) {
                Statement st(db,
                             "INSERT INTO lab_results(patient_id, kind, taken_at, value, "
                             "test_name) VALUES (?1, 'inr', ?2, ?3, 'INR')");
                st.bind(1, id).bind(2, at).bind(3, inr).run();
            }
            {
                Statement st(db,
                             "INSERT INTO appointments(patient_id, clinic_id, at, outcome) "
                             "VALUES (?1, ?2, ?3, 'kept')");
                st.bind(1, id).bind(2, plan.clinicId).bind(3, at).run();
            }
            ++visits;
        }
        // Only patients whose next draw is today or later get an open appointment, which is stored
        // without an outcome. The lost and the discharged never pass this test.
        if (nextDraw.isValid() && nextDraw >= today) {
            Statement st(db,
                         "INSERT INTO appointments(patient_id, clinic_id, at) VALUES (?1, ?2, ?3)");
            st.bind(1, id).bind(2, plan.clinicId).bind(3, isoDay(nextDraw) + u"T09:00").run();
        }
    }
    // One audit row covers the whole run and is written before the commit. It holds the first
    // number, the count and the seed, which are needed to generate the same clinic again.
    store.audit({0, QStringLiteral("init --demo")}, QStringLiteral("demo clinic generated"),
                u"clinic " + QString::number(plan.clinicId) + u": " + QString::number(plan.patients)
                    + u" patients from " + QString::number(plan.firstPatient) + u", "
                    + QString::number(visits) + u" visits, seed " + QString::number(plan.seed));
    tx.commit();
    return {};
}

bool loadGeneratedClinicDemoData(Store &store, const QString &path, QString &error)
{
    const Actor who {0, QStringLiteral("init --demo")};
    ClinicStore clinics(store);
    // Read once, so that all "generate" lines in the file count from the same day even if midnight
    // passes during loading.
    const QDate today = clinicNow(store, ServerConfig {}).date();
    return readDemoFile(path, error, [&](DemoLine &l) {
        const QString kind = l.at(0);
        const qint64 clinic = positiveNumber(l.at(1));
        if (kind == u"clinic" && l.fields.size() >= 4) {
            // 0 stands for a field that is no positive number. A clinic already in the database is
            // refused as well as one repeated in the file.
            if (clinic == 0 || clinics.clinic(clinic))
                return l.fail(u"clinic \"" + l.at(1) + u"\" is no number or appears twice");
            clinics.addClinic(who, {clinic, l.at(2), l.at(3)});
            return true;
        }
        // Checked for both kinds before either is handled. Lines with too few fields skip this and
        // end at the general message at the bottom.
        if ((kind == u"param" || kind == u"generate") && l.fields.size() >= 4
            && (clinic == 0 || !clinics.clinic(clinic)))
            return l.fail(u"there is no clinic " + l.at(1));
        if (kind == u"param" && l.fields.size() >= 4) {
            if (!clinics.setParameter(who, clinic, l.at(2), l.at(3)))
                return l.fail(u"unknown clinic parameter " + l.at(2));
            return true;
        }
        if (kind == u"generate" && l.fields.size() >= 5) {
            GeneratedClinic plan;
            plan.clinicId = clinic;
            plan.patients = static_cast<int>(positiveNumber(l.at(2)));
            plan.firstPatient = positiveNumber(l.at(3));
            plan.seed = static_cast<quint64>(positiveNumber(l.at(4)));
            plan.today = today;
            // Checked here so that the message can name the line's fields; generateClinic then
            // checks what needs the database, such as patient numbers already taken.
            if (plan.patients == 0 || plan.patients > 100000 || plan.firstPatient == 0
                || plan.seed == 0)
                return l.fail(QStringLiteral("generate needs a clinic, 1 to 100000 patients, "
                                             "a first patient number and a seed"));
            const QString why = generateClinic(store, plan);
            // An empty reason is success; otherwise the generator's text becomes this line's
            // error.
            return why.isEmpty() || l.fail(why);
        }
        // Reached by an unknown kind and by a known one with fields missing, for example a
        // "generate" line without its seed.
        return l.fail(QStringLiteral("not a clinic, param or generate line with all its fields"));
    });
}

} // namespace cvn::srv
