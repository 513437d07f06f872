#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/InternalError.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/ParserAnnotations.h"
#include "support/Sanitizers.h"

using namespace zorv::parser;
using namespace zorv::parser::annotation;

namespace {

// A record family that counts its live instances.
struct Tag : AnnotationsHolder::Annotation {
  static inline const std::string KEY = "test-tag";
  static inline int alive = 0;
  Tag() { ++alive; }
  explicit Tag(std::string text) : text(std::move(text)) { ++alive; }
  Tag(const Tag& other) : AnnotationsHolder::Annotation(other), text(other.text) { ++alive; }
  ~Tag() override { --alive; }
  std::unique_ptr<Annotation> clone() const override { return std::make_unique<Tag>(*this); }
  std::string text;
};

// Another family under a different key.
struct Other : AnnotationsHolder::Annotation {
  static inline const std::string KEY = "test-other";
  std::unique_ptr<Annotation> clone() const override { return std::make_unique<Other>(*this); }
  int value = 0;
};

// A family that names its node: it gives no clone, so copies of a node go without it.
struct OwnMark : AnnotationsHolder::Annotation {
  static inline const std::string KEY = "test-own-mark";
  static inline int alive = 0;
  OwnMark() { ++alive; }
  ~OwnMark() override { --alive; }
  std::unique_ptr<Annotation> clone() const override { return nullptr; }
  const Node* node = nullptr;
};

// A family whose clone throws while it is armed.
struct FailingClone : AnnotationsHolder::Annotation {
  static inline const std::string KEY = "test-failing-clone";
  static inline bool armed = false;
  std::unique_ptr<Annotation> clone() const override {
    if (armed) throw std::runtime_error("clone failed");
    return std::make_unique<FailingClone>(*this);
  }
};

// A family without a live-instance count, for use on several threads.
struct Label : AnnotationsHolder::Annotation {
  static inline const std::string KEY = "test-label";
  explicit Label(std::string text) : text(std::move(text)) {}
  std::unique_ptr<Annotation> clone() const override { return std::make_unique<Label>(*this); }
  std::string text;
};

// A family exactly as large as an identifier node.
struct NodeSized : AnnotationsHolder::Annotation {
  static inline const std::string KEY = "test-node-sized";
  std::unique_ptr<Annotation> clone() const override { return std::make_unique<NodeSized>(*this); }
  char fill[sizeof(Identifier) - sizeof(AnnotationsHolder::Annotation)] = {};
};
static_assert(sizeof(NodeSized) == sizeof(Identifier));

// The class of value the holders of this test run hold; counts its live instances.
struct Held {
  static inline int alive = 0;
  explicit Held(std::string text) : text(std::move(text)) { ++alive; }
  Held(const Held& other) : text(other.text) { ++alive; }
  Held& operator=(const Held&) = default;
  ~Held() { --alive; }
  std::string text;
};

std::string heldText(const AnnotationsHolder& holder) {
  const Held* held = holder.heldValue<Held>();
  return held ? held->text : "<none>";
}

std::string tagText(const AnnotationsHolder& holder) {
  auto* tag = holder.getAnnotation<Tag>();
  return tag ? tag->text : "<none>";
}

// The copy holds a record of its own under each key, with the text of the key.
void expectOwnCopies(const Node& copy, const Node& source, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    auto* record = static_cast<Tag*>(copy.getAnnotation(key));
    ASSERT_NE(record, nullptr) << key;
    EXPECT_EQ(record->text, key);
    EXPECT_NE(record, source.getAnnotation(key));
  }
}

}  // namespace

TEST(AnnotationsTest, InsertingAKeyTwiceThrowsAndKeepsTheFirst) {
  Identifier node;
  node.insertAnnotation(Tag::KEY, std::make_unique<Tag>("first"));
  std::unique_ptr<AnnotationsHolder::Annotation> second = std::make_unique<Tag>("second");
  try {
    node.insertAnnotation(Tag::KEY, std::move(second));
    FAIL() << "no exception";
  } catch (const zorv::common::InternalError& error) {
    EXPECT_STREQ(error.what(), "Internal Error: AST annotation was already inserted.");
  }
  EXPECT_EQ(tagText(node), "first");
  ASSERT_NE(second, nullptr);  // the record stays with the caller
  EXPECT_EQ(static_cast<Tag*>(second.get())->text, "second");

  EXPECT_THROW(node.makeAnnotation<Tag>("third"), zorv::common::InternalError);
  EXPECT_EQ(tagText(node), "first");
}

TEST(AnnotationsTest, SetFieldCreatesTheRecordOnceAndRefusesAForeignClass) {
  Identifier node;
  node.setAnnotationFieldTo(&Tag::text, std::string("a"));
  node.setAnnotationFieldTo(&Tag::text, std::string("b"));
  EXPECT_EQ(tagText(node), "b");
  EXPECT_EQ(node.annotationCount(), 1u);

  // A record of another class under the family's key is an internal error.
  node.insertAnnotation(Other::KEY, std::make_unique<Tag>("wrong class"));
  EXPECT_THROW(node.setAnnotationFieldTo(&Other::value, 5), zorv::common::InternalError);
}

TEST(AnnotationsTest, SetFieldAddsTheRecordAmongOtherKinds) {
  // Kinds named before and after the family's, so that the new record lands
  // between records the node already holds.
  Identifier node;
  node.insertAnnotation("set-field-before", std::make_unique<Tag>("before"));
  EXPECT_EQ(node.getAnnotation<Other>(), nullptr);
  node.insertAnnotation("set-field-after", std::make_unique<Tag>("after"));
  node.setAnnotationFieldTo(&Other::value, 7);
  node.setAnnotationFieldTo(&Other::value, 8);
  ASSERT_NE(node.getAnnotation<Other>(), nullptr);
  EXPECT_EQ(node.getAnnotation<Other>()->value, 8);
  EXPECT_EQ(static_cast<Tag*>(node.getAnnotation("set-field-before"))->text, "before");
  EXPECT_EQ(static_cast<Tag*>(node.getAnnotation("set-field-after"))->text, "after");
  EXPECT_EQ(node.annotationCount(), 3u);
  // A clone of the node holds a copy of the record made by the write.
  auto copy = node.clone();
  ASSERT_NE(copy->getAnnotation<Other>(), nullptr);
  EXPECT_NE(copy->getAnnotation<Other>(), node.getAnnotation<Other>());
  EXPECT_EQ(copy->getAnnotation<Other>()->value, 8);
}

