#pragma once
// Errors as a user of the command line reads them.

#include <string>

namespace vt {

// The one line a user of the command line reads for an error: a message
// the code's place names and the user cannot act on (a database file that
// cannot be opened, a layer of another database reached without a user) is
// said in the user's words, with the file or the option to give ("the
// database file "F" cannot be opened: REASON"); any other
// message as OneLineMessage gives it.
std::string UserErrorMessage(const std::string& message);

}  // namespace vt
