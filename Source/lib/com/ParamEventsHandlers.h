#pragma once
// The parameter-event handler objects ("Vozadi.<coclass>") the host's
// parameter panel sends a parameter's events to: the base passes values
// through; the others handle classifier masks, text masks, enumerations
// shown as check items, pick lists of name=value items, the choice of a
// user, and scripts of the host's script language below a macro folder.

#include <memory>
#include <string>

#include "lib/com/VozadiTypeLib.h"
#include "platform/host/ParamsPanel.h"
#include "platform/servers/OleQueryManager.h"

namespace vt {
class TControllerDelegate;
}

namespace vt::vz {

inline constexpr const char* kUserHandbookCaption = "Выбор пользователя";
inline constexpr const char* kClearText = "Очистить";

class TParamEventsHandler : public TBaseObject, public TDispatchImpl, public virtual IParamEventsHandler {
 public:
  TParamEventsHandler();
  ~TParamEventsHandler() override;

  void OnEditButtonClick(Ptr<IDispatch> sender) override;
  void Init(const AutoVariant& project) override;
  void OnGetValue(Ptr<IDispatch> prop, AutoVariant& openText) override;
  void OnSetValue(Ptr<IDispatch> prop, AutoVariant& openText) override;
  void OnGetResult(Ptr<IDispatch> sender, AutoVariant& result) override;
  void OnSetCheckState(Ptr<IDispatch> prop, AutoVariant& result) override;

  const Ptr<IInterface>& Project() const { return project_; }
  TImplQueryManager* QueryManager() const { return queryManager_.get(); }

 protected:
  explicit TParamEventsHandler(const DispInterface& itf);
  virtual void EditButtonClick(IParam& param) {}
  virtual void SetValue(IParam& param, AutoVariant& text) {}
  virtual void GetValue(IParam& param, AutoVariant& text);
  virtual void GetResult(IParam& param, AutoVariant& result);
  virtual void SetCheckState(IParam& param, AutoVariant& result) {}
  virtual void InitHandler(const AutoVariant& project);

 private:
  void FreeQueryManager();
  Ptr<IInterface> project_;
  Ptr<TImplQueryManager> queryManager_;
};

class TMaskParamEventsHandler : public TParamEventsHandler {
 protected:
  void SetValue(IParam& param, AutoVariant& text) override;
  void GetResult(IParam& param, AutoVariant& result) override;
};

class TStrMaskParamEventsHandler : public TParamEventsHandler {
 protected:
  void SetValue(IParam& param, AutoVariant& text) override;
};

class TEnumParamEventsHandler : public TParamEventsHandler {
 protected:
  void SetValue(IParam& param, AutoVariant& text) override;
  void GetResult(IParam& param, AutoVariant& result) override;
};

class TPickListValParamEventsHandler : public TParamEventsHandler {
 protected:
  void SetValue(IParam& param, AutoVariant& text) override;
  void GetResult(IParam& param, AutoVariant& result) override;
};

class TUserParamEventsHandler : public TParamEventsHandler {
 protected:
  void EditButtonClick(IParam& param) override;
  void SetValue(IParam& param, AutoVariant& text) override;
  void GetResult(IParam& param, AutoVariant& result) override;
};

class TDravoParamEventsHandler : public TParamEventsHandler, public virtual IDravoParamEventsHandler {
 public:
  TDravoParamEventsHandler();
  ~TDravoParamEventsHandler() override;
  // The five delegates over the folders below Path in the project's macro
  // tree; Path must be relative to it ("..", absolute paths and a leading
  // "\" are refused).
  void InitPath(const std::string& path) override;

 protected:
  void EditButtonClick(IParam& param) override;
  void SetValue(IParam& param, AutoVariant& text) override;
  void GetValue(IParam& param, AutoVariant& text) override;
  void GetResult(IParam& param, AutoVariant& result) override;
  void SetCheckState(IParam& param, AutoVariant& result) override;

 private:
  void Exchange(TControllerDelegate* delegate, IParam& param, const char* name, AutoVariant& value);
  Ptr<TControllerDelegate> editButton_, setValue_, getValue_, getResult_, setCheck_;
};

// Registers the six classes by ProgID "Vozadi.<coclass>".
void RegisterParamEventsHandlers();

}  // namespace vt::vz
