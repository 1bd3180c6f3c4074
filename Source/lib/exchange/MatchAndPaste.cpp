/*
 * Pastes the clipboard into a layer by way of a buffer. A hidden grid with the columns of the
 * user's grid takes the clipboard text into the buffer's dataset, and the buffer is then merged
 * into the layer by its keys. The visible grid serves only as the column template and receives no
 * rows directly.
 */
#include "lib/exchange/MatchAndPaste.h"

#include <QClipboard>
#include <QGuiApplication>

#include "lib/behaviour/LayerBuffer.h"
#include "lib/foundation/LayerItf.h"
#include "lib/handbooks/GridCopyDetails.h"
#include "platform/controls/DrawingApplication.h"
#include "platform/controls/Forms.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/Exceptions.h"
#include "platform/grid/Grid.h"

namespace vt {

namespace {

// Merge of the pasted rows: by the buffer's keys, each change within the
// user's rights, role-4 fields too.
constexpr int kPasteMergeFlags = lbmAskCustomizer | lbmRole4;
// Pins the numeric value of the combined flags, so a change to either constant stops the build.
static_assert(kPasteMergeFlags == 1280);

}  // namespace

void TMatchAndPasteController::Perform(IParamValues* params) {
  if (!EnsureDrawingApplication()) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  // An empty clipboard ends the call quietly, even before the parameters are checked.
  if (!clipboard || clipboard->text().isEmpty()) return;
  CheckRequiredParams("TMatchAndPasteController", params, {"Слой", "Грид"});
  Ptr<ILayer> layer = params->Get_Value("Слой").AsItf<ILayer>();
  if (!layer) throw EVariantTypeCast("TMatchAndPasteController", "Perform", "параметр \"Слой\" не содержит слоя");
  auto* grid = ObjectOf<TCoolGrid>(params->Get_Value("Грид"));
  if (!grid) throw EVariantTypeCast("TMatchAndPasteController", "Perform", "параметр \"Грид\" не содержит грида");
  if (ClipboardHoldsExchangeDocument(63, {kExchangeDocumentsMarker, "<?xml"})) return;

  Ptr<TLayerBuffer> buffer = Make<TLayerBuffer>(layer, 0);
  {
    // The hidden form with its grid over the buffer; it goes when the rows
    // are in.
    TForm form;
    auto* hidden = new TCoolGrid();
    hidden->SetParent(&form);
    // Order and visibility are copied too, so that pasted cells meet the same column layout the
    // user sees.
    for (int i = 0; i < grid->ColumnCount(); ++i) {
      TColumn* from = grid->Columns(i);
      TColumn* to = hidden->AddColumn(from->FieldName, from->Title.Caption, from->Width);
      to->Title.Collapsed = from->Title.Collapsed;
      to->Options = from->Options;
      to->SetVisible(from->Visible());
    }
    hidden->SetDataSet(buffer->GetStaticSet());
    hidden->ColumnsChanged();
    hidden->PasteFromClipboard();
    // The grid lets go of the dataset before the form is destroyed, as the buffer outlives both
    // and is still needed for the merge.
    hidden->SetDataSet(nullptr);
  }
  buffer->GroupDataFromBuffer(layer, kPasteMergeFlags);
}

}  // namespace vt
