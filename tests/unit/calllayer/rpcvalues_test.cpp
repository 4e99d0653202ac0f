// How the call layer turns an open list of values into the shared broker's parameters,
// and the texts it writes for floats and times. Nothing is sent here.
#include "broker/plainerror.h"
#include "broker/registry.h"
#include "broker/rpccall.h"
#include "common/workstation.h"

#include <QTemporaryDir>
#include <QTime>

#include <gtest/gtest.h>

namespace {

// Points the registry at a temporary directory for one test and resets the call layer afterwards,
// because the fixture does not own the broker it reaches through SharedBroker().
class RpcValuesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        cvn::setRegistryLocation(settings.path());
    }
    void TearDown() override
    {
        // Both calls run while the temporary directory still exists: the settings member is
        // destroyed with the fixture, after TearDown.
        cvn::resetCallLayer();
        cvn::setRegistryLocation(QString());
    }

    // Asks SharedBroker() again on each use and returns a reference, so a test sees the parameters
    // as the latest SetRPCParams or SetListParam call left them.
    static TParams &params() { return SharedBroker()->Param; }

    QTemporaryDir settings;
};

// Derives from both QObject and the supplier interface, so one instance can be passed as an object
// and as an interface and must give the same parameter either way.
class Supplier : public QObject, public IRPCParamSupplier
{
public:
    void FillParam(TParamRecord &param) override
    {
        // Value is left alone, which is why the supplier rows of the table below expect an empty
        // text.
        param.PType = TParamType::global;
        param.Mult[QStringLiteral("\"A\"")] = QStringLiteral("from supplier");
    }
};

struct KindCase
{
    const char *label;
    RPCValue value;
    TParamType type;
    QString text;
};

TEST_F(RpcValuesTest, EachKindBecomesItsParameter)
{
    // Both objects are declared before the table because its rows are built from their addresses,
    // which must stay valid until the loop ends.
    Supplier supplier;
    QObject plainObject;
    // A leading character 1 makes the parameter a reference and is cut off, so "\x01X" gives X. In
    // a later position it is ordinary text. 8-bit text is read as Windows-1252, so byte 0x92
    // becomes U+2019. A NUL character gives empty text, not a string holding a NUL. An object that
    // is no supplier and a null interface still take up a parameter, an empty literal.
    const std::vector<KindCase> cases = {
        {"int", 42, TParamType::literal, QStringLiteral("42")},
        {"negative int", -7, TParamType::literal, QStringLiteral("-7")},
        {"true", true, TParamType::literal, QStringLiteral("1")},
        {"false", false, TParamType::literal, QStringLiteral("0")},
        {"char", 'A', TParamType::literal, QStringLiteral("A")},
        {"NUL char", '\0', TParamType::literal, QString()},
        {"code-page char", '\x92', TParamType::literal, QString(QChar(0x2019))},
        {"float", 1.5, TParamType::literal, QStringLiteral("1.5")},
        {"tiny float", 1e-14, TParamType::literal, QStringLiteral("0")},
        {"short string", RPCValue::shortString("abc"), TParamType::literal, QStringLiteral("abc")},
        {"short string reference", RPCValue::shortString("\x01^TMP(1)"), TParamType::reference,
         QStringLiteral("^TMP(1)")},
        {"8-bit text", "text \xe9", TParamType::literal, QStringLiteral("text \u00e9")},
        {"ansi string reference", RPCValue::ansiString("\x01X"), TParamType::reference,
         QStringLiteral("X")},
        {"wide char", QChar(u'\u00df'), TParamType::literal, QStringLiteral("\u00df")},
        {"NUL wide char", QChar(), TParamType::literal, QString()},
        {"int64", qint64(9000000000LL), TParamType::literal, QStringLiteral("9000000000")},
        {"wide string", QStringLiteral("DOE,JOHN"), TParamType::literal,
         QStringLiteral("DOE,JOHN")},
        {"wide string reference", QString(QString(QChar(1)) + QStringLiteral("^DPT(5)")),
         TParamType::reference, QStringLiteral("^DPT(5)")},
        {"lone SOH", QString(QChar(1)), TParamType::reference, QString()},
        {"empty wide string", QString(), TParamType::literal, QString()},
        {"SOH not first", QString(QStringLiteral("a") + QChar(1)), TParamType::literal,
         QStringLiteral("a") + QChar(1)},
        {"other object", RPCValue::object(&plainObject), TParamType::literal, QString()},
        {"supplier object", RPCValue::object(&supplier), TParamType::global, QString()},
        {"supplier interface", static_cast<IRPCParamSupplier *>(&supplier), TParamType::global,
         QString()},
        {"other interface", RPCValue::interface(nullptr), TParamType::literal, QString()},
    };
    for (const KindCase &c : cases) {
        SCOPED_TRACE(c.label);
        SetRPCParams(QStringLiteral("QXKT TEST"), {c.value});
        EXPECT_EQ(SharedBroker()->RemoteProcedure, QStringLiteral("QXKT TEST"));
        ASSERT_EQ(params().Count(), 1);
        EXPECT_EQ(params()[0].PType, c.type);
        EXPECT_EQ(params()[0].Value, c.text);
        if (c.type == TParamType::global) {
            EXPECT_EQ(params()[0].Mult.Value(0), QStringLiteral("from supplier"));
        }
    }
}

