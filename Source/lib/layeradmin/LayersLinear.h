#pragma once
// The linear layer form: one layer of the data engine in a grid, chosen on
// the host's parameter panel or fixed by the host (action 105 with the
// alias), opened with the panel's version conditions and editable by the
// user's rights. It reaches the engine only through the project's
// ILayersMan and IspLayer, the parameter collection and the shared object
// factory (layers by alias, "LayersEntityManager").
//
//   host: Set_Project, Init, ExecAction(105, "НСИ.ВидыРасходов"), Activate,
//         DoPrimary (shows the layer), ... Done.

#include <string>

#include "lib/foundation/LayerItf.h"
#include "platform/host/AxForms.h"
#include "platform/itf/Controller.h"

namespace vt {
class TCoolGrid;
class TPanel;
namespace vz {
struct ILayersMan;
struct IspLayer;
}  // namespace vz
}  // namespace vt

namespace vt::la {

inline constexpr TGuid kClsidLayersLinear = TGuid::Parse("{DC47848F-48F9-439E-BE91-1A1C0A612630}");
// The host's action that fixes the layer by alias.
inline constexpr int kActionFixedAlias = 105;
// Right 7 (changing a layer's data) on object kind 14000000 (a layer).
inline constexpr int kLayerEditRight = 7;
inline constexpr std::int64_t kLayerObjectKind = 14000000;
inline constexpr const char* kLockFieldRight = "Права на редактирование поля  \"Блокировка\"";

class TaxLayersLinear;

// Fills a new record's "OwnerUser" and "ExecuterUser" (where the layer has
// them) with the current user's identifier; connected to "НоваяЗапись".
class TLayersLinearNewRecordController : public TBaseObject, public virtual IController {
 public:
  explicit TLayersLinearNewRecordController(std::int64_t userID) : userID_(userID) {}
  void Perform(IParamValues* params) override;

 private:
  std::int64_t userID_;
};

class TaxLayersLinear : public TaxTemplateDB {
 public:
  explicit TaxLayersLinear(TComServerObject* server);
  ~TaxLayersLinear() override;

  static void Register(TComServerObject& server);

  void GetAxInfo(TGuid& clsid) override { clsid = kClsidLayersLinear; }
  std::string SectionClassName() const override { return "TaxLayersLinear"; }
  bool CanAction(int action, const AutoVariant& params) override;
  AutoVariant ExecAction(int action, const AutoVariant& params) override;

  // The fixed layer identifier when there is one, else the panel's.
  Variant GetCurrentLayerIdent() const;
  const std::string& FixedAlias() const { return fixedAlias_; }
  const Variant& FixedLayerID() const { return fixedLayerID_; }
  const Variant& PanelLayerID() const { return panelLayerID_; }
  const Ptr<ILayer>& Layer() const { return layer_; }
  // The conditions the layer was last opened with.
  const Ptr<IVariables>& LastConditions() const { return conditions_; }
  TCoolGrid* Grid() const { return grid_; }
  TMainMenu* LayersMenu() const { return menu_.get(); }

  // The kept rights object, or the project's; raises without one.
  Ptr<IRightInfo> GetRightInfo();
  // Detaches the shown layer and creates the current one by alias.
  void InitCurrentLayer();

  // The cache items: the settings (the shared factory and the layers'
  // entity manager; errors are swallowed), the layers' descriptions (the
  // project's ILayersMan; raises without it), both.
  void RefreshSettings();
  void RefreshMeta();
  void RefreshAll();

 protected:
  void InitializeItf() override;
  void ActivateInterface() override;
  void TemplatePrimary(AutoVariant& result) override;
  void CloseConnections() override;

 private:
  void BuildMenu();
  void MenuClick(void (TaxLayersLinear::*action)());
  void Detach();
  void ShowLayerInGrid();

  TPanel* view_ = nullptr;
  TCoolGrid* grid_ = nullptr;
  std::unique_ptr<TMainMenu> menu_;
  Ptr<ILayer> layer_;
  Ptr<IController> newRecord_;
  Ptr<vz::IspLayer> panel_;
  Ptr<vz::ILayersMan> man_;
  Ptr<IRightInfo> rights_;
  Ptr<IVariables> conditions_;
  std::string fixedAlias_;
  Variant fixedLayerID_;
  Variant panelLayerID_;
};

}  // namespace vt::la
