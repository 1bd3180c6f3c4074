#pragma once
// The data access a layer opens its rows through. The data-access unit
// serves it (TLayerDataAccess and its kinds for other databases); the layer
// and its manager reach it only through this interface.

#include <string>

#include "lib/foundation/LayerDescriptionItf.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/BaseObject.h"
#include "platform/host/Variables.h"

namespace vt {

class TStaticSet;

// First and last layer type of system layers.
inline constexpr int kFirstSystemLayerType = 99000000;
inline constexpr int kLastSystemLayerType = 99999999;

class ILayerDataAccess {
 public:
  virtual ~ILayerDataAccess() = default;

  // The query manager the data access reads through (not owned: the
  // creator keeps it alive).
  virtual void SetQueryManager(Ptr<IInterface> manager) = 0;
  virtual const Ptr<IInterface>& GetQueryManager() const noexcept = 0;

  // Opens the layer: builds its SELECT, runs it and moves the rows into
  // data, which ends open and keeps the SELECT as its SQL text.
  //   filter      where-condition without "where" (empty text: none); its
  //               parameters are bound
  //   aggregates  field name -> SQL aggregate function (may be nil)
  //   joins       extra join text (empty: none; any join selects distinct
  //               rows); its parameters are bound
  //   fieldList   explicit select list replacing the generated one
  //   groupFields comma list of field names to group by
  //   aggregate   group by the key fields, value fields as their maximum
  //   context     the layer's context
  virtual void OpenData(ILayerDescription* description, TStaticSet* data, const TSqlCondition& filter,
                        Ptr<IVariables> aggregates, const TSqlCondition& joins, const std::string& fieldList,
                        const std::string& groupFields, bool aggregate, Ptr<IVariables> context) = 0;
};

}  // namespace vt
