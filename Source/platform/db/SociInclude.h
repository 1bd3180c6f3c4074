#pragma once
// SOCI with its Firebird back end, for the sources of this directory only.
// The installed SOCI configuration announces Boost integration; we use none
// of it (and Boost is not a dependency), so it is switched off here. This
// removes only optional template conveniences, nothing of the compiled
// library's interface.
#include <soci/soci-config.h>
#undef SOCI_HAVE_BOOST
#undef SOCI_HAVE_BOOST_DATE_TIME
#include <soci/soci.h>
#include <soci/firebird/soci-firebird.h>

#include <string>

namespace vt {
// Prepares a statement just allocated (soci::statement::alloc) on a
// connection whose transaction runs, as soci::statement::prepare does, but
// once: the back end prepares every text a first time only to learn its
// kind, which changes nothing for a text without named parameters. False,
// with the statement to be dropped, where that does not hold (a text with a
// colon, no running transaction) or the engine refused a step: the caller
// then prepares a new statement the back end's own way, which also gives
// the back end's own error.
bool PrepareStatementOnce(soci::statement& statement, soci::session& session, const std::string& sql);
// Runs a prepared statement as soci::statement::execute(true) does, with
// its conversions and its errors. The back end closes the statement's
// cursor before every run; a statement that returns no columns never has
// one, and the client library says so by raising and catching an error of
// its own, which the back end then ignores. For such a statement that
// close is answered as done here instead.
bool ExecuteStatement(soci::statement& statement);
}  // namespace vt
