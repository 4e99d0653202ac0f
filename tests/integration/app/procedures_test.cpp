// The repository's server answers every procedure the program calls: the list is read from
// the program's sources at build time and checked against tessel-server's registry.
#include "program_procedures.h"
#include "server/core/procedures.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramProcedures, TesselServerAnswersEveryProcedureTheProgramCalls)
{
    cvn::srv::ProcedureRegistry registry;
    cvn::srv::registerAllProcedures(registry);
    int checked = 0;
    for (const char *name : kProgramProcedures) {
        const QString procedure = QString::fromLatin1(name);
        EXPECT_NE(registry.find(procedure), nullptr) << name << " is not registered";
        ++checked;
    }
    // The scan of the sources found the start-up calls at least.
    EXPECT_GE(checked, 10);
}

} // namespace
