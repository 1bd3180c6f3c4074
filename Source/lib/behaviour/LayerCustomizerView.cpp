// The layer customizer's side of a grid: whether a column may be changed
// and the grid's switch to a staging buffer.

#include "lib/behaviour/LayerBuffer.h"
#include "lib/behaviour/LayerCustomizer.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/handbooks/HostLinkedFields.h"
#include "lib/layer/EnumStore.h"
#include "lib/layer/LayerFieldTypes.h"
#include "lib/layer/LayerPainter.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/UserOptions.h"
#include "lib/screens/ShowAlert.h"
#include "platform/controls/Forms.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/expr/ClsMasks.h"
#include "platform/grid/Grid.h"
#include "platform/host/Project.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

#include <QFontMetrics>
#include <algorithm>
#include <cstdio>

namespace vt {

namespace {
// Sets a grid up for its layer and then answers the grid's questions about drawing and editing.
// CustomizeGrid makes the columns from the fields description, adds the system columns and
// connects the handlers; SetEllipsisForLinkedFields then gives the handbook columns their buttons
// and fills columnStates_, which StdCheckDrawInfo reads for every cell. CanModifyColumn decides
// for the drawing and for StdModifyQuery alike. SwitchLayerViewToBuffer moves the grid to a
// staging buffer and back, and while viewBuffer_ is set the editing and painter rules differ.
// Handlers left in the grid hold the customizer weakly and do nothing once it is gone.
constexpr int kBufferColor = 16759739;  // blue FF, green BA, red BB
constexpr int kWhite = 0xFFFFFF;
}  // namespace

// --- Grid set-up ------------------------------------------------------------------------

namespace {

// Column and title option bits of the set-up. The identifier columns are
// told by their own marks (read-only, left out of copies, hidden until
// shown); the grid has no option of their own, and its bit 0x100 draws a
// check box.
constexpr unsigned kOptEditable = 0x001;
constexpr unsigned kOptHiddenColumn = 0x080;
constexpr unsigned kOptNoCopy = 0x200;
constexpr unsigned kTitleField = 0x10;
// Colours are written blue, green, red from the high byte down: 0x808000 is blue 80 and green 80
// without red, and 0x000080 is red alone.
constexpr int kTeal = 0x808000;
constexpr int kGrey = 0x808080;
constexpr int kMaroon = 0x000080;

// The system columns: field, user option (0: none; -1: the description
// uses versions; -2: always), column type, width, caption, teal title,
// title level 1.
struct TSystemColumn {
  const char* Field;
  int Option;
  int Type;
  int Width;
  const char* Caption;
  bool Teal;
};
// The columns are appended in this order, so "Author" has to stand directly before the four audit
// columns whose title it heads.
constexpr TSystemColumn kSystemColumns[] = {
    {"DocStateRef", 1, 1, 70, "DocStateRef", false},
    {"NaturalKey", 2, 3, 100, "NaturalKey", false},
    {"AcceptDate", 3, 5, 70, "AcceptDate", false},
    {"RejectDate", 4, 5, 70, "RejectDate", false},
    {"FacialAccCls", 6, 1, 70, "FacialAccCls", false},
    {"UpdateGroupIndex", 9, 1, 70, "UpdateGroupIndex", false},
    {"BudgetRef", 10, 1, 50, "BudgetRef", false},
    {"RVersion", 12, 1, 50, "RVersion", false},
    {"LayerVersion", -1, 1, 70, "Версия слоя", false},
    {"ControlMessage", -2, 3, 200, "Результат контроля", true},
    {"Author", 0, 3, 70, "Авторизация", true},
    {"CreaterUser", 0, 3, 70, "Автор", true},
    {"CreateDate", 0, 11, 70, "Дата создания", true},
    {"UpdaterUser", 0, 3, 70, "Изменил", true},
    {"UpdateDate", 0, 11, 70, "Дата изменения", true},
};

bool IsAuditColumn(const std::string& name) {
  return name == "CreaterUser" || name == "CreateDate" || name == "UpdaterUser" || name == "UpdateDate";
}

// The enumerations of the layers manager as the field types' column
// factories ask for them.
class TManagerEnums : public ILayerEnumSource {
 public:
  // The store may be null, as it is without a layers manager; every query then gives an empty
  // answer. CustomizeGrid passes the address of a local object, which is gone when that method
  // returns.
  explicit TManagerEnums(TEnumStore* store) : store_(store) {}
  Ptr<TStaticSet> GetEnum(int enumId) override { return store_ ? store_->GetEnum(enumId) : nullptr; }
  Ptr<TStaticSet> GetEnum(const std::string& enumName) override { return store_ ? store_->GetEnum(enumName) : nullptr; }
  std::string GetEnumNameByID(int enumId) override { return store_ ? store_->GetEnumNameByID(enumId) : std::string(); }

