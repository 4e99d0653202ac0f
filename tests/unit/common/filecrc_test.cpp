/*
 * Checks FileCrc32 against a second, slower computation of the same checksum on files of several
 * sizes, and against the known check value for the text 123456789. A file that cannot be opened
 * gives 0, which is also the checksum of an empty file.
 */
#include "common/filecrc.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Bit by bit, without a table: the reference the table-driven code must agree with.
quint32 bitwiseCrc(const QByteArray &bytes)
{
    quint32 reg = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        reg ^= static_cast<unsigned char>(ch);
        // 0 - (reg & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // applied only when a 1 is shifted out.
        for (int k = 0; k < 8; ++k)
            reg = (reg >> 1) ^ (0xEDB88320u & (0u - (reg & 1u)));
    }
    return ~reg;
}

// A fixed seed gives the same bytes on each run. The top byte of the state is used because the low
// bits of such a generator repeat quickly.
QByteArray noise(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = 0x12345678u;
    for (char &ch : bytes) {
        x = x * 1664525u + 1013904223u;
        ch = static_cast<char>(x >> 24);
    }
    return bytes;
}

TEST(FileCrcTest, WholeFileAcrossBlockBoundaries)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct
    {
        QByteArray bytes;
        quint32 known; // 0: compare with the bitwise reference only
    } cases[] = {
        {"123456789", 0xCBF43926u}, {QByteArray(), 0},     {noise(16383), 0},
        {noise(16384), 0},          {noise(2 * 16383), 0}, {noise(40000), 0},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(QStringLiteral("f%1").arg(c.bytes.size()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        EXPECT_EQ(FileCrc32(path), bitwiseCrc(c.bytes)) << c.bytes.size() << " bytes";
        if (c.known) {
            EXPECT_EQ(FileCrc32(path), c.known);
        }
    }
}

TEST(FileCrcTest, UnopenableFileGivesZero)
{
    QTemporaryDir dir;
    EXPECT_EQ(FileCrc32(dir.filePath(QStringLiteral("missing"))), 0u);
    EXPECT_EQ(FileCrc32(QString()), 0u);
    EXPECT_EQ(FileCrc32(dir.path()), 0u);
}

} // namespace
