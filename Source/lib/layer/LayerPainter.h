#pragma once
// The layer painter: per-cell display properties of a layer's grid (by
// record ID and field: background and text colours, font face, font
// styles, further named attributes) in an in-memory paint table with its
// own undo snapshot that follows the layer's commit and rollback; and its
// automation interfaces ILayerPainter and ILayerPaintProps.

#include <cstdint>
#include <map>
#include <string>

#include "platform/automation/Dispatch.h"
#include "platform/automation/DispatchBinding.h"
#include "lib/foundation/Implementator.h"
#include "platform/itf/EventedObject.h"

namespace vt {

class TStaticSet;
struct ILayer;
class TLayerPainter;

// Special record IDs and style bits (LayerPainterOpts).
enum LayerPainterOpts : std::int32_t {
  lpCurrentRecord = 0,
  lpAllRecords = -16711681,  // FF00FFFF
  lpGridTitle = -16711682,   // FF00FFFE
  lptoBold = 1,
  lptoItalic = 2,
  lptoUnderline = 4,
  lptoStrikethrough = 8,
};

inline constexpr const char* kCellPropsEvent = "ОпределениеСвойствЯчеек";
inline constexpr const char* kCellValueChangeEvent = "ИзменениеЗначенияВПоле";

}  // namespace vt

struct ILayerPaintProps : virtual vt::IDispatch {
  virtual int Get_BgColor() = 0;
  virtual void Set_BgColor(int value) = 0;
  virtual int Get_TextColor() = 0;
  virtual void Set_TextColor(int value) = 0;
  virtual std::string Get_TextFont() = 0;
  virtual void Set_TextFont(const std::string& value) = 0;
  virtual std::string Get_TextOptions() = 0;
  virtual void Set_TextOptions(const std::string& value) = 0;
  virtual void Clear(std::uint32_t flags) = 0;
  virtual vt::AutoVariant Get_Attribute(const std::string& name) = 0;
  virtual void Set_Attribute(const std::string& name, const vt::AutoVariant& value) = 0;
};
VT_INTERFACE_ID(ILayerPaintProps, "{021C23DF-3794-444B-97BF-71667EE6720A}")

struct ILayerPainter : virtual vt::IDispatch {
  virtual vt::Ptr<ILayerPaintProps> PropsBuf() = 0;
  virtual vt::Ptr<ILayerPaintProps> PropsNew() = 0;
  virtual void Read(int recordId, const std::string& fields, const vt::Ptr<ILayerPaintProps>& props) = 0;
  virtual void Write(int recordId, const std::string& fields, const vt::Ptr<ILayerPaintProps>& props) = 0;
  virtual bool Seek(int recordId, const std::string& fieldName) = 0;
  virtual vt::Ptr<vt::IDispatch> Get_Data() = 0;
  virtual vt::Ptr<vt::IDispatch> Get_Fields() = 0;
  virtual int Get_Font(const std::string& face) = 0;
  virtual void Fetch(const vt::Ptr<vt::IDispatch>& toProps) = 0;
  virtual void Store(const vt::Ptr<vt::IDispatch>& fromProps) = 0;
  virtual void StartUpdates() = 0;
};
VT_INTERFACE_ID(ILayerPainter, "{0732D962-47EA-46E6-93CC-6A2C0EA743E2}")

namespace vt {

const DispInterface& LayerPaintPropsItf();
const DispInterface& LayerPainterItf();

// Paint properties (ILayerPaintProps).
class TLayerPaintProps : public TBaseObject, public TDispatchImpl, public virtual ILayerPaintProps {
 public:
  explicit TLayerPaintProps(TLayerPainter* painter);
  int Get_BgColor() override { return bgColor_; }
  void Set_BgColor(int value) override;
  int Get_TextColor() override { return textColor_; }
  void Set_TextColor(int value) override;
  std::string Get_TextFont() override { return textFont_; }
  void Set_TextFont(const std::string& value) override;
  std::string Get_TextOptions() override { return textOptions_; }
  void Set_TextOptions(const std::string& value) override;
  void Clear(std::uint32_t flags) override;
  AutoVariant Get_Attribute(const std::string& name) override;
  void Set_Attribute(const std::string& name, const AutoVariant& value) override;

