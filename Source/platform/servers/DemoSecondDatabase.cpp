#include "platform/servers/DemoSecondDatabase.h"

#include <filesystem>

#include "platform/db/Database.h"
#include "platform/db/QueryManager.h"

namespace vt {

std::string SecondDemoDatabasePath(const std::string& mainPath) {
  std::filesystem::path p(mainPath);
  const std::string stem = p.stem().string();
  return (p.parent_path() / (stem + ".second.fdb")).string();
}

std::string CreateSecondDemoDatabase(const TDbSettings& main, std::string_view schemaScript,
                                     std::string_view secondScript) {
  TDbSettings second = main;
  second.Database = SecondDemoDatabasePath(main.Database);
  std::filesystem::remove(second.Database);
  auto db2 = TDatabase::CreateFromScript(second, std::string(schemaScript) + "\n" + std::string(secondScript));
  db2->Close();

  auto db = Make<TDatabase>(main);
  db->Open();
  auto qm = Make<TQueryManager>(db);
  qm->ResetParams();
  // Stored by the main file's name ("*.second.fdb", "*.fdb"): the pool
  // takes "*" as the name of the main file it runs on and the path against
  // that file's folder, so a copy of the two files (also under a new name
  // beside the original) works on its own second file.
  const auto besideMain = [&](const std::string& path) {
    const std::filesystem::path mainPath(main.Database), p(path);
    const std::string stem = mainPath.stem().string(), name = p.filename().string();
    return name.compare(0, stem.size(), stem) == 0 ? "*" + name.substr(stem.size()) : name;
  };
  qm->CheckParamData("second", TDbFieldType::String, 0, Variant(besideMain(second.Database)));
  qm->CheckParamData("main", TDbFieldType::String, 0, Variant(besideMain(main.Database)));
  qm->ProcessQuery(false,
                   "update LayerData set StrField02 = replace(replace(StrField02, '{ВТОРАЯБАЗА}', ?), "
                   "'{ОСНОВНАЯБАЗА}', ?) where LayerRef = 8170000");
  qm->Finalize();
  db->Close();
  return second.Database;
}

std::string SignDemoDatabasePath(const std::string& mainPath) {
  std::filesystem::path p(mainPath);
  return (p.parent_path() / (p.stem().string() + ".sign.fdb")).string();
}

std::string CreateSignDemoDatabase(const TDbSettings& main, std::string_view signSchemaScript) {
  TDbSettings sign = main;
  sign.Database = SignDemoDatabasePath(main.Database);
  if (!main.IsRemote()) sign.Database = std::filesystem::absolute(sign.Database).string();
  std::filesystem::remove(sign.Database);
  auto db2 = TDatabase::CreateFromScript(sign, std::string(signSchemaScript));
  db2->Close();

  auto db = Make<TDatabase>(main);
  db->Open();
  auto qm = Make<TQueryManager>(db);
  qm->ResetParams();
  // A local file is named as the pool names its files ("*.sign.fdb": beside
  // the main file, under its name), so that a copy of the files works on its
  // own signature database.
  qm->CheckParamData("Path", TDbFieldType::String, 255,
                     Variant(main.IsRemote() ? sign.Database : std::string("*.sign.fdb")));
  qm->BeginUpdates();
  qm->ProcessQuery(false, "delete from HostSettings where ObjectID = -1 and SettingNo = 28");
  qm->ProcessQuery(false, "insert into HostSettings (ObjectID, SettingNo, SettingValue) values (-1, 28, ?)");
  qm->EndUpdates();
  qm->Finalize();
  db->Close();
  return sign.Database;
}

}  // namespace vt
