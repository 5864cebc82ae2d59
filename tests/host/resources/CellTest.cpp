/*
 * Exercises the tree of cells: children are added, moved, sorted, copied, removed, and written to
 * and read from JSON, and the errors and events along the way are checked. Many tests start from
 * one parent with three titled children and compare the order of the titles after each step.
 * Refused calls throw CellException, whose text is compared word for word, while unreadable JSON
 * ends in BvException. A child's owner and its place in the owner's list are checked separately,
 * because Clear and Clone leave the two out of step.
 */
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/host/resources/CellEventParams.h"
#include "src/host/resources/CellException.h"
#include "src/host/resources/ExitsEventParams.h"
#include "src/host/resources/VisibleEventParams.h"
#include "tests/host/resources/ResourceTestSupport.h"
#include "src/foundation/utils/EventManagerSender.h"
#include "src/foundation/utils/Serialization.h"

using namespace restest;

namespace {

// A cell with children titled "a", "b", "c".
struct ThreeChildren {
    std::shared_ptr<TestCell> parent = MakeCell("parent");
    std::shared_ptr<TestCell> a = MakeCell("a");
    std::shared_ptr<TestCell> b = MakeCell("b");
    std::shared_ptr<TestCell> c = MakeCell("c");
    ThreeChildren() {
        parent->Append(a);
        parent->Append(b);
        parent->Append(c);
    }
};

// Runs the action and returns the text of the CellException it throws. Without one it returns a
// marker that matches no expected text, so a missing exception shows up as a readable comparison
// failure. Exceptions of other types pass through to the test.
template <typename F>
std::string CellErrorOf(F&& action) {
    try {
        action();
    } catch (const CellException& e) {
        return e.Message();
    }
    return "<no CellException>";
}

// Listener that counts events and keeps the last one alive, so a test can cast and inspect it
// after the setter has returned. The user pointer registered together with On must point to an
// EventCount, because On casts it back without a check.
struct EventCount {
    int count = 0;
    std::shared_ptr<EventParams> last;
    static void On(void* user, std::shared_ptr<EventParams> event) {
        auto* self = static_cast<EventCount*>(user);
        ++self->count;
        self->last = std::move(event);
    }
};

std::string Serialized(Cell& cell) {
    rapidjson::Document document;
    // A rapidjson value can use memory owned by the document's allocator, so it is turned into
    // text while the document still exists.
    return JsonToString(cell.Serialize(document));
}

}  // namespace

TEST(Cell, NewCellDefaults) {
    TestCell given("t", "{fixed}");
    EXPECT_EQ(given.GetUuid(), "{fixed}");
    TestCell made;
    // A UUID in text form has 36 characters, and the two braces make 38.
    EXPECT_EQ(made.GetUuid().size(), 38u);
    EXPECT_EQ(made.GetUuid().front(), '{');
    EXPECT_TRUE(made.IsVisible());
    EXPECT_TRUE(made.Exists());
    EXPECT_EQ(made.GetPath(), "");
    EXPECT_EQ(made.GetOwner(), nullptr);
    EXPECT_EQ(made.GetIndex(), -1);
}

TEST(Cell, InsertAtOrPastTheCountAppendsAndReportsThePosition) {
    ThreeChildren tree;
    // Insert takes the index by reference and writes back the place really used. The count grows
    // with each round, so asking for 3, 7 and the largest number gives 3, 4 and 5. The largest
    // number would also expose arithmetic on the index that wraps round.
    for (uint64_t asked : {uint64_t{3}, uint64_t{7}, std::numeric_limits<uint64_t>::max()}) {
        SCOPED_TRACE(asked);
        auto extra = MakeCell("x");
        uint64_t index = asked;
        const uint64_t before = tree.parent->GetCount();
        tree.parent->Insert(extra, index);
        EXPECT_EQ(index, before);
        EXPECT_EQ(tree.parent->At(before), extra);
        EXPECT_EQ(extra->GetOwner(), tree.parent);
    }
    auto front = MakeCell("front");
    uint64_t index = 0;
    tree.parent->Insert(front, index);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(Titles(tree.parent).front(), "front");
    EXPECT_EQ(front->GetIndex(), 0);
}