TEST(AnnotationsTest, MoveAllWithBothStrategies) {
  struct Case {
    AnnotationsHolder::MoveStrategy strategy;
    const char* expectedTag;
  };
  for (const Case& c : {Case{AnnotationsHolder::MoveStrategy::OVERWRITE, "source"},
                        Case{AnnotationsHolder::MoveStrategy::KEEP_EXISTING, "target"}}) {
    SCOPED_TRACE(c.expectedTag);
    Tag::alive = 0;
    {
      Identifier source, target;
      source.makeAnnotation<Tag>("source");
      Tag* moved = source.getAnnotation<Tag>();
      source.makeAnnotation<Other>()->value = 7;
      target.makeAnnotation<Tag>("target");

      source.moveAllAnnotationsTo(&target, c.strategy);
      EXPECT_FALSE(source.hasAnnotations());
      EXPECT_EQ(tagText(target), c.expectedTag);
      if (c.strategy == AnnotationsHolder::MoveStrategy::OVERWRITE) {
        EXPECT_EQ(target.getAnnotation<Tag>(), moved);  // the same object, not a clone
      }
      ASSERT_NE(target.getAnnotation<Other>(), nullptr);
      EXPECT_EQ(target.getAnnotation<Other>()->value, 7);
      EXPECT_EQ(Tag::alive, 1);  // the losing record was destroyed
    }
    EXPECT_EQ(Tag::alive, 0);
  }

  Identifier empty, target;
  target.makeAnnotation<Tag>("kept");
  empty.moveAllAnnotationsTo(&target, AnnotationsHolder::MoveStrategy::OVERWRITE);
  EXPECT_EQ(tagText(target), "kept");
  EXPECT_EQ(target.annotationCount(), 1u);
}

