#pragma once
// "Платформа.ГенерироватьПозиционныйКод" (TGenPositionKey): numbers the
// tree of a classifier layer level by level. Every record has a code (the
// classifier field, "ПолеКлассификатор", default "Код") and may name its
// parent by the parent's code (the reference field, "ПолеСсылка", default
// "ParentRef"); the positional code ("ПолеКод", default "__poskey__") is
// the concatenation of fixed-width ordinals from the root down, padded on
// the right to the depth of the tree, so that sorting by it gives the tree
// depth first. The code field gets the edit mask of the levels (a.a.a).
//
// Defects are reported, never fatal: a record pointing at itself is asked
// about (or, over outside data "Данные", left out of the numbering and put
// back afterwards), a cycle and records cut off from every root are marked
// in "ControlResult"/"ControlMessage" and warned about. Records are
// matched by comparing values, never through filter texts.

#include <string>

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kGenPositionKeyController = "Платформа.ГенерироватьПозиционныйКод";
inline constexpr const char* kGenParentRefEvent = "ГенерацияСсылкиНаПредка";

class TGenPositionKey : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The parts of a positional code.
// value padded on the left with pad until its length reaches width.
std::string FormatCategory(const std::string& value, const std::string& pad, int width);
// code padded on the right with groups of w zeros until its length is at
// least w * levels.
std::string FormatKey(const std::string& code, int w, int levels);
// mask extended by "." and w letters "a" until its length reaches
// levels + w * levels - 1.
std::string GetMask(const std::string& mask, int w, int levels);

}  // namespace vt
