// Server result lines into the program's readers of them. The first byte chooses the
// reader, the rest is the data of a reply (Windows-1252, split into lines as the broker
// does). Each reader must take any text without a crash and keep its own promises: the
// documented defaults and ranges, no blank items, "Other" last in the indication list.
#include "app/record/clinics.h"
#include "app/record/indications.h"
#include "app/record/siteparams.h"
#include "app/reports/unlockrecord.h"
#include "app/shell/startupresults.h"
#include "broker/wire.h"
#include "common/pieces.h"
#include "encounter/lexrules.h"
#include "tests/fuzz/fuzztarget.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

// "QXKT PATIENT": the first line.
void patient(const QStringList &lines)
{
    const cvn::PatientLine p = cvn::parsePatientLine(lines.value(0));
    check(p.TimeoutSeconds > 0 && p.TimeoutSeconds <= 4294967);
    check(p.ServerToday.size() <= 8);
    cvn::RunValues values;
    cvn::applyPatientLine(p, values);
    check(values.PatientId == p.PatientId);
    check(p.identified() || (values.PatientName.isEmpty() && values.TimeoutSeconds == 300));
    const QString ssn = Piece(lines.value(0), 6);
    const qsizetype dashes = ssn.size() >= 6 ? 2 : ssn.size() >= 4 ? 1 : 0;
    check(cvn::formatSsn(ssn).size() == ssn.size() + dashes);
    cvn::patientIdFromArguments(lines);
}

// "QXKT1 PTCHECK".
void patientCheck(const QStringList &lines)
{
    const cvn::PatientCheck c = cvn::parsePatientCheck(lines);
    if (lines.isEmpty())
        check(c == cvn::PatientCheck::KnownPatient);
}

// "QXKT PROVIDER".
void provider(const QStringList &lines)
{
    cvn::RunValues values;
    cvn::applyProviderLine(cvn::parseProviderLine(lines.value(0)), values);
    check(values.ProviderId == Piece(lines.value(0), 1));
    cvn::lockParameter(values);
}

// "QXKTSET GETCLINS" and the clinic box over its items.
void clinicList(const QStringList &lines)
{
    const cvn::ClinicList list = cvn::parseClinicList(lines);
    check(list.configured || list.items.isEmpty());
    check((list.preselected == 0) == (list.items.size() == 1));
    check(list.preselected == -1 || list.preselected == 0);
    for (qsizetype i = 0; i < list.items.size(); ++i) {
        const QString &item = list.items.at(i);
        check(!item.trimmed().isEmpty());
        const int found = cvn::findClinicByName(list.items, Piece(item, 1));
        check(found >= 0 && found <= i);
        check(cvn::clinicDisplayText(item).size() <= Piece(item, 1).size());
        cvn::clinicLocationOf(item);
    }
}

// "QXKTSET GET", and the load that follows it ("QXKTSET INDICS" answered with the same lines).
void siteParameters(const QStringList &lines, bool newPatient)
{
    const cvn::SiteParameters site = cvn::parseSiteParameters(lines);
    check(std::isfinite(site.DefaultPillStrength));
    check(site.SiteParams == lines);
    cvn::presentSiteParameters(site, newPatient);
    const bool present = cvn::siteRecordPresent(lines);
    const cvn::ProcedureCall call = [&lines](const QString &, const QStringList &) {
        return lines;
    };
    cvn::RunValues values;
    const cvn::SiteLoad load = cvn::loadSiteParameters(call, values);
    check(load.recordPresent == present);
    check(load.recordPresent || load.message.has_value());
}

