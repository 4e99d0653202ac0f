/*
 * Checks the two containers that carry call parameters: TMult, a string-to-string list that keeps
 * insertion order until sorting is switched on, and TParams, an indexed set of records that each
 * hold a kind, a value and a TMult. Writing through a subscript creates entries, while reading a
 * missing TMult key raises a PlainError whose text names the chain of owners. The tests share no
 * state, and undefinedText turns that error into a string to compare.
 */
#include "broker/params.h"
#include "broker/plainerror.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {

// Returns the message of the PlainError that read throws. The fallback text makes a missing error
// show up as a failed comparison, and other exception types pass through to the test runner.
QString undefinedText(const std::function<void()> &read)
{
    try {
        read();
    } catch (const cvn::PlainError &e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

TEST(TMultTest, InsertionOrderReplaceAndWalk)
{
    TMult m;
    m[QStringLiteral("b")] = QStringLiteral("1");
    m[QStringLiteral("a")] = QStringLiteral("2");
    m[QStringLiteral("c")] = QStringLiteral("3");
    m[QStringLiteral("b")] = QStringLiteral("9"); // replaced in place
    EXPECT_EQ(m.Count(), 3);
    EXPECT_EQ(m.First(), QStringLiteral("b"));
    EXPECT_EQ(m.Last(), QStringLiteral("c"));
    EXPECT_EQ(QString(m[QStringLiteral("b")]), QStringLiteral("9"));
    EXPECT_EQ(m.Position(QStringLiteral("a")), 1);
    EXPECT_EQ(m.Position(QStringLiteral("z")), -1);
    EXPECT_EQ(m.Subscript(2), QStringLiteral("c"));
    EXPECT_EQ(m.Subscript(3), QString());
    EXPECT_EQ(m.Subscript(-1), QString());

    // An empty start means outside the list, so direction 1 yields the first key and -1 the last.
    // Stepping past either end, or starting from an unknown key, yields an empty string.
    const struct
    {
        const char *start;
        int direction;
        const char *next;
    } order[] = {{"", 1, "b"}, {"", -1, "c"}, {"b", 1, "a"}, {"a", -1, "b"},
                 {"c", 1, ""}, {"b", -1, ""}, {"z", 1, ""}};
    for (const auto &o : order)
        EXPECT_EQ(m.Order(QLatin1String(o.start), o.direction), QLatin1String(o.next))
            << o.start << o.direction;

    // Sorting reorders the entries already present, and later insertions keep the order: "aa"
    // lands at index 1 and pushes "c" to 3.
    m.SetSorted(true);
    EXPECT_EQ(m.First(), QStringLiteral("a"));
    m[QStringLiteral("aa")] = QStringLiteral("4");
    EXPECT_EQ(m.Subscript(1), QStringLiteral("aa"));
    EXPECT_EQ(m.Position(QStringLiteral("c")), 3);

    TMult empty;
    EXPECT_EQ(empty.First(), QString());
    EXPECT_EQ(empty.Order(QString(), 1), QString());
}

TEST(TMultTest, AssignFromListsAndMults)
{
    TMult m;
    m[QStringLiteral("x")] = QStringLiteral("old");
    // Assigning a list drops the old entry "x" and uses the decimal positions "0" and "1" as keys.
    m.Assign(QStringList {QStringLiteral("first"), QStringLiteral("second")});
    EXPECT_EQ(m.Count(), 2);
    EXPECT_EQ(m.MultArray(QStringLiteral("0")), QStringLiteral("first"));
    EXPECT_EQ(m.MultArray(QStringLiteral("1")), QStringLiteral("second"));

    TMult copy;
    copy.Assign(m);
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.Last(), QStringLiteral("1"));
}

TEST(TMultTest, UndefinedSubscriptNamesItsOwners)
{
    TMult alone;
    EXPECT_EQ(undefinedText([&] { alone.MultArray(QStringLiteral("7")); }),
              QStringLiteral("TMult_instance[7]\r\nis undefined"));

    TParams loose;
    EXPECT_EQ(undefinedText([&] { loose[0].Mult.MultArray(QStringLiteral("7")); }),
              QStringLiteral("Mult[7]\r\nis undefined"));

    QObject broker;
    TParams unnamed(&broker);
    EXPECT_EQ(undefinedText([&] { unnamed[2].Mult.MultArray(QStringLiteral("x")); }),
              QStringLiteral("TZEDOvorod_instance.Param[2].Mult[x]\r\nis undefined"));
    // The name is set after unnamed was built, so the error text must look it up when the error is
    // raised.
    broker.setObjectName(QStringLiteral("SharedBroker"));
    // The conversion to QString is the read that fails; the subscript alone must accept unknown
    // keys, since assignment goes through it.
    EXPECT_EQ(undefinedText([&] { QString v = unnamed[0].Mult[QStringLiteral("\"TEXT\",1,0")]; }),
              QStringLiteral("SharedBroker.Param[0].Mult[\"TEXT\",1,0]\r\nis undefined"));
}

TEST(TParamsTest, ReadingAnIndexCreatesUndefinedRecords)
{
    TParams p;
    EXPECT_EQ(p.Count(), 0);
    // Reading index 3 of an empty set fills 0 to 3, hence a count of 4; at() below never grows the
    // set and gives null instead.
    EXPECT_EQ(p[3].PType, TParamType::undefined);
    EXPECT_EQ(p.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p.at(i)->PType, TParamType::undefined);
        EXPECT_TRUE(p.at(i)->Value.isEmpty());
    }
    EXPECT_EQ(p.at(4), nullptr);
    EXPECT_THROW(p[-1], cvn::PlainError);

    p[1].PType = TParamType::list;
    p[1].Value = QStringLiteral("v");
    p[1].Mult[QStringLiteral("s")] = QStringLiteral("t");
    TParams copy;
    copy.Assign(p);
    EXPECT_EQ(copy.Count(), 4);
    EXPECT_EQ(copy[1].PType, TParamType::list);
    EXPECT_EQ(copy[1].Value, QStringLiteral("v"));
    EXPECT_EQ(copy[1].Mult.MultArray(QStringLiteral("s")), QStringLiteral("t"));
    p.Clear();
    EXPECT_EQ(p.Count(), 0);
    EXPECT_EQ(copy[1].Mult.Count(), 1);
}

} // namespace
