/*
 * Checks the registry functions against a store kept in a temporary directory. The fixture points
 * the process-wide location at a fresh directory before each test and resets it afterwards, so
 * values written by one test do not reach the next. Within a test, values are addressed by root,
 * key and name, and reading an absent one gives an empty string.
 */
#include "broker/registry.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class RegistryTest : public ::testing::Test
{
protected:
    // A failed assertion here makes the test framework skip the test body, so nothing is written
    // without a valid directory.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        cvn::setRegistryLocation(dir.path());
    }
    // Runs before the member dir is destroyed, so the location never points at a removed
    // directory.
    void TearDown() override { cvn::setRegistryLocation(QString()); }
    QTemporaryDir dir;
};

TEST_F(RegistryTest, ReadWriteDeleteAndDefaults)
{
    EXPECT_EQ(ReadRegData(RegRoot::LocalMachine, kBrokerKey, QStringLiteral("Server")), QString());
    EXPECT_EQ(ReadRegDataDefault(RegRoot::LocalMachine, kBrokerKey, QStringLiteral("ListenerPort"),
                                 QStringLiteral("9200")),
              QStringLiteral("9200"));
    // The default was written back.
    EXPECT_EQ(ReadRegData(RegRoot::LocalMachine, kBrokerKey, QStringLiteral("ListenerPort")),
              QStringLiteral("9200"));
    // The roots are separate.
    EXPECT_EQ(ReadRegData(RegRoot::CurrentUser, kBrokerKey, QStringLiteral("ListenerPort")),
              QString());
    DeleteRegData(RegRoot::LocalMachine, kBrokerKey, QStringLiteral("ListenerPort"));
    EXPECT_EQ(ReadRegData(RegRoot::LocalMachine, kBrokerKey, QStringLiteral("ListenerPort")),
              QString());
}

TEST_F(RegistryTest, ValuesWithCommasAndEqualsSigns)
{
    WriteRegData(RegRoot::CurrentUser, kServersKey, QStringLiteral("clinic.example,9200"),
                 QStringLiteral("jsmith"));
    // An empty value still counts as present and is listed as the name followed by a bare equals
    // sign.
    WriteRegData(RegRoot::CurrentUser, kServersKey, QStringLiteral("10.0.0.5,9300"), QString());
    // ReadRegValues appends to the caller's list: one line kept plus two read gives three.
    QStringList lines {QStringLiteral("kept")};
    ReadRegValues(RegRoot::CurrentUser, kServersKey, lines);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.front(), QStringLiteral("kept"));
    EXPECT_TRUE(lines.contains(QStringLiteral("clinic.example,9200=jsmith")));
    EXPECT_TRUE(lines.contains(QStringLiteral("10.0.0.5,9300=")));
    // A sub-key's values are not values of its parent.
    QStringList broker;
    ReadRegValues(RegRoot::CurrentUser, kBrokerKey, broker);
    EXPECT_TRUE(broker.isEmpty());
}

TEST_F(RegistryTest, MissingKeyAddsNothing)
{
    QStringList lines;
    ReadRegValues(RegRoot::LocalMachine, QStringLiteral("Software\\Nothing\\Here"), lines);
    EXPECT_TRUE(lines.isEmpty());
}

} // namespace
