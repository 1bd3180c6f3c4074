#include <gtest/gtest.h>

#include "lib/layer/MetadataCache.h"
#include "platform/core/GlobalState.h"
#include "platform/core/Log.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"

namespace vt {
namespace {

class MetadataCacheDb : public dbtest::DbSuite {
 protected:
  void SetUp() override {
    warnings_.clear();
    SetLogSink([this](const std::string& text, int level, int) {
      if (level == llWarning) warnings_.push_back(text);
    });
  }
  void TearDown() override {
    SetLogSink(nullptr);
    SetMetadataCache(nullptr);
  }
  std::vector<std::string> warnings_;
};

TEST_F(MetadataCacheDb, LoadsEveryColumnOnceAndIgnoresCase) {
  Ptr<TMetadataCache> cache = Make<TMetadataCache>();
  EXPECT_FALSE(cache->FieldExists("ID", "LAYERFIELDTYPES"));  // not loaded yet
  cache->LoadTable("layerfieldtypes", NewManager());
  EXPECT_EQ(cache->Data().RecordCount(), 7);  // ID, Alias, RecommendedField and the layer columns
  EXPECT_TRUE(cache->FieldExists("id", "LAYERFIELDTYPES"));
  EXPECT_TRUE(cache->FieldExists("Alias", "LayerFieldTypes"));
  EXPECT_FALSE(cache->FieldExists("A", "LAYERFIELDTYPES"));
  cache->LoadTable("LAYERFIELDTYPES", NewManager());
  EXPECT_EQ(cache->Data().RecordCount(), 7);  // ID, Alias, RecommendedField and the layer columns
  cache->Data().First();
  EXPECT_EQ(cache->Data().FieldByName("Table")->AsString(), "layerfieldtypes");  // as the caller wrote it
  EXPECT_EQ(cache->Data().FieldByName("Field")->AsString(), "ALIAS");  // ordered by Table;Field
  EXPECT_TRUE(cache->Data().FieldByName("Type")->IsNull());
}

TEST_F(MetadataCacheDb, MissingColumnsBecomeTypedNullsWithOneWarningEach) {
  Ptr<TMetadataCache> cache = Make<TMetadataCache>();
  std::string result;
  cache->CheckFieldListInTable("LAYERFIELDTYPES", "A, , ALIAS ", NewManager(), result);
  EXPECT_EQ(result, "cast(null as varchar(32)) A,ALIAS");
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find("LAYERFIELDTYPES"), std::string::npos);
  EXPECT_NE(warnings_[0].find(" A"), std::string::npos);

  // Appends to what the caller holds and drops only the final comma.
  std::string prefilled = "X,";
  cache->CheckFieldListInTable("LAYERFIELDTYPES", "ID", NewManager(), prefilled);
  EXPECT_EQ(prefilled, "X,ID");
  std::string none;
  cache->CheckFieldListInTable("LAYERFIELDTYPES", " , ", NewManager(), none);
  EXPECT_EQ(none, "");

  // The list runs: the missing column comes back as a null of its name.
  auto qm = NewManager();
  qm->ProcessQuery(false, "insert into LAYERFIELDTYPES (ID, Alias) values (1, 'x')");
  qm->ProcessQuery(true, "select " + result + " from LAYERFIELDTYPES");
  auto src = qm->GetSource();
  ASSERT_EQ(src->FieldCount(), 2);
  EXPECT_EQ(src->Fields(0)->FieldName(), "A");
  EXPECT_TRUE(src->Value(0, "A").IsNull());
  EXPECT_EQ(src->Value(0, "ALIAS").AsString(), "x");
}

TEST_F(MetadataCacheDb, CheckFieldsInDBUsesThePublishedCache) {
  EXPECT_EQ(CheckFieldsInDB(NewManager(), "A,ALIAS", "LAYERFIELDTYPES"), "A,ALIAS");
  EXPECT_TRUE(warnings_.empty());
  SetMetadataCache(Make<TMetadataCache>());
  EXPECT_EQ(CheckFieldsInDB(NewManager(), "A,ALIAS", "LAYERFIELDTYPES"), "cast(null as varchar(32)) A,ALIAS");
  EXPECT_EQ(warnings_.size(), 1u);
  FreeGlobalVars();
  EXPECT_FALSE(GetMetadataCache());
}

TEST_F(MetadataCacheDb, FailingProbeLeavesTableUnloadedAndNamesAreNeverSpliced) {
  Ptr<TMetadataCache> cache = Make<TMetadataCache>();
  EXPECT_ANY_THROW(cache->LoadTable("NO_SUCH_TABLE", NewManager()));
  EXPECT_EQ(cache->Data().RecordCount(), 0);
  // A name that is no plain identifier goes in as a delimited identifier.
  EXPECT_ANY_THROW(cache->LoadTable("LAYERFIELDTYPES WHERE 1=1; --", NewManager()));
  EXPECT_EQ(cache->Data().RecordCount(), 0);
  EXPECT_EQ(SqlTableName("Vozadi"), "Vozadi");
  EXPECT_EQ(SqlTableName("a\"b c"), "\"a\"\"b c\"");
  EXPECT_EQ(SqlTableName("1abc"), "\"1abc\"");
  // Without a loader there is no database to ask.
  EXPECT_ANY_THROW(cache->LoadTable("LAYERFIELDTYPES", nullptr));

  std::string result;
  cache->CheckFieldListInTable("LAYERFIELDTYPES", "ID, x y", NewManager(), result);
  EXPECT_EQ(result, "ID,cast(null as varchar(32)) \"x y\"");
}

}  // namespace
}  // namespace vt