  // bit 0 BgColor, 1 TextColor, 2 TextFont, 3 TextOptions
  std::uint8_t NullSet = 0x0F;
  std::uint8_t ModifiedSet = 0;
  std::uint8_t StyleBits = 0;
  bool Buffer = false;
  const std::map<std::string, Variant>& Attributes() const { return attributes_; }
  void Detach() { painter_ = nullptr; }

 private:
  friend class TLayerPainter;
  TLayerPainter* painter_;
  int bgColor_ = 0, textColor_ = 0;
  std::string textFont_, textOptions_;
  std::map<std::string, Variant> attributes_;
};

// The painter is its own automation object: scripts call ILayerPainter on
// it directly, and its implementator face gives that dispatch face.
class TLayerPainter : public TEventedObject,
                      public TDispatchImpl,
                      public virtual ILayerPainter,
                      public virtual IImplementator {
 public:
  TLayerPainter();
  ~TLayerPainter() override;
  static Ptr<TLayerPainter> CreateNew(ILayer& layer);
  // A new empty painter with this one's event handlers; no rows, no layer.
  Ptr<TLayerPainter> ClonePainter();
  void ConnectToLayer(ILayer* layer);

  // ILayerPainter
  Ptr<ILayerPaintProps> PropsBuf() override { return buffer_; }
  Ptr<ILayerPaintProps> PropsNew() override;
  void Read(int recordId, const std::string& fields, const Ptr<ILayerPaintProps>& props) override;
  void Write(int recordId, const std::string& fields, const Ptr<ILayerPaintProps>& props) override;
  bool Seek(int recordId, const std::string& fieldName) override;
  Ptr<IDispatch> Get_Data() override;
  Ptr<IDispatch> Get_Fields() override;
  int Get_Font(const std::string& face) override;
  void Fetch(const Ptr<IDispatch>& toProps) override;
  void Store(const Ptr<IDispatch>& fromProps) override;
  void StartUpdates() override;

  // IImplementator: the dispatch face and the painter itself.
  Variant GetImplementator() override { return Variant(Ptr<IInterface>(static_cast<ILayerPainter*>(this))); }
  Variant GetObject() override { return Variant(Ptr<IInterface>(static_cast<ILayerPainter*>(this))); }

  // The framework's points and the painter's two events.
  Ptr<IList> EnumConnectionPoints() override;

  int GetFieldID(const std::string& name);
  // Whether a paint row exists for the cell; never adds rows.
  bool FindRecord(int recordId, const std::string& fieldName);
  void ApplyUpdates();
  void CancelUpdates();
  void CancelRecordChange(int recordId);

  TStaticSet& PaintTable() { return *paint_; }
  TStaticSet& FontTable() { return *fonts_; }
  TStaticSet& FieldList() { return *fieldList_; }
  bool HasSnapshot() const { return static_cast<bool>(snapshot_); }

 protected:
  void DoFinalize() override;
  // The two events of the painter call their controllers directly.
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;

 private:
  void writeOne(int recordId, const std::string& fields, TLayerPaintProps& props);
  void addRecordRows(int recordId);
  TLayerPaintProps& propsOf(const Ptr<IDispatch>& p);
  void ensureFieldList();

  Ptr<TStaticSet> paint_, fonts_, fieldList_, snapshot_;
  Ptr<IDispatch> dataAdapter_, fieldsAdapter_;  // made once
  Ptr<TLayerPaintProps> buffer_;
  ILayer* layer_ = nullptr;  // the layer owns the painter
  int nextPseudoId_ = -1000;
};

// The cell overrides a grid takes from a painter: false when the cell has
// no paint row; otherwise the properties that are set (null bits clear).
struct TCellPaint {
  bool HasBgColor = false, HasTextColor = false, HasFont = false, HasStyle = false;
  int BgColor = 0, TextColor = 0;
  std::string Font;
  std::uint8_t Style = 0;
};
bool GetCellPaint(IInterface* painter, int recordId, const std::string& fieldName, TCellPaint& paint);

// Installs the painter into every layer (new, cloned, commit, rollback).
void InstallLayerPainterHooks();

}  // namespace vt
