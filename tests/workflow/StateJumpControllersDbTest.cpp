// The jump checks and document actions over the demo requests, asked
// through their registered names: the links check per document (rejected
// links and a negative level), the reject cause, the state-field check and
// its result marks, the approval check of referred documents (no state,
// approved, a line referring to its own request, no header found), the
// approval and the named action with their history rows, a layer without
// signatures, and the document list refused unless it is integers.

#include "WorkflowDbSuite.h"

#include "lib/controllers/DocumentLinks.h"
#include "lib/foundation/LayerItf.h"
#include "lib/workflow/StateControllers.h"
#include "lib/workflow/StateJumpControllers.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"

namespace vt::wftest {
namespace {

using namespace vt::jumps;

class StateJumpControllersDbTest : public WorkflowDbSuite {
 protected:
  static void SetUpTestSuite() {
    WorkflowDbSuite::SetUpTestSuite();
    // Request lines may refer to other lines.
    Exec("INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, "
         "FieldPosition, Width, AggregateFunc) VALUES (8756001, 1110, 'СвязаннаяСтрока', 'Связанная строка', 'IntField12', "
         "13, 2, 'Бюджет.Заявки.Строки', 80, 10, 'max')");
  }

  void SetUp() override {
    SetModuleInitRoutine("uStateJumpControllers", &InitModule_uStateJumpControllers);
    WorkflowDbSuite::SetUp();
    marks_.clear();
    RegisterController(kMarkResults, test::Func([this](IParamValues* p) {
                         marks_.push_back(p->Get_Value("УровеньОшибки").AsString() + ":" +
                                          p->Get_Value("ТекстОшибки").AsString());
                       }));
  }

  Ptr<ILayer> Requests() {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant("Бюджет.Заявки"), layer);
    layer->Open(nullptr, false);
    return layer;
  }
  // One context per request, in the order given.
  static Ptr<IList> Contexts(const Ptr<ILayer>& layer, std::initializer_list<int> ids) {
    auto list = Make<TArrayList>();
    for (int id : ids) {
      EXPECT_TRUE(layer->GetData()->Locate("ID", Variant(id)));
      list->Add(Variant(Ptr<IInterface>(static_cast<IInterface*>(
          Make<TStdDocContext>(GetStatefulDocumentForLayer(layer, nullptr)).get()))));
    }
    return Ptr<IList>(list);
  }
  static std::string Errors(const Ptr<IList>& contexts) {
    std::string out;
    for (int i = 0; i < contexts->Count(); ++i) {
      Ptr<IList> errors = contexts->Get(i).AsItf<IDocContext>()->GetErrorList();
      out += std::to_string(i + 1) + ":";
      for (int e = 0; e < errors->Count(); ++e) {
        Ptr<IStateError> err = errors->Get(e).AsItf<IStateError>();
        out += err->GetText() + "@" + std::to_string(err->GetLevel());
      }
      out += ";";
    }
    return out;
  }
  static std::int64_t HistoryRows(const std::string& key) {
    auto qm = NewManager();
    qm->ProcessQuery(true, "select count(*) from LayerData where LayerRef = 8702000 and StrField01 = '" + key + "'");
    return qm->GetSource()->Value(0, 0).AsInt64();
  }

