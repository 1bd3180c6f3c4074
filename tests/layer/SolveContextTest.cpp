// The solve context of a calculated layer, control runs, joined layers,
// the refusal to save grouped data and the layer's buffer comparison.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DescriptionTestHelpers.h"
#include "lib/layer/Layer.h"
#include "lib/layer/SolveContext.h"
#include "platform/core/GlobalState.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"

namespace vt {
namespace {

using desctest::AddField;
using desctest::MakeDescription;

class SolveContextTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Tests install lambdas that capture their own locals by reference. A hook left in place would
    // refer to variables that no longer exist, so the defaults are restored after each test.
    LayerSolverHooks() = TLayerSolverHooks();
    FreeGlobalVars();
  }

  // An open layer with fields ID, ControlResult, ControlMessage and the given rows (ID, result, message).
  static Ptr<TLayer> NewLayer(const std::string& alias, const std::vector<std::vector<int>>& rows = {},
                              const std::string& table = "Tbl", int id = 7) {
    // Layers share the ID 7 unless a test passes another, which matters only where a hook tells
    // layers apart by ID, as in the last test.
    auto d = MakeDescription(id, table, false, 0, alias);
    AddField(*d, {.Name = "ID", .Type = 1, .Mask = ""});
    AddField(*d, {.Name = "ControlResult", .Type = 1, .Mask = ""});
    AddField(*d, {.Name = "ControlMessage", .Type = 1, .Mask = ""});
    Ptr<TLayer> layer = TLayer::Create(d);
    TStaticSet* ds = layer->GetData();
    ds->Open();
    for (const auto& r : rows) {
      ds->Append();
      // Each row must have three numbers, since they are read by index without a bounds check.
      ds->FieldByName("ID")->SetAsInteger(r[0]);
      ds->FieldByName("ControlResult")->SetAsInteger(r[1]);
      ds->FieldByName("ControlMessage")->SetAsInteger(r[2]);
      ds->Post();
    }
    return layer;
  }
};

// Both spellings become РАСХОДЫ when added, so the second call finds the name taken and layer b is
// dropped without an error.
TEST_F(SolveContextTest, SourcesAreKeptUnderUpperCasedNamesFirstOneWins) {
  auto ctx = Make<TLayerSolveContext>();
  Ptr<TLayer> a = NewLayer("A"), b = NewLayer("B");
  ctx->AddSourceLayer(a, "Расходы");
  ctx->AddSourceLayer(b, "РАСХОДЫ");
  EXPECT_EQ(ctx->GetSourceLayers()->Count(), 1);
  // Only adding converts the name; the lookup takes it as given, so callers must pass it in upper
  // case.
  EXPECT_FALSE(ctx->GetSourceLayer("Расходы"));
  EXPECT_TRUE(ctx->GetSourceLayer("РАСХОДЫ") == Ptr<ILayer>(a));
  EXPECT_TRUE(ctx->GetSourceLayerByIndex(0) == Ptr<ILayer>(a));
  // The index starts at 0, so with one source 1 is already out of range and throws instead of
  // returning null.
  EXPECT_THROW(ctx->GetSourceLayerByIndex(1), EIndexOutOfBoundsException);

  ctx->GetControlSources()->Add(Ptr<IInterface>(static_cast<ILayer*>(b.get())));
  EXPECT_TRUE(ctx->IsControlSource(b.get()));
  EXPECT_FALSE(ctx->IsControlSource(a.get()));
  EXPECT_TRUE(ctx->GetControlSource(0) == Ptr<ILayer>(b));

  ctx->GetControlBackGroup()->Put("ID", Ptr<IInterface>(static_cast<ILayer*>(a.get())));
  // Clears more than its name says: the control sources and the back group are emptied together
  // with the source layers.
  ctx->ClearSourceLayersList();
  EXPECT_EQ(ctx->GetSourceLayers()->Count(), 0);
  EXPECT_EQ(ctx->GetControlSources()->Count(), 0);
  EXPECT_EQ(ctx->GetControlBackGroup()->Count(), 0);
  ctx->Finalize();
}