TEST_F(RpcValuesTest, StringListsBecomeListParametersNumberedFromOne)
{
    // The list takes up one parameter, so the number after it lands at index 2. Its empty second
    // string still gets subscript 2 rather than being dropped.
    SetRPCParams(QStringLiteral("QXKT TEST"),
                 {QStringLiteral("first"), QStringList {QStringLiteral("x"), QString()}, 3});
    ASSERT_EQ(params().Count(), 3);
    const TParamRecord &list = params()[1];
    EXPECT_EQ(list.PType, TParamType::list);
    ASSERT_EQ(list.Mult.Count(), 2);
    EXPECT_EQ(list.Mult.Subscript(0), QStringLiteral("1"));
    EXPECT_EQ(list.Mult.Value(0), QStringLiteral("x"));
    EXPECT_EQ(list.Mult.Subscript(1), QStringLiteral("2"));
    EXPECT_EQ(params()[2].Value, QStringLiteral("3"));

    // Index 0 held the text "first" until now. An empty list must turn it into a list parameter
    // without entries, not leave the old type.
    SetListParam({}, 0);
    EXPECT_EQ(params()[0].PType, TParamType::list);
    EXPECT_EQ(params()[0].Mult.Count(), 0);
}

TEST_F(RpcValuesTest, ANullPointerClearsTheParametersBeforeIt)
{
    SetRPCParams(QStringLiteral("QXKT TEST"), {nullptr});
    EXPECT_EQ(params().Count(), 0);

    // The null comes last, so it clears the two values before it and adds no parameter of its own:
    // the count is 0, not 3.
    SetRPCParams(QStringLiteral("QXKT TEST"), {QStringLiteral("a"), 1, nullptr});
    EXPECT_EQ(params().Count(), 0);

    // A value after the null keeps its index; the ones before it are not sent.
    SetRPCParams(QStringLiteral("QXKT TEST"), {QStringLiteral("a"), nullptr, QStringLiteral("b")});
    ASSERT_EQ(params().Count(), 3);
    EXPECT_EQ(params()[0].PType, TParamType::undefined);
    EXPECT_EQ(params()[1].PType, TParamType::undefined);
    EXPECT_EQ(params()[2].Value, QStringLiteral("b"));

    // The parameters of an earlier call never leak into the next one.
    SetRPCParams(QStringLiteral("QXKT TEST"), {1, 2, 3});
    SetRPCParams(QStringLiteral("QXKT OTHER"), {4});
    EXPECT_EQ(params().Count(), 1);
}