// A record of the wrong class under a family's key stays invisible to that family's
// readers however it reached the node, and one of the right class stays visible,
// also when stored through the untyped insertAnnotation.
TEST(AnnotationsTest, RecordClassHoldsThroughInsertsCopiesAndMoves) {
  enum class Carry { MOVE_OVERWRITE, COPY_ASSIGN, CLONE };
  struct Case {
    const char* name;
    bool sourceForeign;  // the source holds an Other under Tag's key, else a Tag
    bool targetForeign;  // likewise for the target before the transfer
    Carry carry;
    bool tagVisible;  // the target's Tag reader finds a record afterwards
  };
  const Case cases[] = {
      {"foreign over typed, moved", true, false, Carry::MOVE_OVERWRITE, false},
      {"foreign over typed, copied", true, false, Carry::COPY_ASSIGN, false},
      {"typed over foreign, moved", false, true, Carry::MOVE_OVERWRITE, true},
      {"typed over foreign, copied", false, true, Carry::COPY_ASSIGN, true},
      {"foreign, cloned", true, false, Carry::CLONE, false},
      {"typed, cloned", false, false, Carry::CLONE, true},
  };
  auto fill = [](Identifier& node, bool foreign, const char* text) {
    if (foreign) {
      node.insertAnnotation(Tag::KEY, std::make_unique<Other>());
    } else {
      node.makeAnnotation<Tag>(text);
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Identifier source, target;
    fill(source, c.sourceForeign, "source");
    fill(target, c.targetForeign, "target");
    std::unique_ptr<Node> cloned;
    const Node* result = &target;
    switch (c.carry) {
      case Carry::MOVE_OVERWRITE:
        source.moveAllAnnotationsTo(&target, AnnotationsHolder::MoveStrategy::OVERWRITE);
        break;
      case Carry::COPY_ASSIGN:
        static_cast<Node&>(target) = static_cast<const Node&>(source);
        break;
      case Carry::CLONE:
        cloned = source.clone();
        result = cloned.get();
        break;
    }
    ASSERT_NE(result->getAnnotation(Tag::KEY), nullptr);
    EXPECT_EQ(result->getAnnotation<Tag>() != nullptr, c.tagVisible);
    if (c.tagVisible) {
      EXPECT_EQ(tagText(*result), "source");
    }
  }

  // A record of its own class stored without its class named is found all the same.
  Identifier untyped;
  untyped.insertAnnotation(Tag::KEY, std::make_unique<Tag>("untyped"));
  EXPECT_EQ(tagText(untyped), "untyped");
  EXPECT_EQ(tagText(*untyped.clone()), "untyped");
}

TEST(AnnotationsTest, RemoveAndNodeCopiesAndMoves) {
  Identifier node;
  node.makeAnnotation<Tag>("x");
  node.rmAnnotation("missing");
  EXPECT_EQ(tagText(node), "x");

  auto copy = node.clone();
  ASSERT_NE(copy->getAnnotation<Tag>(), nullptr);
  EXPECT_NE(copy->getAnnotation<Tag>(), node.getAnnotation<Tag>());
  EXPECT_EQ(tagText(*copy), "x");

  // Copy assignment replaces records under the source's keys and keeps the others.
  Identifier target;
  target.makeAnnotation<Tag>("old");
  target.makeAnnotation<Other>();
  static_cast<Node&>(target) = static_cast<const Node&>(node);
  EXPECT_EQ(tagText(target), "x");
  EXPECT_NE(target.getAnnotation<Other>(), nullptr);

  // A moved-from node is bare.
  node.parent = &target;
  node.loc = NodeLocation({1, 1}, {1, 2}, SourceFiles::NO_PATH);
  Identifier moved;
  static_cast<Node&>(moved) = std::move(static_cast<Node&>(node));
  EXPECT_EQ(tagText(moved), "x");
  EXPECT_EQ(moved.parent, &target);
  EXPECT_TRUE(moved.loc);
  EXPECT_FALSE(node.hasAnnotations());
  EXPECT_FALSE(node.loc);
  EXPECT_EQ(node.parent, nullptr);

  node.makeAnnotation<Tag>("y");
  node.rmAnnotation(Tag::KEY);
  EXPECT_FALSE(node.hasAnnotations());
}

TEST(AnnotationsTest, ACopyWhoseRecordFailsToCloneLeavesNothingBehind) {
  // The kinds are named in the order of the test below, the failing kind beside the
  // mark's, so that it lies between the others (a run has few kinds: the keys are shared).
  {
    Identifier naming;
    for (const std::string key : {"order-0", "order-1"}) naming.insertAnnotation(key, std::make_unique<Tag>(key));
    naming.makeAnnotation<OwnMark>();
    naming.makeAnnotation<FailingClone>();
    for (const std::string key : {"order-2", "order-3", "order-4"}) {
      naming.insertAnnotation(key, std::make_unique<Tag>(key));
    }
  }
  struct Case {
    const char* name;
    std::vector<std::string> keys;  // the records beside the failing one
    bool held;
  };
  const Case cases[] = {
      {"alone", {}, false},
      {"alone with a held value", {}, true},
      {"after others", {"order-0", "order-1"}, true},
      {"first", {"order-2"}, true},
      {"between others", {"order-0", "order-2", "order-3"}, true},
      {"between others, no held value", {"order-1", "order-3"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tag::alive = 0;
    Held::alive = 0;
    {
      Identifier source;
      for (const std::string& key : c.keys) source.insertAnnotation(key, std::make_unique<Tag>(key));
      source.makeAnnotation<FailingClone>();
      if (c.held) source.holdValue<Held>("held");
      FailingClone::armed = true;
      EXPECT_THROW(source.clone(), std::runtime_error);
      FailingClone::armed = false;
      // The clones made before the failure and the copied held value are gone.
      EXPECT_EQ(Tag::alive, static_cast<int>(c.keys.size()));
      EXPECT_EQ(Held::alive, c.held ? 1 : 0);
      EXPECT_EQ(source.annotationCount(), c.keys.size() + 1 + (c.held ? 1 : 0));
      // A later copy takes everything.
      const auto copy = source.clone();
      EXPECT_EQ(copy->annotationCount(), source.annotationCount());
      EXPECT_NE(copy->getAnnotation<FailingClone>(), nullptr);
      EXPECT_EQ(heldText(*copy), c.held ? "held" : "<none>");
      expectOwnCopies(*copy, source, c.keys);
    }
    EXPECT_EQ(Tag::alive, 0);
    EXPECT_EQ(Held::alive, 0);
  }
}

TEST(AnnotationsTest, RecordsThatGiveNoCloneAreLeftOutOfCopies) {
  // The kinds are named in this order, so that the mark's kind lies between the others.
  const std::vector<std::string> below{"order-0", "order-1"};
  const std::vector<std::string> above{"order-2", "order-3", "order-4"};
  {
    Identifier naming;
    for (const std::string& key : below) naming.insertAnnotation(key, std::make_unique<Tag>(key));
    naming.makeAnnotation<OwnMark>();
    for (const std::string& key : above) naming.insertAnnotation(key, std::make_unique<Tag>(key));
  }
  struct Case {
    const char* name;
    std::vector<std::string> keys;  // the records beside the mark
    bool held;
  };
  const Case cases[] = {
      {"the mark alone", {}, false},
      {"the mark and a held value", {}, true},
      {"one below", {"order-0"}, false},
      {"one above", {"order-2"}, false},
      {"below and above", {"order-0", "order-3"}, true},
      {"a full array left", {"order-0", "order-1", "order-2", "order-4"}, false},
      {"all", {"order-0", "order-1", "order-2", "order-3", "order-4"}, false},
  };
  enum class Carry { CLONE, COPY_ASSIGN };
  for (const Case& c : cases) {
    for (Carry carry : {Carry::CLONE, Carry::COPY_ASSIGN}) {
      SCOPED_TRACE(std::string(c.name) + (carry == Carry::CLONE ? ", cloned" : ", assigned"));
      Tag::alive = 0;
      OwnMark::alive = 0;
      {
        Identifier source;
        for (const std::string& key : c.keys) source.insertAnnotation(key, std::make_unique<Tag>(key));
        source.setAnnotationFieldTo(&OwnMark::node, static_cast<const Node*>(&source));
        if (c.held) source.holdValue<Held>("held");
        std::unique_ptr<Node> cloned;
        Identifier assigned;
        Node* copy = &assigned;
        if (carry == Carry::CLONE) {
          cloned = source.clone();
          copy = cloned.get();
        } else {
          // A mark of the target's own stays: the source's gives nothing to put there.
          assigned.setAnnotationFieldTo(&OwnMark::node, static_cast<const Node*>(&assigned));
          static_cast<Node&>(assigned) = static_cast<const Node&>(source);
        }
        const OwnMark* mark = copy->getAnnotation<OwnMark>();
        if (carry == Carry::CLONE) {
          EXPECT_EQ(mark, nullptr);
        } else {
          ASSERT_NE(mark, nullptr);
          EXPECT_EQ(mark->node, copy);
        }
        EXPECT_EQ(copy->annotationCount(), c.keys.size() + (c.held ? 1 : 0) + (mark != nullptr ? 1 : 0));
        EXPECT_EQ(heldText(*copy), c.held ? "held" : "<none>");
        expectOwnCopies(*copy, source, c.keys);
        // The source keeps everything.
        ASSERT_NE(source.getAnnotation<OwnMark>(), nullptr);
        EXPECT_EQ(source.getAnnotation<OwnMark>()->node, &source);
        EXPECT_EQ(source.annotationCount(), c.keys.size() + 1 + (c.held ? 1 : 0));

        // The copy's records take added and removed kinds as any holder's do.
        copy->setAnnotationFieldTo(&OwnMark::node, static_cast<const Node*>(copy));
        copy->insertAnnotation("order-5", std::make_unique<Tag>("added"));
        for (const std::string& key : c.keys) {
          auto* record = static_cast<Tag*>(copy->getAnnotation(key));
          ASSERT_NE(record, nullptr) << key;
          EXPECT_EQ(record->text, key);
        }
        EXPECT_EQ(static_cast<Tag*>(copy->getAnnotation("order-5"))->text, "added");
        ASSERT_NE(copy->getAnnotation<OwnMark>(), nullptr);
        EXPECT_EQ(copy->getAnnotation<OwnMark>()->node, copy);
        if (!c.keys.empty()) {
          copy->rmAnnotation(c.keys.front());
          EXPECT_EQ(copy->getAnnotation(c.keys.front()), nullptr);
          EXPECT_EQ(copy->getAnnotation(c.keys.back()) != nullptr, c.keys.size() > 1);
        }
        EXPECT_EQ(OwnMark::alive, 2);
      }
      EXPECT_EQ(Tag::alive, 0);
      EXPECT_EQ(OwnMark::alive, 0);
    }
  }
}

TEST(AnnotationsTest, ManyKeysOnOneNodeStaySeparate) {
  // More records than a node usually holds, reached by text and by family; removing
  // one in the middle keeps the others where they were.
  Identifier node;
  const std::vector<std::string> keys{"cross-0", "cross-1", "cross-2", "cross-3", "cross-4"};
  for (const std::string& key : keys) node.insertAnnotation(key, std::make_unique<Tag>(key));
  node.makeAnnotation<Tag>("family");
  EXPECT_EQ(node.annotationCount(), keys.size() + 1);
  node.rmAnnotation("cross-2");
  for (const std::string& key : keys) {
    auto* record = static_cast<Tag*>(node.getAnnotation(key));
    if (key == "cross-2") {
      EXPECT_EQ(record, nullptr);
    } else {
      ASSERT_NE(record, nullptr) << key;
      EXPECT_EQ(record->text, key);
    }
  }
  EXPECT_EQ(tagText(node), "family");
  EXPECT_EQ(node.getAnnotation(Tag::KEY), node.getAnnotation<Tag>());

  Identifier copy;
  static_cast<Node&>(copy) = static_cast<const Node&>(node);
  EXPECT_EQ(copy.annotationCount(), keys.size());
  EXPECT_EQ(static_cast<Tag*>(copy.getAnnotation("cross-4"))->text, "cross-4");
  EXPECT_NE(copy.getAnnotation("cross-4"), node.getAnnotation("cross-4"));
}

// Records under many kinds, inserted, removed, copied and moved in orders that
// differ from the order in which the kinds were first named: after every step each
// key reads its own record or none, exactly as a plain map of the same steps says.
TEST(AnnotationsTest, KindsAddedAndRemovedInAnyOrderKeepTheirRecords) {
  const std::vector<std::string> keys{"order-0", "order-1", "order-2", "order-3", "order-4",
                                      "order-5", "order-6", "order-7", "order-8", "order-9"};
  // Names the kinds in this order first, so that later inserts land below, between
  // and above the kinds a node holds.
  Identifier namer;
  for (const std::string& key : keys) EXPECT_EQ(namer.getAnnotation(key), nullptr);

  using Model = std::map<std::string, std::string>;
  auto expectHolds = [&keys](const Node& node, const Model& model, const char* step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(node.annotationCount(), model.size());
    EXPECT_EQ(node.hasAnnotations(), !model.empty());
    for (const std::string& key : keys) {
      auto* record = static_cast<Tag*>(node.getAnnotation(key));
      const auto expected = model.find(key);
      if (expected == model.end()) {
        EXPECT_EQ(record, nullptr) << key;
      } else {
        ASSERT_NE(record, nullptr) << key;
        EXPECT_EQ(record->text, expected->second) << key;
      }
    }
  };
  auto add = [&keys](Node& node, Model& model, std::initializer_list<int> which, const std::string& text) {
    for (int i : which) {
      node.insertAnnotation(keys[i], std::make_unique<Tag>(text + std::to_string(i)));
      model[keys[i]] = text + std::to_string(i);
    }
  };
  auto remove = [&keys](Node& node, Model& model, std::initializer_list<int> which) {
    for (int i : which) {
      node.rmAnnotation(keys[i]);
      model.erase(keys[i]);
    }
  };

  Tag::alive = 0;
  {
    Identifier node;
    Model model;
    add(node, model, {5, 2, 8, 0, 9, 3}, "a");  // grows past two and four slots
    expectHolds(node, model, "scrambled inserts");
    remove(node, model, {0, 5, 9});  // the lowest, a middle and the highest kind
    expectHolds(node, model, "removals");
    add(node, model, {9, 0, 5, 1, 7, 4, 6}, "b");
    expectHolds(node, model, "inserts after removals");
    EXPECT_THROW(node.insertAnnotation(keys[4], std::make_unique<Tag>("again")), zorv::common::InternalError);
    expectHolds(node, model, "refused insert");

    // Two records down to one, either leaving.
    for (const int leaving : {3, 6}) {
      Identifier pair;
      Model pairModel;
      add(pair, pairModel, {6, 3}, "p");
      remove(pair, pairModel, {leaving});
      expectHolds(pair, pairModel, "pair less one");
      add(pair, pairModel, {leaving}, "q");
      expectHolds(pair, pairModel, "pair again");
    }

    const auto copy = node.clone();
    expectHolds(*copy, model, "clone");

    // Copy assignment over interleaved kinds: the source's replace, the target's stay.
    Identifier assigned;
    Model assignedModel;
    add(assigned, assignedModel, {1, 4}, "c");
    Identifier source;
    Model sourceModel;
    add(source, sourceModel, {0, 4, 6}, "d");
    static_cast<Node&>(assigned) = static_cast<const Node&>(source);
    for (const auto& [key, text] : sourceModel) assignedModel[key] = text;
    expectHolds(assigned, assignedModel, "copy assignment");
    expectHolds(source, sourceModel, "copied source");

    // Moving every record into a target that holds some of the same kinds.
    for (const auto strategy :
         {AnnotationsHolder::MoveStrategy::OVERWRITE, AnnotationsHolder::MoveStrategy::KEEP_EXISTING}) {
      Identifier from, to;
      Model fromModel, toModel;
      add(from, fromModel, {7, 1, 3, 9}, "e");
      add(to, toModel, {0, 3, 8, 9}, "f");
      const AnnotationsHolder::Annotation* kept = to.getAnnotation(keys[8]);
      const int others = Tag::alive - static_cast<int>(fromModel.size() + toModel.size());
      from.moveAllAnnotationsTo(&to, strategy);
      for (const auto& [key, text] : fromModel) {
        if (strategy == AnnotationsHolder::MoveStrategy::OVERWRITE || toModel.count(key) == 0) toModel[key] = text;
      }
      expectHolds(from, {}, "moved-from");
      expectHolds(to, toModel, strategy == AnnotationsHolder::MoveStrategy::OVERWRITE ? "overwrite" : "keep");
      EXPECT_EQ(to.getAnnotation(keys[8]), kept);  // a record the source lacked is the same object
      EXPECT_EQ(Tag::alive, others + static_cast<int>(toModel.size()));  // the losing records were destroyed
    }
    EXPECT_EQ(Tag::alive, static_cast<int>(model.size() * 2 + assignedModel.size() + sourceModel.size()));
  }
  EXPECT_EQ(Tag::alive, 0);
}

// The held value and the records are kept apart: each survives the other's coming and
// going, in whatever order, in the holder and in its copies.
TEST(AnnotationsTest, HeldValueStaysAsRecordsComeAndGo) {
  // The keys of the test above: a run names at most 32 kinds.
  const std::vector<std::string> keys{"order-0", "order-1", "order-2", "order-3", "order-4", "order-5"};
  enum class Op { HOLD, DROP, ADD, REMOVE };
  struct Step {
    Op op;
    int key;           // the record's key for ADD and REMOVE
    const char* text;  // the value for HOLD
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"value first, records added and removed to none",
       {{Op::HOLD, 0, "v"},
        {Op::ADD, 3, ""},
        {Op::ADD, 1, ""},
        {Op::ADD, 5, ""},
        {Op::REMOVE, 1, ""},
        {Op::REMOVE, 5, ""},
        {Op::REMOVE, 3, ""},
        {Op::DROP, 0, ""}}},
      {"value replaced and dropped between records",
       {{Op::ADD, 2, ""},
        {Op::HOLD, 0, "a"},
        {Op::HOLD, 0, "b"},
        {Op::ADD, 0, ""},
        {Op::DROP, 0, ""},
        {Op::REMOVE, 2, ""},
        {Op::HOLD, 0, "c"},
        {Op::REMOVE, 0, ""},
        {Op::ADD, 4, ""}}},
      {"records first, value held as the last one goes",
       {{Op::ADD, 5, ""},
        {Op::ADD, 4, ""},
        {Op::REMOVE, 5, ""},
        {Op::HOLD, 0, "w"},
        {Op::REMOVE, 4, ""},
        {Op::ADD, 4, ""},
        {Op::ADD, 0, ""},
        {Op::ADD, 2, ""}}},
  };
  Held::alive = 0;
  Tag::alive = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Identifier node;
    std::map<int, std::string> records;
    std::string value = "<none>";
    auto expectHolds = [&](const Node& holder, size_t step) {
      SCOPED_TRACE("step " + std::to_string(step));
      EXPECT_EQ(heldText(holder), value);
      EXPECT_EQ(holder.annotationCount(), records.size() + (value != "<none>" ? 1 : 0));
      EXPECT_EQ(holder.hasAnnotations(), !records.empty() || value != "<none>");
      for (int k = 0; k < static_cast<int>(keys.size()); ++k) {
        auto* record = static_cast<Tag*>(holder.getAnnotation(keys[k]));
        if (records.count(k) == 0) {
          EXPECT_EQ(record, nullptr) << keys[k];
        } else {
          ASSERT_NE(record, nullptr) << keys[k];
          EXPECT_EQ(record->text, records[k]) << keys[k];
        }
      }
    };
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      switch (step.op) {
        case Op::HOLD:
          node.holdValue<Held>(step.text);
          value = step.text;
          break;
        case Op::DROP:
          node.dropHeldValue();
          value = "<none>";
          break;
        case Op::ADD:
          node.insertAnnotation(keys[step.key], std::make_unique<Tag>("r" + std::to_string(i)));
          records[step.key] = "r" + std::to_string(i);
          break;
        case Op::REMOVE:
          node.rmAnnotation(keys[step.key]);
          records.erase(step.key);
          break;
      }
      expectHolds(node, i);
      const auto copy = node.clone();
      expectHolds(*copy, i);
      EXPECT_EQ(Held::alive, value != "<none>" ? 2 : 0);
      EXPECT_EQ(Tag::alive, static_cast<int>(2 * records.size()));
    }
  }
  EXPECT_EQ(Held::alive, 0);
  EXPECT_EQ(Tag::alive, 0);
}

