#pragma once
// Copying a record with its details from a document grid to the clipboard
// and pasting such a copy back. The handler only adds the two commands to
// the grid's context menu and turns them into the events "КопироватьДетали"
// and "ВставитьДетали" of the topmost (caption) layer: whatever that
// layer's description connects to them writes and reads the exchange
// document. A clipboard text that holds no exchange document is pasted by
// the grid its own way; the text is never parsed here.
//
//   Perform("Платформа.Представление.Грид.ОбработчикиКопированияДетали",
//           {"Слой": layer, "Грид": ObjectValue(grid)});   // a new handler per grid

#include <QPointer>
#include <QWidget>
#include <initializer_list>
#include <memory>
#include <string>

#include "lib/foundation/LayerItf.h"
#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

class TCoolGrid;

inline constexpr const char* kGridCopyDetailHandlerName = "Платформа.Представление.Грид.ОбработчикиКопированияДетали";
inline constexpr const char* kCopyDetailsItemCaption = "Копировать запись с деталями";
inline constexpr const char* kPasteDetailsItemCaption = "Вставить запись с деталями";
inline constexpr const char* kCopyDetailsEvent = "КопироватьДетали";
inline constexpr const char* kPasteDetailsEvent = "ВставитьДетали";
// What marks an exchange document on the clipboard.
inline constexpr const char* kExchangeDocumentsMarker = "<Документы>";

// Requires "Слой" and "Грид" (the grid as an object reference); optional
// "Меню" (a popup menu as an object reference; else the grid's own, made
// when the grid has none). A second Perform only renews the handlers of
// the two items.
class TGridCopyDetailHandler : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  // The two menu commands.
  void CopyDetails();
  void PasteDetails();

 protected:
  void DoFinalize() override;

 private:
  Ptr<ILayer> layer_;
  QPointer<QWidget> grid_;
};

// Whether the clipboard's text holds an exchange document: a text whose
// block (UTF-16 with its terminator) is larger than 128 bytes and whose
// first prefixLength characters hold one of the markers. The grid's paste
// of details looks at 127 characters for "<Документы>"; the paste with
// matching at 63 for "<Документы>" or "<?xml".
bool ClipboardHoldsExchangeDocument(int prefixLength = 127,
                                    std::initializer_list<const char*> markers = {kExchangeDocumentsMarker});

}  // namespace vt
