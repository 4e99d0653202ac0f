// The demo data files that init --demo reads: tab-separated text, one record a line, the
// first field naming the line's kind. Nothing of the demo clinic is built into the server.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace cvn::srv {

struct DemoLine
{
    QStringList fields;
    QString where; // "file:line: ", the prefix of every error about this line
    QString error;

    // Field i (1 = the first after the kind) trimmed; "-" is empty.
    QString at(int i) const
    {
        const QString f = fields.value(i).trimmed();
        return f == u"-" ? QString() : f;
    }
    bool fail(const QString &why)
    {
        error = where + why;
        return false;
    }
    // Field i as a day offset from today (see offsetDay); an empty field is no day.
    bool dayAt(int i, const QDate &today, QDate &out);
};

// Days in the demo files are offsets from the day of init ("+0" today, "-30" a month
// ago), so that a freshly made database is current. Empty text is no day (true, out
// invalid); false for text that is not a signed whole number.
bool offsetDay(const QString &text, const QDate &today, QDate &out);

// Reads the file line by line, skipping blank lines and "#" comments. A line with a field
// that holds "^", "|" or a control character is refused (result pieces are built from these
// texts, and such a character would shift every piece after it); every other line goes to
// perLine. Stops at the first refused line with its error.
bool readDemoFile(const QString &path, QString &error,
                  const std::function<bool(DemoLine &)> &perLine);

} // namespace cvn::srv