// The held value goes wherever the records go: copies copy it, moves carry the same
// object, a transfer into a holder that has one follows the strategy, and every
// value is destroyed exactly once.
TEST(AnnotationsTest, HeldValueFollowsCopiesMovesAndTransfers) {
  using Strategy = AnnotationsHolder::MoveStrategy;
  enum class Carry { CLONE, COPY_ASSIGN, MOVE_ASSIGN, MOVE_ALL_OVERWRITE, MOVE_ALL_KEEP };
  struct Case {
    const char* name;
    Carry carry;
    bool sourceHolds;
    bool targetHolds;
    const char* expected;  // the target's value afterwards
    bool sameObject;       // the target holds the source's very object
  };
  const Case cases[] = {
      {"clone", Carry::CLONE, true, false, "source", false},
      {"clone of none", Carry::CLONE, false, false, "<none>", false},
      {"copy over a value", Carry::COPY_ASSIGN, true, true, "source", false},
      {"copy of none keeps the target's", Carry::COPY_ASSIGN, false, true, "target", false},
      {"move over a value", Carry::MOVE_ASSIGN, true, true, "source", true},
      {"move of none clears the target's", Carry::MOVE_ASSIGN, false, true, "<none>", false},
      {"overwrite a value", Carry::MOVE_ALL_OVERWRITE, true, true, "source", true},
      {"overwrite into none", Carry::MOVE_ALL_OVERWRITE, true, false, "source", true},
      {"overwrite with none", Carry::MOVE_ALL_OVERWRITE, false, true, "target", false},
      {"keep the target's", Carry::MOVE_ALL_KEEP, true, true, "target", false},
      {"keep, target without", Carry::MOVE_ALL_KEEP, true, false, "source", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Held::alive = 0;
    {
      Identifier source, target;
      source.makeAnnotation<Tag>("record");
      if (c.sourceHolds) source.holdValue<Held>("source");
      if (c.targetHolds) target.holdValue<Held>("target");
      const Held* sourceValue = source.heldValue<Held>();
      std::unique_ptr<Node> clone;
      Node* result = &target;
      switch (c.carry) {
        case Carry::CLONE:
          clone = source.clone();
          result = clone.get();
          break;
        case Carry::COPY_ASSIGN:
          static_cast<Node&>(target) = static_cast<const Node&>(source);
          break;
        case Carry::MOVE_ASSIGN:
          static_cast<Node&>(target) = std::move(static_cast<Node&>(source));
          break;
        case Carry::MOVE_ALL_OVERWRITE:
          source.moveAllAnnotationsTo(&target, Strategy::OVERWRITE);
          break;
        case Carry::MOVE_ALL_KEEP:
          source.moveAllAnnotationsTo(&target, Strategy::KEEP_EXISTING);
          break;
      }
      EXPECT_EQ(heldText(*result), c.expected);
      EXPECT_EQ(tagText(*result), "record");
      EXPECT_EQ(result->annotationCount(), std::string(c.expected) == "<none>" ? 1u : 2u);
      if (c.sameObject) {
        EXPECT_EQ(result->heldValue<Held>(), sourceValue);
      }
      if (c.carry == Carry::CLONE || c.carry == Carry::COPY_ASSIGN) {
        EXPECT_EQ(heldText(source), c.sourceHolds ? "source" : "<none>");
        if (c.sourceHolds) {
          EXPECT_NE(result->heldValue<Held>(), sourceValue);
        }
      } else {
        EXPECT_FALSE(source.hasAnnotations());
      }
      int live = 0;
      for (const Node* node : {static_cast<const Node*>(&source), static_cast<const Node*>(&target),
                               static_cast<const Node*>(clone.get())}) {
        if (node != nullptr && node->heldValue<Held>() != nullptr) ++live;
      }
      EXPECT_EQ(Held::alive, live);  // a value no holder holds was destroyed
    }
    EXPECT_EQ(Held::alive, 0);
  }
}

TEST(AnnotationsTest, HeldValueIsReplacedDroppedAndOfOneClass) {
  // A holder is aligned to four bytes only: in a node it fills the tail of the
  // 12-byte base before it, so that its link to the held value costs no node a word.
  EXPECT_LE(sizeof(Node), 9 * sizeof(void*));
  Held::alive = 0;
  {
    Identifier node;
    EXPECT_FALSE(node.hasAnnotations());
    node.holdValue<Held>("first");
    EXPECT_TRUE(node.hasAnnotations());
    EXPECT_EQ(node.annotationCount(), 1u);
    EXPECT_EQ(node.getAnnotation<Tag>(), nullptr);  // no record
    node.holdValue<Held>("second");
    EXPECT_EQ(heldText(node), "second");
    EXPECT_EQ(Held::alive, 1);
    // A holder holds values of the run's one class only.
    EXPECT_THROW(node.holdValue<int>(7), zorv::common::InternalError);
    EXPECT_EQ(heldText(node), "second");
    node.dropHeldValue();
    EXPECT_EQ(heldText(node), "<none>");
    EXPECT_FALSE(node.hasAnnotations());
    EXPECT_EQ(Held::alive, 0);
    node.holdValue<Held>("third");
  }
  EXPECT_EQ(Held::alive, 0);
}

// The shared values of this test run: never copied, never destroyed by a holder.
const Held* sharedHeld() {
  static const Held* const values = [] {
    auto* made = new Held[2]{Held("shared one"), Held("shared two")};
    AnnotationsHolder::shareValues(made, made + 2);
    return made;
  }();
  return values;
}

TEST(AnnotationsTest, SharedHeldValueIsNeitherCopiedNorDestroyed) {
  using Strategy = AnnotationsHolder::MoveStrategy;
  enum class Step {
    CLONE,
    COPY_ASSIGN,
    MOVE_ASSIGN,
    MOVE_ALL_OVERWRITE,
    MOVE_ALL_KEEP,
    DROP,
    REPLACE,
    OWN_OVER,
    REPLACE_UNOWNED,
    OWN_OVER_UNOWNED,
  };
  struct Case {
    const char* name;
    Step step;
    const char* expected;  // the result's value afterwards
    bool shares;           // the result holds the shared object itself
  };
  const Case cases[] = {
      {"clone", Step::CLONE, "shared one", true},
      {"copy", Step::COPY_ASSIGN, "shared one", true},
      {"move", Step::MOVE_ASSIGN, "shared one", true},
      {"move all, overwrite", Step::MOVE_ALL_OVERWRITE, "shared one", true},
      {"move all, keep the target's", Step::MOVE_ALL_KEEP, "target", false},
      {"drop", Step::DROP, "<none>", false},
      {"another shared one", Step::REPLACE, "shared two", true},
      {"an owned one over it", Step::OWN_OVER, "owned", false},
      // The paths for a holder known to own no value destroy nothing.
      {"another shared one, over no owned one", Step::REPLACE_UNOWNED, "shared two", true},
      {"an owned one, over no owned one", Step::OWN_OVER_UNOWNED, "owned", false},
  };
  const Held* shared = sharedHeld();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = Held::alive;
    {
      Identifier source, target;
      source.holdShared(&shared[0]);
      EXPECT_TRUE(source.holdsShared());
      EXPECT_EQ(source.heldValue<Held>(), &shared[0]);
      EXPECT_EQ(source.annotationCount(), 1u);
      target.holdValue<Held>("target");
      std::unique_ptr<Node> clone;
      Node* result = &target;
      switch (c.step) {
        case Step::CLONE:
          clone = source.clone();
          result = clone.get();
          break;
        case Step::COPY_ASSIGN:
          static_cast<Node&>(target) = static_cast<const Node&>(source);
          break;
        case Step::MOVE_ASSIGN:
          static_cast<Node&>(target) = std::move(static_cast<Node&>(source));
          break;
        case Step::MOVE_ALL_OVERWRITE:
          source.moveAllAnnotationsTo(&target, Strategy::OVERWRITE);
          break;
        case Step::MOVE_ALL_KEEP:
          source.moveAllAnnotationsTo(&target, Strategy::KEEP_EXISTING);
          break;
        case Step::DROP:
          source.dropHeldValue();
          result = &source;
          break;
        case Step::REPLACE:
          source.holdShared(&shared[1]);
          result = &source;
          break;
        case Step::OWN_OVER:
          source.holdValue<Held>("owned");
          result = &source;
          break;
        case Step::REPLACE_UNOWNED:
          source.holdSharedOverUnowned(&shared[1]);
          result = &source;
          break;
        case Step::OWN_OVER_UNOWNED:
          source.holdValueOverUnowned<Held>("owned");
          result = &source;
          break;
      }
      EXPECT_EQ(heldText(*result), c.expected);
      EXPECT_EQ(result->holdsShared(), c.shares);
      if (c.shares) {
        EXPECT_GE(result->heldValue<Held>(), shared);
        EXPECT_LT(result->heldValue<Held>(), shared + 2);
      }
    }
    // Every owned value is gone; the shared ones are intact.
    EXPECT_EQ(Held::alive, before);
    EXPECT_EQ(shared[0].text, "shared one");
    EXPECT_EQ(shared[1].text, "shared two");
  }
  EXPECT_THROW(AnnotationsHolder::shareValues(shared, shared + 1), zorv::common::InternalError);
}

