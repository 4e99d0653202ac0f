#include "common/filecrc.h"

#include <QFile>

#include <array>
#include <memory>

namespace cvn {

namespace {

constexpr qsizetype kBlockSize = 0x3FFF;

constexpr std::array<quint32, 256> makeTable()
{
    std::array<quint32, 256> table {};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<quint32, 256> kTable = makeTable();

} // namespace

quint32 crc32Update(quint32 reg, const char *data, qsizetype size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    for (qsizetype i = 0; i < size; ++i)
        reg = kTable[(reg ^ p[i]) & 0xFF] ^ (reg >> 8);
    return reg;
}

} // namespace cvn

// Windows opened the file denying writers; POSIX has no such share mode, so a file written
// while it is read gives whatever bytes the reads see.
quint32 FileCrc32(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const auto buffer = std::make_unique<char[]>(cvn::kBlockSize);
    quint32 reg = 0xFFFFFFFFu;
    for (;;) {
        const qint64 got = file.read(buffer.get(), cvn::kBlockSize);
        if (got > 0)
            reg = cvn::crc32Update(reg, buffer.get(), got);
        if (got < cvn::kBlockSize)
            break;
    }
    return ~reg;
}
