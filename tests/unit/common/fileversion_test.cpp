/*
 * Checks how version texts are read from the version section of an ELF program. One test reads a
 * probe program, one cuts that program short, and one assembles small ELF files by hand and
 * damages single header fields. Elf::build lays out a file and lets an optional spoil function
 * change it, writeFile stores it, and FileVersionValue reads it back. In these tests, unusable
 * files give an empty text.
 */
#include "common/fileversion.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>

namespace {

const QString kProbe = QStringLiteral(CVN_VERSION_PROBE);

TEST(FileVersionTest, ReadsTheBlockTheBuildWroteIntoAProgram)
{
    const struct
    {
        const char *name;
        const char *value;
    } cases[] = {
        {"ProductName", "Corvane Probe"},
        {"InternalName", "probe"},
        {"Comments", "Reads its own \"version\""},
        {"OriginalFilename", "common_version_probe"},
        {"CompanyName", "Corvane developers"},
        {"productname", "Corvane Probe"}, // names are looked up case-insensitively
        {"NoSuchValue", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FileVersionValue(kProbe, QString::fromUtf8(c.name)), QString::fromUtf8(c.value))
            << c.name;
    }
    EXPECT_FALSE(FileVersionValue(kProbe, QStringLiteral("FileVersion")).isEmpty());
    const QDateTime built = cvn::FileBuildTime(kProbe);
    ASSERT_TRUE(built.isValid());
    EXPECT_EQ(built.timeSpec(), Qt::UTC);
    // The probe must have been built within seven days of the test run.
    EXPECT_LT(qAbs(built.secsTo(QDateTime::currentDateTimeUtc())), 7 * 24 * 3600);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, which the size check in the test below
    // turns into a failure.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

TEST(FileVersionTest, TruncatedOrForeignFilesGiveEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray program = readAll(kProbe);
    ASSERT_GT(program.size(), 1000);
    // Even a copy short of its last byte must give nothing at all, not the values that could still
    // be found. The cut at 64 bytes keeps just the length of a 64-bit ELF header.
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"text", "ProductName=Corvane Probe\n"},
        {"magic-only",
         "\x7F"
         "ELF"},
        {"header-only", program.left(64)},
        {"cut-in-sections", program.left(program.size() - 1)},
        {"half", program.left(program.size() / 2)},
    };
    for (const auto &c : cases) {
        const QString path = writeFile(dir, QString::fromUtf8(c.name), c.bytes);
        EXPECT_EQ(FileVersionValue(path, QStringLiteral("ProductName")), QString()) << c.name;
        EXPECT_FALSE(cvn::FileBuildTime(path).isValid()) << c.name;
    }
    EXPECT_EQ(
        FileVersionValue(dir.filePath(QStringLiteral("missing")), QStringLiteral("ProductName")),
        QString());
}

// A minimal ELF file with a name table and one section, for the layouts the build does not
// produce here (32-bit, big-endian) and for hostile header values.
struct Elf
{
    bool is64 = true;
    bool bigEndian = false;
    QByteArray sectionName = ".cvnver";
    QByteArray data;
    // Runs last, on the finished file. It gets the offset of the section table and the size of one
    // entry, so a row can reach entry n at shoff + n * entsize.
    std::function<void(QByteArray &file, int shoff, int entsize)> spoil;

    QByteArray build() const
    {
        const int headerSize = is64 ? 64 : 52;
        const int entsize = is64 ? 64 : 40;
        // The first NUL is the empty name at offset 0, .shstrtab starts at 1 and takes ten bytes
        // with its NUL, so sectionName starts at 11. The section calls below use these offsets.
        const QByteArray names = QByteArray("\0.shstrtab\0", 11) + sectionName + '\0';
        QByteArray file(headerSize, '\0');
        const int namesOffset = file.size();
        file += names;
        const int dataOffset = file.size();
        file += data;
        const int shoff = file.size();
        // Three entries: entry 0 stays zero as ELF expects, 1 is the name table and 2 the data.
        file += QByteArray(3 * entsize, '\0');
        const auto put = [&](int at, quint64 value, int size) {
            for (int i = 0; i < size; ++i) {
                // For value 3 and size 2 the bytes are 03 00 in little-endian order and 00 03 in
                // big-endian order.
                const int shift = 8 * (bigEndian ? size - 1 - i : i);
                file[at + i] = static_cast<char>((value >> shift) & 0xFF);
            }
        };
        file[0] = 0x7F;
        file[1] = 'E';
        file[2] = 'L';
        file[3] = 'F';
        file[4] = is64 ? 2 : 1;
        file[5] = bigEndian ? 2 : 1;
        file[6] = 1;
        if (is64) {
            put(0x28, shoff, 8);
            put(0x3A, entsize, 2);
            put(0x3C, 3, 2);
            put(0x3E, 1, 2);
        } else {
            put(0x20, shoff, 4);
            put(0x2E, entsize, 2);
            put(0x30, 3, 2);
            put(0x32, 1, 2);
        }
        const auto section = [&](int index, int name, int type, int offset, int size) {
            const int at = shoff + index * entsize;
            put(at, name, 4);
            put(at + 4, type, 4);
            // The flags and address in front of this field are 8 bytes each in a 64-bit file and 4
            // in a 32-bit one, so offset and size move with the class.
            put(at + (is64 ? 24 : 16), offset, is64 ? 8 : 4);
            put(at + (is64 ? 32 : 20), size, is64 ? 8 : 4);
        };
        section(1, 1, 3, namesOffset, names.size());
        section(2, 11, 1, dataOffset, data.size());
        if (spoil)
            spoil(file, shoff, entsize);
        return file;
    }
};

