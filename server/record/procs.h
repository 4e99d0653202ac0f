// The record area's procedures: the anticoagulation record the program loads and saves.
#pragma once

namespace cvn::srv {

class ProcedureRegistry;

// The record load's procedures, and those of complicationprocs.cpp with them.
void registerRecordProcedures(ProcedureRegistry &registry);
// "QXKT3 COMPENT", complications filed alone (complicationprocs.cpp).
void registerComplicationProcedures(ProcedureRegistry &registry);
// "QXKT1 LOG", corrections of flowsheet entries (flowsheetprocs.cpp).
void registerFlowsheetProcedures(ProcedureRegistry &registry);

} // namespace cvn::srv