TEST(Cell, DuplicatesAndNullsAreRefused) {
    ThreeChildren tree;
    EXPECT_EQ(CellErrorOf([&] { tree.parent->Append(tree.b); }), "b has been added");
    uint64_t index = 0;
    EXPECT_EQ(CellErrorOf([&] { tree.parent->Insert(tree.b, index); }), "b has been added");
    EXPECT_EQ(CellErrorOf([&] { tree.parent->Append(nullptr); }), "invalid object");
    EXPECT_EQ(CellErrorOf([&] { tree.parent->Find(nullptr); }), "invalid object");
    EXPECT_EQ(CellErrorOf([&] { tree.parent->Remove(nullptr); }), "invalid object");
    EXPECT_EQ(CellErrorOf([&] { tree.a->ChangeOwner(nullptr, 0); }), "owner cannot be null");
    // A cell cannot become its own child, whether it has no owner, as parent here, or already has
    // one, as a below.
    EXPECT_EQ(CellErrorOf([&] { tree.parent->Append(tree.parent); }), "invalid object");
    EXPECT_EQ(CellErrorOf([&] { tree.a->Append(tree.a); }), "invalid object");
    // None of the refused calls may leave a trace: the owner and the order are still those the
    // tree was built with.
    EXPECT_EQ(tree.a->GetOwner(), tree.parent);
    EXPECT_EQ(Titles(tree.parent), (std::vector<std::string>{"a", "b", "c"}));
    // CellErrorOf returns only the text, so the exception is caught by hand here to read the
    // function and file names it carries.
    try {
        tree.parent->Append(tree.a);
        FAIL();
    } catch (const CellException& e) {
        EXPECT_EQ(e.Function(), "Cell::Append");
        EXPECT_EQ(e.File(), "Cell");
    }
}