TEST_F(SolveContextTest, CreationStateAndRecordsSourcesOnDemand) {
  auto ctx = Make<TLayerSolveContext>();
  ASSERT_NE(ctx->GetData(), nullptr);
  EXPECT_TRUE(ctx->GetData()->CachedUpdates());
  EXPECT_EQ(ctx->GetSolverValue(), 0);
  EXPECT_FALSE(ctx->GetConsistAnalizeMode());
  // Outside analysis mode there is no records dataset and callers must expect null. Once the mode
  // is on, the first request makes an open, indexed dataset and later requests return that same
  // one.
  EXPECT_EQ(ctx->GetRecordsSources(), nullptr);

  ctx->SetConsistAnalizeMode(true);
  TStaticSet* rs = ctx->GetRecordsSources();
  ASSERT_NE(rs, nullptr);
  EXPECT_EQ(rs, ctx->GetRecordsSources());
  EXPECT_TRUE(rs->Active());
  EXPECT_TRUE(rs->CachedUpdates());
  EXPECT_EQ(rs->IndexFieldNames(), "Source;SourceRecordID");
  for (const char* f : {"Source", "SourceRecordID", "CalcRecordID", "ControlRecordFlag"})
    EXPECT_NE(rs->FindField(f), nullptr) << f;
  ctx->Finalize();
}

TEST_F(SolveContextTest, SolverCacheNamesSourcesAndControls) {
  Ptr<TLayer> layer = NewLayer("Calc");
  // Both a missing context and an empty one give null, not an empty set of variables, so callers
  // have to test the result first.
  EXPECT_FALSE(GetSolverCache(*layer));  // no solve context

  auto ctx = Make<TLayerSolveContext>();
  layer->SetSolveContext(ctx);
  EXPECT_FALSE(GetSolverCache(*layer));  // nothing in it

  // A and C have one row, B and D none, which is what puts the no-data mark on the second and
  // fourth names below.
  Ptr<TLayer> a = NewLayer("A", {{1, 0, 0}}), b = NewLayer("B"), c = NewLayer("C", {{1, 0, 0}}),
              d = NewLayer("D");
  ctx->AddSourceLayer(a, "a");
  ctx->AddSourceLayer(b, "b");
  ctx->GetControlSources()->Add(Ptr<IInterface>(static_cast<ILayer*>(c.get())));
  ctx->GetControlSources()->Add(Ptr<IInterface>(static_cast<ILayer*>(d.get())));
  Ptr<IVariables> cache = GetSolverCache(*layer);
  ASSERT_TRUE(cache);
  // Sources come first and controls after them, each in the order added. The no-data mark stands
  // before "Control: ", so code that looks for that prefix at the start of a name misses empty
  // controls.
  ASSERT_EQ(cache->Count(), 4);
  EXPECT_EQ(cache->NameAt(0), "A");
  EXPECT_EQ(cache->NameAt(1), "{Нет данных} B");
  EXPECT_EQ(cache->NameAt(2), "Control: C");
  EXPECT_EQ(cache->NameAt(3), "{Нет данных} Control: D");
  EXPECT_TRUE(Query<ILayer>(cache->ValueAt(0).AsInterface()) == Ptr<ILayer>(a));
  // The layer lets go of the context before it is finalized, so it is never left pointing at a
  // finished one.
  layer->SetSolveContext(nullptr);
  ctx->Finalize();
}