 private:
  TEnumStore* store_;
};

// The grid's column of a described column: caption, width (in
// characters, at least the caption's width), options, pick list, summary,
// check box, drop-down and edit button, and the column's own text.
TColumn* AddGridColumn(TCoolGrid& grid, const std::shared_ptr<TLayerColumns>& keep, TLayerColumn& lc) {
  const QFontMetrics metrics = grid.View()->fontMetrics();
  const int chars = lc.Width > 0 ? lc.Width : 10;
  // The larger of the average width and the width of "0" is used, so that a column of digits fits
  // as well.
  const int charWidth = std::max(metrics.averageCharWidth(), metrics.horizontalAdvance(QLatin1Char('0')));
  // The larger of two needs in pixels. With no width given and 7 pixels a character, the value
  // needs 10 * 7 + 12 = 82; a caption of 90 pixels needs 106, so the column gets 106.
  const int width = std::max(chars * charWidth + 12, metrics.horizontalAdvance(QString::fromStdString(lc.Caption)) + 16);
  TColumn* column = grid.AddColumn(lc.FieldName, lc.Caption, width);
  column->Options = 0;
  if (lc.Options & coEditing) column->Options |= kOptEditable;
  if (lc.Options & lcoHidden) column->Options |= kOptHiddenColumn;
  if (lc.EditStyle & esCheckBox) column->Options |= coCheckBox;
  // A check list: each line of the list is checked on its own, the value
  // is the set of the checked lines.
  if ((lc.EditStyle & esCheckList) && lc.GetListCheckState) {
    column->Options |= coCheckList;
    // A raw pointer into the column set that keep shares. Each handler captures keep with it, so
    // the described column lives as long as the handler; this also relies on the set not moving
    // its columns when later ones are added.
    TLayerColumn* described = &lc;
    column->OnGetListCheckState = [keep, described](TColumn* c, int index, int& state) {
      // The described column works on its Field member, so each handler sets it from the grid's
      // column before asking anything. A missing field counts as unchecked.
      described->Field = c->Field();
      state = described->Field && described->GetListCheckState(index) == cbChecked ? 1 : 0;
    };
    if (lc.SetListCheckState)
      column->OnSetListCheckState = [keep, described](TColumn* c, int index, int state) {
        described->Field = c->Field();
        // The described column takes the state first and the index second, the other way round
        // from the grid's handler.
        if (described->Field) described->SetListCheckState(state == 1 ? cbChecked : cbUnchecked, index);
      };
  }
  column->ReadOnly = lc.ReadOnly;
  // The cast relies on both summary enumerations using the same values; a change to one needs the
  // same change in the other.
  if (lc.SummaryKind != lskNone) column->Summary.Kind = static_cast<TSummaryKind>(lc.SummaryKind);
  for (const TLayerPickItem& item : lc.PickList) column->PickList.push_back(item.Text);
  // If both styles are set, the drop-down wins over the edit button.
  if (lc.EditStyle & esDropDown) column->ButtonStyle = cbsDropDown;
  else if (lc.EditStyle & esEditButton) column->ButtonStyle = cbsEllipsis;
  if (lc.GetText) {
    TLayerColumn* described = &lc;
    column->OnGetText = [keep, described](TColumn* c, std::string& text) {
      described->Field = c->Field();
      if (described->Field) text = described->GetText();
    };
  }
  if (lc.CloseUpList && !lc.PickList.empty()) {
    TLayerColumn* described = &lc;
    // The list is filled from the described pick list each time it opens, so the index passed to
    // CloseUpList below refers to the same order.
    column->OnDropDownList = [keep, described](TColumn*, std::vector<std::string>& list) {
      list.clear();
      for (const TLayerPickItem& item : described->PickList) list.push_back(item.Text);
    };
    column->OnCloseUpList = [keep, described](TColumn* c, const std::vector<std::string>&, int index) {
      described->Field = c->Field();
      if (described->Field) described->CloseUpList(index);
    };
  }
  return column;
}

// Keeps the position of a fields description.
class TKeepPositionLayerCustomizerView {
 public:
  explicit TKeepPositionLayerCustomizerView(ILayerFieldsDescription* f) : ds_(f ? f->GetData() : nullptr) {
    if (ds_ && ds_->Active()) mark_ = ds_->GetBookmark();
  }
  ~TKeepPositionLayerCustomizerView() {
    // The bookmark is tested again because the rows may have changed since the guard was made.
    if (ds_ && ds_->Active() && mark_ != NoBuffer && ds_->BookmarkValid(mark_)) ds_->GotoBookmark(mark_);
  }
  TKeepPositionLayerCustomizerView(const TKeepPositionLayerCustomizerView&) = delete;
  TKeepPositionLayerCustomizerView& operator=(const TKeepPositionLayerCustomizerView&) = delete;

 private:
  TStaticSet* ds_;
  TBookmark mark_ = NoBuffer;
};

// Leaves the cursor on the found row, so the getters answer for that field afterwards; callers
// hold a position guard around it.
bool LocateFieldLayerCustomizerView(ILayerFieldsDescription& f, const std::string& name) {
  return f.GetData() && f.GetData()->Active() && f.Locate("FieldName", Variant(name), loCaseInsensitive);
}

// What CustomizeGrid keeps of one description row. Copies are used so that the rows can be sorted
// by position and the columns built without depending on the description's cursor.
struct TFieldSpec {
  int Position = 0;
  TLayerFieldAttrs Attrs;
  bool HiddenColumn = false;
  std::string Formula;
};

}  // namespace

// Reads a position as nine digits, one for the top level and two for each level below it.
// 120304000 has its last non-zero digit in sixth place and gives level 2; 100000000 gives 0. A
// position outside 1 to 999999999 also gives 0.
int PositionToLevel(int position) {
  if (position <= 0 || position > 999999999) return 0;
  char digits[16];
  // The padding with zeros matters: 10200000 becomes "010200000", whose last non-zero digit is the
  // fourth, so the level is 1.
  std::snprintf(digits, sizeof digits, "%09d", position);
  int last = 0;
  for (int i = 0; i < 9; ++i)
    if (digits[i] != '0') last = i + 1;
  if (last <= 2) return 0;
  if (last <= 4) return 1;
  if (last <= 6) return 2;
  if (last <= 8) return 3;
  return 4;
}

// An open but empty data set passes before UpdateStatus is asked, as it has no record that could
// be deleted. StdModifyQuery uses this for the insert, delete and edit buttons alike.
bool CanEnableEdit(TStaticSet* data) {
  if (!data || !data->Active()) return false;
  if (data->IsEmpty()) return true;
  return data->UpdateStatus() != usDeleted;
}

namespace {
// Searches the control tree depth first. With sameData a navigator counts only if it serves the
// given data set; one that does not is still searched for child controls.
TDBNavigatorEx* FirstNavigator(TWinControl* parent, TStaticSet* data, bool sameData) {
  if (!parent) return nullptr;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (auto* nav = dynamic_cast<TDBNavigatorEx*>(c))
      if (!sameData || nav->DataSet() == data) return nav;
    if (auto* w = dynamic_cast<TWinControl*>(c))
      if (TDBNavigatorEx* found = FirstNavigator(w, data, sameData)) return found;
  }
  return nullptr;
}
}  // namespace

// Prefers a navigator anywhere on the form that serves the same data set, then takes the first one
// under the grid's own parent, whatever data it serves.
TDBNavigatorEx* FindNavigatorOnParent(TCoolGrid* grid) {
  if (!grid) return nullptr;
  if (TCustomForm* form = grid->GetParentForm())
    if (TDBNavigatorEx* nav = FirstNavigator(form, grid->DataSet(), true)) return nav;
  return FirstNavigator(grid->Parent(), grid->DataSet(), false);
}