// Nodes live in the records' pool: the block of a destroyed node serves the next
// record of its size on the same thread, and the record's block the next node.
TEST(AnnotationsTest, NodesAndRecordsShareThePool) {
#ifdef ZORV_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address-sanitizer build takes every node and record from the allocator";
#endif
  auto node = std::make_unique<Identifier>();
  const void* nodeBlock = node.get();
  node.reset();
  Identifier holder;
  auto* record = holder.makeAnnotation<NodeSized>();
  const void* recordBlock = record;
  EXPECT_EQ(recordBlock, nodeBlock);
  holder.rmAnnotation(NodeSized::KEY);
  auto again = std::make_unique<Identifier>();
  EXPECT_EQ(static_cast<const void*>(again.get()), recordBlock);
}

// Records made on one thread are destroyed on another, and threads end while others
// still hold their records and arrays; blocks freed there are made again elsewhere.
// Every record keeps its own text throughout: no block is handed out twice.
TEST(AnnotationsTest, RecordsMadeAndDestroyedOnDifferentThreadsStayIntact) {
  constexpr size_t THREADS = 4;
  constexpr size_t NODES = 3000;
  using Nodes = std::vector<std::unique_ptr<Identifier>>;
  // Texts longer than a string holds in place, so that an overwritten record shows.
  auto text = [](size_t round, size_t thread, size_t i, const char* what) {
    return std::string(what) + " made in round " + std::to_string(round) + " by thread " + std::to_string(thread) +
           " as node " + std::to_string(i);
  };
  // Nodes with one record, with two (the smallest array) and with six.
  static constexpr size_t EXTRAS[] = {0, 1, 5};
  auto build = [&text](size_t round, size_t thread, Nodes& nodes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      auto node = std::make_unique<Identifier>();
      node->makeAnnotation<Label>(text(round, thread, i, "label"));
      for (size_t k = 0; k < EXTRAS[i % 3]; ++k) {
        node->insertAnnotation("cross-" + std::to_string(k), std::make_unique<Label>(text(round, thread, i, "extra")));
      }
      nodes.push_back(std::move(node));
    }
  };
  auto check = [&text](size_t round, size_t thread, const Nodes& nodes, size_t from, size_t step) {
    for (size_t i = from; i < nodes.size(); i += step) {
      ASSERT_EQ(nodes[i]->getAnnotation<Label>()->text, text(round, thread, i, "label"));
      ASSERT_EQ(nodes[i]->annotationCount(), 1 + EXTRAS[i % 3]);
      for (size_t k = 0; k < EXTRAS[i % 3]; ++k) {
        ASSERT_EQ(static_cast<Label*>(nodes[i]->getAnnotation("cross-" + std::to_string(k)))->text,
                  text(round, thread, i, "extra"));
      }
    }
  };
  auto onThreads = [](auto work) {
    std::vector<std::thread> threads;
    for (size_t t = 0; t < THREADS; ++t) threads.emplace_back(work, t);
    for (std::thread& thread : threads) thread.join();
  };

  std::vector<Nodes> first(THREADS), second(THREADS);
  onThreads([&](size_t t) { build(0, t, first[t], NODES); });
  // Each thread destroys the even nodes of its neighbour's set and clones some odd
  // ones, then makes a smaller set of its own: it ends with blocks to spare.
  std::vector<Nodes> clones(THREADS);
  onThreads([&](size_t t) {
    Nodes& neighbours = first[(t + 1) % THREADS];
    for (size_t i = 0; i < NODES; i += 2) neighbours[i].reset();
    for (size_t i = 1; i < NODES; i += 10) {
      clones[t].push_back(std::unique_ptr<Identifier>(static_cast<Identifier*>(neighbours[i]->clone().release())));
    }
    build(1, t, second[t], NODES / 4);
  });
  // The ended threads' blocks serve this thread now, and then fresh ones: it makes
  // more records than the others left.
  Nodes late;
  build(2, 0, late, 2 * NODES);
  for (size_t t = 0; t < THREADS; ++t) {
    check(0, t, first[t], 1, 2);
    check(1, t, second[t], 0, 1);
    for (size_t i = 0; i < clones[t].size(); ++i) {
      ASSERT_EQ(clones[t][i]->getAnnotation<Label>()->text, text(0, (t + 1) % THREADS, 10 * i + 1, "label"));
    }
  }
  check(2, 0, late, 0, 1);
}

