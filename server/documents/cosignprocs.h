// The documents area's cosigner and consult procedures: whether a note needs a cosigner
// ("DQM REQUIRES COSIGNATURE"), the search for a cosigner ("QXWTPP GETCOS") and the user's
// default one ("QXWTPP GETDCOS"); the patient's pending consults ("QXKTX CONSULT") and their
// completion with a note ("QXKT CONCOMP").
#pragma once

namespace cvn::srv {

class ProcedureRegistry;

void registerCosignProcedures(ProcedureRegistry &registry);
void registerConsultProcedures(ProcedureRegistry &registry);

} // namespace cvn::srv