void TLayerCustomizer::CustomizeGridControl(TControl* control) {
  auto* grid = dynamic_cast<TCoolGrid*>(control);
  if (!grid) throw Exception("TLayerCustomizer.CustomizeGrid: нужен TCoolGrid");
  CustomizeGrid(*grid);
}

// The grid's columns follow the layer's fields in field order, made by the
// field types' column factories, then the system columns; the layer hears
// "ДоНастройкиГрида" before and "ПослеНастройкиГрида" after, both with
// "Слой" and "Грид" (the grid as an object value).
void TLayerCustomizer::CustomizeGrid(TCoolGrid& grid) {
  ILayer* layer = Layer();
  if (!layer) return;
  // Each call makes a new bag, so values that a handler changes in one event do not reach the
  // next.
  auto bagOf = [&] {
    return NewParams({{"Слой", Variant(Ptr<IInterface>(layer))}, {"Грид", ObjectValue(static_cast<TControl*>(&grid))}});
  };
  // Fired before the description is read, so what a handler changes in the description still takes
  // effect in this set-up.
  layer->FireEvent("ДоНастройкиГрида", bagOf().get());
  // Dropped first, so a layer without a painter does not keep properties from an earlier set-up.
  // The new object is reused for every painted cell.
  paintProps_.reset();
  Ptr<ILayerPainter> painter;
  if (layer->HasPainter()) {
    painter = Query<ILayerPainter>(layer->GetPainterObj());
    if (painter) paintProps_ = Ptr<IInterface>(painter->PropsNew());
  }
  Ptr<TLayersManager> manager = GetManager();
  // A missing manager, an unset option and a null value all count as switched off.
  auto option = [&](int code) {
    if (!manager) return false;
    const Variant v = manager->GetUserOption(code);
    return !v.IsClear() && !v.IsNull() && v.AsBool();
  };
  const bool showHidden = option(uoShowHiddenColumns);
  Ptr<ILayerDescription> description = layer->GetDescription();
  if (!description) throw Exception("TLayerCustomizer.CustomizeData: описание слоя не определено");
  Ptr<ILayerFieldsDescription> fields = description->GetFieldsDescription();
  TStaticSet* rows = fields ? fields->GetData() : nullptr;
  std::vector<TFieldSpec> specs;
  std::set<std::string> described;
  if (rows && rows->Active()) {
    TKeepPositionLayerCustomizerView keep(fields.get());
    for (rows->First(); !rows->Eof(); rows->Next()) {
      TFieldSpec spec{fields->GetFieldPosition(), ReadLayerFieldAttrs(*rows), fields->GetHiddenColumn(),
                      fields->GetFormula()};
      // Noted before the hidden fields are skipped, because the system columns below need to know
      // that a field is described even if it is hidden.
      described.insert(UpperCase(spec.Attrs.FieldName));
      if (spec.Attrs.Hidden && !showHidden) continue;
      specs.push_back(std::move(spec));
    }
  }
  // The sort is stable, so fields with the same position keep the order of the description.
  std::stable_sort(specs.begin(), specs.end(),
                   [](const TFieldSpec& a, const TFieldSpec& b) { return a.Position < b.Position; });
  TStaticSet* data = grid.DataSet() ? grid.DataSet() : layer->GetData();
  // Without any data set every field passes, so the columns can be made before there is data.
  auto hasField = [&](const std::string& name) { return !data || data->FindField(name); };
  TManagerEnums enums(manager ? &manager->GetEnumStore() : nullptr);
  auto columns = std::make_shared<TLayerColumns>();
  // The handlers are stored in the grid and may outlive the customizer. They reach it through this
  // weak pointer and check both the lock and the pointer inside it.
  std::weak_ptr<TLayerCustomizer*> self = self_;
  auto drawInfo = [self](TColumn* c, TCellDrawInfo& info) {
    if (auto s = self.lock(); s && *s) (*s)->StdCheckDrawInfo(c, info);
  };
  auto drawByPainter = [self](TColumn* c, TCellDrawInfo& info) {
    if (auto s = self.lock(); s && *s) (*s)->StdCheckDrawInfoByPainter(c, info);
  };
  auto gridHint = [self](TColumn* c, std::string& hint) {
    if (auto s = self.lock(); s && *s) (*s)->StdGridHint(c, hint);
  };
  auto sysHint = [self](TColumn* c, std::string& hint) {
    if (auto s = self.lock(); s && *s) (*s)->SysGridHint(c, hint);
  };

  // BeginLayout and EndLayout enclose the whole rebuilding of the columns. The remembered state
  // fields are cleared with the columns, since SetEllipsisForLinkedFields fills them anew.
  grid.BeginLayout();
  grid.ClearColumns();
  columnStates_.clear();
  for (const TFieldSpec& spec : specs) {
    const TLayerFieldAttrs& a = spec.Attrs;
    if (!hasField(a.FieldName)) continue;
    TLayerColumn& lc = LayerFieldTypes().GetFieldType(a.FieldType).CreateColumn(*columns, a, &enums);
    // The fallback caption has to be set before AddGridColumn, which measures the caption to find
    // the column's width.
    if (lc.Caption.empty())
      if (TField* f = data ? data->FindField(a.FieldName) : nullptr) lc.Caption = f->DisplayLabel();
    TColumn* column = AddGridColumn(grid, columns, lc);
    column->OnGetDrawInfo = drawInfo;
    column->OnGetHint = gridHint;
    column->Title.Level = PositionToLevel(spec.Position);
    // A field neither stored nor calculated only heads the columns under it.
    if (a.FieldRole == 3 && Trim(spec.Formula).empty()) column->Options |= coTitleOverSubColumns;
    if (a.ReadOnly || a.FieldRole == 0 || a.Hidden) column->Options |= kOptNoCopy;
    // With the user option on, hidden fields are shown under a grey title, except those of roles
    // 0, 5 and -1. The hidden bit has to be cleared because AddGridColumn may have set it from the
    // described column.
    if (showHidden && a.Hidden && a.FieldRole != 0 && a.FieldRole != 5 && a.FieldRole != -1) {
      column->Options &= ~kOptHiddenColumn;
      if (column->Title.Caption.empty()) column->Title.Caption = a.FieldName;
      column->Title.Color = kGrey;
      column->Title.FontColor = 0xFFFFFF;
    } else if (spec.HiddenColumn) {
      column->Options |= kOptHiddenColumn;
    }
    column->Title.Options |= kTitleField;
    // A field of role 5 with a formula is shown as wrapped text that cannot be edited, and its
    // title loses the field mark set just above.
    if (a.FieldRole == 5 && !Trim(spec.Formula).empty()) {
      column->Title.Options &= ~kTitleField;
      column->ReadOnly = true;
      column->WordWrap = true;
    }
    // Nothing is lost by replacing the handler set earlier: StdCheckDrawInfoByPainter calls
    // StdCheckDrawInfo itself before it applies the painter.
    if (painter) column->OnGetDrawInfo = drawByPainter;
  }

  // System columns.
  auto systemColumn = [&](const std::string& field, int type, int width, const std::string& caption) -> TColumn* {
    // The attributes are filled by hand, so a system column gets its type and caption from the
    // table and not from the description.
    TLayerFieldAttrs a;
    a.FieldName = field;
    a.DisplayLabel = caption;
    a.FieldType = type;
    TLayerColumn& lc = LayerFieldTypes().GetFieldType(type).CreateColumn(*columns, a, &enums);
    lc.Caption = caption;
    // Wide enough for the caption and a value (a date with its time): the
    // described width is the least.
    lc.Width = type == 11 ? 19 : 0;
    TColumn* column = AddGridColumn(grid, columns, lc);
    // The table's width is in pixels and acts as a lower limit. With a described width of 0,
    // AddGridColumn has already allowed for 10 characters or the caption.
    column->Width = std::max(width, column->Width);
    // The editable and hidden bits are removed whatever the column factory chose: system columns
    // are for reading and are left out of copies.
    column->Options = (column->Options & ~(kOptEditable | kOptHiddenColumn)) | kOptNoCopy;
    column->OnGetDrawInfo = drawInfo;
    return column;
  };
  for (const TSystemColumn& sc : kSystemColumns) {
    const bool exists = described.count(UpperCase(sc.Field)) > 0;
    if (sc.Option == -2) {
      // The control result is always shown; the description must have it.
      if (!exists)
        throw Exception(std::string("TLayerFieldsDescription.FindByName: описание поля с именем ") + sc.Field +
                        " не найдено");
    } else if (!exists) {
      continue;
    }
    // A positive code is a user option that must be on. The special values -1 and -2 are handled
    // by their own tests.
    if (sc.Option > 0 && !option(sc.Option)) continue;
    if (sc.Option == -1 && !description->GetUseVersions()) continue;
    if (!hasField(sc.Field)) continue;
    TColumn* column = systemColumn(sc.Field, sc.Type, sc.Width, sc.Caption);
    if (sc.Teal) column->Title.Color = kTeal;
    if (IsAuditColumn(sc.Field)) column->Title.Level = 1;
    // "Авторизация" only heads the audit columns.
    if (std::string(sc.Field) == "Author") column->Options |= coTitleOverSubColumns;
    if (std::string(sc.Field) == "CreaterUser" || std::string(sc.Field) == "UpdaterUser") column->OnGetHint = sysHint;
  }
  // Administrators see the identifiers.
  if (GetSystemType() != 3) {
    std::string login;
    // If the rights cannot be read, the login stays empty, and an empty login never counts as an
    // administrator.
    try {
      if (Ptr<IRightInfo> rights = GetRightInfo()) login = rights->Login();
    } catch (const std::exception&) {
      login.clear();
    }
    const std::vector<std::string> admins = BudgetAdminLogins();
    const bool admin = !login.empty() && std::any_of(admins.begin(), admins.end(),
                                                     [&](const std::string& a) { return SameText(a, login); });
    if (admin && fields) {
      TKeepPositionLayerCustomizerView keep(fields.get());
      for (const char* name : {"ID", "ИД"}) {
        // Only a field the description hides is added here; one that is not hidden already got its
        // column in the loop above. The cursor stays on the row just located, so GetHidden and
        // GetFieldType answer for this field.
        if (!LocateFieldLayerCustomizerView(*fields, name) || !fields->GetHidden() || !hasField(name)) continue;
        const bool own = std::string(name) == "ИД";
        TColumn* column = systemColumn(name, own ? fields->GetFieldType() : 1, 70, name);
        // Kept out of sight until the administrator shows it.
        column->Options = (column->Options & ~(kOptEditable | coCheckBox | coCheckList)) | kOptNoCopy | kOptHiddenColumn;
        column->ReadOnly = true;
        column->Title.Color = kTeal;
        if (own) column->Title.Options = 0;
      }
    }
  }
  // The customizer shares the column set too, so it does not depend on the handlers alone to keep
  // it alive.
  gridColumns_ = columns;
  grid.EndLayout();
  // Runs after all columns exist, because it looks them up by field name and changes their buttons
  // and handlers.
  SetEllipsisForLinkedFields(grid);
  for (int i = 0; i < grid.ColumnCount(); ++i) grid.Columns(i)->Title.Collapsed = false;

  // Set on every run, unlike the two handlers below, which are left alone if somebody has already
  // connected their own.
  grid.OnModifyQuery = [self](TCoolGrid* g, int kind, bool& allowed) {
    if (auto s = self.lock(); s && *s) (*s)->StdModifyQuery(g, kind, allowed);
  };
  // The edit buttons of the columns choose from handbooks.
  if (!grid.OnEditButtonClick)
    grid.OnEditButtonClick = [self](TCoolGrid*, TColumn* column) {
      if (auto s = self.lock(); s && *s) (*s)->StdGridHandBookByCol(column);
    };
  if (!grid.OnNotification)
    grid.OnNotification = [self](TCoolGrid* g, int code) {
      if (auto s = self.lock(); s && *s) (*s)->StdNotifyGrid(g, code);
    };
  grid.KeyFieldText = "[NaturalKey]";
  if (!grid.PlaneView())
    for (TColumn* c : grid.ActiveColumns())
      if (c->Visible() && !(c->Options & kOptHiddenColumn)) {
        grid.SetSelectedColumn(c);
        break;
      }
  grid.ColumnsChanged();

  // The copy commands of a detail with details of its own. Their handler
  // refers to the layer and lives on the grid's menu items, so it goes
  // with the grid; the customizer (the layer's own) keeps no reference to
  // it, which would close a cycle back to the layer.
  if (layer->GetCaption() && layer->GetDetailsCount() > 0) {
    // Where the controller is not registered the grid simply has no copy commands; other
    // exceptions pass on to the caller.
    try {
      CreateController("Платформа.Представление.Грид.ОбработчикиКопированияДетали")->Perform(bagOf().get());
    } catch (const EControllerNotRegistered&) {
    }
  }
  // Fired after the layout is closed and the buttons are set, so a handler sees the finished
  // columns and can still change them.
  layer->FireEvent("ПослеНастройкиГрида", bagOf().get());
  if (painter && layer->GetData() && layer->GetData()->Active())
    if (auto evented = Query<IEventedObject>(Ptr<IInterface>(painter))) {
      Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(layer))},
                                         {"Свойства", Variant(Ptr<IInterface>(painter))},
                                         {"Событие", Variant(std::string("ПослеНастройкиГрида"))}});
      evented->FireEvent(kCellPropsEvent, bag.get());
    }
  // Reached only by a complete run; an exception above leaves the flag as it was.
  gridCustomized_ = true;
}

