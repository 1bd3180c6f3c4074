#pragma once
// Texts that differ between the SQL dialects of the query managers. The
// InterBase texts are run on Firebird; the Oracle ones are built the same
// way and only handed out as text.

#include <string>
#include <string_view>

#include "platform/db/DbSettings.h"

namespace vt {

// True for a plain SQL name: a Latin letter, then Latin letters, digits, "_"
// or "$", at most 63 characters. Names of database objects that cannot be
// bound as parameters (generators) must pass this test before they are put
// into a statement.
bool IsSqlIdentifier(std::string_view name);

// A text put into a /* */ comment of a statement: every "*/" becomes
// "* /", so the text cannot end the comment early.
std::string SqlCommentText(std::string_view text);

// The select that draws the next value of a generator into the column
// "Gen": "select Gen_Id(<name>, <step>) Gen from Single", and for Oracle
// "select <name>.NextVal Gen from Single" (a sequence has its own step).
// Raises EIllegalArgumentException for a name that is not an identifier.
std::string GeneratorSelectText(TSqlDialect dialect, const std::string& generatorName, int step);

// The database type the probe answers: 1 where the empty string is null
// (Oracle), else 0.
int DbTypeOfDialect(TSqlDialect dialect);
// The probe itself, with 1 and 0 in its two branches.
std::string DbTypeProbeText();

}  // namespace vt
