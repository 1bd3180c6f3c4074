/*
 * Tests a bag of named values that sits on top of a shared variables store, the conversions that
 * carry values between bags and variables in both directions, and the event that copies chosen
 * parameters into a layer's new context. The storage and conversion tests draw on one table of
 * sample values and one comparison helper, so both are held to the same standard for types and
 * nulls. The parameter tests run in a fixture, because creating a layer context depends on an
 * event factory that must be registered first and is kept in global state.
 */
#include <gtest/gtest.h>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/Implementator.h"
#include "lib/foundation/VariablesObject.h"
#include "lib/foundation/VariablesUtils.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/itf/EventedObject.h"

namespace vt {
namespace {

// An object with a separate automation face.
class TWrapped : public TBaseObject, public virtual IImplementator {
 public:
  // Made once per object, so a test can compare a conversion result with this exact pointer.
  Ptr<IVariables> face = CoVariables::Create();
  Variant GetImplementator() override { return Variant(face); }
  // The cast goes through IObject first, so the pointer handed out is the object's IObject side
  // and not its IImplementator side.
  Variant GetObject() override { return Variant(static_cast<IInterface*>(static_cast<IObject*>(this))); }
};

// Values of every kind the conversions must carry unchanged.
std::vector<std::pair<std::string, Variant>> TypedValues() {
  // The order matters: the bag-to-variables test expects names back in this sequence. Empty and
  // Null are separate entries because conversions must not merge them, and 1 << 40 would not
  // survive a cut to 32 bits.
  return {
      {"Пусто", Variant()},
      {"Нуль", Variant::Null()},
      {"Логическое", Variant(true)},
      {"Целое", Variant(static_cast<long long>(1) << 40)},
      {"Дробное", Variant(2.675)},
      {"Деньги", Variant::FromCurrency(12.3456)},
      {"Дата", Variant::FromDate(45000.5)},
      {"Текст", Variant("строка")},
      {"ПустойТекст", Variant("")},
      {"Массив", Variant::ArrayOf({Variant(1), Variant("a"), Variant::Null()})},
  };
}

void ExpectSameValue(const Variant& got, const Variant& want, const std::string& name) {
  // The type is checked first, since a value comparison alone could accept a converted value:
  // elsewhere here the integer 1 and the text "1" count as equal.
  EXPECT_EQ(got.type(), want.type()) << name;
  // A clear value has no content to compare, so the matching type decides alone.
  if (!want.IsClear()) {
    EXPECT_EQ(got, want) << name;
  }
}

// ---- TVariablesObject ------------------------------------------------------

TEST(VariablesObjectTest, SharesTheWrappedVariables) {
  auto vars = CoVariables::Create();
  auto bag = Make<TVariablesObject>(vars);
  vars->SetValue("A", Variant(1));
  // Stored as "A" and asked for as "a": names are matched without regard to case.
  EXPECT_TRUE(bag->CheckValue("a"));
  EXPECT_EQ(bag->Get_Value("A").AsInt(), 1);
  bag->Set_Value("B", Variant("x"));
  EXPECT_EQ(vars->Value("B").AsString(), "x");
  EXPECT_EQ(bag->GetCount(), 2);
  EXPECT_EQ(bag->GetNamesText(), "A,B");
  // Removing "A" leaves "B" in the store, so the Clear below still has something to delete.
  EXPECT_TRUE(bag->Remove("A"));
  EXPECT_FALSE(vars->Has("A"));
  bag->Clear();
  EXPECT_EQ(vars->Count(), 0);
  // With a null store, or none given, the bag must still supply a store of its own.
  EXPECT_TRUE(Make<TVariablesObject>(nullptr)->Variables());
  EXPECT_TRUE(Make<TVariablesObject>()->Variables());
}

TEST(VariablesObjectTest, KeepsTypesAndNulls) {
  auto bag = Make<TVariablesObject>();
  for (auto& [name, value] : TypedValues()) bag->Set_Value(name, value);
  for (auto& [name, value] : TypedValues()) {
    EXPECT_TRUE(bag->CheckValue(name)) << name;
    ExpectSameValue(bag->Get_Value(name), value, name);
  }
  // A missing name reads as Empty, just like the stored "Пусто" entry, so only CheckValue can tell
  // the two apart.
  EXPECT_FALSE(bag->CheckValue("Нет"));
  EXPECT_TRUE(bag->Get_Value("Нет").IsEmpty());
}

TEST(VariablesObjectTest, CloneIsIndependent) {
  auto bag = Make<TVariablesObject>();
  bag->Set_Value("A", Variant(1));
  auto copy = bag->CloneBag();
  copy->Set_Value("A", Variant(2));
  EXPECT_EQ(bag->Get_Value("A").AsInt(), 1);
  // The temporary clone lives until the end of this statement, which keeps the raw pointer valid
  // during the comparison.
  EXPECT_TRUE(bag->Equals(bag->Clone().get()));
}

TEST(VariablesObjectTest, FinalizeLeavesSharedVariablesAlone) {
  auto vars = CoVariables::Create();
  vars->SetValue("A", Variant(1));
  auto bag = Make<TVariablesObject>(vars);
  // Finalize detaches the bag from its store without clearing it: vars keeps its one value, while
  // the bag must still answer calls, as if empty.
  bag->Finalize();
  EXPECT_EQ(vars->Count(), 1);
  EXPECT_EQ(bag->GetCount(), 0);
  EXPECT_TRUE(bag->Get_Value("A").IsEmpty());
}

TEST(VariablesObjectTest, ToStringListsValuesInOrder) {
  auto bag = Make<TVariablesObject>();
  bag->Set_Value("A", Variant(1));
  bag->Set_Value("B", Variant("x"));
  bag->Set_Value("C", Variant::Null());
  // Pairs follow insertion order with no separator, and Null prints as nothing after the equals
  // sign.
  EXPECT_EQ(bag->ToString(), "(A=1)(B=x)(C=)");
  EXPECT_EQ(Make<TVariablesObject>()->ToString(), "");
}

TEST(VariablesObjectTest, EqualsAndHashIgnoreOrder) {
  auto item = Make<TStringValue>("obj");
  auto a = Make<TVariablesObject>();
  a->Set_Value("X", Variant(1));
  a->Set_Value("Y", Variant("текст"));
  a->Set_Value("Z", Variant(item));
  auto b = Make<TVariablesObject>();
  // The same three names as in the first bag, but in another order and partly in another case.
  b->Set_Value("z", Variant(item));
  b->Set_Value("Y", Variant("текст"));
  b->Set_Value("x", Variant("1"));  // compared as texts
  EXPECT_TRUE(a->Equals(b.get()));
  EXPECT_TRUE(b->Equals(a.get()));
  // Equal bags must hash alike, so the hash has to ignore order and name case, and treat the
  // integer 1 and the text "1" the same.
  EXPECT_EQ(a->HashCode(), b->HashCode());

  // against a plain bag too
  auto plain = NewParams({{"X", Variant(1)}, {"Y", Variant("текст")}, {"Z", Variant(item)}});
  EXPECT_TRUE(a->Equals(plain.as<IObject>().get()));

  // One extra name, four against three, is enough to break equality even though the shared ones
  // still match.
  b->Set_Value("W", Variant(0));
  EXPECT_FALSE(a->Equals(b.get()));
  EXPECT_FALSE(a->Equals(nullptr));
  EXPECT_FALSE(a->Equals(item.get()));
}

TEST(VariablesObjectTest, InterfaceValuesCompareByIdentity) {
  auto item = Make<TStringValue>("obj");
  auto a = Make<TVariablesObject>();
  auto b = Make<TVariablesObject>();
  a->Set_Value("V", Variant(item));
  // A second object with the same text: equal content does not make interface values equal.
  b->Set_Value("V", Variant(Make<TStringValue>("obj")));
  EXPECT_FALSE(a->Equals(b.get()));
  b->Set_Value("V", Variant("obj"));  // interface against text: unequal, no error
  EXPECT_FALSE(a->Equals(b.get()));
  EXPECT_FALSE(b->Equals(a.get()));
  b->Set_Value("V", Variant(item));
  EXPECT_TRUE(a->Equals(b.get()));
  EXPECT_EQ(a->HashCode(), b->HashCode());
}

TEST(VariablesObjectTest, DifferentValuesUsuallyHashApart) {
  auto a = Make<TVariablesObject>();
  auto b = Make<TVariablesObject>();
  a->Set_Value("A", Variant(1));
  b->Set_Value("A", Variant(2));
  // Unequal bags may in general share a hash. This pair checks that values, and not just names,
  // feed into it, so a new hash formula must still separate 1 from 2.
  EXPECT_NE(a->HashCode(), b->HashCode());
}

// ---- Conversions -----------------------------------------------------------

TEST(ValueConversionTest, BagToVariablesAndBackKeepsTypesAndNulls) {
  auto bag = NewParams();
  for (auto& [name, value] : TypedValues()) bag->Set_Value(name, value);
  auto vars = ParamValuesToVariables(bag.get());
  // Stops the test on a wrong count, so the NameAt calls below stay within range.
  ASSERT_EQ(vars->Count(), static_cast<int>(TypedValues().size()));
  int i = 0;
  for (auto& [name, value] : TypedValues()) {
    EXPECT_EQ(vars->NameAt(i++), name);
    // Empty and Null entries must arrive as real names and not be dropped on the way.
    EXPECT_TRUE(vars->Has(name)) << name;
    ExpectSameValue(vars->Value(name), value, name);
  }
  auto back = VariablesToParamValues(vars.get());
  EXPECT_EQ(back->GetNames(), bag->GetNames());
  for (auto& [name, value] : TypedValues()) ExpectSameValue(back->Get_Value(name), value, name);
}

TEST(ValueConversionTest, NestedContainersConvertBothWays) {
  auto inner = NewParams({{"Вложенное", Variant(5)}, {"Нуль", Variant::Null()}});
  auto bag = NewParams({{"X", Variant(inner)}, {"Y", Variant("y")}});
  auto vars = ParamValuesToVariables(bag.get());
  auto innerVars = vars->Value("X").AsItf<IVariables>();
  ASSERT_TRUE(innerVars);
  EXPECT_EQ(innerVars->Value("Вложенное").AsInt(), 5);
  EXPECT_TRUE(innerVars->Value("Нуль").IsNull());

  auto back = VariablesToParamValues(vars.get());
  auto innerBag = back->AsItf<IParamValues>("X");
  ASSERT_TRUE(innerBag);
  // The nested value has to become a plain bag, not the variables object passed along behind
  // another interface.
  EXPECT_FALSE(innerBag.as<IVariables>());
  EXPECT_EQ(innerBag->Get_Value("Вложенное").AsInt(), 5);
  EXPECT_TRUE(innerBag->Get_Value("Нуль").IsNull());
}

TEST(ValueConversionTest, NestedBagFillsTheExistingVariables) {
  auto target = CoVariables::Create();
  auto existingInner = CoVariables::Create();
  existingInner->SetValue("Старое", Variant(1));
  target->SetValue("X", Variant(existingInner));

  auto bag = NewParams({{"X", Variant(NewParams({{"Новое", Variant(2)}}))}});
  // Converting into a target merges. The inner store under "X" is kept and gains "Новое", so it
  // ends with Старое=1 and Новое=2, and holders of the old inner pointer see the new value.
  Variant r = NativeTypeToDispatchEx(Variant(bag), Variant(target));
  EXPECT_EQ(r.AsItf<IVariables>(), target);
  auto inner = target->Value("X").AsItf<IVariables>();
  EXPECT_EQ(inner, existingInner);
  EXPECT_EQ(inner->Value("Старое").AsInt(), 1);
  EXPECT_EQ(inner->Value("Новое").AsInt(), 2);
}

TEST(ValueConversionTest, VariablesFillTheExistingBag) {
  auto existing = NewParams({{"Старое", Variant(1)}});
  auto vars = CoVariables::Create();
  vars->SetValue("Новое", Variant(2));
  Variant r = DispatchTypeToNativeEx(Variant(vars), Variant(existing));
  EXPECT_EQ(r.AsItf<IParamValues>(), existing);
  // One old name plus one converted name gives two; the existing content is not replaced.
  EXPECT_EQ(existing->GetCount(), 2);
  // without an existing bag a new one is made
  Variant fresh = DispatchTypeToNative(Variant(vars));
  EXPECT_NE(fresh.AsItf<IParamValues>(), existing);
  EXPECT_EQ(fresh.AsItf<IParamValues>()->GetCount(), 1);
}

TEST(ValueConversionTest, PlainValuesPassUnchanged) {
  for (auto& [name, value] : TypedValues()) {
    ExpectSameValue(NativeTypeToDispatch(value), value, name);
    ExpectSameValue(DispatchTypeToNative(value), value, name);
  }
  // An interface value that holds null must come through both ways with its type intact, without
  // being taken for a container.
  Variant nil(static_cast<IInterface*>(nullptr));
  ExpectSameValue(NativeTypeToDispatch(nil), nil, "nil");
  ExpectSameValue(DispatchTypeToNative(nil), nil, "nil");
}

TEST(ValueConversionTest, AutomationFacesAndObjectsSwap) {
  auto obj = Make<TWrapped>();
  // Outbound, the object is replaced by what GetImplementator returns.
  Variant face = NativeTypeToDispatch(Variant(obj));
  EXPECT_EQ(face.AsItf<IVariables>(), obj->face);
  // The object itself goes in here, not its face, and must come out as the same IObject.
  Variant back = DispatchTypeToNative(Variant(obj));
  EXPECT_EQ(back.AsItf<IObject>(), obj.as<IObject>());
}

TEST(ValueConversionTest, BoxedValuesAndOtherInterfaces) {
  EXPECT_EQ(NativeTypeToDispatch(Variant(Make<TStringValue>("abc"))), Variant("abc"));
  Variant i = NativeTypeToDispatch(Variant(Make<TIntegerValue>(42)));
  // Checked before the value, because AsInt alone would not show that the box was opened into an
  // integer.
  EXPECT_EQ(i.type(), VarType::Integer);
  EXPECT_EQ(i.AsInt(), 42);
  auto list = Make<TArrayList>();
  // A list is neither a bag nor a box, so the same pointer passes through.
  EXPECT_EQ(NativeTypeToDispatch(Variant(list)).AsItf<IList>(), list);
  EXPECT_EQ(DispatchTypeToNative(Variant(list)).AsItf<IList>(), list);
}

TEST(ValueConversionTest, InterfaceMapBecomesVariables) {
  auto map = Make<TInterfaceMap>();
  auto list = Make<TArrayList>();
  map->Put("Список", list);
  map->Put("Параметры", NewParams({{"A", Variant(1)}}));
  // A null entry still takes a name, which is why the count below is 3.
  map->Put("Пусто", nullptr);
  Variant r = NativeTypeToDispatch(Variant(map));
  auto vars = r.AsItf<IVariables>();
  ASSERT_TRUE(vars);
  ASSERT_EQ(vars->Count(), 3);
  EXPECT_EQ(vars->NameAt(0), "Список");
  EXPECT_EQ(vars->Value("Список").AsItf<IList>(), list);
  auto nested = vars->Value("Параметры").AsItf<IVariables>();
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->Value("A").AsInt(), 1);
  EXPECT_FALSE(vars->Value("Пусто").AsInterface());

