/*
 * Makes controls from class names and wraps them for layout. Loading the unit puts the names of
 * StdControlClassNames into the ControlClasses registry, with creators taken from a lookup table.
 * TControlDefaultFactory works in layers on top of that: GetControlLayoutAdapter calls GetControl,
 * which calls CreateControlInstance when the storage holds no control of that name. A class
 * already registered under a name wins over the one offered here. The storage is optional, and
 * without it GetControl makes a new control on each call.
 */
#include "lib/foundation/ControlSourceStd.h"

#include <functional>
#include <map>

#include "platform/controls/Forms.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

template <class C>
TControlCreator creator() {
  // C must derive from TControl and have a constructor without arguments. The result is a raw
  // pointer without an owner.
  return [] { return static_cast<TControl*>(new C()); };
}

// The classes behind the names; a nil creator marks a class that is not a
// control.
TControlCreator creatorOf(const std::string& name) {
  // Built on the first call, so the registration below can use it while the unit's globals are
  // still being initialized. A class added here is registered at load only if StdControlClassNames
  // lists it too.
  static const std::map<std::string, TControlCreator> table = {
      {"TButton", creator<TButton>()},           {"TCheckBox", creator<TCheckBox>()},
      {"TComboBox", creator<TComboBox>()},       {"TEdit", creator<TEdit>()},
      {"TGroupBox", creator<TGroupBox>()},       {"TLabel", creator<TLabel>()},
      {"TListBox", creator<TListBox>()},         {"TMemo", creator<TMemo>()},
      {"TRadioButton", creator<TRadioButton>()}, {"TScrollBar", creator<TScrollBar>()},
      {"TStaticText", creator<TStaticText>()},   {"TForm", creator<TForm>()},
      {"TFrame", creator<TFrame>()},             {"TControlBar", creator<TControlBar>()},
      {"TImage", creator<TImage>()},             {"TPanel", creator<TPanel>()},
      {"TRadioGroup", creator<TRadioGroup>()},   {"TSplitter", creator<TSplitter>()},
      {"TCheckGroup", creator<TCheckGroup>()},   {"TExtLabel", creator<TExtLabel>()},
      {"TImageComboBox", creator<TImageComboBox>()}, {"TBitBtn", creator<TBitBtn>()},
      {"TSpeedButton", creator<TSpeedButton>()}, {"TMainMenu", nullptr},
      {"TToolBar", creator<TToolBar>()},         {"TCoolBar", creator<TCoolBar>()},
      {"TCoolBand", nullptr},                    {"TPageControl", creator<TPageControl>()},
      {"TStatusBar", creator<TStatusBar>()},     {"TStatusPanel", nullptr},
      {"TTabControl", creator<TTabControl>()},   {"TTabSheet", creator<TTabSheet>()},
      {"TTreeView", creator<TTreeView>()},       {"TToolButton", creator<TToolButton>()},
  };
  auto it = table.find(name);
  // An unknown name gives the same null as a listed class that is no control.
  return it == table.end() ? nullptr : it->second;
}

// Once per load of the unit.
int g_loadCount = 0;
const bool g_registered = [] {
  if (g_loadCount++ == 0) RegisterClassesIfItIsNotExist(StdControlClassNames());
  return true;
}();

std::string formatted(const char* pattern, const std::string& name) {
  return ReplaceAll(pattern, "%s", name);
}

}  // namespace

const std::vector<std::string>& StdControlClassNames() {
  static const std::vector<std::string> names = {
      "TButton",     "TCheckBox",     "TComboBox",  "TEdit",          "TGroupBox",   "TLabel",       "TListBox",
      "TMemo",       "TRadioButton",  "TScrollBar", "TStaticText",    "TForm",       "TFrame",       "TControlBar",
      "TImage",      "TPanel",        "TRadioGroup", "TSplitter",     "TCheckGroup", "TExtLabel",    "TImageComboBox",
      "TBitBtn",     "TSpeedButton",  "TMainMenu",  "TToolBar",       "TCoolBar",    "TCoolBand",    "TPageControl",
      "TStatusBar",  "TStatusPanel",  "TTabControl", "TTabSheet",     "TTreeView",   "TToolButton"};
  return names;
}

void RegisterClassesIfItIsNotExist(const std::vector<std::string>& classNames) {
  for (const std::string& n : classNames) ControlClasses::RegisterIfAbsent(n, creatorOf(n));
}

TControl* TControlDefaultFactory::CreateControlInstance(const std::string& className) {
  // TMainMenu, registered with a null creator, passes this check and fails the next one; an
  // unregistered name fails here.
  if (!ControlClasses::IsRegistered(className))
    throw Exception(formatted("TControlDefaultFactory.CreateControlInstance: класс %s не найден.", className));
  if (!ControlClasses::IsControlClass(className))
    throw Exception(
        formatted("TControlDefaultFactory.CreateControlInstance: класс %s не является элементом управления.", className));
  return ControlClasses::Create(className);
}

TControl* TControlDefaultFactory::GetControl(const std::string& displayName, const std::string& className) {
  // This text is both the storage key and the component name, so with a storage two display names
  // that transliterate alike share one control.
  const std::string componentName = TransliterateText(displayName);
  // A kept control is returned whatever its class; className matters for a new control alone.
  if (storage_)
    if (TControl* kept = storage_->FindControl(componentName)) return kept;
  TControl* c = CreateControlInstance(className);
  c->SetName(componentName);
  if (auto panel = dynamic_cast<TPanel*>(c)) {
    panel->SetCaption("");
    panel->SetBevelInner(bvNone);
    panel->SetBevelOuter(bvNone);
  }
  // Added after SetName, because the storage is searched by component name.
  if (storage_) storage_->AddControl(c);
  return c;
}

Ptr<ILayoutControl> TControlDefaultFactory::GetControlLayoutAdapter(const std::string& displayName,
                                                                    const std::string& className) {
  TControl* c = GetControl(displayName, className);
  // The container needs a TWinControl whose Windowed() is true; a control failing either test gets
  // the plain layout element.
  if (auto w = dynamic_cast<TWinControl*>(c); w && c->Windowed()) return Make<TLayoutContainer>(w, false);
  return Make<TLayoutControl>(c, false);
}

}  // namespace vt
