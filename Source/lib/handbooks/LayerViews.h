#pragma once
// Registration of the screen side of the layer grid: the layout managers
// in "System.Layouts", the control and view classes in "System.Views", the
// hidden form "FictiveForm", the dataset "FictiveDataset" and the view
// controllers.

#include <string>
#include <vector>

#include "lib/screens/ViewStd.h"

namespace vt {

// The view names (after "Платформа.Представления.") registered here, each
// with its control class.
struct TViewClassGroup {
  const char* Element;
  const char* ControlClass;
  bool Composite;
  // The view class (nil: the generic control view).
  TControlViewsFactory::TViewCreator Creator = nullptr;
  // Whether the control class is also registered under its own class name.
  bool ClassNameRow = true;
};
const std::vector<TViewClassGroup>& LayerViewGroups();

void InitModule_uLayerViews();

}  // namespace vt
