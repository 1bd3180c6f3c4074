#include "platform/db/DbSettings.h"

#include "platform/core/ObjectFactory.h"

namespace vt {

TDbSettings TDbSettings::FromSystemProperties() {
  TDbSettings s;
  auto take = [](const char* name, std::string& into) {
    if (SystemProperties::Has(name)) into = SystemProperties::Get(name);
  };
  take("Database", s.Database);
  take("Database.User", s.User);
  take("Database.Password", s.Password);
  take("Database.Role", s.Role);
  take("Database.CharSet", s.CharSet);
  return s;
}

bool TDbSettings::IsRemote() const {
  // "host:path" and "host/port:path"; a one-letter drive ("C:\...") and a
  // path whose colon comes after its first slash ("/data/a:b.fdb") are local.
  auto colon = Database.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  if (colon == 1 && Database.size() > 2 && (Database[2] == '\\' || Database[2] == '/')) return false;
  return Database[0] != '/' && Database[0] != '.';
}

}  // namespace vt