  auto target = CoVariables::Create();
  // A supplied target is filled and returned itself; without one, a new store is made.
  EXPECT_EQ(InterfaceMapToVariables(map.get(), target), target);
  EXPECT_EQ(target->Count(), 3);
}

TEST(ValueConversionTest, NilContainersCopyNothing) {
  // A null source still gives a usable, empty container, so callers need no null check on the
  // result.
  EXPECT_EQ(ParamValuesToVariables(nullptr)->Count(), 0);
  EXPECT_EQ(VariablesToParamValues(nullptr)->GetCount(), 0);
  EXPECT_EQ(InterfaceMapToVariables(nullptr)->Count(), 0);
}

TEST(ValueConversionTest, VariablesObjectBagConvertsLikeAnyBag) {
  auto shared = CoVariables::Create();
  auto bag = Make<TVariablesObject>(shared);
  bag->Set_Value("A", Variant::Null());
  auto vars = NativeTypeToDispatch(Variant(bag)).AsItf<IVariables>();
  ASSERT_TRUE(vars);
  EXPECT_TRUE(vars->Has("A"));
  // Only the content is checked; whether the result is the shared store itself or a copy is left
  // open.
  EXPECT_TRUE(vars->Value("A").IsNull());
}

}  // namespace
}  // namespace vt

