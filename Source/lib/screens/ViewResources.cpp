/*
 * Draws four sets of small glyph pictures in code and publishes them by name through the object
 * factory. The holder draws all four when it is constructed and owns them, while the registry
 * receives plain pointers to them. The lists therefore stay usable only as long as the holder
 * lives, which is why the holder itself is registered too, as owned.
 */
#include "lib/screens/ViewResources.h"

#include "platform/controls/ObjectRefs.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/ObjectFactory.h"

namespace vt {

namespace {

// Pictures of plain coloured squares, each with a letter or digit, so that
// neighbouring pictures differ.
std::unique_ptr<TImageList> drawn(int count, const int* colours, int colourCount) {
  static const char* const kMarks[] = {"", "A", "B", "C", "D", "E", "F", "G", "H", "K", "M", "N", "P", "R",
                                       "S", "T", "X", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  auto list = std::make_unique<TImageList>(16, 16);
  // The colour changes with every picture and the mark only after a full round of colours. With 8
  // colours, pictures 0 to 7 have no mark, 8 to 15 carry "A", and picture 208 (8 × 26 marks) looks
  // like picture 0 again.
  for (int i = 0; i < count; ++i)
    list->AddGlyph(colours[i % colourCount], kMarks[(i / colourCount) % (sizeof kMarks / sizeof *kMarks)]);
  return list;
}

constexpr int kColours[] = {0x2E7D32, 0xC62828, 0x1565C0, 0xF9A825, 0x6A1B9A, 0x00838F, 0x5D4037, 0x616161};

}  // namespace

TViewResources::TViewResources()
    : recordImages_(drawn(10, kColours, 8)),
      toolbar_(drawn(674, kColours, 8)),
      kelvDocStatus_(drawn(5, kColours, 8)),
      recordLinks_(drawn(7, kColours, 8)) {}

// Defined here, where TImageList is complete; the header only declares it, and unique_ptr needs
// the full type to delete it.
TViewResources::~TViewResources() = default;

void InitModule_uViewResources() {
  auto resources = Make<TViewResources>();
  const std::pair<const char*, TImageList*> lists[] = {
      {"Представления.Ресурсы.Картинки.ИндикаторыЗаписей", resources->RecordImages()},
      {"Представления.Ресурсы.Картинки.Кнопки", resources->Toolbar()},
      {"Представления.Ресурсы.Картинки.СтатусыДокументовКельв", resources->KelvDocStatus()},
      {"Представления.Ресурсы.Картинки.СвязиЗаписей", resources->RecordLinks()},
  };
  for (const auto& [name, list] : lists) ObjectFactory().RegisterObject(name, ObjectValue(list).AsInterface(), false);
  ObjectFactory().RegisterObject(kViewResourcesName, Ptr<IInterface>(static_cast<IObject*>(resources.get())), true);
}

}  // namespace vt