TEST_F(RpcValuesTest, RefusedValuesNameTheProcedureAndTheKind)
{
    // Its address serves as a pointer that is not null, unlike the nullptr values of the test
    // above.
    int target = 0;
    // A refused kind is reported with the procedure name and the kind's number. A pointer that is
    // not null has a message of its own without either.
    const struct
    {
        RPCValue value;
        QString message;
    } cases[] = {
        {RPCValue::ofKind(RPCValue::vtClass),
         QStringLiteral("RPC: QXKT TEST Unable to pass parameter type 8 to Broker.")},
        {RPCValue::ofKind(RPCValue::vtPWideChar),
         QStringLiteral("RPC: QXKT TEST Unable to pass parameter type 10 to Broker.")},
        {RPCValue::ofKind(RPCValue::vtCurrency),
         QStringLiteral("RPC: QXKT TEST Unable to pass parameter type 12 to Broker.")},
        {RPCValue::ofKind(RPCValue::vtVariant),
         QStringLiteral("RPC: QXKT TEST Unable to pass parameter type 13 to Broker.")},
        {RPCValue::ofKind(RPCValue::vtWideString),
         QStringLiteral("RPC: QXKT TEST Unable to pass parameter type 15 to Broker.")},
        {RPCValue::pointer(&target), QStringLiteral("Pointer type must be nil.")},
    };
    for (const auto &c : cases) {
        try {
            SetRPCParams(QStringLiteral("QXKT TEST"), {QStringLiteral("ok"), c.value});
            ADD_FAILURE() << "accepted: " << qPrintable(c.message);
        } catch (const cvn::PlainError &e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    try {
        SetRPCParams(QString(), {1});
        ADD_FAILURE() << "an empty procedure name was accepted";
    } catch (const cvn::PlainError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("No RPC Name"));
    }
}

TEST_F(RpcValuesTest, FloatsInGeneralFormatWithTheWorkstationSeparator)
{
    // Results carry at most 15 significant digits: 0.1 + 0.2 prints as 0.3, and the 16 digits of
    // 1234567890123456 are rounded to 1.23456789012346E15. A magnitude below 1E-13 becomes 0
    // without a sign, while 1E-13 itself is kept.
    const struct
    {
        double value;
        const char *text;
    } cases[] = {
        {0.0, "0"},
        {2.0, "2"},
        {-2.5, "-2.5"},
        {1e-13, "1E-13"},
        {9.99e-14, "0"},
        {-5e-14, "0"},
        {1.0 / 3.0, "0.333333333333333"},
        {0.1 + 0.2, "0.3"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"},
        {1e20, "1E20"},
        {0.00001, "0.00001"},
        {0.0000015, "1.5E-6"},
        {100.25, "100.25"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cvn::rpcFloatText(c.value), QLatin1String(c.text)) << c.value;

    // Set after the loop, whose texts expect a point, and in force until the test ends. The
    // parameter text must use the same separator as rpcFloatText.
    cvn::ScopedWorkstationLocale german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(cvn::rpcFloatText(2.75), QStringLiteral("2,75"));
    SetRPCParams(QStringLiteral("QXKT TEST"), {2.75});
    EXPECT_EQ(params()[0].Value, QStringLiteral("2,75"));
}

TEST_F(RpcValuesTest, LogTimesAreTwelveHourClockAndPlainDuration)
{
    // Milliseconds are written without padding, so 45 ms is .45 and 0 ms is .0. Midnight and noon
    // both show hour 12 and differ in the letter.
    EXPECT_EQ(cvn::logClockText(QTime(13, 5, 7, 45)), QStringLiteral("01:05:07.45 p"));
    EXPECT_EQ(cvn::logClockText(QTime(0, 0, 0, 0)), QStringLiteral("12:00:00.0 a"));
    EXPECT_EQ(cvn::logClockText(QTime(12, 30, 59, 999)), QStringLiteral("12:30:59.999 p"));
    EXPECT_EQ(cvn::logClockText(QTime(11, 59, 1, 100)), QStringLiteral("11:59:01.100 a"));
    EXPECT_EQ(cvn::logDurationText(0), QStringLiteral("00:00:00.0"));
    EXPECT_EQ(cvn::logDurationText(7), QStringLiteral("00:00:00.7"));
    // 3723456 ms is 3600000 + 120000 + 3000 + 456, that is 1 h, 2 min, 3 s and 456 ms.
    EXPECT_EQ(cvn::logDurationText(3723456), QStringLiteral("01:02:03.456"));
}

TEST_F(RpcValuesTest, LogLimitTakesOnlyPositiveValues)
{
    EXPECT_EQ(RPCLogLimit(), 100);
    // Zero and negative limits are ignored and keep the earlier limit; 1 is the smallest value
    // accepted.
    SetRPCLogLimit(0);
    SetRPCLogLimit(-3);
    EXPECT_EQ(RPCLogLimit(), 100);
    SetRPCLogLimit(1);
    EXPECT_EQ(RPCLogLimit(), 1);

    // Entry numbers 0 and -1 must leave the list as it was, not clear it.
    QStringList dest {QStringLiteral("kept")};
    RPCLogEntry(0, dest);
    RPCLogEntry(-1, dest);
    EXPECT_EQ(dest, QStringList {QStringLiteral("kept")});
}

} // namespace