// The parent field comes first, then the fields its link fills, as in "Parent;Name;Code".
// SetEllipsis uses the list for clearing and for copying.
std::string TLayerCustomizer::GetClearFieldsList(const TLinkedFieldInfo& info) {
  std::string list = info.ParentField();
  for (const auto& link : info.Links()) list += ";" + link->FieldName;
  return list;
}

// The column of a classifier-identifier field: shows the classifier's code
// of the record the field names and turns a typed code back into that
// record's identifier.
class TGenIDClsFieldLink {
 public:
  // The parameter is moved into info_, and the code column is then read through info_. This needs
  // info_ to stay declared before codeColumn_, as members are initialized in the order of their
  // declaration.
  TGenIDClsFieldLink(Ptr<TClsLinkedFieldInfo> info, TColumn* column, Ptr<IHostClassifier> classifier)
      : info_(std::move(info)), column_(column), classifier_(std::move(classifier)),
        codeColumn_(info_->MapFieldNameByKind("Code")) {}

  // Runs whenever a cell's text is needed, so each code found is kept in codes_ and the classifier
  // is asked once for each identifier. A null field gives an empty text.
  void GetTextHandler(TColumn* column, std::string& text) {
    TField* field = column ? column->Field() : nullptr;
    if (!field || field->IsNull()) {
      text.clear();
      return;
    }
    const std::int64_t id = field->AsLargeInt();
    auto known = codes_.find(id);
    if (known == codes_.end()) {
      std::string code;
      bool found = false;
      // An error of the classifier is treated like a missing record, so the cell shows a message
      // instead of interrupting the drawing.
      try {
        const Variant v = classifier_->FieldValue(id, codeColumn_);
        found = !v.IsNull();
        if (found) code = v.AsString();
      } catch (const std::exception&) {
        found = false;
      }
      // A miss is not remembered, so a record added to the classifier later is found the next time
      // the text is asked for.
      if (!found) {
        text = "Ошибка! Не найден ID=" + field->AsString();
        return;
      }
      known = codes_.emplace(id, code).first;
    }
    text = known->second;
  }

