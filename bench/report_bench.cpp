// The clinic reports over the generated demo clinic (2,000 patients, about 30,000 visits),
// each against a plain SQL count over the rows it covers, in the same run on the same
// database: the report through the dispatcher (its statement and its lines) against a
// count(*) with the same joins and filters: the clinic's active patients with their visits
// in the period (percent in goal), with their next draw in the 45 days (clinic load), and
// with all their visits (lost to follow-up, which probes one index entry per patient
// instead). The two run in pairs, which of them goes first alternating, and the ratio is
// printed as min/median/max over the pairs, with the report's own times.
//
//     report_bench [--pairs=N] [benchmark options]
#include "bench_support.h"
#include "server/core/database.h"
#include "server/core/dates.h"
#include "server/core/demodata.h"
#include "server/core/procedures.h"
#include "server/core/store.h"
#include "server/signon/secrets.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace cvn::srv;

// The same 31 opens the "31;LAKESIDE ANTICOAG" parameters in kReports, so a report and its count
// cover one clinic; change them together.
constexpr qint64 kClinic = 31; // the generated clinic of demo-large-clinic.tsv

// The order of the members matters: they are destroyed in reverse, so the store goes before the
// database it was built on, and the database before the temporary directory that holds its file.
struct Fixture
{
    QTemporaryDir dir;
    Database db;
    std::unique_ptr<Store> store;
    ProcedureRegistry registry;
    ServerConfig config;
    Session session;
    QDate today;
};

Fixture *g_fixture = nullptr;

// Fills f in dependency order: secrets and the open database first, then the store, its demo data,
// the procedures and a session written by hand, so that no sign-on call is needed. On false, f is
// only partly filled and must not be used.
bool makeFixture(Fixture &f)
{
    QString error;
    if (!initSecrets() || !f.dir.isValid()
        || !f.db.open(f.dir.filePath(QStringLiteral("bench.db")), true, error))
        return false;
    f.store = std::make_unique<Store>(f.db);
    f.store->initialise(HashCost::Minimum);
    const QString users = QStringLiteral(TESSEL_DEMO_DATA);
    if (!loadDemoData(*f.store, users, HashCost::Minimum, error)
        || !loadGeneratedDemoData(*f.store, users, error)) {
        std::fprintf(stderr, "demo data: %s\n", qPrintable(error));
        return false;
    }
    registerAllProcedures(f.registry);
    f.config.hashCost = HashCost::Minimum;
    f.session.connected = true;
    f.session.state = Session::SignOn::SignedOn;
    // The result is dereferenced directly, so this user has to exist in the store by now; both
    // loaders have run above.
    f.session.duz = f.store->userByName(QStringLiteral("DEMO,CLINICIAN"))->duz;
    f.session.context = QString::fromLatin1(kClinicContext);
    // Taken once from the clinic's clock, so that the day windows of all the counts start from the
    // same date.
    f.today = clinicNow(*f.store, f.config).date();
    return true;
}

// The name serves three ends: the procedure to look up, the name of the benchmark and the key into
// g_pairs.
struct Report
{
    const char *name;
    QStringList params;
    const char *baseline; // ?1 clinic, ?2 and ?3 the days
    // BETWEEN includes both ends, so 0 and 44 cover 45 days and -30 and 0 cover 31.
    int fromDay, toDay; // offsets from today
};

// The registered benchmarks keep pointers to these elements, so the array has to outlive the run.
// The first and last counts share one SQL text and differ in the window alone: -3650 reaches back
// about ten years to take in the older visits.
const Report kReports[] = {
    {"QXKT2 ALLGOAL",
     {QStringLiteral("30"), QStringLiteral("31;LAKESIDE ANTICOAG")},
     "SELECT count(*) FROM clinic_patients c JOIN patients p ON p.id = c.patient_id "
     "JOIN anticoag_records r ON r.patient_id = c.patient_id JOIN flowsheet_entries v "
     "ON v.patient_id = c.patient_id AND v.in_progress = 0 AND v.deleted = 0 "
     "AND v.day BETWEEN ?2 AND ?3 WHERE c.clinic_id = ?1 AND p.active = 1 "
     "AND r.complexity <> 2",
     -30,
     0},
    {"QXKT2 PTAPPT",
     {QStringLiteral("31;LAKESIDE ANTICOAG")},
     "SELECT count(*) FROM anticoag_records r JOIN clinic_patients c "
     "ON c.patient_id = r.patient_id JOIN patients p ON p.id = r.patient_id "
     "WHERE c.clinic_id = ?1 AND r.next_draw_day IS NOT NULL "
     "AND r.next_draw_day BETWEEN ?2 AND ?3 AND r.complexity <> 2 AND p.active = 1",
     0,
     44},
    {"QXKT2 NOACT",
     {QStringLiteral("30"), QStringLiteral("31;LAKESIDE ANTICOAG")},
     "SELECT count(*) FROM clinic_patients c JOIN patients p ON p.id = c.patient_id "
     "JOIN anticoag_records r ON r.patient_id = c.patient_id JOIN flowsheet_entries v "
     "ON v.patient_id = c.patient_id AND v.in_progress = 0 AND v.deleted = 0 "
     "AND v.day BETWEEN ?2 AND ?3 WHERE c.clinic_id = ?1 AND p.active = 1 "
     "AND r.complexity <> 2",
     -3650,
     0},
};