// ---- Parameter passing -----------------------------------------------------

namespace vt {
namespace {

// Copies "Бюджет" and "Нет" from the source context and notes what it saw
// (the sender by address only: the sender holds this handler).
class TCopyBudget : public TAssignParamsController {
 public:
  // The starting values differ from what the layer test expects (the layer, 1 and false), so a
  // handler that never ran would fail that test.
  const IObject* sender = nullptr;
  int variant = -1;
  bool renaming = true;
  void AssignParams(IAssignParamsEvent* event) override {
    sender = event->Get_Sender().get();
    variant = event->Get_AssignVariant();
    renaming = event->HasRenameMapping();
    AssignParamValue(event, "Бюджет");
    AssignParamValue(event, "Нет");
  }
};

class ParamPassingTest : public ::testing::Test {
 protected:
  // Registers the event factory that CreateContextForLayer looks up.
  void SetUp() override { InitModule_ConditionEvents(); }
  // Also runs after the test that has already freed the globals, so a second call must be
  // harmless.
  void TearDown() override { FreeGlobalVars(); }
};

TEST_F(ParamPassingTest, CreateContextForLayerFiresTheLayerEvent) {
  auto layer = Make<TEventedObject>();
  auto handler = Make<TCopyBudget>();
  // Must happen before the context is created, since the handler does the copying during that
  // call.
  layer->ConnectController(kAssignParamsEventName, handler);
  auto layerContext = CoVariables::Create();
  layerContext->SetValue("Бюджет", Variant(7));
  layerContext->SetValue("Прочее", Variant("x"));

  auto context = CreateContextForLayer(layer, layerContext, layer.get());
  ASSERT_TRUE(context);
  EXPECT_NE(context, layerContext);
  // "Прочее" stays behind because the handler did not ask for it.
  EXPECT_EQ(context->Count(), 1);
  EXPECT_EQ(context->Value("Бюджет").AsInt(), 7);
  EXPECT_FALSE(context->Has("Нет"));  // absent in the source: nothing written
  EXPECT_EQ(handler->sender, layer.as<IObject>().get());
  EXPECT_EQ(handler->variant, 1);
  EXPECT_FALSE(handler->renaming);
}

TEST_F(ParamPassingTest, CreateContextForLayerWithoutHandlersIsEmpty) {
  auto layer = Make<TEventedObject>();
  auto layerContext = CoVariables::Create();
  layerContext->SetValue("A", Variant(1));
  // Nothing is copied by default: without a handler, "A" does not reach the new context.
  EXPECT_EQ(CreateContextForLayer(layer, layerContext, layer.get())->Count(), 0);
}

TEST_F(ParamPassingTest, CreateContextForLayerNeedsTheEventFactory) {
  // Undoes the registration made in SetUp, so the factory lookup fails.
  FreeGlobalVars();
  auto layer = Make<TEventedObject>();
  try {
    CreateContextForLayer(layer, CoVariables::Create(), layer.get());
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "CreateContextForLayer: Не могу получить объект IAssignParamsEvent");
  }
}

TEST_F(ParamPassingTest, AssignParamValueCopiesOnlyPresentNames) {
  auto source = CoVariables::Create();
  auto target = CoVariables::Create();
  source->SetValue("Нуль", Variant::Null());
  source->SetValue("Число", Variant(2.5));
  target->SetValue("Число", Variant(1));
  auto event = Make<TAssignParamsEvent>(nullptr, source, target, 3);
  AssignParamValue(event.get(), "Нуль");
  // Finds "Число" despite the case and overwrites the target's integer 1 with 2.5. The count
  // therefore stays at 2 and the type becomes Float.
  AssignParamValue(event.get(), "число");
  AssignParamValue(event.get(), "Нет");
  EXPECT_EQ(target->Count(), 2);
  EXPECT_TRUE(target->Value("Нуль").IsNull());
  EXPECT_EQ(target->Value("Число").type(), VarType::Float);
  EXPECT_FALSE(target->Has("Нет"));

  auto noTarget = Make<TAssignParamsEvent>(nullptr, source, nullptr, 3);
  AssignParamValue(noTarget.get(), "Нет");  // nothing to copy: no error
  // The target is needed only once a value is found. "Нуль" exists in the source, and a stored
  // Null counts as present, so the missing target now raises an error.
  EXPECT_THROW(AssignParamValue(noTarget.get(), "Нуль"), EIllegalArgumentException);
  // A null event is ignored without an exception.
  AssignParamValue(nullptr, "Нуль");
}

}  // namespace
}  // namespace vt