  // The reverse way: the typed code is looked up and the record's identifier is stored in the
  // field. An unknown code throws before the field is touched, so the old value remains.
  void SetTextHandler(TColumn* column, const std::string& text, bool& handled) {
    TField* field = column ? column->Field() : nullptr;
    if (!field) return;
    // Set before the lookup, so the text counts as dealt with here even if the field is only
    // cleared.
    handled = true;
    const std::string mask = [&] {
      const TLayerFieldSettings* s = LayerFieldSettings(field);
      return s ? s->EditMask : std::string();
    }();
    // The mask's formatting is taken out only if the field has an edit mask; otherwise the text is
    // just trimmed. The classifier is searched by the bare code.
    const std::string code = Trim(mask.empty() ? text : UnFormatClsStr(Trim(text), mask));
    if (code.empty()) {
      field->Clear();
      return;
    }
    const Variant id = classifier_->Lookup({codeColumn_}, {Variant(code)}, "ID");
    if (id.IsNull())
      throw Exception("Код " + code + " не найден в классификаторе " + classifier_->TableName());
    field->SetAsLargeInt(id.AsInt64());
    // Remembers the accepted code, so GetTextHandler can show it without asking the classifier
    // again.
    codes_[id.AsInt64()] = code;
  }

  TColumn* Column() const noexcept { return column_; }

 private:
  Ptr<TClsLinkedFieldInfo> info_;
  TColumn* column_;
  Ptr<IHostClassifier> classifier_;
  std::string codeColumn_;
  std::map<std::int64_t, std::string> codes_;  // the codes shown so far
};

// Connects the column of a classifier reference to a TGenIDClsFieldLink. If the info is of another
// kind, or the column or classifier is missing, the column keeps the text handling it had.
void TLayerCustomizer::SetGenIDClsHandler(TCoolGrid& grid, const Ptr<TLinkedFieldInfo>& info) {
  Ptr<TClsLinkedFieldInfo> cls = Query<TClsLinkedFieldInfo>(info);
  if (!cls) return;
  TColumn* column = grid.ColumnByFieldName(info->ParentField());
  if (!column) return;
  // Without the workplace's handbook collection (or its table) the field
  // shows its identifier.
  Ptr<IHostClassifier> classifier;
  // Only handbook errors are absorbed here; any other exception passes on to the grid's set-up.
  try {
    if (cls->Collection()) classifier = cls->Collection()->Classifier(cls->GetMapClsName());
  } catch (const EHandBookError&) {
    classifier = nullptr;
  }
  if (!classifier) return;
  auto link = std::make_shared<TGenIDClsFieldLink>(cls, column, classifier);
  // This list is the only owner of the link, as the handlers hold it weakly. Clearing the list in
  // SetEllipsisForLinkedFields therefore silences the handlers of an earlier set-up.
  genIdClsLinks_.push_back(link);
  std::weak_ptr<TGenIDClsFieldLink> weak = link;
  column->OnGetText = [weak](TColumn* c, std::string& text) {
    if (auto l = weak.lock()) l->GetTextHandler(c, text);
  };
  column->OnSetText = [weak](TColumn* c, const std::string& text, bool& handled) {
    if (auto l = weak.lock()) l->SetTextHandler(c, text, handled);
  };
}