// Names and values alternate, each ended by a NUL, and an empty name closes the block. The
// literals are kept apart because \0 directly followed by the digits of 040904E4 would be read as
// a longer octal escape.
const char kBlockText[] = "\\VarFileInfo\\Translation\0"
                          "040904E4\0"
                          "\\StringFileInfo\\040904E4\\ProductName\0"
                          "Built By Hand\0"
                          "\\BuildTime\0"
                          "2026-12-22T01:02:03Z\0"
                          "\0";
// sizeof also counts the NUL the compiler adds, which is not part of the block.
const QByteArray kBlock(kBlockText, sizeof(kBlockText) - 1);

TEST(FileVersionTest, ElfLayoutsAndHostileHeaders)
{
    ASSERT_EQ(kBlock.back(), '\0');
    QTemporaryDir dir;
    // Both helpers write little-endian, so they fit only rows with bigEndian false.
    const auto set64 = [](QByteArray &f, int at, quint64 v) {
        for (int i = 0; i < 8; ++i)
            f[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const auto set16 = [](QByteArray &f, int at, quint64 v) {
        f[at] = static_cast<char>(v & 0xFF);
        f[at + 1] = static_cast<char>(v >> 8);
    };
    // mid(34) cuts away exactly the Translation pair, 25 + 9 bytes, without which the product name
    // is not found. left(60) stops inside the ProductName key, which starts at 34 and has its NUL
    // at 70. The names .cvnverx and .cvnve show that the section name must match in full.
    const struct
    {
        const char *name;
        Elf elf;
        const char *product;
    } cases[] = {
        {"64-le", {true, false, ".cvnver", kBlock, {}}, "Built By Hand"},
        {"32-le", {false, false, ".cvnver", kBlock, {}}, "Built By Hand"},
        {"32-be", {false, true, ".cvnver", kBlock, {}}, "Built By Hand"},
        {"64-be", {true, true, ".cvnver", kBlock, {}}, "Built By Hand"},
        // Counts past the header's fields live in section 0.
        {"count-in-section-0",
         {true, false, ".cvnver", kBlock,
          [&](QByteArray &f, int shoff, int) {
              set16(f, 0x3C, 0);
              // In a 64-bit file the size field of section 0, at 32, holds the real count when the
              // header says 0.
              set64(f, shoff + 32, 3);
          }},
         "Built By Hand"},
        {"names-index-in-section-0",
         {true, false, ".cvnver", kBlock,
          [&](QByteArray &f, int shoff, int) {
              set16(f, 0x3E, 0xFFFF);
              // An index of 0xFFFF in the header sends the reader to the link field of section 0,
              // at 40.
              f[shoff + 40] = 1;
          }},
         "Built By Hand"},
        {"other-section", {true, false, ".cvnverx", kBlock, {}}, ""},
        {"prefix-section", {true, false, ".cvnve", kBlock, {}}, ""},
        {"no-translation", {true, false, ".cvnver", kBlock.mid(34), {}}, ""},
        {"unterminated-block", {true, false, ".cvnver", kBlock.left(60), {}}, ""},
        {"names-index-out-of-range",
         {true, false, ".cvnver", kBlock, [&](QByteArray &f, int, int) { set16(f, 0x3E, 9); }},
         ""},
        {"many-sections",
         {true, false, ".cvnver", kBlock, [&](QByteArray &f, int, int) { set16(f, 0x3C, 0xFFFE); }},
         ""},
        {"tiny-entries",
         {true, false, ".cvnver", kBlock, [&](QByteArray &f, int, int) { set16(f, 0x3A, 8); }},
         ""},
        {"table-past-end",
         {true, false, ".cvnver", kBlock,
          [&](QByteArray &f, int, int) { set64(f, 0x28, 0xFFFFFFFFFFFFFF00ull); }},
         ""},
        {"data-past-end",
         {true, false, ".cvnver", kBlock,
          [&](QByteArray &f, int shoff, int es) { set64(f, shoff + 2 * es + 24, 1ull << 40); }},
         ""},
        {"data-size-huge",
         {true, false, ".cvnver", kBlock,
          [&](QByteArray &f, int shoff, int es) { set64(f, shoff + 2 * es + 32, ~0ull); }},
         ""},
        {"name-offset-huge",
         {true, false, ".cvnver", kBlock,
          [&](QByteArray &f, int shoff, int es) {
              // Setting the highest byte of the name offset turns 11 into 0xFF00000B, far past the
              // name table.
              f[shoff + 2 * es + 3] = static_cast<char>(0xFF);
          }},
         ""},
        {"no-bits",
         {true, false, ".cvnver", kBlock,
          [&](QByteArray &f, int shoff, int es) { f[shoff + 2 * es + 4] = 8; }},
         ""},
    };
    for (const auto &c : cases) {
        const QString path = writeFile(dir, QString::fromUtf8(c.name), c.elf.build());
        EXPECT_EQ(FileVersionValue(path, QStringLiteral("ProductName")),
                  QString::fromUtf8(c.product))
            << c.name;
    }
    const QString path =
        writeFile(dir, QStringLiteral("good"), Elf {true, false, ".cvnver", kBlock, {}}.build());
    EXPECT_EQ(cvn::FileBuildTime(path), QDateTime(QDate(2026, 12, 22), QTime(1, 2, 3), Qt::UTC));
    // Translation, ProductName and BuildTime; the closing empty name is not counted.
    EXPECT_EQ(cvn::readVersionBlock(path).size(), 3);
}

} // namespace