// "QXKTSET INDICS" for a site whose record is the first four lines, then picking each item
// and answering the lookup for "Other" with each further line.
void indications(const QStringList &lines)
{
    const cvn::SiteParameters site = cvn::parseSiteParameters(lines.mid(0, 4));
    const QStringList result = lines.mid(4);
    const std::optional<QStringList> items = cvn::parseIndications(result, site);
    if (!items) {
        check(!result.isEmpty() && result.first() == u"0");
        return;
    }
    check(!items->isEmpty() && items->last() == cvn::otherIndicationItem());
    for (qsizetype i = 0; i + 1 < items->size(); ++i) {
        const QString code = Piece(items->at(i), 2);
        check(!items->at(i).trimmed().isEmpty());
        check(site.AutoPrimaryIndicCode.isEmpty() || code != site.AutoPrimaryIndicCode);
        check(site.AutoSecondaryIndicCode.isEmpty() || code != site.AutoSecondaryIndicCode);
    }
    for (int i = -1; i <= items->size() && i < 16; ++i) {
        const cvn::IndicationChoice choice = cvn::chooseIndication(*items, i);
        check(choice.selected == (i >= 0 && i < items->size() ? i : -1));
    }
    const int remembered = static_cast<int>(items->size()) - 1;
    for (qsizetype i = 0; i < result.size() && i < 16; ++i) {
        const cvn::IndicationChoice choice =
            cvn::chooseOtherIndication(*items, remembered, result.at(i));
        check(!choice.items.isEmpty() && choice.items.last() == cvn::otherIndicationItem());
        check(choice.selected >= 0 && choice.selected < choice.items.size());
    }
}

// "QXKT1 ACDATA": the lock piece of line 4.
void chartLock(const QStringList &lines)
{
    const cvn::ChartLock lock = cvn::parseChartLock(lines);
    check(!lock.lockedByOther || lines.size() >= 4);
}

// "QXKT1 GETPT" and the unlock utility's list.
void lockedPatients(const QStringList &lines)
{
    const QStringList items = cvn::parseLockedPatients(lines);
    check(items.size() <= lines.size());
    for (const QString &item : items) {
        check(!item.trimmed().isEmpty());
        cvn::lockedPatientDisplayText(item);
        const std::optional<QString> parameter = cvn::unlockParameterFor(item);
        check(!parameter || !parameter->isEmpty());
    }
}

// A lexicon search ("QXWLEX GETI10DX", "QXWDSN4 LEX"): every line an entry, each category
// followed by its placeholder, every parent made before its child.
void lexiconResult(const QStringList &lines)
{
    if (cvn::lexNoMatches(lines))
        return;
    qsizetype categories = 0;
    for (const QString &l : lines)
        categories += cvn::lexEntryOfLine(l).isCategory() ? 1 : 0;
    const std::vector<cvn::PlacedEntry> placed = cvn::placeLexEntries(lines);
    check(static_cast<qsizetype>(placed.size()) == lines.size() + categories);
    for (size_t i = 0; i < placed.size(); ++i) {
        check(placed[i].parent < static_cast<int>(i));
        if (placed[i].entry.placeholder)
            check(placed[i].parent >= 0
                  && placed[static_cast<size_t>(placed[i].parent)].entry.isCategory());
        if (i < 16 && !placed[i].entry.placeholder)
            cvn::lexResultString(12, placed[i].entry, []() { return QString(); });
    }
    const std::vector<cvn::PlacedEntry> members = cvn::memberLexEntries(lines, 3);
    check(static_cast<qsizetype>(members.size()) == lines.size() + categories);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // A readable letter per reader for the seeds; any other byte picks one by its value.
    static const char readers[] = "PCVLSIAUX";
    const void *named = std::memchr(readers, data[0], 9);
    const char *letter = named ? static_cast<const char *>(named) : readers + data[0] % 9;
    const QStringList lines = cvn::wire::replyLines(
        QByteArray(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1)));
    switch (*letter) {
    case 'P':
        patient(lines);
        break;
    case 'C':
        patientCheck(lines);
        break;
    case 'V':
        provider(lines);
        break;
    case 'L':
        clinicList(lines);
        break;
    case 'S':
        siteParameters(lines, data[0] == 'S');
        break;
    case 'I':
        indications(lines);
        break;
    case 'A':
        chartLock(lines);
        break;
    case 'X':
        lexiconResult(lines);
        break;
    default:
        lockedPatients(lines);
        break;
    }
    return 0;
}
