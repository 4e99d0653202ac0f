/*
 * Names the files that belong to a database, writes and reads its lookup key as hexadecimal text,
 * and reports files whose mode lets other accounts in. Temporary copies of the hexadecimal text
 * are wiped after use; the secret itself stays with the caller.
 */
#include "server/core/keyfile.h"

#include "server/signon/secrets.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cvn::srv {

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

QString lookupKeyPath(const QString &databasePath)
{
    return databasePath + u".key";
}

QStringList databaseFiles(const QString &databasePath)
{
    return {databasePath, databasePath + u"-wal", databasePath + u"-shm",
            lookupKeyPath(databasePath)};
}

bool writeKeyFile(const QString &path, const QByteArray &secret, QString &error)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes creation fail if the name exists, and the mode is given at creation, so the
    // file never has wider permissions for a moment.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = path + u": " + systemError();
        return false;
    }
    QByteArray text = secret.toHex() + '\n';
    bool ok = ::write(fd, text.constData(), static_cast<size_t>(text.size())) == text.size();
    ok = ::fsync(fd) == 0 && ok;
    if (!ok)
        error = path + u": " + systemError();
    ::close(fd);
    wipe(text);
    // A partly written file must go, or O_EXCL would refuse the next attempt.
    if (!ok)
        ::unlink(name.constData());
    return ok;
}

bool readKeyFile(const QString &path, qsizetype secretBytes, QByteArray &secret, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = path + u": " + file.errorString();
        return false;
    }
    // For a 32-byte secret this reads up to 66 bytes: 64 digits and room for a two-character line
    // end.
    QByteArray text = file.read(secretBytes * 2 + 2).trimmed();
    secret = QByteArray::fromHex(text);
    // fromHex skips characters that are not hexadecimal, so the sizes and the round trip are
    // checked too; toLower lets upper-case digits pass.
    const bool ok = text.size() == secretBytes * 2 && secret.size() == secretBytes
        && secret.toHex() == text.toLower();
    wipe(text);
    if (!ok) {
        wipe(secret);
        error = path + u": not a lookup key file of this server";
    }
    return ok;
}

QString openToOthers(const QString &path)
{
    struct stat st
    { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // Keeps only the group and other bits: 0600 leaves nothing, 0640 is reported as readable, and
    // 0620 as open.
    const mode_t others = st.st_mode & (S_IRWXG | S_IRWXO);
    if (others == 0)
        return {};
    const QString mode = u"mode " + QString::number(st.st_mode & 07777, 8).rightJustified(4, u'0');
    if (others & (S_IRGRP | S_IROTH))
        return u"readable by other users (" + mode + u')';
    return u"open to other users (" + mode + u')';
}

} // namespace cvn::srv
