// The lexicon procedures of the diagnosis lookup: the frequency count, the concept and
// extended searches, the ICD-10-CM search and the code of an entry.
#pragma once

namespace cvn::srv {

class ProcedureRegistry;

void registerLexiconProcedures(ProcedureRegistry &registry);

} // namespace cvn::srv
