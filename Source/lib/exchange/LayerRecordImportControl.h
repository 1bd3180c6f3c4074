#pragma once
// Record import control: while records are imported into a layer, the
// import counts how often each natural key occurs, so that duplicates in
// the imported data are found afterwards. The counts (the natural-key
// data) are a small dataset of two fields, NAT_KEY (the key's text, kept
// whole whatever its length) and COUNT, handed around as the host's
// dataset adapter and kept by the caller in a cache object of its own
// under "КонтрольИмпортаЗаписейСлоя_ДанныеНатКлючей".
//
// The key text of a record: for each field of the layer's natural-key
// store list, in order, its value as text (empty for null), the field name
// in parentheses and a comma, the last comma replaced by a semicolon; a
// detail's text follows its caption's ("15(Код),2021(Год);7(Строка);").

#include <string>

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

struct ILayer;
class TStaticSet;

inline constexpr const char* kCreateNatKeysControllerName = "Платформа.КонтрольИмпортаЗаписейСлоев.СоздатьДанныеНатКлючей";
inline constexpr const char* kDeleteNatKeysControllerName = "Платформа.КонтрольИмпортаЗаписейСлоев.УничтожитьДанныеНатКлючей";
inline constexpr const char* kGetNatKeysControllerName = "Платформа.КонтрольИмпортаЗаписейСлоев.ПолучитьДанныеНатКлючей";
inline constexpr const char* kLayerRecordImportControlName = "Платформа.КонтрольИмпортаЗаписейСлоев";
// The entry of the caller's cache object holding the natural-key data.
inline constexpr const char* kNatKeysCacheEntry = "КонтрольИмпортаЗаписейСлоя_ДанныеНатКлючей";

// "…СоздатьДанныеНатКлючей": requires "Кэш"; puts new, empty natural-key
// data into the cache entry, replacing what was there.
class TLayerRecordImportControlCreateNatKeys : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "…УничтожитьДанныеНатКлючей": requires "Кэш"; closes the data the entry
// holds and sets the entry to null (nothing when it is null).
class TLayerRecordImportControlDeleteNatKeys : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "…ПолучитьДанныеНатКлючей": requires "Кэш"; "ДанныеНатКлючей" := the
// data's adapter, or an empty dispatch value when the entry is null.
class TLayerRecordImportControlGetNatKeys : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.КонтрольИмпортаЗаписейСлоев": requires "Слой" and "Кэш";
// counts the natural key of the layer's current record.
class TLayerRecordImportControl : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  // The key text of the current record of layer; with detail, of the
  // record of layer that owns detail's current record (layer's position is
  // restored afterwards). Raises when a layer of the chain has no natural
  // key.
  static std::string GetNatKey(ILayer& layer, ILayer* detail = nullptr);
};

// New, empty natural-key data.
Ptr<TStaticSet> NewNatKeysData();

void InitModule_uLayerRecordImportControl();

}  // namespace vt
