#pragma once
// The record-links column of a layer grid: a narrow first column that
// draws one small picture per kind of link of each record, hints the kinds
// and opens the record-links window. "Платформа.Слои.ОтображениеПоляСвязейНаИнтерфейсе"
// switches it on and off.

#include <functional>
#include <string>

#include "platform/core/Interface.h"
#include "platform/itf/Controller.h"
#include "platform/core/Variant.h"
#include "platform/grid/Grid.h"

namespace vt {

class TStaticSet;
class TField;

inline constexpr const char* kRecordLinksColumnName = "__RecordLinks__";

// The image column of the links: the pictures come from the image-indices
// callback (an array of indexes, or one index), drawn side by side and
// centred in the cell.
class TRecordLinksColumn : public TColumn {
 public:
  using TColumn::TColumn;
  std::function<Variant(TRecordLinksColumn*)> OnGetImageIndices;
  std::function<void(TRecordLinksColumn*, std::string& hint)> OnCheckHint;
  std::function<void(TRecordLinksColumn*)> OnHandbook;
  bool DrawsCells() const override { return true; }
  bool DrawCell(QPainter& painter, const QRect& rect) override;
  // The pictures' places in a cell (left edges), as drawing puts them.
  std::vector<int> ImageLefts(const QRect& rect, const Variant& indices) const;
  // The owner of the column's handler (freed with the column).
  std::shared_ptr<void> Handler;
};

// Reads the links of the records of a layer's dataset (indexed by
// "LeftID;LinkType").
class TRecordColumnHandler {
 public:
  TRecordColumnHandler(TRecordLinksColumn* column, const Ptr<TStaticSet>& links, const Ptr<TStaticSet>& data);
  // The hint lines of the current record's kinds of links.
  std::string CheckHintInfo();
  // The pictures of the current record: Null, or an array of indexes.
  Variant GetImageIndices();
  // Opens the record-links window over the records and the links.
  void ShowHandbook();

 private:
  bool hasLink(long long id, int type);
  bool hasProduced(long long id);
  long long currentId();
  Ptr<TStaticSet> fData, fLinks;
  std::string fldID = "ID";
};

// The switch of the record-links column by its class name (the layer
// views' table names it); raises EClassNotSupported for another name.
Ptr<IController> NewRecordLinksController(const char* className);

}  // namespace vt
