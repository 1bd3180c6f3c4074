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
  // Stored by name: the pool takes a relative path against the folder of the
  // main file, so a copy of the two files works on its own second file.
  const auto fileName = [](const std::string& path) { return std::filesystem::path(path).filename().string(); };
  qm->CheckParamData("second", TDbFieldType::String, 0, Variant(fileName(second.Database)));
  qm->CheckParamData("main", TDbFieldType::String, 0, Variant(fileName(main.Database)));
  qm->ProcessQuery(false,
                   "update LayerData set StrField02 = replace(replace(StrField02, '{ВТОРАЯБАЗА}', ?), "
                   "'{ОСНОВНАЯБАЗА}', ?) where LayerRef = 8170000");
  qm->Finalize();
  db->Close();
  return second.Database;
}

}  // namespace vt