// Goes through the linked fields: those whose handbook can be shown get buttons on the parent
// column and on each column the link fills. It expects the grid's columns to be finished.
void TLayerCustomizer::SetEllipsisForLinkedFields(TCoolGrid& grid) {
  std::weak_ptr<TLayerCustomizer*> self = self_;
  genIdClsLinks_.clear();
  Ptr<ILayerDescription> description = Layer() ? Layer()->GetDescription() : nullptr;
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  for (const auto& [name, info] : GetLinkedFieldsList()) {
    if (!info) continue;
    // The state of a link is kept in a field named after the parent with a fixed suffix. It is
    // used only if the grid's data set really has that field.
    const std::string stateField = info->ParentField() + kStateFieldSuffix;
    TStaticSet* data = grid.DataSet();
    const bool hasState = data && data->FindField(stateField);
    if (info->CanShowHandbook(info->ParentField())) {
      const std::string list = GetClearFieldsList(*info);
      SetEllipsis(grid, info->ParentField(), true, hasState ? stateField : std::string(), list);
      for (const auto& link : info->Links())
        SetEllipsis(grid, link->FieldName, false, hasState ? stateField : std::string(), list);
    } else if (hasState) {
      // Without a handbook to show there is no button, but the filled columns are still coloured
      // by the link's state.
      for (const auto& link : info->Links())
        columnStates_[UpperCase(link->FieldName)] = stateField;
    }
    if (fields) {
      TKeepPositionLayerCustomizerView keep(fields.get());
      // The lookup has to come first, since the role and the handler name are then read from the
      // row it found.
      if (LocateFieldLayerCustomizerView(*fields, info->ParentField()) && fields->GetFieldRole() >= 1 &&
          fields->GetFieldRole() <= 3 && SameText(Trim(fields->GetHandlerName()), "Cls"))
        SetGenIDClsHandler(grid, info);
    }
  }
}

// Gives one column its handbook button, the fields to clear and copy with it, and its state field.
// A read-only column gets a list with a single clearing command instead.
void TLayerCustomizer::SetEllipsis(TCoolGrid& grid, const std::string& fieldName, bool main,
                                   const std::string& stateField, const std::string& clearList) {
  TColumn* column = grid.ColumnByFieldName(fieldName);
  if (!column) return;
  column->ButtonStyle = cbsEllipsis;
  TField* field = column->Field();
  const bool readOnly = column->ReadOnly || (field && field->ReadOnly());
  // Only the parent column, or a read-only one, clears the whole link. Another column keeps its
  // own dependent fields, and the next line uses the full list for copying if it has none.
  if (main || readOnly) column->DependentFields = clearList;
  column->CopyFields = column->DependentFields.empty() ? clearList : column->DependentFields;
  if (readOnly) {
    column->ButtonStyle = cbsDropDown;
    column->OnDropDownList = [](TColumn*, std::vector<std::string>& list) { list = {"Очистить"}; };
    column->OnCloseUpList = [](TColumn* c, const std::vector<std::string>&, int index) {
      // Choosing "Очистить" empties the column's value (the field-change
      // handling clears what depends on it).
      TField* f = c->Field();
      if (index != 0 || !f) return;
      TStaticSet* ds = f->DataSet();
      // A data set that is only browsing must enter edit mode before the field can be cleared; one
      // already editing or inserting is left in its state.
      if (ds && ds->State() == TDataSetState::dsBrowse) ds->Edit();
      f->Clear();
    };
  } else if (!column->OnEditing) {
    // An editable column offers the handbook's lines while the user types.
    std::weak_ptr<TLayerCustomizer*> self = self_;
    column->OnEditing = [self](TColumn* c, TInplaceEditList& list) {
      if (auto s = self.lock(); s && *s) (*s)->StdEditingForEllipsis(c, list);
    };
  }
  // Stored even if the state field is empty, which replaces an older entry; StdCheckDrawInfo
  // passes over empty names.
  columnStates_[UpperCase(fieldName)] = stateField;
}

// While the grid shows the staging buffer a record the layer lacks (a new
// one of the buffer) may always be changed; otherwise the layer's record of
// the buffer's current "ID" is asked.
namespace {

// A read-only column is still changed through its list, button or check
// boxes (enumerations, sets, flags); one without them takes no changes.
bool OpenForChanges(const TColumn& column) {
  return !column.ReadOnly || (column.Options & (coCheckBox | coCheckList)) || !column.PickList.empty() ||
         column.ButtonStyle == cbsDropDown || column.ButtonStyle == cbsEllipsis;
}

}  // namespace

// Combines the field's rule with the column's own openness and its editable option. The drawing
// calls it too, so the layer's position must be the same afterwards as before.
bool TLayerCustomizer::CanModifyColumn(const TColumn& column, bool isCurrentRow) {
  if (viewBuffer_ && Layer() && Layer()->GetData()) {
    TStaticSet& layerData = *Layer()->GetData();
    TStaticSet* bufferData = viewBuffer_->GetStaticSet();
    TField* bufferId = bufferData ? bufferData->FindField("ID") : nullptr;
    TField* layerId = layerData.FindField("ID");
    // The buffer branch applies only to a column that really shows a field of the buffer; other
    // columns go through the ordinary check below.
    if (bufferId && layerId && layerData.Active() && column.Field() && column.Field()->DataSet() == bufferData) {
      // Remembered because the lookup below moves the layer's cursor; both ways out of this branch
      // go back to it.
      const Variant remembered = layerData.IsEmpty() ? Variant::Null() : layerId->Value();
      if (bufferId->IsNull() || !layerData.Locate("ID", bufferId->Value())) {
        if (!remembered.IsClear()) layerData.Locate("ID", remembered);
        return true;
      }
      // The rule is asked against the layer's data, which now stands on the record with the
      // buffer's "ID", and not against the buffer's copy.
      const bool answer = CanModifyField(column.Field()->FieldName(), &layerData, isCurrentRow) &&
                          OpenForChanges(column) && (column.Options & coEditable);
      if (!remembered.IsClear()) layerData.Locate("ID", remembered);
      return answer;
    }
  }
  if (TField* f = column.Field())
    return CanModifyField(f->FieldName(), f->DataSet(), isCurrentRow) && OpenForChanges(column) &&
           (column.Options & coEditable);
  // A column without a field has no field rule, so only its own flags decide.
  return !column.ReadOnly && (column.Options & coEditable);
}

