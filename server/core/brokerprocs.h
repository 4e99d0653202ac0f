// The broker's own procedures: keep-alive, broker information, application contexts.
#pragma once

namespace cvn::srv {

class ProcedureRegistry;

void registerBrokerProcedures(ProcedureRegistry &registry);

} // namespace cvn::srv