TEST(Cell, ChangeOwnerMovesBetweenListsAndWithinOne) {
    ThreeChildren tree;
    // The index counts places after the cell has left the list: taking a out of a, b, c leaves b,
    // c, and index 2 then means the end.
    tree.a->ChangeOwner(tree.parent, 2);
    EXPECT_EQ(Titles(tree.parent), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(tree.a->GetIndex(), 2);

    auto other = MakeCell("other");
    // The move also takes b out of its former parent, so it is not listed in both.
    tree.b->ChangeOwner(other, 0);
    EXPECT_EQ(Titles(tree.parent), (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(Titles(other), (std::vector<std::string>{"b"}));
    EXPECT_EQ(tree.b->GetOwner(), other);
}

TEST(Cell, RemovingAStrangerOnlyWarns) {
    LogCapture log;
    ThreeChildren tree;
    auto stranger = MakeCell("stranger");
    EXPECT_NO_THROW(tree.parent->Remove(stranger));
    EXPECT_EQ(log.CountExact(LOGLEVEL_WARN, "stranger does not exist in parent"), 1);
    EXPECT_EQ(tree.parent->GetCount(), 3u);

    tree.parent->Remove(tree.b);
    EXPECT_EQ(Titles(tree.parent), (std::vector<std::string>{"a", "c"}));
    // Removing a real child clears its owner, which Clear does not do.
    EXPECT_EQ(tree.b->GetOwner(), nullptr);
}

TEST(Cell, AdjustOrderCases) {
    auto empty = MakeCell("empty");
    ThreeChildren tree;
    // A cell without children fails with a text of its own, before the question whether the child
    // belongs to it.
    EXPECT_EQ(CellErrorOf([&] { empty->AdjustOrder(tree.a, 0); }), "unable to complete operation");
    EXPECT_EQ(CellErrorOf([&] { tree.parent->AdjustOrder(MakeCell("z"), 0); }), "z does not exist in parent");
    EXPECT_EQ(CellErrorOf([&] { tree.parent->AdjustOrder(nullptr, 0); }), "invalid object");

    tree.parent->MoveToBack(tree.a);
    EXPECT_EQ(Titles(tree.parent), (std::vector<std::string>{"b", "c", "a"}));
    tree.parent->MoveToFront(tree.c);
    EXPECT_EQ(Titles(tree.parent), (std::vector<std::string>{"c", "b", "a"}));
    // An index past the end is no error here but means the last place: c, b, a becomes b, a, c.
    tree.parent->AdjustOrder(tree.c, 99);
    EXPECT_EQ(Titles(tree.parent), (std::vector<std::string>{"b", "a", "c"}));
}

TEST(Cell, ExchangeChecksBothIndexesWithTheSameText) {
    ThreeChildren tree;
    // The text says index1 although the second index is the bad one; the number before the slash
    // is the offending index and the one after it the child count.
    EXPECT_EQ(CellErrorOf([&] { tree.parent->Exchange(2, 7); }), "invalid index1 7/3");
    EXPECT_EQ(CellErrorOf([&] { tree.parent->Exchange(5, 0); }), "invalid index1 5/3");
    // A cell that is not in the list has position -1, which must be printed as such and not as a
    // huge unsigned number.
    EXPECT_EQ(CellErrorOf([&] { tree.parent->ExchangeCells(tree.a, MakeCell("z")); }), "invalid index1 -1/3");
    EXPECT_EQ(Titles(tree.parent), (std::vector<std::string>{"a", "b", "c"}));
    tree.parent->Exchange(0, 2);
    EXPECT_EQ(Titles(tree.parent), (std::vector<std::string>{"c", "b", "a"}));
    tree.parent->ExchangeCells(tree.c, tree.b);
    EXPECT_EQ(Titles(tree.parent), (std::vector<std::string>{"b", "c", "a"}));
}

TEST(Cell, MoveUpAndDownStopAtTheEnds) {
    ThreeChildren tree;
    // Moving the first child up, the last one down or a stranger at all is quietly ignored; an
    // exception from one of these calls would fail the test.
    tree.parent->MoveUp(tree.a);
    tree.parent->MoveDown(tree.c);
    tree.parent->MoveUp(MakeCell("z"));
    EXPECT_EQ(Titles(tree.parent), (std::vector<std::string>{"a", "b", "c"}));
    tree.parent->MoveUp(tree.c);
    EXPECT_EQ(Titles(tree.parent), (std::vector<std::string>{"a", "c", "b"}));
    tree.parent->MoveDown(tree.a);
    EXPECT_EQ(Titles(tree.parent), (std::vector<std::string>{"c", "a", "b"}));
}

TEST(Cell, SortAndForEach) {
    ThreeChildren tree;
    tree.parent->Sort(
        [](const Cell::CellPtr& x, const Cell::CellPtr& y) { return x->GetTitle() > y->GetTitle(); });
    EXPECT_EQ(Titles(tree.parent), (std::vector<std::string>{"c", "b", "a"}));
    // A comparison that is no order at all must not break the list.
    tree.parent->Sort([](const Cell::CellPtr&, const Cell::CellPtr&) { return true; });
    // Only the count is checked, since no particular order can be expected from a comparison that
    // answers true both ways round.
    EXPECT_EQ(tree.parent->GetCount(), 3u);

    std::vector<std::string> visited;
    tree.parent->ForEach([&](const Cell::CellPtr& child) {
        visited.push_back(child->GetTitle());
        // Returning false ends the walk. The second call evaluates 2 < 2, so c is not visited.
        return visited.size() < 2;
    });
    EXPECT_EQ(visited.size(), 2u);
    // At answers null for an index past the end, where Exchange would throw.
    EXPECT_EQ(tree.parent->At(3), nullptr);
}

TEST(Cell, EventsFollowTheirRules) {
    auto cell = MakeCell("same");
    EventCount titles, visibles, exists;
    cell->GetTitleSender()->Add(&EventCount::On, &titles, "titles");
    cell->GetVisibleSender()->Add(&EventCount::On, &visibles, "visibles");
    cell->GetExistsSender()->Add(&EventCount::On, &exists, "exists");

    // SetTitle sends its event even when the title stays the same; the second argument alone
    // decides. SetVisible further down needs a real change as well.
    cell->SetTitle("same", true);
    cell->SetTitle("quiet", false);
    EXPECT_EQ(titles.count, 1);
    auto* titleEvent = dynamic_cast<CellEventParams*>(titles.last.get());
    ASSERT_NE(titleEvent, nullptr);
    EXPECT_EQ(titleEvent->cell, cell);
    EXPECT_EQ(titleEvent->other, nullptr);

    cell->SetVisible(true, true);
    EXPECT_EQ(visibles.count, 0);
    cell->SetVisible(false, true);
    cell->SetVisible(false, true);
    EXPECT_EQ(visibles.count, 1);
    auto* visibleEvent = dynamic_cast<VisibleEventParams*>(visibles.last.get());
    ASSERT_NE(visibleEvent, nullptr);
    EXPECT_FALSE(visibleEvent->visible);
    // The false flag suppresses only the event, and the new state is still stored, as the check on
    // IsVisible shows.
    cell->SetVisible(true, false);
    EXPECT_EQ(visibles.count, 1);
    EXPECT_TRUE(cell->IsVisible());

    cell->SetExists(false, true);
    cell->SetExists(true, false);
    EXPECT_EQ(exists.count, 1);
    auto* existsEvent = dynamic_cast<ExitsEventParams*>(exists.last.get());
    ASSERT_NE(existsEvent, nullptr);
    // The quiet second call sent nothing, so the last event still carries the state of the first.
    EXPECT_FALSE(existsEvent->exists);
}

TEST(Cell, CopyHasNewUuidEmptyPathAndOwnerlessClones) {
    ThreeChildren tree;
    // Path and visibility are moved away from their defaults first, so that an empty path and a
    // visible copy prove that Clone does not take them over.
    tree.parent->SetPath("/somewhere");
    tree.parent->SetVisible(false, false);
    Cell::CellPtr copy;
    tree.parent->Clone(copy);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetTitle(), "parent");
    EXPECT_NE(copy->GetUuid(), tree.parent->GetUuid());
    EXPECT_EQ(copy->GetPath(), "");
    EXPECT_TRUE(copy->IsVisible());
    ASSERT_EQ(Titles(copy), (std::vector<std::string>{"a", "b", "c"}));
    for (const auto& child : copy->GetCells()) {
        // The clones are in the copy's list but do not know it as their owner, so code that walks
        // upwards from them finds nothing.
        EXPECT_EQ(child->GetOwner(), nullptr);
        EXPECT_NE(child, tree.a);
        EXPECT_NE(child, tree.b);
        EXPECT_NE(child, tree.c);
    }
    // The source is untouched.
    EXPECT_EQ(tree.a->GetOwner(), tree.parent);
}

TEST(Cell, ClearKeepsTheFormerChildrensOwner) {
    ThreeChildren tree;
    tree.parent->Clear();
    EXPECT_EQ(tree.parent->GetCount(), 0u);
    // Clear empties only the list. The former child still names the parent as owner, yet its index
    // is -1 because the parent no longer lists it.
    EXPECT_EQ(tree.b->GetOwner(), tree.parent);
    EXPECT_EQ(tree.b->GetIndex(), -1);
}

TEST(Cell, SerializeWritesTheBaseForm) {
    auto lone = std::make_shared<TestCell>("lone", "{L}");
    EXPECT_EQ(Serialized(*lone), R"({"type":"TestCell","title":"lone","uuid":"{L}"})");

    auto parent = std::make_shared<TestCell>("p", "{P}");
    auto child = std::make_shared<TestCell>("c", "{C}");
    auto track = std::make_shared<TestCell>("t", "{T}");
    // Serialize goes by this string: children of the two precut track types are left out of
    // "cells". When no other child remains, as in onlyTrack, the whole key is missing instead of
    // holding an empty array.
    track->type = "Precut Video Track";
    parent->Append(child);
    parent->Append(track);
    EXPECT_EQ(
        Serialized(*parent),
        R"({"type":"TestCell","title":"p","uuid":"{P}","cells":[{"type":"TestCell","title":"c","uuid":"{C}"}]})");
    auto onlyTrack = std::make_shared<TestCell>("q", "{Q}");
    onlyTrack->Append(std::make_shared<TestCell>(*track));
    std::static_pointer_cast<TestCell>(onlyTrack->At(0))->type = "Precut Audio Track";
    EXPECT_EQ(Serialized(*onlyTrack), R"({"type":"TestCell","title":"q","uuid":"{Q}"})");
}

TEST(Cell, UnserializeReadsAndStopsAtTheFirstBadChild) {
    auto cell = MakeCell("");
    const std::string text =
        R"({"title":"root","uuid":"{R}","cells":[{"type":"TestCell","title":"one","uuid":"{1}"},)"
        R"({"type":"Nobody","title":"x","uuid":"{x}"},{"type":"TestCell","title":"three","uuid":"{3}"}]})";
    try {
        cell->Parse(text);
        FAIL() << "a child of an unknown type must end the reading";
    } catch (const BvException& e) {
        EXPECT_NE(std::string(e.what()).find("Nobody"), std::string::npos) << e.what();
    }
    // What was read before the failure is kept: title, uuid and the child "one" are in place,
    // while "three", after the bad child, is not reached.
    EXPECT_EQ(cell->GetTitle(), "root");
    EXPECT_EQ(cell->GetUuid(), "{R}");
    ASSERT_EQ(Titles(cell), (std::vector<std::string>{"one"}));
    EXPECT_EQ(cell->At(0)->GetUuid(), "{1}");
    // Unlike clones, children that were read from text do get their owner.
    EXPECT_EQ(cell->At(0)->GetOwner(), cell);
}

TEST(Cell, UnserializeWithoutTitleOrUuidChangesNothing) {
    for (const char* text : {R"({"uuid":"{U}"})", R"({"title":"t"})", R"({"title":5,"uuid":"{U}"})",
                             R"({"title":"t","uuid":"{U}","cells":[{"title":"no type","uuid":"{n}"}]})"}) {
        SCOPED_TRACE(text);
        auto cell = std::make_shared<TestCell>("keep", "{K}");
        EXPECT_THROW(cell->Parse(text), BvException);
        EXPECT_EQ(cell->GetCount(), 0u);
        // The first three texts fail before anything is stored. The fourth has a good title and
        // uuid and fails only at its child, so the old values are not expected there.
        if (std::string(text).find("cells") == std::string::npos) {
            EXPECT_EQ(cell->GetTitle(), "keep");
            EXPECT_EQ(cell->GetUuid(), "{K}");
        }
    }
}

// A hook that skips bad children instead of ending the reading.
class ForgivingCell : public TestCell {
public:
    bool ThrowError(CellPtr, const BvException&) override {
        ++errors;
        return false;
    }
    int errors = 0;
};

TEST(Cell, AnErrorHookThatReturnsSkipsOnlyTheBadChild) {
    auto cell = std::make_shared<ForgivingCell>();
    // The bad child comes first here, so "two" can only be present if the reading went on after
    // the hook returned.
    cell->Parse(R"({"title":"r","uuid":"{R}","cells":[{"type":"Nobody","title":"x","uuid":"{x}"},)"
                R"({"type":"TestCell","title":"two","uuid":"{2}"}]})");
    EXPECT_EQ(cell->errors, 1);
    EXPECT_EQ(Titles(cell), (std::vector<std::string>{"two"}));
}

TEST(Cell, RoundTripThroughJson) {
    ThreeChildren tree;
    const std::string text = Serialized(*tree.parent);
    auto copy = MakeCell("");
    copy->Parse(text);
    // Equal text means that type, title, uuid and the order of the children all survive. Reading
    // keeps the written uuid, where Clone makes a new one.
    EXPECT_EQ(Serialized(*copy), text);
}