TEST_F(SolveContextTest, ControlResultsFlowBackDownTheChain) {
  Ptr<TLayer> source = NewLayer("Src", {{1, 0, 0}, {2, 0, 0}});
  Ptr<TLayer> deeper = NewLayer("Deep", {{2, 0, 0}, {3, 0, 0}});
  // ID 1 occurs twice, with results 1 and 2 and messages 3 and 4, and should give 2 and 7. ID 9 is
  // in neither target layer and must be dropped, not added.
  Ptr<TLayer> control = NewLayer("Ctl", {{1, 1, 3}, {1, 2, 4}, {2, 5, 1}, {9, 7, 7}});

  auto ctx = Make<TLayerSolveContext>();
  // The key of the back group names the field by which control rows are matched to the rows of the
  // target layer.
  ctx->GetControlBackGroup()->Put("ID", Ptr<IInterface>(static_cast<ILayer*>(source.get())));
  auto inner = Make<TLayerSolveContext>();
  inner->GetControlBackGroup()->Put("ID", Ptr<IInterface>(static_cast<ILayer*>(deeper.get())));
  // This link makes the chain: after source is filled, the run goes on into the back group of its
  // own context and reaches deeper.
  source->SetSolveContext(inner);

  ctx->DoControlBackGroup(control->GetData());
  auto rows = [](TLayer& l) {
    std::vector<std::vector<int>> out;
    TStaticSet* ds = l.GetData();
    for (ds->First(); !ds->Eof(); ds->Next())
      out.push_back({ds->FieldByName("ID")->AsInteger(), ds->FieldByName("ControlResult")->AsInteger(),
                     ds->FieldByName("ControlMessage")->AsInteger()});
    return out;
  };
  // Largest result, summed messages, no rows added.
  EXPECT_EQ(rows(*source), (std::vector<std::vector<int>>{{1, 2, 7}, {2, 5, 1}}));
  // ID 2 receives 5 and 1, ID 3 has no control row and keeps its zeros, and ID 1 is not added here
  // although source has it.
  EXPECT_EQ(rows(*deeper), (std::vector<std::vector<int>>{{2, 5, 1}, {3, 0, 0}}));

  try {
    // The argument type is checked only at run time: a layer compiles here, but the call needs the
    // layer's dataset, as passed above.
    ctx->DoControlBackGroup(source.get());
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TLayerSolveContext.DoControlBackGroup: в Data требуется TStaticSet");
  }
  source->SetSolveContext(nullptr);
  inner->Finalize();
  ctx->Finalize();
}

// The return value says whether the comparison was decided here, and the last argument receives
// the order. After false that argument means nothing and the dataset's own comparison has to
// decide.
TEST_F(SolveContextTest, CompareSectorsHandlesNearFloatsAndCaseSensitiveTexts) {
  TStaticSet ds;
  ds.AddFieldDef("F", TFieldType::ftFloat);
  ds.AddFieldDef("S", TFieldType::ftString, 20);
  ds.Open();
  auto add = [&](double f, const std::string& s) {
    ds.Append();
    ds.FieldByName("F")->SetAsFloat(f);
    ds.FieldByName("S")->SetAsString(s);
    ds.Post();
    return ds.ActiveBuffer();
  };
  const TRecordBuffer b1 = add(1.000000000001, "abc"), b2 = add(1.0, "ABC"), b3 = add(1.00001, "10"),
                      b4 = add(1.0, "9");
  const TSector& f = *ds.FieldByName("F")->Sector();
  TSector& s = *ds.FieldByName("S")->Sector();
  // 99 is no possible order, so the check for 0 below proves that the call really wrote a result.
  int r = 99;
  // The two numbers differ by 1e-12 and count as equal. In the next float check the difference is
  // 1e-5, too large for that, and the call leaves the decision to the dataset.
  EXPECT_TRUE(LayerCompareSectors(false, f, b1, b2, r));
  EXPECT_EQ(r, 0);
  EXPECT_FALSE(LayerCompareSectors(true, f, b3, b2, r));

  EXPECT_FALSE(LayerCompareSectors(false, s, b1, b2, r));  // left to the dataset
  ASSERT_TRUE(LayerCompareSectors(true, s, b1, b2, r));
  EXPECT_NE(r, 0);
  ASSERT_TRUE(LayerCompareSectors(true, s, b1, b1, r));
  EXPECT_EQ(r, 0);
  ASSERT_TRUE(LayerCompareSectors(true, s, b3, b4, r));
  EXPECT_EQ(r, -1);  // "10" before "9" as texts
  // The flag belongs to the field, so it changes the order of the same two buffers: as texts "1"
  // sorts before "9", as numbers 10 is greater than 9.
  s.SetNumericText(true);
  ASSERT_TRUE(LayerCompareSectors(true, s, b3, b4, r));
  EXPECT_EQ(r, 1);  // 10 after 9 as numbers

  EXPECT_EQ(CompareNumberStr("2", "10"), -1);
  EXPECT_EQ(CompareNumberStr("1.50", "1.5"), 0);
  // -999 means that a text is not a number. It is negative, so a caller who tests only for less
  // than zero would take it for "smaller".
  EXPECT_EQ(CompareNumberStr("a", "1"), -999);
}

