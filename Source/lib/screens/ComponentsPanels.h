#pragma once
// Component panels: described sets of tool buttons that a screen shows in
// one of its tool bars and exchanges at run time. A group ("Группы") lists
// the panels shown together (through "Группы.Состав"), a panel ("Панели")
// its buttons ("Компоненты"). The factories "Платформа.ПанелиИнструментов"
// (a group's model by the group's name) and "Платформа.ПанельИнструментов"
// (one panel by its name; bare panel names reach it too) build models that
// hold no visual objects: each element carries the view class to create,
// the view's properties and the delegates of the controllers connected to
// its events. Object paths reach an element as model, panel name, element
// name.
//
// Controllers (one shared instance each):
//   "Платформа.Интерфейсы.ПанелиИнструментов.СоздатьПредставление"      Модель, Подложка, [Кэш]
//   "Платформа.Интерфейсы.ПанелиИнструментов.УдалитьПредставление"      Модель, Подложка, Кэш
//   "Платформа.Интерфейсы.ПанелиИнструментов.ПодменитьОбработчикКнопки" Панель (the model),
//       Представление, Кнопка, НовыйОбработчик, [МаппингПараметров]
// The create controller makes one view per element (a view kept in the
// cache under "panel.element" is placed again as it is), fires
// "НастройкаКнопки" on the model for each new one and places a disabled
// separator "separator" + N after the panel at place N.

#include <string>
#include <vector>

#include "lib/foundation/CoreEntities.h"
#include "lib/screens/ScreensItf.h"
#include "platform/controls/ControlViews.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kPanelGroupsAlias = "Платформа.Интерфейсы.ПанелиИнструментов.Группы";
inline constexpr const char* kPanelGroupMembersAlias = "Платформа.Интерфейсы.ПанелиИнструментов.Группы.Состав";
inline constexpr const char* kPanelsAlias = "Платформа.Интерфейсы.ПанелиИнструментов.Панели";
inline constexpr const char* kPanelElementsAlias = "Платформа.Интерфейсы.ПанелиИнструментов.Компоненты";
inline constexpr const char* kToolButtonViewName = "Платформа.Представления.ПанельИнструментов.Кнопка";
inline constexpr const char* kNoPanelDescription = "TComponentsPanelsModel.Init: Описание компонентной панели отсутвует";
inline constexpr const char* kCustomizeButtonEvent = "НастройкаКнопки";
inline constexpr const char* kAfterInsertEvent = "ПослеВставки";

// ---------------------------------------------------------------------------
// Descriptions.

class TComponentsPanelElementsEntity : public TRecordAdapter {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string GetName() { return RecordText(this, "Name"); }
  std::string GetNote() { return RecordText(this, "Note"); }
  std::string GetText() { return RecordText(this, "Name"); }
  std::string GetHint() { return RecordText(this, "Подсказка"); }
  int GetImage() { return RecordInt(this, "Картинка"); }
  int GetStyle() { return RecordInt(this, "Стиль"); }
  int GetDown() { return RecordInt(this, "Нажата"); }
  int GetIndex() { return RecordInt(this, "Индекс"); }
};

class TComponentsPanelEntity : public TRecordAdapter {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string GetName() { return RecordText(this, "Name"); }
  std::string GetNote() { return RecordText(this, "Note"); }
  // The panel's button records, read anew on every call.
  Ptr<IList> GetComponentPanelElementsList();
};

class TComponentsPanelsEntity : public TRecordAdapter {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string GetName() { return RecordText(this, "Name"); }
  std::string GetNote() { return RecordText(this, "Note"); }
  // The panel records whose "ИД" one of the group's composition records
  // names, in the panel list's order.
  std::vector<Ptr<TComponentsPanelEntity>> GetComponentsPanelList();
};

class TComponentsPanelsEntityList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
};
class TComponentsPanelEntityList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
};
class TComponentsPanelElementsEntityList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
};

// ---------------------------------------------------------------------------
// The model.

struct IComponentsPanelElement : virtual IEventedObject {
  virtual int Get_X() = 0;
  virtual int Get_Y() = 0;
  virtual void Set_X(int v) = 0;
  virtual void Set_Y(int v) = 0;
  virtual void SetName(const std::string& v) = 0;
  virtual void SetProperties(const Ptr<IParamValues>& v) = 0;
  virtual std::string GetName() = 0;
  virtual Ptr<IParamValues> GetProperties() = 0;
  virtual void SetTypeName(const std::string& v) = 0;
  virtual std::string GetTypeName() = 0;
};

