// The parameters of the next remote procedure call: an indexed list of records, each a
// value of a kind, and for list kinds a subscripted list of strings (TMult).
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QObject;
class TParamRecord;
class TParams;

enum class TParamType { literal, reference, list, global, empty, stream, undefined };

// A list of subscript -> value entries, in insertion order unless Sorted.
class TMult
{
public:
    explicit TMult(TParamRecord *owner = nullptr);
    TMult(const TMult &) = delete;
    TMult &operator=(const TMult &) = delete;

    // The value under a subscript; a missing subscript raises cvn::PlainError
    // ("...[sub]\r\nis undefined").
    QString MultArray(const QString &subscript) const;
    // Replaces the value of an existing subscript, else adds the entry (at the end, or in
    // its sorted place when Sorted).
    void SetMultArray(const QString &subscript, const QString &value);

    // mult["1"] = "a"; QString v = mult["1"];
    class Ref
    {
    public:
        Ref &operator=(const QString &value)
        {
            m_mult.SetMultArray(m_subscript, value);
            return *this;
        }
        operator QString() const { return m_mult.MultArray(m_subscript); }

    private:
        friend class TMult;
        Ref(TMult &mult, QString subscript)
            : m_mult(mult)
            , m_subscript(std::move(subscript))
        { }
        TMult &m_mult;
        QString m_subscript;
    };
    Ref operator[](const QString &subscript) { return Ref(*this, subscript); }
    QString operator[](const QString &subscript) const { return MultArray(subscript); }

    int Count() const { return static_cast<int>(m_subscripts.size()); }
    QString First() const;
    QString Last() const;
    bool Sorted() const { return m_sorted; }
    void SetSorted(bool sorted);

    int Position(const QString &subscript) const;
    QString Subscript(int index) const;
    // The value at an index (empty when out of range), for walking the list in order.
    QString Value(int index) const;
    // The next (direction > 0) or previous subscript; empty at either end or when start is
    // not present; an empty start gives First (direction > 0) or Last.
    QString Order(const QString &start, int direction) const;

    void Assign(const TMult &source);
    // Lines become entries "0", "1", ...
    void Assign(const QStringList &lines);
    void Clear();

    // The component name ("Mult" inside a parameter record).
    QString Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }

private:
    int insertPlace(const QString &subscript) const;

    TParamRecord *m_owner;
    QString m_name;
    QStringList m_subscripts;
    QStringList m_values;
    bool m_sorted = false;
};

class TParamRecord
{
public:
    explicit TParamRecord(TParams *owner = nullptr);
    TParamRecord(const TParamRecord &) = delete;
    TParamRecord &operator=(const TParamRecord &) = delete;

    QString Value;
    TParamType PType = TParamType::undefined;
    TMult Mult;

    TParams *owner() const { return m_owner; }

private:
    TParams *m_owner;
};

class TParams
{
public:
    // broker names the owner in error texts (its objectName, or "TZEDOvorod_instance").
    explicit TParams(const QObject *broker = nullptr);
    TParams(const TParams &) = delete;
    TParams &operator=(const TParams &) = delete;

    // The record at index i; records up to i are created (kind undefined) on first access.
    TParamRecord &ParamArray(int index);
    TParamRecord &operator[](int index) { return ParamArray(index); }
    // The record at an index that exists, else nullptr (creates nothing).
    const TParamRecord *at(int index) const;

    int Count() const { return static_cast<int>(m_records.size()); }
    void Clear();
    void Assign(const TParams &source);

    int indexOf(const TParamRecord *record) const;
    // The prefix of error texts about a record: "Broker.Param[i]." or empty without broker.
    QString errorPrefix(const TParamRecord *record) const;

private:
    const QObject *m_broker;
    std::vector<std::unique_ptr<TParamRecord>> m_records;
};
