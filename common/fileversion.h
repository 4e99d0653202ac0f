// The version block of an executable: the values an About box shows (CompanyName,
// FileVersion, InternalName, LegalCopyright, OriginalFilename, ProductName, Comments) and
// the build time, which the build writes into a section of the executable (".cvnver", see
// cmake/CorvaneVersion.cmake) the way a version resource is written into a Windows file.
#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

// The value `name` of the file's version block in the block's first language and code
// page (from "\VarFileInfo\Translation"): the entry "\StringFileInfo\" + language as 4
// hex digits + code page as 4 hex digits + "\" + name. Empty when the file is missing,
// unreadable, no ELF file, has no version block or no such value.
QString FileVersionValue(const QString &fileName, const QString &name);

namespace cvn {

// The key/value entries of the file's version block in their order; empty when there is
// none. The file is read with every offset and size checked, so a truncated or hostile
// file gives empty, never a fault.
QList<QPair<QString, QString>> readVersionBlock(const QString &fileName);

// When the file was built (UTC); invalid when the block has no build time.
QDateTime FileBuildTime(const QString &fileName);

} // namespace cvn
