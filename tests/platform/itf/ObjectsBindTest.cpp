// The connection events of an object bind: "ПослеСоединения" once its ends
// are connected, "ПередРазъединением" before they are disconnected (only
// while connected), and a failing handler leaving the bind disconnected.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ItfTestSupport.h"
#include "platform/core/Exceptions.h"
#include "platform/itf/ObjectsBind.h"

namespace vt::test {
namespace {

// Writes what happens to one journal.
class TJournalBind : public TAbstractObjectsBind {
 public:
  // The journal is kept by reference and must outlive the bind; the tests declare it first, so it
  // is destroyed last.
  explicit TJournalBind(std::vector<std::string>& journal)
      : TAbstractObjectsBind({"Модель", "Представление"}), journal_(journal) {}

 protected:
  void InternalConnect(const std::string& name) override { journal_.push_back("connect " + name); }
  void InternalDisconnect(const std::string& name) override { journal_.push_back("disconnect " + name); }

 private:
  std::vector<std::string>& journal_;
};

class TJournalEntry : public TBaseObject, public virtual IController {
 public:
  TJournalEntry(std::vector<std::string>& journal, std::string text, bool fail = false)
      : journal_(journal), text_(std::move(text)), fail_(fail) {}
  void Perform(IParamValues*) override {
    // Recorded before the possible throw, so a failing handler still leaves its trace in the
    // journal.
    journal_.push_back(text_);
    if (fail_) throw Exception("отказ");
  }

 private:
  std::vector<std::string>& journal_;
  std::string text_;
  bool fail_;
};

TEST(ObjectsBindEvents, ConnectingAndDisconnectingFireTheirEventsAroundTheEnds) {
  std::vector<std::string> journal;
  auto bind = Make<TJournalBind>(journal);
  bind->ConnectController(kBindConnectedEvent, Make<TJournalEntry>(journal, "connected"));
  bind->ConnectController(kBindDisconnectingEvent, Make<TJournalEntry>(journal, "disconnecting"));
  // The ends are still told to disconnect, which gives the first journal entry, but the event is
  // held back because the bind was not connected.
  bind->Disconnect();  // not connected: no event
  bind->Connect();
  // Reconnecting runs a full disconnect first and adds "disconnecting", "disconnect ", "connect "
  // and "connected", in that order.
  bind->Connect();  // again: disconnected first
  bind->Disconnect();
  EXPECT_EQ(journal, (std::vector<std::string>{"disconnect ", "connect ", "connected", "disconnecting",
                                               "disconnect ", "connect ", "connected", "disconnecting",
                                               "disconnect "}));
  EXPECT_FALSE(bind->Connected());
  std::vector<std::string> points;
  Ptr<IList> list = bind->EnumConnectionPoints();
  for (int i = 0; i < list->Count(); ++i) points.push_back(list->Get(i).AsItf<IParamValues>()->AsString("Name"));
  // Looks for the two names instead of comparing the whole list, so other connection points do not
  // break the test.
  EXPECT_NE(std::find(points.begin(), points.end(), kBindConnectedEvent), points.end());
  EXPECT_NE(std::find(points.begin(), points.end(), kBindDisconnectingEvent), points.end());
  bind->Finalize();
}

TEST(ObjectsBindEvents, AFailingConnectedHandlerLeavesTheBindDisconnected) {
  std::vector<std::string> journal;
  auto bind = Make<TJournalBind>(journal);
  bind->ConnectController(kBindConnectedEvent, Make<TJournalEntry>(journal, "connected", true));
  EXPECT_THROW(bind->Connect(), Exception);
  EXPECT_FALSE(bind->Connected());
  // The ends are connected before the handler runs, so its exception has to undo that work. The
  // closing "disconnect " proves it, and the caller still gets the exception.
  EXPECT_EQ(journal, (std::vector<std::string>{"connect ", "connected", "disconnect "}));
  bind->Finalize();
}

}  // namespace
}  // namespace vt::test
