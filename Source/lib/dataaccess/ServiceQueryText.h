#pragma once
// Texts of the query managers that are not backed by SQL (the script
// workplace and the data service port) and the login texts of the
// multi-database pool's connections.

#include <string>
#include <utility>
#include <vector>

#include "platform/core/Variant.h"

namespace vt {

// Kind of a statement: -1 none, 0 select, 1 update, 2 delete, 3 insert.
struct TParsedServiceQuery {
  int Kind = -1;
  std::string Table;
};
// Tokens are split at blanks, commas and line breaks; the first keyword
// decides the kind (a comment before it is passed over); the table is the
// first token after "from" (select, delete), after the keyword (update) or
// after "into" (insert). A table written in double quotes loses them.
TParsedServiceQuery ParseServiceQuery(const std::string& sql);

// The condition of the first line holding "where " as the data service
// takes it: "ld." dropped outside quoted values, "starting" and
// "containing" turned into "like" with "*" patterns, brackets closed up.
// Commas and quoted values stay whole ("ID in (1,2)" stays as it is).
std::string WebServiceCriteria(const std::string& sql);
// The same condition as the script workplace takes it: items name=value
// joined by commas, a range written low-high:
//   where (ld.A = 1) and (ld.B between 2 and 5)  ->  A=1,B=2-5
std::string DravoCriteria(const std::string& sql);

// A statement with its "?" marks (outside quoted texts) replaced by the
// values as SQL literals (texts quoted, quotes doubled; null as null).
// Used only for the texts handed to the services, which parse them again
// and bind every literal.
std::string RenderLiterals(const std::string& text, const std::vector<Variant>& values);
// The same with named marks: every ":name" or "~name" (the marks of
// rendered conditions) outside quoted texts whose name (letter case
// ignored) has a value becomes that value as a literal; other marks stay as
// they are. For conditions handed to a service as text.
std::string RenderNamedLiterals(const std::string& text, const std::vector<std::pair<std::string, Variant>>& params);
// A value as a literal of those texts: null, a number, 1 or 0 for a
// boolean, else a quoted text with its quotes doubled.
std::string ServiceLiteral(const Variant& v);

// The parameters of an update as the data service takes them:
// <?xml version="1.0"?><Record><A>1</A><B></B></Record>. Each name once, at
// its first place, with the value of its first occurrence; names and values
// are escaped as XML. Empty without parameters.
std::string SerializeServiceParams(const std::vector<std::pair<std::string, std::string>>& params);

// The login text of an OLE DB connection string (DbParams holding
// "SQLOLEDB"): its items with "User ID" and "Password" set (an existing item
// of either name, in any letter case and with "$" or a blank between the
// words, is replaced; an empty value removes it). Values are written by the
// connection-string rules: a value holding ";", a quote or leading or
// trailing blanks is enclosed in quotes, so any password comes back as it
// was given.
std::string OleDbLoginText(const std::string& dbParams, const std::string& user, const std::string& password);
// Reads a connection string back into name=value items (quoted values
// unquoted).
std::vector<std::pair<std::string, std::string>> ParseConnectionString(const std::string& text);
// The login text of other database connections: DbParams as comma text of
// name=value items with "DATABASENAME" = "QvDb" + id, "DRIVERNAME",
// "USER NAME" and "PASSWORD" set (replaced or appended; empty removes),
// one item a line, each ended by CR LF.
std::string BdeLoginText(const std::string& dbParams, const std::string& driverName, int id,
                         const std::string& user, const std::string& password);
// Reads a login text of one item a line back (name=value, first "=").
std::vector<std::pair<std::string, std::string>> ParseLoginLines(const std::string& text);

}  // namespace vt
