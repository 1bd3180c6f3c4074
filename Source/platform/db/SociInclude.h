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