struct Pair
{
    double reportNs = 0, countNs = 0;
};
// Filled by benchReport and read by main after the run, because the benchmark library is given the
// report's time but not the count's. Repeated runs of one report append to the same vector.
std::map<std::string, std::vector<Pair>> g_pairs;

// Times the procedure lookup and the call; the request and its environment are built before the
// clock starts. A failed call sets lines to -1, which keeps it apart from a report that succeeds
// with 0 lines.
double runReport(Fixture &f, const Report &r, qsizetype &lines)
{
    Request request;
    request.name = QString::fromLatin1(r.name);
    for (const QString &p : r.params)
        request.params.append({ParamKind::Literal, p, {}});
    CallEnv env {f.session, request, f.store.get(), f.config};
    const auto start = Clock::now();
    const Outcome o = callProcedure(f.registry.find(request.name), env);
    const auto spent = Clock::now() - start;
    lines = o.ok ? o.lines.size() : -1;
    return std::chrono::duration<double, std::nano>(spent).count();
}

// The clock covers building the statement, binding and fetching the single row of count(*), so the
// baseline pays for its setup too. Without a row, rows becomes -1.
double runCount(Fixture &f, const Report &r, qint64 &rows)
{
    const auto start = Clock::now();
    Statement st(f.db, r.baseline);
    st.bind(1, kClinic).bindDay(2, f.today.addDays(r.fromDay)).bindDay(3, f.today.addDays(r.toDay));
    rows = st.next() ? st.integer(0) : -1;
    const auto spent = Clock::now() - start;
    return std::chrono::duration<double, std::nano>(spent).count();
}

void benchReport(benchmark::State &state, const Report *r)
{
    Fixture &f = *g_fixture;
    std::vector<Pair> &pairs = g_pairs[r->name];
    qsizetype lines = 0;
    qint64 rows = 0;
    // Whichever goes second may find data already cached by the first. Swapping the order spreads
    // that advantage: of the default 31 pairs, the report leads in 16 and the count in 15.
    bool reportFirst = true;
    for (auto _ : state) {
        Pair p;
        if (reportFirst) {
            p.reportNs = runReport(f, *r, lines);
            p.countNs = runCount(f, *r, rows);
        } else {
            p.countNs = runCount(f, *r, rows);
            p.reportNs = runReport(f, *r, lines);
        }
        reportFirst = !reportFirst;
        // Manual time is expected in seconds, hence the division by 1e9. The count's time stays
        // out of it and reaches the output through the ratios.
        state.SetIterationTime(p.reportNs / 1e9);
        pairs.push_back(p);
    }
    // Both counters show the values of the last pair, as each iteration overwrites them.
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["rows_counted"] = static_cast<double>(rows);
    if (lines < 0)
        state.SkipWithError("the report failed");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int pairs = 31;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        // Our own option is kept from the library's parser, while argv[0] and the rest pass
        // through. Text that is not a number makes atoi give 0, which is raised to 1, so
        // "--pairs=0" and "--pairs=x" both run one pair.
        if (std::strncmp(argv[i], "--pairs=", 8) == 0)
            pairs = std::max(1, std::atoi(argv[i] + 8));
        else
            rest.push_back(argv[i]);
    }
    int restCount = static_cast<int>(rest.size());
    Fixture fixture;
    const auto made = Clock::now();
    if (!makeFixture(fixture))
        return 1;
    std::printf("generated the demo clinic in %.0f ms\n",
                std::chrono::duration<double, std::milli>(Clock::now() - made).count());
    g_fixture = &fixture;
    // The reference is essential: &r must point into kReports, since the benchmarks run after this
    // loop has ended.
    for (const Report &r : kReports)
        benchmark::RegisterBenchmark(r.name, benchReport, &r)
            ->UseManualTime()
            ->Iterations(pairs)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    // A report left out by a benchmark filter gets an empty entry from operator[] here.
    for (const Report &r : kReports) {
        std::vector<double> ratios, reportMs;
        for (const Pair &p : g_pairs[r.name]) {
            // A count time of zero would divide by zero, so such a pair adds its report time but
            // no ratio.
            if (p.countNs > 0)
                ratios.push_back(p.reportNs / p.countNs);
            reportMs.push_back(p.reportNs / 1e6);
        }
        const std::string what = std::string("ratio ") + r.name + " / count";
        cvn::bench::printSpread(what.c_str(), ratios, 3.0);
        const std::string time = std::string(r.name) + " ms";
        cvn::bench::printSpread(time.c_str(), reportMs);
    }
    benchmark::Shutdown();
    g_fixture = nullptr;
    return 0;
}
