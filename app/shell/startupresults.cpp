/*
 * Turns the text answers of the start-up procedures into small structs and copies the patient and
 * provider into the run values. Fields are cut by piece number, counted from 1, while lines are
 * indexed from 0. Missing or unreadable input is not an error here but falls to a default, such as
 * 300 seconds or a known patient. lockParameter reads ids that both apply functions must have
 * stored before.
 */
#include "app/shell/startupresults.h"

#include "common/pieces.h"

#include <limits>

namespace cvn {

QString patientIdFromArguments(const QStringList &arguments)
{
    QString patientId;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        const qsizetype equals = argument.indexOf(u'=');
        const QString key = equals < 0 ? argument : argument.left(equals);
        // "d=12" followed by "D=34" gives 34; a later bare "D" or "D=" clears the number again.
        if (key.compare(u"D", Qt::CaseInsensitive) == 0)
            patientId = equals < 0 ? QString() : argument.mid(equals + 1);
    }
    return patientId;
}

QString formatSsn(const QString &ssn)
{
    QString text = ssn;
    if (text.size() >= 4)
        text.insert(3, u'-');
    // The length now counts the dash just put in: 123456 becomes 123-456, seven characters, and
    // then 123-45-6, while 12345 stays 123-45.
    if (text.size() >= 7)
        text.insert(6, u'-');
    return text;
}

int timeoutSecondsFromText(const QString &text)
{
    // The interval is kept in unsigned 32-bit milliseconds: a zero, negative or huge count
    // would fire at once or wrap, so it counts as no number.
    constexpr int defaultSeconds = 300;
    // 4294967295 / 1000 gives 4294967, which also fits an int, so the cast at the end loses
    // nothing.
    constexpr long long maxSeconds = std::numeric_limits<quint32>::max() / 1000;
    bool ok = false;
    const long long seconds = text.trimmed().toLongLong(&ok, 10);
    if (!ok || seconds <= 0 || seconds > maxSeconds)
        return defaultSeconds;
    return static_cast<int>(seconds);
}

bool PatientLine::identified() const
{
    return !PatientId.isEmpty() && PatientId != u"0";
}

PatientLine parsePatientLine(const QString &line)
{
    PatientLine p;
    p.PatientId = Piece(line, 1);
    p.PatientName = Piece(line, 2);
    p.PatientSex = Piece(line, 3);
    p.SsnText = formatSsn(Piece(line, 6));
    p.ServerToday = Piece(line, 7).left(8);
    p.ClinicLocation = Piece(line, 8);
    p.TimeoutSeconds = timeoutSecondsFromText(Piece(line, 9));
    p.EncounterDate = Piece(line, 10);
    return p;
}

void applyPatientLine(const PatientLine &patient, RunValues &values)
{
    values.PatientId = patient.PatientId;
    // Without a patient the other run values keep what they held.
    if (!patient.identified())
        return;
    values.PatientName = patient.PatientName;
    values.PatientSex = patient.PatientSex;
    values.ServerToday = patient.ServerToday;
    values.ClinicLocation = patient.ClinicLocation;
    values.HomeClinicLocation = patient.ClinicLocation;
    values.TimeoutSeconds = patient.TimeoutSeconds;
    values.EncounterDate = patient.EncounterDate;
}

PatientCheck parsePatientCheck(const QStringList &lines)
{
    bool ok = false;
    // An empty list leaves ok false, so it ends as 999 like a non-numeric line and counts as a
    // known patient.
    int answer = lines.isEmpty() ? 999 : lines.first().trimmed().toInt(&ok, 10);
    if (!ok)
        answer = 999;
    if (answer == 1)
        return PatientCheck::NewPatient;
    if (answer == 99)
        return PatientCheck::ParametersMissing;
    return PatientCheck::KnownPatient;
}

ProviderLine parseProviderLine(const QString &line)
{
    return {Piece(line, 1), Piece(line, 2), Piece(line, 3)};
}

void applyProviderLine(const ProviderLine &provider, RunValues &values)
{
    values.ProviderId = provider.ProviderId;
    values.ProviderName = provider.ProviderName;
    values.ProviderInitials = provider.ProviderInitials;
}

ClinicList parseClinicList(const QStringList &lines)
{
    ClinicList list;
    if (lines.isEmpty() || lines.first() == u"0")
        return list;
    // The first line only marks the setup as present and is not an item, so configured can be true
    // with no items.
    list.configured = true;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // A blank line is no clinic; it must not keep a lone clinic from being preselected.
        if (!lines.at(i).trimmed().isEmpty())
            list.items.append(lines.at(i));
    }
    if (list.items.size() == 1)
        list.preselected = 0;
    return list;
}

ChartLock parseChartLock(const QStringList &anticoagDataLines)
{
    // value(3) is empty when the answer is short, which reads as not locked; 1|HOLDER gives a
    // locked chart held by HOLDER.
    const QString lockPiece = Piece(anticoagDataLines.value(3), 19);
    ChartLock lock;
    lock.lockedByOther = Piece(lockPiece, u'|', 1) == u"1";
    lock.holder = Piece(lockPiece, u'|', 2);
    return lock;
}

QString lockParameter(const RunValues &values)
{
    return values.PatientId + u'^' + values.ProviderId;
}

} // namespace cvn
