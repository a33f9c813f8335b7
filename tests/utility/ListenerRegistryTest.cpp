/*
 * Tests TListenerRegistry through a one-method interface whose listeners append their names to a
 * shared log, so the order of calls in a Fire reads as a string. The cases cover group ordering,
 * adding a listener again, unregistering through a bad group, removal, null adds, and changes a
 * listener makes while Fire is running.
 */
#include "utility/ListenerRegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using Ombra::Client::Utility::TListenerRegistry;

namespace {

class IEvent {
 public:
  virtual void OnEvent(int value, std::string& log) = 0;

 protected:
  // The protected non-virtual destructor means a listener can never be deleted through an IEvent
  // pointer.
  ~IEvent() = default;
};

// Logs its name and runs an optional action during the call.
class Listener : public IEvent {
 public:
  explicit Listener(const char* name) : m_name(name) {}
  void OnEvent(int value, std::string& log) override {
    log += m_name;
    lastValue = value;
    if (action) action();
  }
  std::function<void()> action;
  int lastValue = 0;

 private:
  const char* m_name;
};

using Registry = TListenerRegistry<IEvent>;

std::string FireLog(Registry& registry) {
  std::string log;
  registry.Fire(&IEvent::OnEvent, 42, log);
  return log;
}

TEST(ListenerRegistry, GroupsFireInFixedOrder) {
  Registry registry;
  Listener a("A"), b("B"), c("C"), d("D"), e("E"), f("F");
  registry.Add(&a, -1);
  registry.Add(&b, 5);
  registry.Add(&c, -3);
  registry.Add(&d, 0);
  registry.Add(&e, -2);
  registry.Add(&f);
  // The expected string puts C (group -3) first, then D and B (groups 0 and 5) in ascending order,
  // then A (-1), then F (added without a group), and E (-2) last.
  EXPECT_EQ(FireLog(registry), "CDBAFE");
  EXPECT_EQ(a.lastValue, 42);
  EXPECT_EQ(registry.Count(), 6);
}

TEST(ListenerRegistry, AddingAgainMovesAndBadGroupUnregisters) {
  Registry registry;
  Listener a("A"), b("B");
  registry.Add(&a, -1);
  registry.Add(&b, 3);
  registry.Add(&a, 3);  // moves behind b
  EXPECT_EQ(FireLog(registry), "BA");
  // A group of -7 unregisters b instead of moving it, which leaves only a registered.
  registry.Add(&b, -7);
  EXPECT_FALSE(registry.IsRegistered(&b));
  EXPECT_EQ(registry.Count(), 1);
  registry.Add(nullptr);
  registry.Add(nullptr, 2);
  EXPECT_EQ(registry.Count(), 1);
}

TEST(ListenerRegistry, RemoveErasesEmptyGroupsAndUnknownListenersAreNotRegistered) {
  Registry registry;
  Listener a("A"), never("N");
  registry.Add(&a, 4);
  EXPECT_TRUE(registry.IsRegistered(&a));
  registry.Remove(&a);
  EXPECT_FALSE(registry.IsRegistered(&a));
  EXPECT_FALSE(registry.IsRegistered(&never));
  EXPECT_EQ(registry.Count(), 0);
  EXPECT_EQ(FireLog(registry), "");
}

TEST(ListenerRegistry, ChangesDuringFireApplyAtOnce) {
  struct Case {
    const char* name;
    std::function<void(Registry&, Listener&, Listener&, Listener&, Listener&)> firstAction;
    const char* firstFire;
    const char* secondFire;
  };
  // Expected logs: removing B at A's turn keeps B out of both Fires; A removing itself still
  // finishes the first pass but is gone from the second; N, added during the first Fire, is first
  // called in the second; B, removed and added again, is still called before C in the first pass
  // and after C from then on.
  const Case cases[] = {
      {"first removes second",
       [](Registry& r, Listener&, Listener& b, Listener&, Listener&) { r.Remove(&b); }, "AC", "AC"},
      {"first removes itself",
       [](Registry& r, Listener& a, Listener&, Listener&, Listener&) { r.Remove(&a); }, "ABC",
       "BC"},
      {"first adds a new one",
       [](Registry& r, Listener&, Listener&, Listener&, Listener& n) { r.Add(&n); }, "ABC", "ABCN"},
      {"second removed and added again",
       [](Registry& r, Listener&, Listener& b, Listener&, Listener&) {
         r.Remove(&b);
         r.Add(&b);
       },
       "ABC", "ACB"},
  };
  for (const Case& c : cases) {
    Registry registry;
    Listener a("A"), b("B"), cc("C"), n("N");
    registry.Add(&a);
    registry.Add(&b);
    registry.Add(&cc);
    // The once flag makes the action run only during the first Fire, so the second Fire shows the
    // registry as that action left it.
    bool once = true;
    a.action = [&] {
      if (once) c.firstAction(registry, a, b, cc, n);
      once = false;
    };
    EXPECT_EQ(FireLog(registry), c.firstFire) << c.name;
    EXPECT_EQ(FireLog(registry), c.secondFire) << c.name;
  }
}

}  // namespace
