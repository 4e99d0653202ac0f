// The sign-on scramble applied to codes and context names before they are sent. It is
// what the server speaks, not protection: the table is shared with the server.
#pragma once

#include <QString>
#include <QStringList>

// The 20 rows of the scramble table, each a permutation of the 94 printable ASCII
// characters "!" to "~" (built from broker/cipher-table.txt).
const QStringList &ScrambleTable();

QString Encrypt(const QString &text);
QString Decrypt(const QString &scrambled);