// Decides the colours and font of a cell in steps: whether it can be changed, the state of its
// link, then a negative calculated value. A later step overwrites the text colour of an earlier
// one.
void TLayerCustomizer::StdCheckDrawInfo(TColumn* column, TCellDrawInfo& info) {
  if (!column) return;
  TCoolGrid* grid = column->Grid();
  TStaticSet* data = grid ? grid->DataSet() : nullptr;
  // True if the record the data set stands on while this cell is drawn is the one in the grid's
  // current row.
  const bool current = data && data->Active() && grid->CurrentRow() >= 0 &&
                       data->CurrentBuffer() == data->VisibleBuffer(grid->CurrentRow());
  try {
    if (!CanModifyColumn(*column, current)) {
      info.Color = clBtnFace;
      info.TextColor = clBtnFace;
    }
  } catch (const std::exception&) {
    // A column of a field the description lacks is drawn as it is.
  }
  // The state is read from the record being drawn, so the same column can look different from row
  // to row. A null state changes nothing.
  auto state = columnStates_.find(UpperCase(column->FieldName));
  if (state != columnStates_.end() && !state->second.empty() && data)
    if (TField* f = data->FindField(state->second); f && !f->IsNull()) {
      switch (f->AsInteger()) {
        case 1: info.TextColor = clBlue; break;
        case 2:
          info.TextColor = clRed;
          // Style bits are added, so those already set for the cell remain.
          info.FontStyle |= fsStrikeOut;
          break;
        case 3: info.TextColor = clRed; break;
        case 4:
          info.TextColor = kMaroon;
          info.FontStyle |= fsBold;
          break;
        case 5:
        case 6:
        case 7: info.FontStyle |= fsBold; break;
        default: break;
      }
    }
  if (auto* f = dynamic_cast<TExpressionField*>(column->Field()); f && !f->IsNull()) {
    try {
      // The limit is half of a hundredth: -0.01 turns red, while -0.004, which rounds to zero at
      // two decimals, keeps its colour.
      if (f->AsFloat() < -0.005) info.TextColor = clRed;
    } catch (const std::exception&) {
      // A value that is no number keeps its colour.
    }
  }
}

// The standard drawing comes first and the painter's settings go over it. While the staging buffer
// is shown, the painter is left out.
void TLayerCustomizer::StdCheckDrawInfoByPainter(TColumn* column, TCellDrawInfo& info) {
  StdCheckDrawInfo(column, info);
  if (viewBuffer_ || !column || !Layer()) return;
  auto painter = Query<TLayerPainter>(Layer()->GetPainterObj());
  auto props = Query<TLayerPaintProps>(paintProps_);
  TCoolGrid* grid = column->Grid();
  TStaticSet* data = grid ? grid->DataSet() : nullptr;
  TField* id = data ? data->FindField("ID") : nullptr;
  if (!painter || !props || !id || id->IsNull() || !column->Field()) return;
  const int recordId = id->AsInteger();
  // The painter must find the record and field before Fetch fills the shared properties; without a
  // match the standard drawing stands.
  if (!painter->FindRecord(recordId, column->Field()->FieldName())) return;
  painter->Fetch(Ptr<IDispatch>(static_cast<ILayerPaintProps*>(props.get())));
  // A set bit means the painter gives no value for that property. With 10, which is bits 2 and 8,
  // the text colour and font style stay and only the background changes.
  const unsigned unset = props->NullSet;
  if (!(unset & 1)) info.Color = props->Get_BgColor();
  if (!(unset & 2)) info.TextColor = props->Get_TextColor();
  // The font name is the grid's own; the style's four lowest bits apply.
  if (!(unset & 8)) info.FontStyle = props->StyleBits & 0x0F;
}

// Answers whether the grid may insert (0), delete (1) or edit the selected column (2); kind 3
// needs only a writable layer. It then explains a refusal and updates the navigator's button.
// While events are suspended the caller's value stays.
void TLayerCustomizer::StdModifyQuery(TCoolGrid* grid, int kind, bool& allowed) {
  if (eventsSuspended_ || !grid) return;
  ILayer* layer = Layer();
  if (!layer) return;
  auto perform = [](const char* name, std::initializer_list<std::pair<std::string, Variant>> values) {
    Ptr<IParamValues> bag = NewParams(values);
    CreateController(name)->Perform(bag.get());
    return bag;
  };
  const bool recordKind = kind == 0 || kind == 1 || kind == 3;
  if (recordKind) {
    try {
      // Empties the collected lock hints before the checks run, so a text fetched after a refusal
      // belongs to this query and not to an earlier one.
      perform("Платформа.Подсказки.СброситьКонтекст", {{"Контекст", Variant(std::string("$Locks"))}});
    } catch (const std::exception&) {
      // No hint service: nothing to reset.
    }
  }
  Ptr<ILayerDescription> description = layer->GetDescription();
  const bool writable = !(description && description->GetReadOnly()) && GetEditMode() == 1;
  // Starts from the caller's value, so an unknown kind leaves it unchanged.
  bool answer = allowed;
  switch (kind) {
    case 0: answer = writable && CanInsertRecords(); break;
    // The order matters: LockRecord is called only for a writable layer, and a true result from it
    // refuses the deletion before CanDeleteRecords is asked.
    case 1: answer = writable && !LockRecord(grid->DataSet()) && CanDeleteRecords(); break;
    case 2: {
      TColumn* column = grid->SelectedColumn();
      answer = column && CanModifyColumn(*column, true);
      break;
    }
    case 3: answer = writable; break;
    default: break;
  }
  // The answer is handed back before the hint service is used, so a failure there cannot change
  // it.
  allowed = answer;
  if (!answer && recordKind) {
    try {
      Ptr<IParamValues> bag = perform("Платформа.Подсказки.ПолучитьТекст",
                                      {{"Контекст", Variant(std::string("$Locks"))}, {"Сбросить", Variant(1)}});
      const std::string text = bag->CheckValue("Результат") ? bag->Get_Value("Результат").AsString() : std::string();
      if (!text.empty())
        ShowAlert(std::string(kind == 1 ? "Удаление блокировано: " : "Добавление блокировано: ") + text,
                  "Схема блокировки", 5000, false);
    } catch (const std::exception&) {
      // Without the hint service nothing is shown; the answer stands.
    }
  }
  // The button table below has three entries, so kind 3 must leave before it is used as an index.
  if (kind > 2) return;
  if (TDBNavigatorEx* navigator = FindNavigatorOnParent(grid)) {
    static constexpr TNavigateBtn kButtons[] = {nbInsert, nbDelete, nbEdit};
    // A button needs more than the permission: the data set has to be open and must not stand on a
    // deleted record.
    navigator->SetButtonEnabled(kButtons[kind], answer && CanEnableEdit(grid->DataSet()));
    navigator->RefreshState();
  }
}

