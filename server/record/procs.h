// The record area's procedures: the anticoagulation record the program loads and saves.
#pragma once

namespace cvn::srv {

class ProcedureRegistry;

void registerRecordProcedures(ProcedureRegistry &registry);

} // namespace cvn::srv
