// The heading the program files ("QXKT1 ADDTOP"), the reminder filed alone ("QXKT2 REMIND")
// and the team list ("QXKT1 TERASE").
#pragma once

namespace cvn::srv {

class ProcedureRegistry;

void registerHeadingProcedures(ProcedureRegistry &registry);

} // namespace cvn::srv