struct IComponentsPanel : virtual IInterface {
  virtual int Get_X() = 0;
  virtual int Get_Y() = 0;
  virtual void Set_X(int v) = 0;
  virtual void Set_Y(int v) = 0;
  virtual void SetComponents(const std::vector<Ptr<IComponentsPanelElement>>& v) = 0;
  virtual void SetName(const std::string& v) = 0;
  virtual void SetTypeName(const std::string& v) = 0;
  virtual const std::vector<Ptr<IComponentsPanelElement>>& GetComponents() = 0;
  virtual std::string GetTypeName() = 0;
  virtual std::string GetName() = 0;
};

struct IComponentsPanels : virtual IInterface {
  virtual void SetName(const std::string& v) = 0;
  virtual void SetPanels(const std::vector<Ptr<IComponentsPanel>>& v) = 0;
  virtual std::string GetName() = 0;
  virtual const std::vector<Ptr<IComponentsPanel>>& GetPanels() = 0;
};

class TComponentsPanelElement : public TEventedObject, public virtual IComponentsPanelElement {
 public:
  TComponentsPanelElement() : properties_(Make<TParamValues>()) {}
  int Get_X() override { return x_; }
  int Get_Y() override { return y_; }
  void Set_X(int v) override { x_ = v; }
  void Set_Y(int v) override { y_ = v; }
  void SetName(const std::string& v) override { name_ = v; }
  void SetProperties(const Ptr<IParamValues>& v) override { properties_ = v; }
  std::string GetName() override { return name_; }
  Ptr<IParamValues> GetProperties() override { return properties_; }
  void SetTypeName(const std::string& v) override { typeName_ = v; }
  std::string GetTypeName() override { return typeName_; }

 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
  void DoFinalize() override;

 private:
  Ptr<IParamValues> properties_;
  std::string name_, typeName_;
  int x_ = 0, y_ = 0;
};

class TComponentsPanel : public TBaseObject, public virtual IComponentsPanel {
 public:
  int Get_X() override { return x_; }
  int Get_Y() override { return y_; }
  void Set_X(int v) override { x_ = v; }
  void Set_Y(int v) override { y_ = v; }
  void SetComponents(const std::vector<Ptr<IComponentsPanelElement>>& v) override { components_ = v; }
  void SetName(const std::string& v) override { name_ = v; }
  void SetTypeName(const std::string& v) override { typeName_ = v; }
  const std::vector<Ptr<IComponentsPanelElement>>& GetComponents() override { return components_; }
  std::string GetTypeName() override { return typeName_; }
  std::string GetName() override { return name_; }
  // Element names (exact); replacing writes no event.
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;

 protected:
  void DoFinalize() override { components_.clear(); }

 private:
  std::vector<Ptr<IComponentsPanelElement>> components_;
  std::string typeName_, name_;
  int x_ = 0, y_ = 0;
};

class TComponentsPanels : public TEventedObject, public virtual IComponentsPanels {
 public:
  void SetName(const std::string& v) override { name_ = v; }
  void SetPanels(const std::vector<Ptr<IComponentsPanel>>& v) override { panels_ = v; }
  std::string GetName() override { return name_; }
  const std::vector<Ptr<IComponentsPanel>>& GetPanels() override { return panels_; }
  std::string Get_ObjectName() const override { return name_; }
  // Panel names (exact); appending a panel fires "ПослеВставки".
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;
  Ptr<IList> EnumConnectionPoints() override;

 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
  void DoFinalize() override;

 private:
  std::vector<Ptr<IComponentsPanel>> panels_;
  std::string name_;
};

// "Платформа.ПанелиИнструментов": the model of a group by its name.
class TComponentsPanelsFactory : public TDynamicObjectFactory, public virtual IDescriptionSourceFactory {
 public:
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  std::vector<std::string> GetSupportedClassNames() override;
  Ptr<IInterface> GetChild(const std::string& name) override;
  std::string GetComponentClassName() override { return kPanelGroupsAlias; }
  std::string GetComponentNameAttribute() override { return "Name"; }
};

// "Платформа.ПанельИнструментов": one panel by its name.
class TComponentsPanelFactory : public TDynamicObjectFactory, public virtual IDescriptionSourceFactory {
 public:
  bool ClassSupported(const std::string& className) override;
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  std::vector<std::string> GetSupportedClassNames() override;
  Ptr<IInterface> GetChild(const std::string& name) override;
  std::string GetComponentClassName() override { return kPanelsAlias; }
  std::string GetComponentNameAttribute() override { return "Name"; }
};

class TComponentPanelsInjectController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TComponentPanelsReInjectController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TComponentPanelsReplaceController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The topmost control of the control's parent chain (nil without parent);
// true when it is a form.
bool CheckParent(TControl* control, TControl*& topmost);

void InitModule_uComponentsPanels();

}  // namespace vt
