#pragma once
// Button sets from descriptions: the set layer (one record per set) and the
// button layer (one record per button), the factory "System.ToolBars"
// (caption "ПанелиКнопок") that turns a set's name into a holder of ready
// tool-button views sorted by "Индекс", and the controller
//
//   "Платформа.Представления.ПанелиКнопок.УстановитьПанелиКнопок"   Источник, Назначение
//
// that places every view of a holder into a tool bar. Clicks reach
// controllers through the tool-button views' own "Клик", connected by the
// button's name through the holder's "Элемент[" + "Название" + "]".

#include <string>
#include <vector>

#include "lib/foundation/CoreEntities.h"
#include "lib/screens/ScreensItf.h"
#include "platform/controls/ControlViews.h"
#include "platform/core/ObjectFactory.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kToolBarDefsAlias = "Платформа.Представления.ПанелиКнопок.ОписаниеПанелей";
inline constexpr const char* kToolBarButtonDefsAlias = "Платформа.Представления.ПанелиКнопок.ОписаниеКнопок";

struct IToolBarButtonDef : virtual IInterface {
  virtual int GetId() = 0;
  virtual int GetTbId() = 0;
  virtual std::string GetName() = 0;
  virtual std::string GetText() = 0;
  virtual std::string GetHint() = 0;
  virtual int GetImage() = 0;
  virtual int GetStyle() = 0;
  virtual int GetDown() = 0;
  virtual int GetIndex() = 0;
};

struct IToolBarDef : virtual IInterface {
  virtual int GetId() = 0;
  virtual std::string GetName() = 0;
  virtual int GetShowHint() = 0;
  // The buttons (IToolBarButtonDef), kept until the button layer changes.
  virtual Ptr<IList> GetToolBarButtons() = 0;
};

class TToolBarDef : public TRecordAdapter, public virtual IToolBarDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  int GetId() override { return RecordInt(this, "ИД"); }
  std::string GetName() override { return RecordText(this, "Название"); }
  int GetShowHint() override { return RecordInt(this, "ПоказыватьПодсказки"); }
  Ptr<IList> GetToolBarButtons() override;

 protected:
  void DoFinalize() override;

 private:
  Ptr<IList> buttons_;
};

class TToolBarButtonDef : public TRecordAdapter, public virtual IToolBarButtonDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  int GetId() override { return RecordInt(this, "ИД"); }
  int GetTbId() override { return RecordInt(this, "СсылкаНаПанельКнопок"); }
  std::string GetName() override { return RecordText(this, "Название"); }
  std::string GetText() override { return RecordText(this, "Текст"); }
  std::string GetHint() override { return RecordText(this, "Подсказка"); }
  int GetImage() override { return RecordInt(this, "Картинка"); }
  int GetStyle() override { return RecordInt(this, "Стиль"); }
  int GetDown() override { return RecordInt(this, "Нажата"); }
  int GetIndex() override { return RecordInt(this, "Индекс"); }
};

class TToolBarDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
};

class TToolBarButtonDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
};

// What "System.ToolBars" makes: the button views of one set in "Индекс"
// order. "Элемент" (read) maps the views' names to the views (a later view
// of a name replaces an earlier one there); "Объект" (read) is the holder
// itself.
class TButtonListHolder : public TEventedObject {
 public:
  TButtonListHolder();
  void Add(const Ptr<IView>& view);
  bool HintsOn() const { return hintsOn_; }
  void SetHintsOn(bool v) { hintsOn_ = v; }
  const std::vector<Ptr<IView>>& Buttons() const { return buttons_; }
  Ptr<TInterfaceMap> ButtonsByName() const { return byName_; }
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  Ptr<IList> EnumProps() override;

 protected:
  void DoFinalize() override;

 private:
  bool hintsOn_ = false;
  std::vector<Ptr<IView>> buttons_;
  Ptr<TInterfaceMap> byName_;
};

class TToolBarFactory : public TDynamicObjectFactory, public virtual IDescriptionSourceFactory {
 public:
  // Raises "Не удалось получить описание панели кнопок [N]. Возможно оно не
  // зарегистрировано." for a set name no record bears.
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  std::vector<std::string> GetSupportedClassNames() override;
  Ptr<IInterface> GetChild(const std::string& name) override;
  std::string GetComponentClassName() override { return kToolBarDefsAlias; }
  std::string GetComponentNameAttribute() override { return "Название"; }
};

class TToolBarInjectController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The holder of the set of that name (raises as CreateObject does).
Ptr<TButtonListHolder> BuildButtonListHolder(const std::string& name, const char* method);

void InitModule_UToolBarDef();

}  // namespace vt
