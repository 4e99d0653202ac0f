// The clinical document procedures of the progress notes: "QXKT SIGCHECK" (the user's
// electronic signature code), "DQM CREATE RECORD", "DQM UPDATE RECORD", "DQM SIGN RECORD"
// and "DQM DELETE RECORD".
#pragma once

namespace cvn::srv {

class ProcedureRegistry;

void registerDocumentProcedures(ProcedureRegistry &registry);

} // namespace cvn::srv
