#pragma once
// Applied types: named, reusable field types kept in LAYERFIELDTYPES (one
// row per type) and LAYERFIELDTYPESDETAIL (its variants per context). A
// variant fixes a field's real type, mask, size, validation text and error
// message; a field of type 21 takes its real type from the variant.
//
// TValidateFieldByRegExp checks a field's text against the regular
// expression of its description ("RegExpress").

#include <functional>
#include <string>
#include <string_view>

#include "lib/layer/GroupDataSet.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerFieldTypes.h"
#include "platform/itf/Controller.h"

namespace vt {

// Columns and meaning: ID, Alias, Mask, FieldSize, RegExp, MasterFieldType
// (the field-type code fields of type 21 take), Note, Context (empty for the
// default variant), RECORDINDEX (the applied type's ID), ErrorMessage.
struct ILayerAppliedTypeDetail : virtual IGroupDataSet {
  virtual int GetId() = 0;
  virtual std::string GetAlias() = 0;
  virtual std::string GetMask() = 0;
  virtual int GetFieldSize() = 0;
  virtual std::string GetRegExp() = 0;
  virtual int GetMasterFieldType() = 0;
  virtual std::string GetNote() = 0;
  virtual TStaticSet* Data() = 0;
  virtual std::string GetContext() = 0;
  virtual int GetParentId() = 0;
  virtual std::string GetErrorMessage() = 0;
  virtual void SetAlias(const std::string& v) = 0;
  virtual void SetMask(const std::string& v) = 0;
  virtual void SetFieldSize(int v) = 0;
  virtual void SetRegExp(const std::string& v) = 0;
  virtual void SetMasterFieldType(int v) = 0;
  virtual void SetNote(const std::string& v) = 0;
  virtual void SetContext(const std::string& v) = 0;
  virtual void SetParentId(int v) = 0;
  virtual void SetErrorMessage(const std::string& v) = 0;
  // Reads the variants of one type (-1: of all types, indexed on
  // RECORDINDEX). Needs a query manager on Data().
  virtual void Open(int typeId) = 0;
  // A copy of the current field of fields (filtered on its name) with the
  // variant's type (for type 21), mask (when empty) and size (when 0).
  virtual void BuildLayersFieldDescriptionFromType(ILayerFieldsDescription* fields,
                                                   Ptr<ILayerFieldsDescription>& out) = 0;
  // The variant of the context (exact, case-sensitive), else the last
  // default variant in ID order, else nil.
  virtual void GetApplyedTypeWithContext(const std::string& context, Ptr<ILayerAppliedTypeDetail>& out) = 0;
};

// Columns ID and Alias; the variants in the detail.
struct ILayerAppliedType : virtual IGroupDataSet {
  virtual int GetId() = 0;
  virtual std::string GetAlias() = 0;
  virtual TStaticSet* Data() = 0;
  virtual void SetAlias(const std::string& v) = 0;
  virtual Ptr<ILayerAppliedTypeDetail> GetAppliedTypeDetail() = 0;
  // Reads one type (-1: all types, indexed on ID) and the variants of all
  // types. Needs a query manager on Data().
  virtual void Open(int typeId) = 0;
  virtual void GetAppliedTypeWithContext(const std::string& context, Ptr<ILayerAppliedTypeDetail>& out) = 0;
};

class TLayerAppliedTypeDetail : public TGroupDataSet, public virtual ILayerAppliedTypeDetail {
 public:
  TLayerAppliedTypeDetail();
  // A copy of the source's rows in its current index range for value:
  // with the source indexed on RECORDINDEX the variants of a type, on ID one
  // variant. An empty range raises "Не удалось определить прикладной тип".
  TLayerAppliedTypeDetail(TLayerAppliedTypeDetail& source, int value);
  ~TLayerAppliedTypeDetail() override;

