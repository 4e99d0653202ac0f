// The visit area's procedures: the visit filed or temp-saved ("QXKT1 COMPTEST"), a new
// patient entered in the clinic ("QXKT1 PTENTER"), and lab orders ("QXKT ORDER").
#pragma once

namespace cvn::srv {

class ProcedureRegistry;

void registerVisitProcedures(ProcedureRegistry &registry);

} // namespace cvn::srv