TEST(ParserAnnotationsTest, RelocationRecords) {
  Program program;
  EXPECT_EQ(getClassesToLookupInheritance(&program), nullptr);
  clearClassesToLookupInheritance(&program);
  clearNodesToRelocate(&program);
  EXPECT_FALSE(program.hasAnnotations());

  Identifier a, b, c;
  IdentifierType t;
  std::vector<Identifier*> first{&a, &b, &a};
  std::vector<IdentifierType*> types{&t};
  saveNodesToRelocate(&program, std::move(first), std::move(types));
  EXPECT_TRUE(first.empty());
  EXPECT_TRUE(types.empty());
  auto* record = program.getAnnotation<RelocateInfo>();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(std::vector<Identifier*>(record->identifiersToRelocate.begin(), record->identifiersToRelocate.end()),
            (std::vector<Identifier*>{&a, &b}));

  // A second call replaces both sets.
  saveNodesToRelocate(&program, {&c}, {});
  EXPECT_EQ(std::vector<Identifier*>(record->identifiersToRelocate.begin(), record->identifiersToRelocate.end()),
            (std::vector<Identifier*>{&c}));
  EXPECT_TRUE(record->identifierTypesToRelocate.empty());

  ClassDeclaration cls;
  saveClassesToLookupInheritance(&program, {&cls});
  ASSERT_NE(getClassesToLookupInheritance(&program), nullptr);
  EXPECT_EQ(*getClassesToLookupInheritance(&program), (std::vector<Declaration*>{&cls}));
  EXPECT_EQ(program.annotationCount(), 1u);

  clearNodesToRelocate(&program);
  EXPECT_TRUE(record->identifiersToRelocate.empty());
  EXPECT_EQ(getClassesToLookupInheritance(&program)->size(), 1u);
  clearClassesToLookupInheritance(&program);
  ASSERT_NE(getClassesToLookupInheritance(&program), nullptr);
  EXPECT_TRUE(getClassesToLookupInheritance(&program)->empty());
}

