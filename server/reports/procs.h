// The reports area's procedures: "QXKT2 ALLGOAL", "QXKT2 PTAPPT" and "QXKT2 NOACT".
#pragma once

namespace cvn::srv {

class ProcedureRegistry;

void registerReportProcedures(ProcedureRegistry &registry);

} // namespace cvn::srv
