#pragma once
// The four image lists that the screens share, published as named objects
// of the object factory: "Представления.Ресурсы.Картинки.ИндикаторыЗаписей"
// (10 pictures), "…Кнопки" (674), "…СтатусыДокументовКельв" (5) and
// "…СвязиЗаписей" (7), all 16 × 16, and their holder "Представления.Ресурсы".
// The pictures are drawn by the system itself.

#include <memory>

#include "platform/core/BaseObject.h"

namespace vt {

class TImageList;

inline constexpr const char* kViewResourcesName = "Представления.Ресурсы";

class TViewResources : public TBaseObject {
 public:
  TViewResources();
  ~TViewResources() override;
  TImageList* RecordImages() const { return recordImages_.get(); }
  TImageList* Toolbar() const { return toolbar_.get(); }
  TImageList* KelvDocStatus() const { return kelvDocStatus_.get(); }
  TImageList* RecordLinks() const { return recordLinks_.get(); }

 private:
  std::unique_ptr<TImageList> recordImages_, toolbar_, kelvDocStatus_, recordLinks_;
};

// Makes the holder and registers the four lists (not owned by the
// registry) and then the holder (owned).
void InitModule_uViewResources();

}  // namespace vt