TEST(ParserAnnotationsTest, ClonedRecordsPointAtTheSameNodes) {
  Program program;
  Identifier a, b;
  auto* conflicts = program.makeAnnotation<NodeToCheckForConflict>(std::vector<Identifier*>{&a, &b, &a});
  EXPECT_EQ(conflicts->identifiers.size(), 2u);
  saveNodesToRelocate(&program, {&b}, {});

  auto copy = program.clone();
  auto* copiedConflicts = copy->getAnnotation<NodeToCheckForConflict>();
  auto* copiedRelocations = copy->getAnnotation<RelocateInfo>();
  ASSERT_NE(copiedConflicts, nullptr);
  ASSERT_NE(copiedRelocations, nullptr);
  EXPECT_NE(copiedConflicts, conflicts);
  EXPECT_TRUE(copiedConflicts->identifiers.contains(&a));
  EXPECT_TRUE(copiedConflicts->identifiers.contains(&b));
  EXPECT_TRUE(copiedRelocations->identifiersToRelocate.contains(&b));
}

TEST(ParserAnnotationsTest, ArgumentsObjectFlag) {
  FormalParameter parameter;
  EXPECT_FALSE(isArgumentsObject(&parameter));
  parameter.makeAnnotation<ParamInfo>()->argumentsObject = true;
  EXPECT_TRUE(isArgumentsObject(&parameter));
  auto copy = parameter.clone();
  EXPECT_TRUE(isArgumentsObject(static_cast<FormalParameter*>(copy.get())));

  FormalParameter foreign;
  foreign.insertAnnotation(ParamInfo::KEY, std::make_unique<Other>());
  EXPECT_FALSE(isArgumentsObject(&foreign));
}
