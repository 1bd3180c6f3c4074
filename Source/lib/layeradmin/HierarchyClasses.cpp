/*
 * Loads one level of a hierarchical form from its XML description and sets up the level's dataset
 * and grid from it. LoadInterface empties the level, parses the text and hands the root to
 * LoadFromXML, which fills fields, order and script and then runs the read helpers. What they read
 * stays in the level: SetGridColumns copies the columns into the grid, CreateEnums then attaches
 * handlers to them, and AddControlFields adds two more columns last. Handlers, locks and linked
 * fields work on that same dataset and grid, so they are released before fields and columns. The
 * caption level adds three field names to this, a detail level its two buttons.
 */
#include "lib/layeradmin/HierarchyClasses.h"

#include <algorithm>

#include "lib/layeradmin/InterfaceStruct.h"
#include "lib/layeradmin/LevelXml.h"
#include "platform/controls/Controls.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Text.h"

namespace vt::la {

namespace {

constexpr const char* kViewClass = "TSingleViewInfo";

// Names of a comma-separated list, trimmed, empty ones left out.
std::vector<std::string> FieldList(const std::string& text) { return Split(text, ',', true, true); }

// "name=value" lists as the level keeps them: names ignoring case.
template <class List>
auto FindByName(List& list, const std::string& name) {
  return std::find_if(list.begin(), list.end(), [&](const auto& p) { return SameText(p.first, name); });
}
// Keeps one entry per name: a name that differs only in case replaces the value of the first
// match, whose spelling and place in the list stay. Setting "id" on a list holding "ID=1" leaves
// one entry, still named "ID".
void SetValue(std::vector<std::pair<std::string, std::string>>& list, const std::string& name,
              const std::string& value) {
  auto it = FindByName(list, name);
  if (it != list.end())
    it->second = value;
  else
    list.emplace_back(name, value);
}

// The lines of a text as a comma text.
std::string LinesAsCommaText(const std::string& lines) {
  // Carriage returns go first, so texts with Windows and Unix line ends split alike: "A\r\nB" and
  // "A\nB" both give the two names A and B.
  return StringsToCommaText(Split(ReplaceAll(lines, "\r", ""), '\n', true, true));
}

}  // namespace

// Searches the whole text for each option name, so the separator between names does not matter but
// their case does. "loIsActive,loShowHandbook" gives 1 | 16 = 17; an empty text gives 0, and an
// unknown name adds nothing.
std::uint8_t LinkOptionsFlags(const std::string& options) {
  static const std::pair<const char*, std::uint8_t> kNames[] = {
      {"loIsActive", 1},        {"loChangeOnlyNull", 2}, {"loNotSetZero", 4},
      {"loShowDifference", 8}, {"loShowHandbook", 16},  {"loClearReadOnly", 64}};
  std::uint8_t flags = 0;
  for (const auto& [name, bit] : kNames)
    if (options.find(name) != std::string::npos) flags |= bit;
  return flags;
}

// ---- TSingleViewInfo ---------------------------------------------------------------

TSingleViewInfo::TSingleViewInfo(Ptr<IInterface> project, TStaticSet* dataSet, TCoolGrid* grid, TWinControl* parent)
    : dataSet_(dataSet),
      grid_(grid),
      parent_(parent),
      expanded_(std::make_unique<TExpandedColumnsList>()),
      project_(std::move(project)) {
  // The other methods use the dataset and the grid without testing them for null, so a level
  // cannot be made without both.
  if (!dataSet_ || !grid_) throw EBaseException(kViewClass, "Create", "уровню не даны набор данных и грид");
  // The default values live in a small table of their own, one row per default, ordered by type
  // and then by field. It is opened once here and stays open across reloads; ClearView only
  // empties it.
  defaults_ = Make<TStaticSet>();
  defaults_->AddFieldDef("DefType", TFieldType::ftInteger);
  defaults_->AddFieldDef("FieldName", TFieldType::ftString, 255);
  defaults_->AddFieldDef("Value", TFieldType::ftString, 255);
  defaults_->AddFieldDef("Source", TFieldType::ftString, 255);
  defaults_->SetIndexFieldNames("DefType;FieldName");
  defaults_->Open();
}

TSingleViewInfo::~TSingleViewInfo() {
  // The handlers hook the grid's columns and the dataset's fields: they go
  // first.
  enumColumns_.clear();
  locks_.reset();
  freeLinkedFields();
  expanded_.reset();
  columns_.clear();
  if (defaults_) defaults_->Finalize();
}

// Each object is finalized before the list lets go of its reference, because another holder of the
// pointer could otherwise keep it alive and still attached.
void TSingleViewInfo::freeLinkedFields() {
  for (auto& [name, info] : linked_)
    if (info) info->Finalize();
  linked_.clear();
}

// A field's attribute set ("AttributeSet") and the number of the object
// whose stored attributes it stands for ("Tag", a whole number).
void TSingleViewInfo::readFieldAttributes(IXmlElement& dataSet) {
  fieldAttrs_.clear();
  for (const Ptr<IXmlElement>& f : dataSet.ChildElements("Field")) {
    const std::string set = Trim(XmlStrAttr(*f, "AttributeSet", ""));
    const std::string tagText = Trim(XmlStrAttr(*f, "Tag", ""));
    // Fields with neither attribute get no entry; the lookups below answer an empty set and 0 for
    // them.
    if (set.empty() && tagText.empty()) continue;
    std::int64_t tag = 0;
    // A Tag that is not a whole number stops the load instead of counting as 0, which stands for
    // "no tag".
    if (!tagText.empty() && !TryTextToInt64(tagText, tag))
      throw Exception("DataSet: недопустимый Tag " + tagText + " поля " + Trim(XmlStrAttr(*f, "Name", "")));
    fieldAttrs_.push_back({Trim(XmlStrAttr(*f, "Name", "")), set, tag});
  }
}

std::string TSingleViewInfo::FieldAttributeSet(const std::string& fieldName) const {
  for (const TFieldAttrs& a : fieldAttrs_)
    if (SameText(a.FieldName, fieldName)) return a.AttributeSet;
  return {};
}

// 0 means either that the field has no entry or that its entry has only an attribute set, so
// callers cannot tell the two apart.
std::int64_t TSingleViewInfo::FieldTag(const std::string& fieldName) const {
  for (const TFieldAttrs& a : fieldAttrs_)
    if (SameText(a.FieldName, fieldName)) return a.Tag;
  return 0;
}

std::string TSingleViewInfo::NamedClsName(const std::string& fieldName) const {
  for (const auto& [field, cls] : namedCls_)
    if (SameText(field, fieldName)) return cls;
  return {};
}

// Brings the level back to an empty state before a new description is read. The order matters:
// enum handlers, locks and linked fields go while the fields and columns they refer to still
// exist, and the dataset is closed before its fields are removed.
void TSingleViewInfo::ClearView() {
  namedCls_.clear();
  fieldAttrs_.clear();
  enumColumns_.clear();
  locks_.reset();
  freeLinkedFields();
  expanded_->Clear();
  dataSet_->Close();
  dataSet_->ClearFields();
  dataSet_->FieldDefs().clear();
  // LoadFromXML appends its statements to the script, so without this a reload would leave the
  // previous description's statements in front of the new ones.
  dataSet_->GetSQLScript().clear();
  dataSet_->ClearParams();
  grid_->ResetPlaneView();
  grid_->ClearColumns();
  calcTotalFieldNames_.clear();
  if (defaults_->Active()) defaults_->EmptyDataSet();
  keyFields_.clear();
  refFields_.clear();
  notPasteFields_.clear();
}

// The level is cleared before the text is parsed, so a failed load leaves it empty or partly
// filled, never with its former description. The number, name and kind are set before reading
// starts because the readers use them, for example readLocks passes the kind to each rule.
void TSingleViewInfo::LoadInterface(int levelId, int stateDetNumber, const std::string& interfaceName,
                                    const std::string& xml, int levelKind, const TLinkedFieldInfoFactory* factory,
                                    const Ptr<IInterface>& queryManager) {
  ClearView();
  levelId_ = levelId;
  interfaceName_ = interfaceName;
  levelKind_ = levelKind;
  stateDetNumber_ = stateDetNumber;
  Ptr<IXmlDocument> doc = NewXmlDocument();
  // A parse error is raised as it is; only errors from reading the parsed description get the
  // interface name and level kind added below.
  if (!doc->LoadXML(xml)) throw Exception(doc->ParseError());
  try {
    LoadFromXML(doc->DocumentElement(), factory, queryManager);
  } catch (const std::exception& e) {
    throw Exception("Произошла ошибка загрузки интерфейса " + interfaceName + " на уровне " +
                    std::to_string(levelKind) + ": " + e.what());
  }
}

void TSingleViewInfo::LoadFromXML(const Ptr<IXmlElement>& root, const TLinkedFieldInfoFactory* factory,
                                  const Ptr<IInterface>& queryManager) {
  if (!root) throw Exception("в описании уровня нет корневого элемента");
  // Stored before anything is read, since readLinkedFields passes it to the linked fields and
  // CreateEnums needs it later.
  queryManager_ = queryManager;
  // 1. Fields, grid, totals.
  XmlToDataSetFields(*dataSet_, root->ChildElement("DataSet"), namedCls_);
  readFieldAttributes(*root->ChildElement("DataSet"));
  columns_.clear();
  grid_->ClearColumns();
  const Ptr<IXmlElement> grid = root->ChildElement("Grid");
  XmlToGridParams(*grid_, grid);
  // These columns are the level's own set; SetGridColumns fills the grid with copies of them.
  columns_ = XmlToGridColumns(*grid_, grid);
  if (Ptr<IXmlElement> e = root->ChildElement("CalcTotalFieldNames")) calcTotalFieldNames_ = FieldList(e->Text());
  // 2. Order.
  const Ptr<IXmlElement> index = root->ChildElement("IndexFieldNames");
  // The order falls back to "ID" only when the element is missing; an element that is present but
  // empty gives an empty order.
  dataSet_->SetIndexFieldNames(index ? Trim(index->Text()) : std::string("ID"));
  // 3. Script: the change statements, then the select of the level's kind.
  if (Ptr<IXmlElement> sql = root->ChildElement("SQLScript")) {
    // After loading, the script holds at most two texts, Modify before the select. Without a
    // Modify element the select is the first text, so a position in the script does not by itself
    // tell which one it is.
    std::vector<std::string>& script = dataSet_->GetSQLScript();
    if (Ptr<IXmlElement> modify = sql->ChildElement("Modify")) script.push_back(modify->Text());
    if (Ptr<IXmlElement> select = sql->ChildElement(GetIsRoot() ? "SelectRoot" : "SelectDetail")) {
      script.push_back(select->Text());
      if (select->HasAttribute("MainTableAlias")) mainTableAlias_ = select->GetAttribute("MainTableAlias");
    }
  }
  // 4. Plug-ins, kept as markup.
  const Ptr<IXmlElement> plugins = root->ChildElement("plugins");
  plugIns_ = plugins ? plugins->Xml() : std::string();
  // 5 to 10.
  readLinkedFields(*root, factory);
  readExpandedColumns(*root);
  readLocks(*root);
  readDefaultValues(*root);
  readEnumColumns(*root);
  if (Ptr<IXmlElement> e = root->ChildElement("NotPasteFields")) notPasteFields_ = FieldList(e->Text());
}

// Creates the linked fields through the factory and gives each its links and attributes. An
// unknown type, or a missing factory, raises instead of being skipped, so a description cannot
// silently lose a link.
void TSingleViewInfo::readLinkedFields(IXmlElement& root, const TLinkedFieldInfoFactory* factory) {
  const Ptr<IXmlElement> list = root.ChildElement("LinkedFields");
  if (!list) return;
  for (const Ptr<IXmlElement>& e : list->ChildElements("LinkedField")) {
    const std::string type = XmlRequiredAttr(*e, "Type");
    const std::string parent = XmlRequiredAttr(*e, "ParentName");
    Ptr<TLinkedFieldInfo> info = factory ? factory->CreateLinkedFieldInfo(type) : nullptr;
    if (!info)
      throw Exception("uHierarhyClasses:TSingleViewInfo.LoadFromXml: не могу создать Linked поле с типом " + type);
    // Once made, the object belongs to the list, also when its reading fails.
    linked_.emplace_back(parent, info);
    // Only the extended kind takes the project and the query manager, and it gets them before its
    // attributes are read, so ReadCustomAttributes can already rely on them.
    if (auto* ex = dynamic_cast<TLinkedFieldInfoEx*>(info.get())) {
      ex->SetProject(project_);
      ex->SetQueryManager(queryManager_);
    }
    info->SetParentField(parent);
    for (const Ptr<IXmlElement>& link : e->ChildElements("Link")) {
      const std::string kind = XmlRequiredAttr(*link, "Kind");
      const std::string name = XmlRequiredAttr(*link, "Name");
      info->AddLinkedField(kind, name, LinkOptionsFlags(XmlStrAttr(*link, "Options")));
    }
    // The kind reads the element's other attributes itself.
    for (int i = 0; i < e->AttributeCount(); ++i) {
      // Type and ParentName were used above to create and place the object; the remaining
      // attributes are passed on unchecked, and what they mean is left to the kind.
      const std::string name = e->AttributeName(i);
      if (name != "Type" && name != "ParentName") info->SetCustomAttribute(name, e->AttributeValue(i));
    }
    // Has to follow the loop, when all the attributes have been handed over; the visible list
    // below is asked for only after that.
    info->ReadCustomAttributes();
    SetValue(visibleLinked_, parent, info->GetVisibleExpandedColumnLinkedFieldList(parent));
  }
}

// Builds the definitions of the expanded columns. Each one takes the visible linked fields of the
// column it inherits from, looked up by InheritColumn, so readLinkedFields must have run before.
void TSingleViewInfo::readExpandedColumns(IXmlElement& root) {
  const Ptr<IXmlElement> list = root.ChildElement("ExpandedColumns");
  if (!list) return;
  for (const Ptr<IXmlElement>& e : list->ChildElements("ExpandedColumn")) {
    TExpandedColumnDef def;
    def.Name = XmlStrAttr(*e, "Name");
    def.DisplayLabel = XmlStrAttr(*e, "DisplayLabel");
    def.ValueFormat = XmlStrAttr(*e, "ValueFormat");
    def.HintFormat = XmlStrAttr(*e, "HintFormat");
    def.InheritColumn = XmlStrAttr(*e, "InheritColumn");
    def.SortedFields = XmlStrAttr(*e, "SortedFields");
    def.ExtCopyFields = XmlStrAttr(*e, "ExtCopyFields");
    def.Width = XmlIntAttr(*e, "Width", 100);
    def.FieldSize = XmlIntAttr(*e, "FieldSize", -1);
    def.EditInheritColumn = XmlBoolAttr(*e, "EditInheritColumn", false);
    def.ClsField = XmlBoolAttr(*e, "ClsField", false);
    def.HandBookField = XmlBoolAttr(*e, "HandBookField", false);
    def.ExpandedDefault = XmlBoolAttr(*e, "ExpandedDefault", false);
    def.NeedHideAndSortColumns = XmlBoolAttr(*e, "NeedHideAndSortColumns", false);
    const std::string visible = VisibleLinkedList(def.InheritColumn);
    def.VisibleLinkedFields = LinesAsCommaText(visible);
    const std::string visibleUpper = UpperCase(visible);
    // Children are filtered only when the column asks for it and its parent has a visible list;
    // with an empty list all of them stay, since filtering would leave the column without
    // children.
    const bool filter = def.NeedHideAndSortColumns && !visible.empty();
    std::vector<std::string> children;
    for (const Ptr<IXmlElement>& c : e->ChildElements("Column")) {
      const std::string text = c->Text();
      // A child is kept when its name occurs in the text of the visible list, ignoring case; the
      // kept ones stay in the order of the description.
      if (filter && visibleUpper.find(UpperCase(text)) == std::string::npos) continue;
      children.push_back(text);
    }
    def.Children = StringsToCommaText(children);
    expanded_->AddExpandedColumn(std::make_unique<TExpandedColumnInfo>(project_, def));
  }
}

void TSingleViewInfo::readLocks(IXmlElement& root) {
  const Ptr<IXmlElement> list = root.ChildElement("Locks");
  // Without a Locks element the level still has a control, with no rules.
  locks_ = std::make_unique<TLocksControl>(dataSet_, upper_, list ? XmlBoolAttr(*list, "UseCache", true) : false);
  if (!list) return;
  for (const Ptr<IXmlElement>& e : list->ChildElements("Lock")) {
    const std::string cause = XmlRequiredAttr(*e, "CauseField");
    // The value and the presence of CauseValue are passed separately, so a rule with CauseValue=""
    // can be told from a rule without the attribute. Of the switches only LockAllFields defaults
    // to true: a Lock with nothing but a CauseField asks for the fields to be locked and leaves
    // insert, delete and the details alone.
    auto rule = std::make_unique<TLockInfo>(
        levelKind_, cause, XmlStrAttr(*e, "CauseValue"), e->HasAttribute("CauseValue"),
        XmlBoolAttr(*e, "LockAllFields", true), XmlBoolAttr(*e, "LockDelete", false),
        XmlBoolAttr(*e, "LockInsert", false), XmlBoolAttr(*e, "LockDetails", false),
        XmlBoolAttr(*e, "LockDetailsInsert", false), XmlBoolAttr(*e, "LockDetailsDelete", false));
    for (const Ptr<IXmlElement>& f : e->ChildElements("ExceptField")) rule->FieldList().push_back(f->Text());
    locks_->AddLockInfo(std::move(rule));
  }
}

void TSingleViewInfo::readDefaultValues(IXmlElement& root) {
  const Ptr<IXmlElement> list = root.ChildElement("DefaultValues");
  if (!list) return;
  for (const Ptr<IXmlElement>& e : list->ChildElements("DefaulValue")) {
    // A default without a Type counts as "Post"; a type other than "Init" and "Post" is passed
    // over without an error.
    const std::string type = XmlStrAttr(*e, "Type", "Post");
    int kind;
    if (SameText(type, "Init"))
      kind = dvtInit;
    else if (SameText(type, "Post"))
      kind = dvtPost;
    else
      continue;
    defaults_->Append();
    defaults_->FieldByName("DefType")->SetAsInteger(kind);
    defaults_->FieldByName("FieldName")->SetAsString(XmlStrAttr(*e, "FieldName"));
    defaults_->FieldByName("Value")->SetAsString(XmlStrAttr(*e, "Value"));
    defaults_->FieldByName("Source")->SetAsString(XmlStrAttr(*e, "Source"));
    defaults_->Post();
  }
  // The view is refreshed after all rows are in, and the table is left on its first row.
  defaults_->RefreshView();
  defaults_->First();
}

// Only records which column shows which enumeration; the handlers are made later by CreateEnums,
// when the grid has its columns. A column named twice keeps one entry with the last enumeration,
// so it never gets two handlers.
void TSingleViewInfo::readEnumColumns(IXmlElement& root) {
  const Ptr<IXmlElement> list = root.ChildElement("EnumColumns");
  if (!list) return;
  for (const Ptr<IXmlElement>& e : list->ChildElements("EnumColumn")) {
    const std::string col = XmlStrAttr(*e, "ColName");
    const std::string enumName = XmlStrAttr(*e, "EnumName");
    auto it = std::find_if(enumColumns_.begin(), enumColumns_.end(),
                           [&](const TEnumColumnEntry& x) { return SameText(x.ColName, col); });
    if (it != enumColumns_.end())
      it->EnumName = enumName;
    else
      enumColumns_.push_back(TEnumColumnEntry{col, enumName, nullptr});
    const std::string style = XmlStrAttr(*e, "Style");
    if (!style.empty()) SetValue(enumStyles_, col, style);
  }
}

// Pairs the fields of the two lists by position: "ID,Year" with "MasterID,MasterYear" links ID to
// MasterID and Year to MasterYear. Empty names are dropped before counting, so "ID,,Year" counts
// as two fields.
void TSingleViewInfo::InitRefFields(const std::string& keyFields, const std::string& refFields) {
  keyFields_ = FieldList(keyFields);
  refFields_ = FieldList(refFields);
  if (keyFields_.size() != refFields_.size())
    throw Exception("Ошибка в настройках интерфейса: не совпадает количество полей связи в заголовке и детализации.");
}

std::string TSingleViewInfo::GetKeyCaptionField(int index) const {
  // The same bound serves both lists, because InitRefFields refuses lists of different lengths.
  if (index < 0 || index >= GetRefFieldsCount())
    throw EIndexOutOfBoundsException(kViewClass, "GetKeyCaptionField", "нет поля связи " + std::to_string(index));
  return keyFields_[static_cast<std::size_t>(index)];
}

std::string TSingleViewInfo::GetRefCaptionField(int index) const {
  if (index < 0 || index >= GetRefFieldsCount())
    throw EIndexOutOfBoundsException(kViewClass, "GetRefCaptionField", "нет поля связи " + std::to_string(index));
  return refFields_[static_cast<std::size_t>(index)];
}

// Gives the first linked field of that parent, ignoring case, or null. The level keeps ownership:
// the pointer must not be held across ClearView or a reload, which finalize the object.
TLinkedFieldInfo* TSingleViewInfo::FindLinkedField(const std::string& parentName) const {
  auto it = std::find_if(linked_.begin(), linked_.end(), [&](const auto& p) { return SameText(p.first, parentName); });
  return it == linked_.end() ? nullptr : it->second.get();
}

std::string TSingleViewInfo::EnumStyle(const std::string& colName) const {
  auto it = std::find_if(enumStyles_.begin(), enumStyles_.end(),
                         [&](const auto& p) { return SameText(p.first, colName); });
  return it == enumStyles_.end() ? std::string() : it->second;
}

std::string TSingleViewInfo::VisibleLinkedList(const std::string& parentName) const {
  auto it = std::find_if(visibleLinked_.begin(), visibleLinked_.end(),
                         [&](const auto& p) { return SameText(p.first, parentName); });
  return it == visibleLinked_.end() ? std::string() : it->second;
}

// Replaces all the grid's columns with copies, so the level's own set survives and the grid can be
// refilled from it. Columns added to the grid by other means are lost, those of AddControlFields
// among them.
void TSingleViewInfo::SetGridColumns() {
  grid_->BeginLayout();
  try {
    grid_->ClearColumns();
    // Columns are bound to the level dataset's fields by their names.
    for (const auto& c : columns_) grid_->InsertColumn(grid_->ColumnCount(), std::make_unique<TColumn>(*c));
  } catch (...) {
    // The layout lock must be released on an error as well, or the grid would stay in its layout
    // update.
    grid_->EndLayout();
    throw;
  }
  grid_->EndLayout();
  // The expanded columns are laid over the grid's columns, so this waits until they are all
  // inserted.
  expanded_->SetLevels(*grid_);
}

// Attaches a handler to each enum column, chosen by its style; a column with no style or an
// unknown one gets the plain pick list. It looks the columns up in the grid, so the grid must be
// filled first.
void TSingleViewInfo::CreateEnums(TCoolGrid* secondGrid) {
  for (TEnumColumnEntry& entry : enumColumns_) {
    TColumn* column = grid_->ColumnByFieldName(entry.ColName);
    // Makes repeated calls harmless: a column that has its handler keeps it, and one that was not
    // in the grid earlier gets its handler on a later call.
    if (!column || entry.EnumName.empty() || entry.Handler) continue;
    const std::string style = EnumStyle(entry.ColName);
    if (SameText(style, "CheckPickList")) {
      entry.Handler = std::make_unique<TCheckPickListEnums>(queryManager_, column, entry.EnumName, secondGrid);
    } else if (SameText(style, "Period")) {
      Ptr<IHandBookCollection> handBooks = ProjectHandBookCollection(project_);
      if (!handBooks) throw EBaseException(kViewClass, "CreateEnums", "Не возможно получить IHandbookCollection");
      const Variant setting = handBooks->Setting(50, 17);
      // 7 is the kind used when the setting is empty or cannot be read as a number, so a bad
      // setting does not stop the form from opening.
      int kind = 7;
      if (!setting.IsClear()) {
        try {
          kind = setting.AsInt();
        } catch (const std::exception&) {
          kind = 7;
        }
      }
      entry.Handler = std::make_unique<TPeriodEnums>(column, entry.EnumName, kind, secondGrid);
    } else {
      entry.Handler = std::make_unique<TPickListEnums>(queryManager_, column, entry.EnumName, secondGrid);
    }
  }
}

// Adds the two control fields and their columns. The test is on the field, not on the column: if
// SetGridColumns runs afterwards, the columns disappear while the fields remain, and another call
// would not bring them back. So call it after SetGridColumns.
void TSingleViewInfo::AddControlFields() {
  if (!dataSet_->FindField("ControlResult")) {
    TField* f = AddFieldToDataSet(*dataSet_, CreateFieldOfType(TFieldType::ftInteger), "ControlResult");
    f->SetVisible(false);
    f->SetDisplayLabel("");
    TColumn* c = grid_->AddColumn("ControlResult", "", 20);
    // The field's number is used directly as the image index; -1 stands for no image, for a null
    // value or a column with no field bound. The handler captures nothing of the level, so it
    // holds no pointer that could outlive it.
    c->OnGetImageIndex = [](TColumn* column) {
      TField* field = column->Field();
      return field && !field->IsNull() ? field->AsInteger() : -1;
    };
  }
  if (!dataSet_->FindField("ControlMessage")) {
    TField* f = AddFieldToDataSet(*dataSet_, CreateFieldOfType(TFieldType::ftString), "ControlMessage", 1024);
    f->SetDisplayLabel("Результат бюджетного контроля");
    TColumn* c = grid_->AddColumn("ControlMessage", "Результат бюджетного контроля", 80);
    // Clears the lowest option bit alone and leaves the column's other options as AddColumn set
    // them.
    c->Options &= ~1u;
    c->Width = 80;
    c->Title.Color = clTeal;
    c->OnGetDrawInfo = [](TColumn*, TCellDrawInfo& info) { info.Color = clBtnFace; };
  }
}

// Swaps two columns by two moves; an index outside the grid raises before anything is moved.
void TSingleViewInfo::ExchangeColums(int a, int b) {
  const int count = grid_->ColumnCount();
  if (a < 0 || b < 0 || count < a + 1 || count < b + 1)
    throw Exception("TSingleViewInfo.ExchangeColums : превышен индекс колонки");
  if (a == b) return;
  if (a > b) std::swap(a, b);
  // With a < b the first move shifts the columns between them one place left, so the former b is
  // then at b - 1. For A B C D with a = 1 and b = 3: moving B to 3 gives A C D B, and moving D
  // from 2 to 1 gives A D C B.
  grid_->MoveColumn(grid_->Columns(a), b);
  grid_->MoveColumn(grid_->Columns(b - 1), a);
}

void TSingleViewInfo::SynchronizeValuesLinkedFields(bool full) {
  for (auto& [name, info] : linked_) {
    if (!info) continue;
    // The kinds are compared by exact class name, so a class derived from one of these two under
    // another name is passed over.
    const std::string cls = LinkedFieldClassName(*info);
    if (cls != "TLayerHBLinkedInfo" && cls != "THBLinkedFieldInfo") continue;
    if (full)
      info->SynchronizeValues(*dataSet_);
    else
      info->FullSynchronizeValues(*dataSet_);
  }
}

// ---- TCaptionViewInfo ---------------------------------------------------------------

void TCaptionViewInfo::LoadFromXML(const Ptr<IXmlElement>& root, const TLinkedFieldInfoFactory* factory,
                                   const Ptr<IInterface>& queryManager) {
  // Goes first because it also refuses a null root, which the reads below use without a test of
  // their own.
  TSingleViewInfo::LoadFromXML(root, factory, queryManager);
  auto text = [&](const char* name) {
    Ptr<IXmlElement> e = root->ChildElement(name);
    return e ? Trim(e->Text()) : std::string();
  };
  // A missing element gives an empty name, so after a reload no name from the previous description
  // is left.
  numberField_ = text("NumberField");
  facialAccField_ = text("FacialAccField");
  lockDateField_ = text("LockDateField");
}

// ---- TDetailViewInfo ----------------------------------------------------------------

TDetailViewInfo::TDetailViewInfo(int detailNumber, Ptr<IInterface> project, TStaticSet* dataSet, TCoolGrid* grid,
                                 TWinControl* parent, TControl* button1, TControl* button2)
    : TSingleViewInfo(std::move(project), dataSet, grid, parent), button1_(button1), button2_(button2) {
  detailNumber_ = detailNumber;
  // Detaches the buttons from whatever parent they came with before putting them on this level's
  // own parent.
  HideDetailButton();
  ShowDetailButton();
}

// The buttons are only taken off their parent, not destroyed, so ShowDetailButton can put them
// back. Either button may be null.
void TDetailViewInfo::HideDetailButton() {
  if (button1_) button1_->SetParent(nullptr);
  if (button2_) button2_->SetParent(nullptr);
}

void TDetailViewInfo::ShowDetailButton() {
  if (button1_) {
    button1_->SetParent(ParentControl());
    // Set after the parent; the second button gets 1 below, so it comes after the first one.
    button1_->SetLeft(0);
  }
  if (button2_) {
    button2_->SetParent(ParentControl());
    button2_->SetLeft(1);
  }
}

}  // namespace vt::la
