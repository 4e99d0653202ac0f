/*
 * Reads version strings and the build time out of a dedicated section of an ELF file.
 * versionSection checks the header, walks the section table and returns the section's raw bytes;
 * readVersionBlock cuts them into key and value pairs, which the two public lookups search. Each
 * lookup reads the file afresh, as nothing is cached. A file that cannot be opened or fails a
 * check gives an empty block, and so an invalid time or an empty string.
 */
#include "common/fileversion.h"

#include <QFile>

#include <cstring>

namespace cvn {

namespace {

const char kSectionName[] = ".cvnver";
// A version block is a few hundred bytes; anything far larger is not one.
constexpr quint64 kMaxBlockSize = 1 << 20;
constexpr quint32 kShtNobits = 8;
constexpr quint32 kShnXindex = 0xFFFF;

// Reads little- or big-endian integers out of a byte buffer whose bounds were checked.
class Reader
{
public:
    // Keeps a reference, so the buffer must outlive the reader.
    Reader(const QByteArray &bytes, bool bigEndian)
        : m_bytes(bytes)
        , m_big(bigEndian)
    { }
    bool has(quint64 offset, quint64 size) const
    {
        const auto total = static_cast<quint64>(m_bytes.size());
        return offset <= total && size <= total - offset;
    }
    // Collects the most significant byte first. For the little-endian bytes 34 12, it takes offset
    // 1, then offset 0, giving 0x1234. Size may be at most 8, the width of the result.
    quint64 get(quint64 offset, int size) const
    {
        quint64 value = 0;
        for (int i = 0; i < size; ++i) {
            const auto byte = static_cast<unsigned char>(
                m_bytes.at(static_cast<qsizetype>(offset) + (m_big ? i : size - 1 - i)));
            value = (value << 8) | byte;
        }
        return value;
    }

private:
    const QByteArray &m_bytes;
    bool m_big;
};

bool readAt(QFile &file, quint64 offset, quint64 size, QByteArray &out)
{
    const auto fileSize = static_cast<quint64>(file.size());
    // Subtracting instead of adding offset and size keeps huge values from wrapping round and
    // passing the check.
    if (offset > fileSize || size > fileSize - offset)
        return false;
    if (!file.seek(static_cast<qint64>(offset)))
        return false;
    out = file.read(static_cast<qint64>(size));
    return static_cast<quint64>(out.size()) == size;
}

struct Section
{
    quint32 name = 0;
    quint32 type = 0;
    quint64 offset = 0;
    quint64 size = 0;
    quint32 link = 0;
};

// The bytes of the version section, or empty.
QByteArray versionSection(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray header;
    // 52 bytes is the whole 32-bit ELF header; a 64-bit one is read again below at its full 64
    // bytes.
    if (!readAt(file, 0, 52, header)
        || std::memcmp(header.constData(),
                       "\x7F"
                       "ELF",
                       4)
            != 0)
        return QByteArray();
    const char elfClass = header.at(4);
    const char data = header.at(5);
    if ((elfClass != 1 && elfClass != 2) || (data != 1 && data != 2))
        return QByteArray();
    const bool is64 = elfClass == 2;
    if (is64 && !readAt(file, 0, 64, header))
        return QByteArray();
    const Reader h(header, data == 2);
    const quint64 shoff = is64 ? h.get(0x28, 8) : h.get(0x20, 4);
    const quint64 entsize = is64 ? h.get(0x3A, 2) : h.get(0x2E, 2);
    quint64 shnum = is64 ? h.get(0x3C, 2) : h.get(0x30, 2);
    quint64 shstrndx = is64 ? h.get(0x3E, 2) : h.get(0x32, 2);
    const quint64 minEntsize = is64 ? 64 : 40;
    // The minimum entry size also guarantees that the divisions by entsize below never divide by
    // zero.
    if (shoff == 0 || shoff > static_cast<quint64>(file.size()) || entsize < minEntsize)
        return QByteArray();

    QByteArray entry;
    const auto readSection = [&](quint64 index, Section &s) {
        // The index limit keeps index * entsize within the file size, so the offset sum cannot
        // overflow. Entries may be longer than the minimum; the stride honours that, but only the
        // known fields are read.
        if (index > (static_cast<quint64>(file.size()) / entsize)
            || !readAt(file, shoff + index * entsize, minEntsize, entry))
            return false;
        const Reader r(entry, data == 2);
        s.name = static_cast<quint32>(r.get(0, 4));
        s.type = static_cast<quint32>(r.get(4, 4));
        s.offset = is64 ? r.get(24, 8) : r.get(16, 4);
        s.size = is64 ? r.get(32, 8) : r.get(20, 4);
        s.link = static_cast<quint32>(is64 ? r.get(40, 4) : r.get(24, 4));
        return true;
    };
    // Many sections: the count and the name-table index live in section 0.
    if (shnum == 0 || shstrndx == kShnXindex) {
        Section zero;
        if (!readSection(0, zero))
            return QByteArray();
        if (shnum == 0)
            shnum = zero.size;
        if (shstrndx == kShnXindex)
            shstrndx = zero.link;
    }
    // Also bounds the loop below by what the file could hold, however large a count it claims.
    if (shnum == 0 || shstrndx >= shnum || shnum > static_cast<quint64>(file.size()) / entsize)
        return QByteArray();

    Section strtab;
    QByteArray names;
    // A NOBITS section occupies no bytes in the file, so its offset and size must not be used for
    // reading.
    if (!readSection(shstrndx, strtab) || strtab.type == kShtNobits
        || !readAt(file, strtab.offset, strtab.size, names))
        return QByteArray();
    const auto nameSize = static_cast<quint64>(names.size());
    const quint64 wanted = sizeof(kSectionName); // with its NUL
    for (quint64 i = 0; i < shnum; ++i) {
        Section s;
        if (!readSection(i, s))
            return QByteArray();
        // The name offset is checked first so that the subtraction cannot wrap. Comparing the NUL
        // too rejects longer names that merely start with the wanted one.
        if (s.type == kShtNobits || s.name >= nameSize || wanted > nameSize - s.name
            || std::memcmp(names.constData() + s.name, kSectionName, wanted) != 0)
            continue;
        QByteArray bytes;
        // The first section of that name decides: if it is too large or unreadable, the search
        // does not go on.
        if (s.size > kMaxBlockSize || !readAt(file, s.offset, s.size, bytes))
            return QByteArray();
        return bytes;
    }
    return QByteArray();
}

// Ignores case, and the first of several equal keys wins. A missing key gives a null string.
QString lookup(const QList<QPair<QString, QString>> &block, const QString &key)
{
    for (const auto &entry : block) {
        if (entry.first.compare(key, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return QString();
}

} // namespace

// The block is a run of NUL-terminated UTF-8 strings, key and value in turn. An empty key ends it,
// as does a string without its NUL; a key whose value is cut off is dropped, while an empty value
// is kept.
QList<QPair<QString, QString>> readVersionBlock(const QString &fileName)
{
    const QByteArray bytes = versionSection(fileName);
    QList<QPair<QString, QString>> block;
    qsizetype pos = 0;
    const auto next = [&](QString &out) {
        const qsizetype end = bytes.indexOf('\0', pos);
        if (end < 0)
            return false;
        out = QString::fromUtf8(bytes.constData() + pos, end - pos);
        pos = end + 1;
        return true;
    };
    for (;;) {
        QString key;
        QString value;
        if (!next(key) || key.isEmpty() || !next(value))
            break;
        block.append({key, value});
    }
    return block;
}

QDateTime FileBuildTime(const QString &fileName)
{
    const QString text = lookup(readVersionBlock(fileName), QStringLiteral("\\BuildTime"));
    QDateTime when = QDateTime::fromString(text, Qt::ISODate);
    // A text without a UTC offset is parsed as local time, so the conversion then depends on the
    // machine's time zone. A missing or malformed entry stays invalid.
    if (when.isValid())
        when = when.toUTC();
    return when;
}

} // namespace cvn

QString FileVersionValue(const QString &fileName, const QString &name)
{
    const auto block = cvn::readVersionBlock(fileName);
    const QString translation =
        cvn::lookup(block, QStringLiteral("\\VarFileInfo\\Translation")).trimmed();
    bool ok = false;
    const uint language = translation.left(4).toUInt(&ok, 16);
    // Eight hex digits are needed, four for the language and four for the code page; anything
    // after them is ignored.
    if (!ok || translation.size() < 8)
        return QString();
    const uint codePage = translation.mid(4, 4).toUInt(&ok, 16);
    if (!ok)
        return QString();
    const QString key = QStringLiteral("\\StringFileInfo\\%1%2\\")
                            .arg(language, 4, 16, QChar(u'0'))
                            .arg(codePage, 4, 16, QChar(u'0'))
                            .toUpper()
        + name;
    return cvn::lookup(block, key);
}
