// The files that hold the server's secrets and data on disk: the database with its -wal
// and -shm files, and the lookup key beside it. All are private to the server's account;
// the key is kept out of the database so that a copy of the database alone tells nothing.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace cvn::srv {

// The lookup key file of a database: FILE.key beside FILE.
QString lookupKeyPath(const QString &databasePath);
// The database file, its -wal and -shm files and its key file.
QStringList databaseFiles(const QString &databasePath);

// Writes a new key file, readable by the owner only. Refuses to replace an existing file.
bool writeKeyFile(const QString &path, const QByteArray &secret, QString &error);
// Reads a key file of exactly secretBytes bytes (written as hexadecimal).
bool readKeyFile(const QString &path, qsizetype secretBytes, QByteArray &secret, QString &error);

// Why the file may not be served ("readable by other users (mode 0644)"), or empty text
// when it is private to its owner or does not exist.
QString openToOthers(const QString &path);

} // namespace cvn::srv
