// Entry point of the Vantor library through which the host lists the
// databases of the multi-database pool: name, kind, driver, type, local
// and remote user, whether the pool holds a connection for that user, and
// whether the login is asked. Passwords are never listed.

#include <string>

#include "lib/dataaccess/MultiDb.h"
#include "lib/layer/LayerInfoEntry.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "lib/layer/LayerItf.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Words.h"

#define VT_EXPORT extern "C" __attribute__((visibility("default")))

VT_EXPORT int VtPoolList(void* project, int edition, const char* openAlias, VtInfoSink sink, void* context,
                         char* error, int errorSize) {
  using namespace vt;
  try {
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      // A layer opened first shows its connection as made.
      if (openAlias && *openAlias) {
        Ptr<ILayer> layer = m.CreateLayer(openAlias, TLayerOptions{});
        layer->Open(CoVariables::Create(), false);
        sink(3,
             ("открыт слой " + std::string(openAlias) + ": " +
              CountText(layer->GetData()->RecordCount(), "запись", "записи", "записей"))
                 .c_str(),
             context);
      }
      for (const char* h : {"База данных", "Вид", "Драйвер", "Тип", "Пользователь", "Пользователь в базе",
                            "Подключение", "Спросить"})
        sink(0, h, context);
      for (const TMDbListing& db : GetDataBasePool()->List()) {
        auto row = [&](const std::string& local, const std::string& remote, const std::string& state,
                       const std::string& ask) {
          for (const std::string& cell : {db.DbName, db.Kind, db.DriverName, db.DbType, local, remote, state, ask})
            sink(1, cell.c_str(), context);
          sink(2, "", context);
        };
        if (db.Users.empty()) row("", "", "нет пользователей", "");
        for (const auto& u : db.Users)
          row(u.LocalUser, u.RemoteUser, u.Connected ? "подключено" : "не подключено", u.AskLogin ? "да" : "нет");
      }
    });
    return 0;
  } catch (const std::exception& e) {
    std::string text = e.what();
    if (auto* b = dynamic_cast<const EBaseException*>(&e); b && !b->BareMessage().empty()) text = b->BareMessage();
    return CopyEntryError(error, errorSize, text);
  }
}