  std::vector<std::string> marks_;
};

TEST_F(StateJumpControllersDbTest, LinksCountPerDocumentWithoutRejectedOnes) {
  // The finder answers: the second request has one live link, the third a
  // rejected one only.
  RegisterController(kFindLinksController, test::Func([](IParamValues* p) {
                       Ptr<TRecordAdapter> doc = Query<TRecordAdapter>(p->Get_Value("Документ").AsInterface());
                       EXPECT_FALSE(p->Get_Value("ТолькоТранзитивные").AsBool());
                       const std::int64_t id = doc->Get_AttributeValue("ID").AsInt64();
                       auto links = Make<TArrayList>();
                       if (id == 11002 || id == 5) {
                         auto link = Make<TDocLinkInfo>();
                         link->Set_IsRejected(id == 5);
                         links->Add(Variant(Ptr<IInterface>(static_cast<IInterface*>(link.get()))));
                       }
                       p->Set_Value("Линки", Variant(Ptr<IInterface>(static_cast<IInterface*>(links.get()))));
                     }));
  Exec("INSERT INTO LayerData (ID, LayerRef, StrField00, NaturalKey) VALUES (5, 1100, 'З-005', 'З-005')");
  Ptr<ILayer> layer = Requests();
  for (int level : {1, -1}) {
    Ptr<IList> contexts = Contexts(layer, {11001, 11002, 5});
    CreateController(kCheckLinks)
        ->Perform(NewParams({{kWfDocumentsParam, Variant(Ptr<IInterface>(contexts))}, {"УровеньОшибки", Variant(level)}})
                      .get());
    EXPECT_EQ(Errors(contexts), level < 0 ? "1:;2:;3:;" : "1:;2:На документ имеются ссылки из других слоёв@1;3:;");
  }
  EXPECT_NE(MessageOf([&] { CreateController(kCheckLinks)->Perform(NewParams({}).get()); }), "");
  Exec("DELETE FROM LayerData WHERE ID = 5");
}

TEST_F(StateJumpControllersDbTest, RejectCauseAndStateFieldMarkEachDocument) {
  Exec("UPDATE LayerData SET RejectCause = '' WHERE ID = 11002");
  Ptr<ILayer> layer = Requests();
  Ptr<IList> contexts = Contexts(layer, {11001, 11002});
  Ptr<IParamValues> bag = NewParams({{kWfDocumentsParam, Variant(Ptr<IInterface>(contexts))}, {"Переход", Variant(1)}});
  CreateController(kRejectCauseFilled)->Perform(bag.get());
  EXPECT_EQ(Errors(contexts), "1:В документе: Номер=З-001 не проставлено значение в поле: Причина отклонения@2;2:;")
      << "an empty text is not null";
  EXPECT_EQ(marks_, (std::vector<std::string>{"2:В документе: Номер=З-001 не проставлено значение в поле: Причина отклонения",
                                              "5:"}));
  // A layer open for viewing locks the state field; in edit mode the demo
  // requests' state field is free.
  const std::string locked = "В документе: Номер=З-001 заблокирована возможность смены состояний (поле DocStateRef)";
  for (TLayerEditMode mode : {TLayerEditMode(0), TLayerEditMode(1)}) {
    marks_.clear();
    layer->GetCustomizer()->SetEditMode(mode);
    Ptr<IList> fresh = Contexts(layer, {11001});
    CreateController(kDocStateRefLocked)
        ->Perform(NewParams({{kWfDocumentsParam, Variant(Ptr<IInterface>(fresh))}, {"Переход", Variant(1)}}).get());
    EXPECT_EQ(Errors(fresh), mode == 0 ? "1:" + locked + "@1;" : std::string("1:;"));
    EXPECT_EQ(marks_, (std::vector<std::string>{mode == 0 ? "2:" + locked : std::string("5:")}));
  }
  Exec("UPDATE LayerData SET RejectCause = NULL WHERE ID = 11002");
}

TEST_F(StateJumpControllersDbTest, ReferredDocumentsMustBeApproved) {
  // The request lines refer to the demo's programs, documents with states:
  // program 1 approved, 2 not yet, 5 no document at all. Line 11102 of the
  // first request takes each in turn.
  std::vector<std::string> byDataSet;
  RegisterController(kMarkResultsByDataSet, test::Func([&byDataSet](IParamValues* p) {
                       Ptr<IEntitySource> record = Query<IEntitySource>(p->Get_Value("Документ").AsInterface());
                       ILayer* layer = record ? record->Get_SourceObject() : nullptr;
                       byDataSet.push_back((layer ? layer->GetAlias() : std::string("?")) + "@" +
                                           p->Get_Value("УровеньОшибки").AsString());
                     }));
  const auto check = [&](std::initializer_list<int> ids) {
    byDataSet.clear();
    Ptr<ILayer> layer = Requests();
    Ptr<IList> contexts = Contexts(layer, ids);
    CreateController(kReferredAccepted)
        ->Perform(NewParams({{kWfDocumentsParam, Variant(Ptr<IInterface>(contexts))}, {"Переход", Variant(1)}}).get());
    return Errors(contexts);
  };
  const std::string unapproved = "В слое: НСИ.Программы не утверждена запись с натуральным ключом: ";
  for (const auto& [program, errors] : std::vector<std::pair<int, std::string>>{
           {8230105, "1:;"}, {8230101, "1:;"}, {8230102, "1:" + unapproved + "2@1;"}}) {
    Exec("UPDATE LayerData SET IntField11 = " + std::to_string(program) + " WHERE ID = 11102");
    EXPECT_EQ(check({11001}), errors) << program;
    const std::vector<std::string> marked{"Бюджет.Заявки.Строки@1", "Бюджет.Заявки@1"};
    EXPECT_EQ(byDataSet, program == 8230102 ? marked : std::vector<std::string>());
  }
  Exec("UPDATE LayerData SET IntField11 = 8230101 WHERE ID = 11102");
  Exec("UPDATE LayerData SET IntField11 = 8230101 WHERE ID IN (11103, 11104)");

  // A line referring to another line: to one of its own request it is not
  // reported, to one of another request it is. Line 11101 is a document
  // not yet approved.
  Exec("UPDATE LayerData SET DocStateRef = 1, AcceptDate = NULL WHERE ID = 11101");
  Exec("UPDATE LayerData SET IntField12 = 11101 WHERE ID IN (11102, 11103)");
  const std::string errors = check({11001, 11002});
  EXPECT_EQ(errors.substr(0, 3), "1:;") << errors;
  EXPECT_NE(errors.find("2:В слое: Бюджет.Заявки.Строки не утверждена запись"), std::string::npos) << errors;
  // A referenced line whose document the captions finder cannot find.
  RegisterController(kFindCaptionsController, test::Func([](IParamValues* p) {
                       p->Set_Value("Заголовки", Variant(Ptr<IInterface>(static_cast<IInterface*>(Make<TArrayList>().get()))));
                     }));
  EXPECT_EQ(MessageOf([&] { check({11001}); }), "Заголовочный слой не найден");
  Exec("UPDATE LayerData SET IntField12 = NULL WHERE ID IN (11102, 11103)");
  Exec("UPDATE LayerData SET DocStateRef = NULL WHERE ID = 11101");
  Exec("UPDATE LayerData SET IntField11 = 8230103 WHERE ID = 11103");
  Exec("UPDATE LayerData SET IntField11 = 8230104 WHERE ID = 11104");
  EXPECT_NE(MessageOf([&] { CreateController(kReferredAccepted)->Perform(NewParams({}).get()); }), "");
}

TEST_F(StateJumpControllersDbTest, TheDescribedResultMarkingsWriteTheTextIntoTheRecords) {
  // The demo's descriptions of both markings, not the suite's stand-in.
  ASSERT_TRUE(UnregisterController(kMarkResults));
  const auto message = [](const Ptr<ILayer>& layer, int id) {
    EXPECT_TRUE(layer->GetData()->Locate("ID", Variant(id)));
    return layer->GetData()->FieldByName("ControlMessage")->AsString();
  };
  // A failed document gets the check's text, a passed one an empty text
  // (its earlier text goes).
  Exec("UPDATE LayerData SET RejectCause = 'Нет средств' WHERE ID = 11002");
  Ptr<ILayer> layer = Requests();
  Ptr<IList> contexts = Contexts(layer, {11001, 11002});
  CreateController(kMarkResults)
      ->Perform(NewParams({{"Документ", Variant(Ptr<IInterface>(contexts->Get(1).AsItf<IDocContext>()->GetDocument()))},
                           {"УровеньОшибки", Variant(2)},
                           {"ТекстОшибки", Variant("прежний текст")}})
                    .get());
  EXPECT_EQ(message(layer, 11002), "прежний текст");
  CreateController(kRejectCauseFilled)
      ->Perform(NewParams({{kWfDocumentsParam, Variant(Ptr<IInterface>(contexts))}, {"Переход", Variant(1)}}).get());
  EXPECT_EQ(message(layer, 11001), "В документе: Номер=З-001 не проставлено значение в поле: Причина отклонения");
  EXPECT_EQ(message(layer, 11002), "");
  Exec("UPDATE LayerData SET RejectCause = NULL WHERE ID = 11002");

  // The dataset variant: the current line and the request both get the
  // text of the programme that is not approved.
  Exec("UPDATE LayerData SET IntField11 = 8230102 WHERE ID = 11102");
  layer = Requests();
  contexts = Contexts(layer, {11001});
  CreateController(kReferredAccepted)
      ->Perform(NewParams({{kWfDocumentsParam, Variant(Ptr<IInterface>(contexts))}, {"Переход", Variant(1)}}).get());
  const std::string unapproved = "В слое: НСИ.Программы не утверждена запись с натуральным ключом: 2";
  EXPECT_EQ(message(layer, 11001), unapproved);
  Ptr<ILayer> lines = layer->GetDetail("Строки");
  ASSERT_TRUE(lines);
  EXPECT_EQ(message(lines, 11102), unapproved);
  EXPECT_EQ(message(lines, 11101), "");
  Exec("UPDATE LayerData SET IntField11 = 8230101 WHERE ID = 11102");
}

TEST_F(StateJumpControllersDbTest, ApprovalWritesHistoryOnlyForAMove) {
  Exec("UPDATE LayerData SET DocStateRef = 8890202 WHERE ID = 11001");
  Exec("UPDATE LayerData SET DocStateRef = 8890203 WHERE ID = 11002");
  Ptr<IStateWorkflow> scheme = Scheme(kDemoScheme);
  const auto approve = [&](const std::string& ids) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant("Бюджет.Заявки"), layer);
    CreateController(kApproveDocuments)
        ->Perform(NewParams({{"СхемаСостояний", Variant(Ptr<IInterface>(static_cast<IInterface*>(scheme.get())))},
                             {"Слой", Variant(Ptr<IInterface>(static_cast<IInterface*>(layer.get())))},
                             {"ИДДокументов", Variant(ids)}})
                      .get());
  };
  const std::int64_t before1 = HistoryRows("З-001"), before2 = HistoryRows("З-002");
  // The requests' layer has no signatures here ("_DSCheckInfo" missing):
  // the run completes; the action's own history writer keeps one row.
  approve("11001, 11002");
  auto qm = NewManager();
  qm->ProcessQuery(true, "select DocStateRef from LayerData where ID = 11001");
  EXPECT_EQ(qm->GetSource()->Value(0, 0).AsInt(), kApproved);
  EXPECT_EQ(HistoryRows("З-001"), before1 + 1);
  EXPECT_EQ(HistoryRows("З-002"), before2) << "an approved request does not move";
  for (const char* bad : {"11001 or 1=1", "11001,", "abc", "1;2", ""})
    EXPECT_NE(MessageOf([&] { approve(bad); }).find("не является списком целых чисел"), std::string::npos) << bad;
  EXPECT_EQ(ParseDocumentIds(" 1, -2,3 "), (std::vector<std::int64_t>{1, -2, 3}));
}