void TLayerCustomizer::StdNotifyGrid(TCoolGrid* grid, int code) {
  // Kind 1 is the deletion query of StdModifyQuery, asked again because the answer may differ once
  // the records have changed.
  if (code == gnRecordsChanged && grid) grid->ModifyQuery(1);
}

// Undoes one PushView and one BeginUpdate, in reverse order, so the caller must have made both
// calls. The record is located last, when the layer's own view is back.
void TLayerCustomizer::restoreLayerView(TStaticSet& layerData, const Variant& id, bool locate) {
  layerData.PopView();
  layerData.EndUpdate();
  if (locate && !id.IsClear() && layerData.FindField("ID")) layerData.Locate("ID", id);
}

// Bit 1 of the flags opens the buffer view. Without it the view is closed, and bit 2 first writes
// the buffer into the layer: 1 enters, 2 saves and leaves, 0 leaves without saving. If both bits
// are set, bit 1 wins.
void TLayerCustomizer::SwitchLayerViewToBuffer(int flags, TCoolGrid* grid, TDBNavigatorEx* navigator) {
  ILayer* layer = Layer();
  TStaticSet* layerData = layer ? layer->GetData() : nullptr;
  if (!layerData) throw Exception("TLayerCustomizer.SwitchLayerViewToBuffer: у слоя нет данных");
  // Null stands for no current record, whether the "ID" field is missing or the data set is closed
  // or empty.
  auto currentId = [](TStaticSet& ds) {
    TField* id = ds.FindField("ID");
    return id && ds.Active() && !ds.IsEmpty() ? id->Value() : Variant::Null();
  };
  if (flags & 1) {
    layerData->BeginUpdate();
    layerData->PushView();
    // Read before ResetView, so it names the record the user was on; the buffer is placed on the
    // same one.
    const Variant id = currentId(*layerData);
    Ptr<TLayerBuffer> buffer;
    try {
      layerData->ResetView(30);
      buffer = Make<TLayerBuffer>(Ptr<ILayer>(layer), 3);
    } catch (...) {
      // Restores the layer's view before the exception goes on. Neither the grid nor the members
      // have been changed yet, so the layer view simply stays in use.
      restoreLayerView(*layerData, Variant::Null(), false);
      throw;
    }
    restoreLayerView(*layerData, Variant::Null(), false);
    TStaticSet& bufferData = *buffer->GetStaticSet();
    // The layer's view has been restored just above, so these are the user's own filter settings
    // and not those of the reset view.
    bufferData.SetFilter(layerData->Filter());
    bufferData.SetFiltered(layerData->Filtered());
    if (!id.IsClear()) bufferData.Locate("ID", id);
    bufferData.SetUpdateRecordTypes(11);
    if (grid) {
      grid->SetDataSet(&bufferData);
      grid->SetColor(kBufferColor);
    }
    if (navigator) navigator->SetDataSet(&bufferData);
    // The members are set last, so CanModifyColumn and the painter change their rules only once
    // the buffer is complete.
    viewBuffer_ = buffer;
    viewBufferDispatch_ = Ptr<IDispatch>(static_cast<vz::ILayerBuffer*>(buffer.get()));
    viewGrid_ = grid;
    return;
  }
  if (!viewBuffer_) return;
  Ptr<TLayerBuffer> buffer = viewBuffer_;
  if (flags & 2) {
    TStaticSet& bufferData = *buffer->GetStaticSet();
    // Settles a record that is still being edited, so its changes are in the buffer before it is
    // written to the layer.
    bufferData.CheckBrowseMode();
    const Variant id = currentId(bufferData);
    bufferData.ResetView(30);
    bufferData.BeginUpdate();
    layerData->BeginUpdate();
    layerData->PushView();
    layerData->ResetView(30);
    try {
      buffer->GroupDataFromBuffer(Ptr<ILayer>(layer), 256);
    } catch (...) {
      // A failure can come in the middle of a layer record. That record is cancelled before the
      // view is restored, and the exception then leaves the buffer in use.
      if (layerData->State() == TDataSetState::dsEdit || layerData->State() == TDataSetState::dsInsert)
        layerData->Cancel();
      bufferData.EndUpdate();
      restoreLayerView(*layerData, Variant::Null(), false);
      throw;
    }
    bufferData.EndUpdate();
    // Places the layer on the record that was current in the buffer, so the user's position
    // survives the switch.
    restoreLayerView(*layerData, id, true);
  }
  // The grid and the navigator are moved back to the layer's data before the buffer is released,
  // so neither is left on the data set of a destroyed buffer.
  if (grid) {
    grid->SetDataSet(layerData);
    grid->SetColor(kWhite);
  }
  if (navigator) navigator->SetDataSet(layerData);
  viewBuffer_.reset();
  viewBufferDispatch_.reset();
  viewGrid_ = nullptr;
}

// The same buffer that viewBuffer_ holds, in its automation form; null while the grid shows the
// layer itself.
Ptr<IDispatch> TLayerCustomizer::GetLayerViewBuffer() { return viewBufferDispatch_; }

}  // namespace vt