TEST_F(SolveContextTest, GroupedDataRefusesToSave) {
  Ptr<TLayer> layer = NewLayer("Тест.Группы");
  EXPECT_NO_THROW(CheckIfCanCommit(*layer));
  // An empty clause counts as no grouping, so the presence of the variable alone does not block
  // saving.
  layer->GetContextParams()->SetValue("$GroupClause", "");
  EXPECT_NO_THROW(CheckIfCanCommit(*layer));
  struct Case {
    const char* name;
    const char* message;
  } cases[] = {
      {"$GroupClause", "Слой \"Тест.Группы\" открыт с группировкой данных, сохранение невозможно!"},
      {"$GroupBy.Fields", "Слой \"Тест.Группы\" открыт с SQL-группировкой, сохранение невозможно!"},
  };
  for (const auto& c : cases) {
    // Without this the second case would still carry $GroupClause from the first and could get the
    // wrong message.
    layer->GetContextParams()->Clear();
    layer->GetContextParams()->SetValue(c.name, "ID");
    try {
      CheckIfCanCommit(*layer);
      // ADD_FAILURE lets the loop go on to the next case, where FAIL would leave the whole test.
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST_F(SolveContextTest, JoinedLayersSaveThroughTheSeamAndAreClearedOnce) {
  Ptr<TLayer> owner = NewLayer("Owner"), j1 = NewLayer("J1"), j2 = NewLayer("J2");
  std::vector<std::string> saved;
  // The hook gets an index that starts at 0; the 1 is added only for the text recorded here.
  LayerSolverHooks().CommitJoinedLayer = [&](ILayer& o, ILayer& joined, int index, int count) {
    saved.push_back(o.GetAlias() + ">" + joined.GetAlias() + " " + std::to_string(index + 1) + "/" +
                    std::to_string(count));
  };
  ProcessJoinedLayers(*owner, jlaCommit);  // no "JoinedLayers": nothing
  owner->GetContextParams()->SetValue("JoinedLayers", "text");
  ProcessJoinedLayers(*owner, jlaCommit);  // another kind of value: nothing
  EXPECT_TRUE(saved.empty());

  Ptr<IVariables> joined = CoVariables::Create();
  joined->SetValue("a", Variant(static_cast<ILayer*>(j1.get())));
  // An entry that is not a layer is passed over and not counted either, which is why the texts
  // below say 1/2 and 2/2 and not 3.
  joined->SetValue("skip", 5);
  joined->SetValue("b", Variant(static_cast<ILayer*>(j2.get())));
  // The parameters hold this same object, not a copy, so clearing through the owner shows in
  // joined below.
  owner->GetContextParams()->SetValue("JoinedLayers", joined);
  ProcessJoinedLayers(*owner, jlaCommit);
  EXPECT_EQ(saved, (std::vector<std::string>{"Owner>J1 1/2", "Owner>J2 2/2"}));

  // Accepting the updates reaches every joined layer.
  j1->GetData()->Append();
  j1->GetData()->FieldByName("ID")->SetAsInteger(1);
  j1->GetData()->Post();
  ASSERT_TRUE(j1->GetUpdatesPending());
  ProcessJoinedLayers(*owner, jlaCommitUpdates);
  EXPECT_FALSE(j1->GetUpdatesPending());

  // Clearing empties the whole set, the non-layer entry included, so a later commit finds no layer
  // to pass to the hook.
  ProcessJoinedLayers(*owner, jlaClear);
  EXPECT_EQ(joined->Count(), 0);
  saved.clear();
  ProcessJoinedLayers(*owner, jlaCommit);
  EXPECT_TRUE(saved.empty());
}

TEST_F(SolveContextTest, ControlRulesFixedLinesAndControlRunsGoThroughTheSolver) {
  Ptr<TLayer> layer = NewLayer("Тест.Данные", {}, "LayerData", 15);
  Ptr<TLayer> plain = NewLayer("Тест.Таблица", {}, "Tbl", 16);
  // With no hooks installed these questions are answered with false, without an exception.
  EXPECT_FALSE(HasControlRules(*layer));
  EXPECT_FALSE(IsFixedLineLayer(*layer));
  EXPECT_FALSE(ControlLayerData(*layer, "Контроль", nullptr, false, nullptr));

  auto& hooks = LayerSolverHooks();
  hooks.ControlRulesCount = [](int id) { return id == 15 ? 2 : 0; };
  EXPECT_TRUE(HasControlRules(*layer));
  EXPECT_FALSE(HasControlRules(*plain));

  // None of these three rows makes a fixed-line layer. The row added below does: it has 3, true
  // and a non-empty text together, while the third row here lacks only the text.
  std::vector<TSolveOperationInfo> ops = {{1, false, "X"}, {2, true, "X"}, {3, true, ""}};
  // The hook captures ops by reference, so the row pushed later changes its answer. It ignores the
  // ID, so the plain layer gets the same rows and is refused for its table, Tbl instead of
  // LayerData.
  hooks.SolveOperations = [&](int) { return ops; };
  EXPECT_FALSE(IsFixedLineLayer(*layer));
  ops.push_back({3, true, "Источник"});
  EXPECT_TRUE(IsFixedLineLayer(*layer));
  EXPECT_FALSE(IsFixedLineLayer(*plain));  // not a layer-data layer

  // -1 stands for an alias that is not found; the control run then returns false and the solver is
  // not called.
  hooks.GetLayerIDByAlias = [](const std::string& alias) { return alias == "Контроль" ? 50 : -1; };
  int formsMade = 0;
  hooks.NewControlForm = [&]() -> Ptr<IInterface> {
    ++formsMade;
    return Make<TBaseObject>();
  };
  std::vector<std::string> runs;
  hooks.ControlLayerData = [&](ILayer& l, int id, int mode, IParamValues*, bool show, const Ptr<IInterface>& form) {
    runs.push_back(l.GetAlias() + " " + std::to_string(id) + " " + std::to_string(mode) + (show ? " show" : "") +
                   (form ? " form" : ""));
    return true;
  };
  EXPECT_FALSE(ControlLayerData(*layer, "Нет", nullptr, true, nullptr));
  EXPECT_TRUE(ControlLayerData(*layer, "Контроль", nullptr, true, nullptr));
  EXPECT_TRUE(ControlLayerData(*layer, "Контроль", nullptr, false, nullptr));
  EXPECT_EQ(runs, (std::vector<std::string>{"Тест.Данные 50 2 show form", "Тест.Данные 50 2"}));
  // Three calls make only one form: the unknown alias ends before one is needed, although it asks
  // to show, and the last call does not show anything.
  EXPECT_EQ(formsMade, 1);
}

}  // namespace
}  // namespace vt
