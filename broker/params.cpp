/*
 * Keeps the parameters of a call as records made on demand, each with a list of subscript and
 * value pairs. The pairs live in two parallel string lists, so an entry has the same index in both
 * and a change must touch both. Lookups by subscript go through Position, which trusts the sorted
 * flag to pick a binary search over a linear scan. Records point back to their TParams, which lets
 * a failed lookup name the broker and the parameter index in its error.
 */
#include "broker/params.h"

#include "broker/plainerror.h"

#include <QObject>

#include <algorithm>

TMult::TMult(TParamRecord *owner)
    : m_owner(owner)
    , m_name(owner ? QStringLiteral("Mult") : QString())
{ }

QString TMult::MultArray(const QString &subscript) const
{
    const int at = Position(subscript);
    if (at >= 0)
        return m_values.at(at);
    // The prefix stays empty for a list without a record or a record without TParams. With a
    // broker named "B" and the record at index 2, subscript "7" gives "B.Param[2].Mult[7]", then
    // the line "is undefined".
    QString where;
    if (m_owner && m_owner->owner())
        where = m_owner->owner()->errorPrefix(m_owner);
    where += m_name.isEmpty() ? QStringLiteral("TMult_instance") : m_name;
    throw cvn::PlainError(where + u'[' + subscript + QStringLiteral("]\r\nis undefined"));
}

int TMult::insertPlace(const QString &subscript) const
{
    // Subscripts compare as strings, not numbers: "10" goes between "1" and "2", at place 1.
    const auto it = std::upper_bound(m_subscripts.cbegin(), m_subscripts.cend(), subscript);
    return static_cast<int>(it - m_subscripts.cbegin());
}

void TMult::SetMultArray(const QString &subscript, const QString &value)
{
    const int at = Position(subscript);
    if (at >= 0) {
        m_values[at] = value;
        return;
    }
    // Worked out once, before either insert, because the first insert already changes Count().
    const int place = m_sorted ? insertPlace(subscript) : Count();
    m_subscripts.insert(place, subscript);
    m_values.insert(place, value);
}

QString TMult::First() const
{
    return m_subscripts.isEmpty() ? QString() : m_subscripts.first();
}

QString TMult::Last() const
{
    return m_subscripts.isEmpty() ? QString() : m_subscripts.last();
}

void TMult::SetSorted(bool sorted)
{
    if (sorted && !m_sorted) {
        // Sorts indexes instead of the subscripts themselves, so that the values can follow: "b",
        // "a" gives the order 1, 0, applied to both lists. Turning sorting off keeps the present
        // order.
        std::vector<int> order(m_subscripts.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<int>(i);
        std::stable_sort(order.begin(), order.end(),
                         [this](int a, int b) { return m_subscripts.at(a) < m_subscripts.at(b); });
        QStringList subs;
        QStringList values;
        for (int i : order) {
            subs.append(m_subscripts.at(i));
            values.append(m_values.at(i));
        }
        m_subscripts = subs;
        m_values = values;
    }
    m_sorted = sorted;
}

int TMult::Position(const QString &subscript) const
{
    if (m_sorted) {
        const auto it = std::lower_bound(m_subscripts.cbegin(), m_subscripts.cend(), subscript);
        if (it != m_subscripts.cend() && *it == subscript)
            return static_cast<int>(it - m_subscripts.cbegin());
        return -1;
    }
    return static_cast<int>(m_subscripts.indexOf(subscript));
}

QString TMult::Subscript(int index) const
{
    return index >= 0 && index < Count() ? m_subscripts.at(index) : QString();
}

QString TMult::Value(int index) const
{
    return index >= 0 && index < Count() ? m_values.at(index) : QString();
}

QString TMult::Order(const QString &start, int direction) const
{
    if (start.isEmpty())
        return direction > 0 ? First() : Last();
    const int at = Position(start);
    if (at < 0)
        return {};
    // A step past either end gives -1 or Count(), which Subscript turns into the empty string that
    // ends a walk.
    return Subscript(direction > 0 ? at + 1 : at - 1);
}

void TMult::Assign(const TMult &source)
{
    // Without this check Clear would empty the source before it is copied.
    if (&source == this)
        return;
    Clear();
    // This list's own sorted flag decides the order here; the source's flag is not taken over.
    for (int i = 0; i < source.Count(); ++i)
        SetMultArray(source.m_subscripts.at(i), source.m_values.at(i));
}

void TMult::Assign(const QStringList &lines)
{
    Clear();
    for (qsizetype i = 0; i < lines.size(); ++i)
        SetMultArray(QString::number(i), lines.at(i));
}

void TMult::Clear()
{
    m_subscripts.clear();
    m_values.clear();
}

TParamRecord::TParamRecord(TParams *owner)
    : Mult(this)
    , m_owner(owner)
{ }

TParams::TParams(const QObject *broker)
    : m_broker(broker)
{ }

TParamRecord &TParams::ParamArray(int index)
{
    if (index < 0)
        throw cvn::PlainError(QStringLiteral("Parameter index ") + QString::number(index)
                              + QStringLiteral(" is out of range"));
    // Index 3 on an empty list creates records 0 to 3. The records sit behind unique_ptr, so
    // references handed out earlier survive growth of the vector, though not Clear.
    while (Count() <= index)
        m_records.push_back(std::make_unique<TParamRecord>(this));
    return *m_records[static_cast<std::size_t>(index)];
}

const TParamRecord *TParams::at(int index) const
{
    return index >= 0 && index < Count() ? m_records[static_cast<std::size_t>(index)].get()
                                         : nullptr;
}

void TParams::Clear()
{
    m_records.clear();
}

void TParams::Assign(const TParams &source)
{
    if (&source == this)
        return;
    Clear();
    for (int i = 0; i < source.Count(); ++i) {
        const TParamRecord &from = *source.at(i);
        TParamRecord &to = ParamArray(i);
        to.Value = from.Value;
        to.PType = from.PType;
        to.Mult.Assign(from.Mult);
        // Set after the entries: the new record starts unsorted, so they are first appended in the
        // source's order.
        to.Mult.SetSorted(from.Mult.Sorted());
    }
}

int TParams::indexOf(const TParamRecord *record) const
{
    for (int i = 0; i < Count(); ++i) {
        if (m_records[static_cast<std::size_t>(i)].get() == record)
            return i;
    }
    return -1;
}

QString TParams::errorPrefix(const TParamRecord *record) const
{
    if (!m_broker)
        return {};
    const QString name = m_broker->objectName().isEmpty() ? QStringLiteral("TZEDOvorod_instance")
                                                          : m_broker->objectName();
    return name + QStringLiteral(".Param[") + QString::number(indexOf(record))
        + QStringLiteral("].");
}
