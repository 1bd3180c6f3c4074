#pragma once
// The data access of a database of type "WEBSERVICE" in the multi-database
// pool. It sends no SQL: it gathers the settings of the data service and of
// the layer's table from the system layers "Платформа.БазыДанных.Сервисы"
// (detail "Платформа.БазыДанных.Сервисы.Таблицы") and
// "Платформа.БазыДанных.URL", puts the connection parameters and the
// parameter mappings into the layer's context and hands the open to the
// handler controller the settings name, which fills the layer's dataset.

#include <string>
#include <vector>

#include "lib/dataaccess/LayerDataAccess.h"

namespace vt {

inline constexpr const char* kWebServicesLayer = "Платформа.БазыДанных.Сервисы";
inline constexpr const char* kWebServiceTablesLayer = "Платформа.БазыДанных.Сервисы.Таблицы";
inline constexpr const char* kWebUrlLayer = "Платформа.БазыДанных.URL";

class TWebLayerDataAccess : public TLayerDataAccess {
 public:
  // params: comma text of name=value items (the database's "ПараметрыБД").
  TWebLayerDataAccess(std::string params, std::string login, std::string password, std::string dbName);
  ~TWebLayerDataAccess() override;

  void OpenData(ILayerDescription* description, TStaticSet* data, const TSqlCondition& filter,
                Ptr<IVariables> aggregates, const TSqlCondition& joins, const std::string& fieldList,
                const std::string& groupFields, bool aggregate, Ptr<IVariables> context) override;

  const std::string& DbName() const { return dbName_; }

 private:
  std::string params_, login_, password_, dbName_;
  std::vector<std::string> paramList_;
};

// Applies one mapping (comma text of name=value items) to the context;
// names mapped to "<!--NULL-->" are removed and gathered in nulls, which
// shields them from later mappings.
void ApplyWebParamMapping(IVariables& context, const std::string& mapping, std::vector<std::string>& nulls);

}  // namespace vt
