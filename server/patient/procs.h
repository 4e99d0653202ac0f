// The patient area's procedures: the patient at start-up, the chart lock, and the clinics
// with their parameter records, indications and appointments.
#pragma once

namespace cvn::srv {

class ProcedureRegistry;

void registerPatientProcedures(ProcedureRegistry &registry);

} // namespace cvn::srv
