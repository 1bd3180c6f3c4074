#pragma once
// Substitution of a layer's context into texts: markers "<name>", comment
// nodes "<!--name--default-->" and conditional nodes
// "<!--%expression%--default-->" (TLayer::ReplaceConstsInText), and the
// names of the events of the layer's small faces.

#include <cstddef>
#include <string>

#include "platform/automation/Dispatch.h"
#include "platform/core/Interface.h"
#include "platform/core/ParamValues.h"
#include "platform/core/Variant.h"

namespace vt {

inline constexpr const char* kExtendedContextEvent = "ПолучитьРасширенныйКонтекстСлоя";
inline constexpr const char* kExtendedContextParam = "ПараметрыКонтекста";
inline constexpr const char* kCellHintEvent = "ПодсказкаПоЯчейке";
inline constexpr const char* kHandbookCellHintEvent = "ПодсказкаПоЯчейкеСправочника";
inline constexpr const char* kCellHintTextParam = "Текст";
inline constexpr const char* kCellHintSourceParam = "СлойИсточник";
inline constexpr const char* kBeginUpdatesEvent = "НачалоИзменений";
inline constexpr const char* kEndUpdatesEvent = "ОкончаниеИзменений";
// The controller that compiles the expressions of conditional nodes.
inline constexpr const char* kCompileCallConditionController = "Платформа.Системные.СкомпилироватьУсловиеВызова";

// What the controller "Платформа.Системные.СкомпилироватьУсловиеВызова"
// offers as a compiled-condition object: compiles a condition text ("="
// followed by an expression) and runs it with a bag; the answer is the
// value of the condition's last item. Raises when the text does not
// compile; a run that fails answers null (the compiler shows the failure).
struct ICallConditionEvaluator : virtual IInterface {
  virtual Variant EvaluateCondition(const std::string& conditionText, IInterface* owner, IParamValues* params) = 0;
};

// The interface identifier of the type library's LayersMan.
inline constexpr TGuid kLayersManIid = TGuid::Parse("{A9E0BDB6-B729-44D0-8BFF-D24315E26536}");

// The LayersMan of the type library that the project of the process's
// layers manager offers (queried by kLayersManIid, else its service
// "ILayersMan"), as a dispatch object; nil when there is no manager,
// project or LayersMan.
Ptr<IDispatch> ProjectLayersManDispatch();

struct ILayer;
// The automation adapter of a layer made by the LayersMan that the layers
// manager's project offers (by that interface's GUID or as its service
// "ILayersMan"); nil when there is no manager, project or LayersMan.
Ptr<IDispatch> NewProjectLayerAdapter(ILayer& layer);

// The first occurrence of pattern in text at or after position (byte
// offsets; letter case counts); npos when none.
std::size_t GetNodeStart(const std::string& text, const std::string& pattern, std::size_t position);

// Replaces the comment node that begins at start ("<!--") by value, or by
// its default text (after the first "--" met from scanStart on, up to the
// closing "-->"), or by nothing. Answers the offset just after the inserted
// text, where a search for further nodes resumes.
std::size_t ReplaceNode(std::size_t start, std::size_t scanStart, const Variant& value, std::string& text);

}  // namespace vt
