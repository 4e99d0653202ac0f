// The CRC-32 of a whole file, as the About box shows it ("CRC: " and 8 hex digits).
#pragma once

#include <QString>

// The standard CRC-32 (IEEE 802.3 / zlib polynomial, reflected) of the file's bytes,
// read in blocks of 16,383 bytes through one buffer; 0 when the file cannot be opened.
quint32 FileCrc32(const QString &fileName);

namespace cvn {

// The same CRC over bytes in memory: crc32Update(0xFFFFFFFF, ...) ... then complement.
quint32 crc32Update(quint32 reg, const char *data, qsizetype size);

} // namespace cvn