TEST_F(StateJumpControllersDbTest, RejectingANormativeActRejectsOnlyRequestsUnderReview) {
  // The act is a record of the organisations' handbook; the finder answers
  // links to both requests, or none.
  bool withLinks = false;
  RegisterController(kFindLinksController, test::Func([&withLinks](IParamValues* p) {
                       EXPECT_TRUE(p->Get_Value("ТолькоТранзитивные").AsBool());
                       EXPECT_EQ(p->Get_Value("СлойПоиска").AsString(), "Бюджет.Заявки");
                       auto links = Make<TArrayList>();
                       for (int id : {11001, 11002})
                         if (withLinks) {
                           auto link = Make<TDocLinkInfo>();
                           link->Set_LayerID(1100);
                           link->Set_RecordID(id);
                           links->Add(Variant(Ptr<IInterface>(static_cast<IInterface*>(link.get()))));
                         }
                       p->Set_Value("Линки", Variant(Ptr<IInterface>(static_cast<IInterface*>(links.get()))));
                     }));
  Exec("UPDATE LayerData SET DocStateRef = 8890202 WHERE ID = 11001");
  Exec("UPDATE LayerData SET DocStateRef = 8890201 WHERE ID = 11002");
  const auto reject = [&](const std::string& scheme) {
    Ptr<ILayer> acts = Requests();
    ASSERT_TRUE(acts->GetData()->Locate("ID", Variant(11002)));
    auto docs = Make<TArrayList>();
    docs->Add(Variant(Ptr<IInterface>(static_cast<IInterface*>(GetStatefulDocumentForLayer(acts, nullptr).get()))));
    CreateController(kRejectWithNpa)
        ->Perform(NewParams({{kWfDocumentsParam, Variant(Ptr<IInterface>(static_cast<IInterface*>(docs.get())))},
                             {"ИмяСхемыСостояний", Variant(scheme)},
                             {"АлиасСлоя", Variant("Бюджет.Заявки")}})
                      .get());
  };
  const auto row = [](int id) {
    auto qm = NewManager();
    qm->ProcessQuery(true, "select DocStateRef, RejectCause from LayerData where ID = " + std::to_string(id));
    const Variant cause = qm->GetSource()->Value(0, 1);
    return qm->GetSource()->Value(0, 0).AsString() + ":" + (cause.IsClear() ? "-" : cause.AsString());
  };
  reject(kDemoScheme);
  EXPECT_EQ(row(11001), "8890202:-") << "no links: nothing rejected";
  withLinks = true;
  reject(kDemoScheme);
  EXPECT_EQ(row(11001), "8890204:Отклонён определяющий НПА");
  EXPECT_EQ(row(11002), "8890201:-") << "a draft is not rejected";
  EXPECT_EQ(MessageOf([&] { reject("Нет.Схемы"); }), "Невозможно создать схему состояний Нет.Схемы");
}

}  // namespace
}  // namespace vt::wftest
