// The sign-on area's procedures: the "PBS" procedures and the user's security keys.
#pragma once

namespace cvn::srv {

class ProcedureRegistry;

void registerSignonProcedures(ProcedureRegistry &registry);

} // namespace cvn::srv
