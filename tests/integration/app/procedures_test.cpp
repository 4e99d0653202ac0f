// The repository's server answers every procedure the program calls: the list is read from
// the program's sources at build time and checked against tessel-server's registry.
#include "program_procedures.h"
#include "server/core/procedures.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// Called only for a progress note of this run, which the program cannot create yet; the
// server procedures of the notes land with them, and this list then empties.
const QSet<QString> &waitingForTheNotes()
{
    static const QSet<QString> names {QStringLiteral("DQM DELETE RECORD"),
                                      QStringLiteral("DQM UPDATE RECORD")};
    return names;
}

TEST(ProgramProcedures, TesselServerAnswersEveryProcedureTheProgramCalls)
{
    cvn::srv::ProcedureRegistry registry;
    cvn::srv::registerAllProcedures(registry);
    int checked = 0;
    for (const char *name : kProgramProcedures) {
        const QString procedure = QString::fromLatin1(name);
        if (waitingForTheNotes().contains(procedure)) {
            EXPECT_EQ(registry.find(procedure), nullptr)
                << name << " is registered now: take it off the waiting list";
            continue;
        }
        EXPECT_NE(registry.find(procedure), nullptr) << name << " is not registered";
        ++checked;
    }
    // The scan of the sources found the start-up calls at least.
    EXPECT_GE(checked, 10);
}

} // namespace