  int GetId() override;
  std::string GetAlias() override;
  std::string GetMask() override;
  int GetFieldSize() override;
  std::string GetRegExp() override;
  int GetMasterFieldType() override;
  std::string GetNote() override;
  TStaticSet* Data() override { return &DataSet(); }
  std::string GetContext() override;
  int GetParentId() override;
  std::string GetErrorMessage() override;
  void SetAlias(const std::string& v) override;
  void SetMask(const std::string& v) override;
  void SetFieldSize(int v) override;
  void SetRegExp(const std::string& v) override;
  void SetMasterFieldType(int v) override;
  void SetNote(const std::string& v) override;
  void SetContext(const std::string& v) override;
  void SetParentId(int v) override;
  void SetErrorMessage(const std::string& v) override;
  void Open(int typeId) override;
  void BuildLayersFieldDescriptionFromType(ILayerFieldsDescription* fields,
                                           Ptr<ILayerFieldsDescription>& out) override;
  void GetApplyedTypeWithContext(const std::string& context, Ptr<ILayerAppliedTypeDetail>& out) override;

 private:
  friend class TLayerAppliedType;
  // Copy of the source's rows whose keyField equals value (the source's
  // index is set to keyField for the copy and restored afterwards).
  TLayerAppliedTypeDetail(TLayerAppliedTypeDetail& source, const std::string& keyField, int value);
  void defineFields();
  void copyRange(TLayerAppliedTypeDetail& source, int value);
  std::string str(const char* column);
  int num(const char* column);
  void set(const char* column, const Variant& v);
};

class TLayerAppliedType : public TGroupDataSet, public virtual ILayerAppliedType {
 public:
  TLayerAppliedType();
  // A copy holding the source's row of the type (the source was opened for
  // all types) and the variants of that type. No row raises "Не удалось
  // определить прикладной тип".
  TLayerAppliedType(TLayerAppliedType& source, int typeId);
  ~TLayerAppliedType() override;

  int GetId() override;
  std::string GetAlias() override;
  TStaticSet* Data() override { return &DataSet(); }
  void SetAlias(const std::string& v) override;
  Ptr<ILayerAppliedTypeDetail> GetAppliedTypeDetail() override { return detail_; }
  void Open(int typeId) override;
  void GetAppliedTypeWithContext(const std::string& context, Ptr<ILayerAppliedTypeDetail>& out) override;

 protected:
  void DoFinalize() override;

 private:
  void defineFields();
  Ptr<TLayerAppliedTypeDetail> detail_;
};

// ---------------------------------------------------------------------------
// Validation by regular expression.

// A dataset field carried in a parameter bag (entry "Поле").
struct IDataSetFieldRef : virtual IInterface {
  virtual TField* GetField() = 0;
};
Ptr<IDataSetFieldRef> MakeFieldRef(TField* field);

// How the validator reaches the description of the layer passed as "Слой";
// by default the entry itself is asked for ILayerDescription.
using TLayerDescriptionResolver = std::function<Ptr<ILayerDescription>(IInterface* layer)>;
void SetLayerDescriptionResolver(TLayerDescriptionResolver resolver);
// The applied-type variant of an applied type for the current user's
// context (the layers manager installs it); raises as the manager does when
// no variant fits. Without one no error message of an applied type is used.
using TAppliedTypeByIDLookup = std::function<Ptr<ILayerAppliedTypeDetail>(int appliedTypeId)>;
void SetAppliedTypeByIDLookup(TAppliedTypeByIDLookup lookup);

class TValidateFieldByRegExp : public TBaseObject, public virtual IController {
 public:
  // Entries "Слой" (the layer) and "Поле" (IDataSetFieldRef). Raises when
  // the field's text does not match the field's expression.
  void Perform(IParamValues* params) override;

  // The regular expression of a validation text: the whole text, or after
  // "Символы[[list]]" what follows, or "[list]*" (".." as "-") when nothing
  // follows.
  static std::string GetRegExpPart(std::string_view text);
  // The characters of "Символы[[list]]" (".." between two characters is the
  // range between them); false when the set is empty.
  static bool GetValidCharsPart(std::string_view text, TCharSet& chars);
  // The check of Perform for one field: its validation text, FieldFlags,
  // applied type (FIELDTYPEREF) and current text. Nothing for an empty
  // expression or text.
  static void ValidateText(const std::string& validationText, int fieldFlags, int appliedTypeId,
                           const std::string& text);
};

}  // namespace vt
