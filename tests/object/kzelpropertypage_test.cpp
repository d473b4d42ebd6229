/*
 * Exercises a property page as a tree of entries with ids, below a root with id 0. Pages are built
 * with Create and Add, and the ids these return drive the reads, walks and searches that follow;
 * -1 stands for no property. An instance reads through to the page it was made from, shares its id
 * counter and infos, and keeps what it saw when that page is destroyed. Searches run with and
 * without a create-or-find scope and must agree; such scopes nest, so each Begin needs its End.
 */
#include "propertypagefixture.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

class PropertyPage : public zeltest::PropertyPageTest
{
protected:
    // A data type "Vector" of three doubles with the children X, Y, Z (1, 2, 3).
    Page* MakeVectorType()
    {
        // The root of this page stands for the vector itself, and the components hang below it.
        Page* type = Track(Page::Create("Vector", eZelTypeDouble3));
        const char* names[] = {"X", "Y", "Z"};
        for (int i = 0; i < 3; ++i) {
            const int id = type->Add(0, names[i], eZelTypeDouble);
            const double value = i + 1;
            type->Set(id, &value, eZelTypeDouble, false);
        }
        return type;
    }

    // Walks from the first child along the siblings until -1. The names come in walking order, so
    // comparing the list also checks the order, and they are copied into strings.
    std::vector<std::string> ChildNames(const Page* page, int parent)
    {
        std::vector<std::string> names;
        for (int child = page->GetChild(parent); child != -1; child = page->GetSibling(child))
            names.push_back(page->GetName(child));
        return names;
    }
};

TEST_F(PropertyPage, NewPagesHaveARootAndInstancesReadIt)
{
    Page* page = Track(Page::Create(nullptr));
    // The count of a new page is 1 because of the root, which exists without any Add.
    EXPECT_EQ(page->GetPropertyEntryCount(), 1);
    EXPECT_EQ(page->GetParent(0), -1);
    EXPECT_STREQ(page->GetName(0), "");
    EXPECT_EQ(page->GetType(0), eZelTypeNone);
    EXPECT_EQ(page->GetMinimumPropertyIdAndEntry(-1), -1) << "the root itself is never a next id";

    // Created with a name and a type, a page carries them on its root. The instance has no root
    // entry of its own and reads them from there.
    Page* named = Track(Page::Create("Intensity", eZelTypeDouble));
    Page* instance = Track(Page::Create(named));
    KZelPropertyPage* holder = nullptr;
    EXPECT_NE(instance->GetPropertyEntry(0, &holder), nullptr);
    EXPECT_EQ(holder, named) << "the instance holds no entry of its own";
    EXPECT_STREQ(instance->GetName(0), "Intensity");
    EXPECT_EQ(instance->GetType(0), eZelTypeDouble);
    EXPECT_EQ(instance->GetInstanceOf(), named);
    // The link is kept on both sides: the instance knows its source, and the source lists its
    // instances.
    ASSERT_EQ(named->GetInstances().GetCount(), 1);
    EXPECT_EQ(named->GetInstances().GetAt(0), instance);
}

TEST_F(PropertyPage, IdsComeFromOneCounterPerFamilyAndAreNeverReused)
{
    Page* base = Track(Page::Create(nullptr));
    Page* first = Track(Page::Create(base));
    Page* second = Track(Page::Create(base));
    const int a = first->Add(0, "A", eZelTypeInt);
    // The two instances do not see each other's properties, yet their ids must differ. With a
    // counter per page both would get the same id, and it would mean two things within one family.
    const int b = second->Add(0, "B", eZelTypeInt);
    EXPECT_NE(a, b);
    EXPECT_EQ(second->GetPropertyEntry(a), nullptr);
    EXPECT_TRUE(first->RemoveProperty(a));
    // The id of A is free again after the removal, but the next one still lies above B's. An id
    // someone kept can therefore not come to mean another property.
    EXPECT_GT(first->Add(0, "C", eZelTypeInt), b);
    EXPECT_EQ(first->Add(12345, "Orphan", eZelTypeInt), -1) << "a parent that does not exist";
    // Parent -1 would make a second root beside id 0, so it is refused.
    EXPECT_EQ(first->Add(-1, "Root2", eZelTypeInt), -1);
    // The cast picks the overload that takes a type page; a null type page adds nothing.
    EXPECT_EQ(first->Add(0, "Untyped", static_cast<KZelPropertyPage*>(nullptr)), -1);
}

TEST_F(PropertyPage, NamesNeedTheSymbolMap)
{
    Page* page = Track(Page::Create(nullptr));
    // Without the map a name cannot be made, so Create has to answer null and Add -1. The map is
    // global, so it has to be allocated again before the test goes on.
    KZelStringSymbol::FreeGlobalStringSymbolMap();
    EXPECT_EQ(Page::Create("Unnamed", eZelTypeInt), nullptr);
    EXPECT_EQ(page->Add(0, "Unnamed", eZelTypeInt), -1);
    KZelStringSymbol::AllocateGlobalStringSymbolMap();
    EXPECT_EQ(page->GetChild(0), -1) << "nothing half-made was left behind";
}

TEST_F(PropertyPage, WalksTheUnionOfPageAndChainInIdOrder)
{
    Page* base = Track(Page::Create(nullptr));
    const int shared = base->Add(0, "Shared", eZelTypeInt);
    Page* instance = Track(Page::Create(base));
    const int own = instance->Add(0, "Own", eZelTypeInt);
    const int local = 5;
    // From here on the shared id has an entry on both pages, which sets up the tie checked below.
    instance->Set(shared, &local, eZelTypeInt, false);

    KZelPropertyEntry* entry = nullptr;
    EXPECT_EQ(instance->GetMinimumPropertyIdAndEntry(0, &entry), shared);
    KZelPropertyPage* holder = nullptr;
    // The walk gives the base's entry although the instance has one for the same id. Code that
    // needs the local override has to look it up by id instead of using the entry from the walk.
    EXPECT_EQ(entry, base->GetPropertyEntry(shared, &holder)) << "a tie answers with the chain's entry";
    EXPECT_EQ(instance->GetMinimumPropertyIdAndEntry(shared), own);
    EXPECT_EQ(instance->GetMinimumPropertyIdAndEntry(own), -1);
    // Past the last property the flag chooses the answer: with true the next unused id, with false
    // -1.
    EXPECT_EQ(instance->GetMinimumPropertyId(own, true), own + 1);
    EXPECT_EQ(instance->GetMinimumPropertyId(own, false), -1);
    // The count is one more than the highest id the page can see. The instance's own property
    // raises its count but not the base's.
    EXPECT_EQ(instance->GetPropertyEntryCount(), own + 1);
    EXPECT_EQ(base->GetPropertyEntryCount(), shared + 1);
}

TEST_F(PropertyPage, NavigatesTheTree)
{
    Page* page = Track(Page::Create(nullptr));
    const int a = page->Add(0, "A", eZelTypeInt);
    const int a1 = page->Add(a, "A1", eZelTypeInt);
    // B is added between the children of A, so the siblings A1 and A2 do not have neighbouring ids
    // and the walk has to step over an entry with another parent.
    const int b = page->Add(0, "B", eZelTypeInt);
    const int a2 = page->Add(a, "A2", eZelTypeInt);
    const int a1x = page->Add(a1, "A1x", eZelTypeInt);

    EXPECT_EQ(ChildNames(page, 0), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(ChildNames(page, a), (std::vector<std::string>{"A1", "A2"}));
    EXPECT_EQ(page->GetChild(-1), -1);
    EXPECT_EQ(page->GetSibling(0), -1) << "the root has no parent";
    EXPECT_TRUE(page->IsChildOf(a1, a));
    // Only the direct parent counts here; A1x lies two levels below A and is a descendent, not a
    // child.
    EXPECT_FALSE(page->IsChildOf(a1x, a));
    // A missing id counts as having parent -1, so asking about -1 is answered with yes.
    EXPECT_TRUE(page->IsChildOf(999, -1));
    EXPECT_TRUE(page->IsDescendentOf(a1x, a));
    EXPECT_FALSE(page->IsDescendentOf(b, a));
    EXPECT_TRUE(page->IsDescendentOf(999, 0)) << "everything descends from the root, even a missing id";

    std::vector<int> below;
    for (int id = page->GetFirstDescendent(a); id != -1; id = page->GetNextDescendent(a, id))
        below.push_back(id);
    // Descendents come in id order, not branch by branch: A2 comes before A1x because it was added
    // earlier, although A1x lies below A1.
    EXPECT_EQ(below, (std::vector<int>{a1, a2, a1x}));
    // -1 marks the end of the walk, so going on from it stays at the end instead of starting over.
    EXPECT_EQ(page->GetNextDescendent(a, -1), -1);
    EXPECT_FALSE(page->Reparent(a1, b));
}

TEST_F(PropertyPage, TypedPropertiesGetTheirOwnCopiesOfTheTypeChildren)
{
    Page* vector = MakeVectorType();
    Page* typed = Track(Page::Create("Position", vector));
    EXPECT_EQ(typed->GetType(0), eZelTypeDouble3);
    // The type page itself is remembered, not only its basic type, so two types that are both made
    // of three doubles can be told apart.
    EXPECT_EQ(typed->GetTypeInfo(0), vector);
    EXPECT_EQ(ChildNames(typed, 0), (std::vector<std::string>{"X", "Y", "Z"}));
    EXPECT_EQ(Page::Create("Nothing", static_cast<KZelPropertyPage*>(nullptr)), nullptr);

    Page* object = Track(Page::Create(nullptr));
    const int position = object->Add(0, "Position", vector);
    ASSERT_NE(position, -1);
    EXPECT_EQ(object->GetType(position), eZelTypeDouble3);
    EXPECT_EQ(ChildNames(object, position), (std::vector<std::string>{"X", "Y", "Z"}));
    // The component is looked for below the property: on the object it has its own id, unlike the
    // Y of the type page, which is found below that page's root.
    const int y = object->FastFind(position, "Y", nullptr, true);
    double value = 0;
    EXPECT_TRUE(object->Get(y, &value, eZelTypeDouble));
    EXPECT_EQ(value, 2.0);
    const double changed = 7;
    // Writing to the copy must not reach the type page, or other properties of that type would
    // change with it.
    object->Set(y, &changed, eZelTypeDouble, false);
    EXPECT_TRUE(vector->Get(vector->FastFind(0, "Y", nullptr, true), &value, eZelTypeDouble));
    EXPECT_EQ(value, 2.0) << "the copy is the property's own";

    // Types nest, and a type that holds a property of its own type stops expanding.
    Page* frame = Track(Page::Create("Frame", eZelTypeNone));
    frame->Add(0, "Origin", vector);
    Page* placed = Track(Page::Create(nullptr));
    // Adding the frame has to bring in Origin and, below it, the vector's components, so the
    // expansion goes through both levels.
    const int origin = placed->FastFind(placed->Add(0, "Frame", frame), "Origin", nullptr, true);
    EXPECT_EQ(ChildNames(placed, origin), (std::vector<std::string>{"X", "Y", "Z"}));
    // The frame now holds a property of its own type. It is expanded once, which gives an inner
    // Again, and that copy stays without children; without this stop the expansion would not end.
    const int loop = frame->Add(0, "Again", frame);
    EXPECT_NE(loop, -1);
    const int copy = frame->FastFind(loop, "Again", nullptr, true);
    EXPECT_NE(copy, -1);
    EXPECT_EQ(frame->GetChild(copy), -1);
}

TEST_F(PropertyPage, DestroyedPagesLeaveTheirInstancesWithWhatTheySaw)
{
    Page* base = Track(Page::Create(nullptr));
    const int mode = base->Add(0, "Mode", eZelTypeEnum);
    base->AddEnumValue(mode, "Off");
    base->AddEnumValue(mode, "On");
    base->SetLabel(mode, "Switch");
    const int one = 1;
    base->Set(mode, &one, eZelTypeInt, false);
    base->ModifyFlags(mode, ZelPropertyFlags::eZelHidden, true, true);
    const int speed = base->Add(0, "Speed", eZelTypeDouble);

    Page* first = Track(Page::Create(base));
    Page* second = Track(Page::Create(base));
    const double fast = 9.5;
    // The instances are made to differ before the base goes: the first overrides the speed and
    // adds a flag to the mode, the second only adds a property.
    first->Set(speed, &fast, eZelTypeDouble, false);
    first->ModifyFlags(mode, ZelPropertyFlags::eZelAnimatable, true, true);
    const int extra = second->Add(0, "Extra", eZelTypeInt);

    // The test destroys this page itself, so it is first taken out of the fixture's care.
    Untrack(base);
    base->Destroy();

    // Value, label, enum list and flag were set on the base alone. Each instance must hold them
    // now, as there is no chain left to read from.
    for (Page* instance : {first, second}) {
        EXPECT_EQ(instance->GetInstanceOf(), nullptr);
        int value = 0;
        EXPECT_TRUE(instance->Get(mode, &value, eZelTypeInt));
        EXPECT_EQ(value, 1);
        EXPECT_STREQ(instance->GetLabel(mode), "Switch");
        EXPECT_EQ(instance->GetEnumCount(mode), 2);
        EXPECT_STREQ(instance->GetEnumValue(mode, 1), "On");
        EXPECT_TRUE(instance->GetFlags(mode) & ZelPropertyFlags::eZelHidden);
    }
    double speedRead = 0;
    EXPECT_TRUE(first->Get(speed, &speedRead, eZelTypeDouble));
    // The instance's own value wins over the one it takes over from the base.
    EXPECT_EQ(speedRead, 9.5);
    EXPECT_TRUE(first->GetFlags(mode) & ZelPropertyFlags::eZelAnimatable) << "its own flags are kept";
    // The flag set on the first instance must not reach the second through what they both took
    // over.
    EXPECT_FALSE(second->GetFlags(mode) & ZelPropertyFlags::eZelAnimatable);
    EXPECT_STREQ(second->GetName(extra), "Extra");
    EXPECT_EQ(second->Add(0, "Later", eZelTypeInt), extra + 1) << "the counter outlives the page that made it";
}

TEST_F(PropertyPage, InfosAreSharedByTheFamily)
{
    Page* base = Track(Page::Create(nullptr));
    const int size = base->Add(0, "Size", eZelTypeDouble);
    Page* first = Track(Page::Create(base));
    Page* second = Track(Page::Create(base));
    // Unlike a value, which becomes a local copy when set on an instance, a label set there
    // changes the info on the base, so the whole family sees it.
    EXPECT_TRUE(first->SetLabel(size, "Radius"));
    EXPECT_STREQ(base->GetLabel(size), "Radius");
    EXPECT_STREQ(second->GetLabel(size), "Radius");
    const double limit = 10;
    EXPECT_TRUE(second->SetMinMax(size, KZelPropertyInfo::eZelIndexMax, &limit, eZelTypeDouble));
    EXPECT_TRUE(first->HasMinMax(size, KZelPropertyInfo::eZelIndexMax));
    EXPECT_TRUE(first->SetUserTag(size, 42));
    EXPECT_EQ(base->GetUserTag(size), 42);

    EXPECT_STREQ(base->GetLabel(999), "");
    EXPECT_FALSE(base->SetLabel(999, "x"));
    // A missing property gives an empty string, but a property that is not an enum gives null, so
    // a caller has to expect both. The std::string makes this compare the text instead of two
    // pointers.
    EXPECT_EQ(base->GetEnumValue(999, 0), std::string(""));
    EXPECT_EQ(base->GetEnumValue(size, 0), nullptr) << "not an enum";
    EXPECT_EQ(base->AddEnumValue(999, "x"), -1);
}

// A search answers the same outside and inside a create-or-find scope.
TEST_F(PropertyPage, FastFindAgreesWithAndWithoutTheNameCache)
{
    Page* vector = MakeVectorType();
    Page* base = Track(Page::Create("Root", eZelTypeNone));
    const int color = base->Add(0, "Color", eZelTypeDouble3);
    // The typed twin has the same name but a larger id, so only a search that names the type finds
    // it. Adding it also gives the next three ids to X, Y and Z.
    const int colorTyped = base->Add(0, "Color", vector);
    const int mixed = base->Add(0, "mixedCase", eZelTypeInt);
    const int gone = base->Add(0, "Gone", eZelTypeInt);
    // A second property with the same name waits behind the first, so that removing the first
    // later has something to uncover.
    const int dup = base->Add(0, "Gone", eZelTypeInt);
    Page* instance = Track(Page::Create(base));
    const int own = instance->Add(0, "Own", eZelTypeInt);

    struct Search
    {
        int parent;
        const char* name;
        KZelPropertyPage* type;
        bool caseSensitive;
    };
    // The order of the rows matters, because the expectations below pick their results by index.
    const std::vector<Search> searches = {
        {0, "Color", nullptr, true},    {0, "Color", vector, true},     {0, "color", nullptr, false},
        {0, "MIXEDCASE", nullptr, false}, {0, "MIXEDCASE", nullptr, true}, {0, "Own", nullptr, true},
        {0, "Gone", nullptr, true},     {-1, "Root", nullptr, true},    {-1, "root", nullptr, false},
        {0, "Missing", nullptr, false}, {0, "X", nullptr, true},        {colorTyped, "Z", nullptr, true},
    };
    const auto runAll = [&]() {
        std::vector<int> results;
        for (const Search& s : searches)
            results.push_back(instance->FastFind(s.parent, s.name, s.type, s.caseSensitive));
        return results;
    };
    // The answers without a scope are checked one by one and then serve as the measure for the
    // answers inside it.
    const std::vector<int> outside = runAll();
    EXPECT_EQ(outside[0], color) << "the smaller of two equal names";
    EXPECT_EQ(outside[1], colorTyped);
    EXPECT_EQ(outside[3], mixed);
    EXPECT_EQ(outside[4], -1);
    EXPECT_EQ(outside[5], own);
    EXPECT_EQ(outside[6], gone);
    EXPECT_EQ(outside[7], 0);
    // X exists below the typed color, but a search looks only at direct children of the given
    // parent, and the root has no X.
    EXPECT_EQ(outside[10], -1);
    // Z is the third component added after its parent, so its id is the parent's plus 3.
    EXPECT_EQ(outside[11], colorTyped + 3);

    // The scope is opened twice to show that it nests: the first End further down leaves it open,
    // and only the second one closes it.
    instance->BeginCreateOrFindProperty();
    instance->BeginCreateOrFindProperty();
    EXPECT_EQ(runAll(), outside);

    // Changes during the scope: a removal, and additions here and on the class page.
    EXPECT_TRUE(base->RemoveProperty(gone));
    const int late = base->Add(0, "Late", eZelTypeInt);
    const int added = instance->Add(0, "Added", eZelTypeInt);
    // A name cache that kept the removed id would still answer with it; the search has to move on
    // to the next property of that name.
    EXPECT_EQ(instance->FastFind(0, "Gone", nullptr, true), dup);
    // This property was added to the class page while the scope was open on the instance, and it
    // still has to be found from there.
    EXPECT_EQ(instance->FastFind(0, "Late", nullptr, true), late);
    EXPECT_EQ(instance->FastFind(0, "Added", nullptr, true), added);
    // Names added again in the scope, one first cached by the fill and one by an addition.
    instance->Add(0, "Own", eZelTypeInt);
    instance->Add(0, "Added", eZelTypeInt);
    EXPECT_EQ(instance->FastFind(0, "Own", nullptr, true), own) << "the first id keeps its place";
    EXPECT_EQ(instance->FastFind(0, "Added", nullptr, true), added);
    instance->EndCreateOrFindProperty();
    // One scope is still open here, so the answers must be the same as before the inner End.
    EXPECT_EQ(instance->FastFind(0, "Gone", nullptr, true), dup);
    EXPECT_EQ(instance->FastFind(0, "Added", nullptr, true), added);
    instance->EndCreateOrFindProperty();
    EXPECT_EQ(instance->FastFind(0, nullptr, nullptr, true), -1);
}

// The instances of a class page answer from the class page's names while they only add
// properties of their own; every answer in a scope is the one a search without the cache gives.
TEST_F(PropertyPage, InstancesAnswerAsTheirClassPageInTheScope)
{
    Page* base = Track(Page::Create("Class", eZelTypeNone));
    const int size = base->Add(0, "Size", eZelTypeDouble);
    const int sizeInt = base->Add(0, "Size", eZelTypeInt);
    const int group = base->Add(0, "Group", eZelTypeNone);
    base->Add(group, "Size", eZelTypeInt);
    // The pages cover the ways an instance can differ from its class: nothing of its own, an
    // override of an existing id that brings no new name, own names at the root and in the class's
    // group, and an instance of an instance.
    Page* plain = Track(Page::Create(base));
    Page* overriding = Track(Page::Create(base));
    const double value = 2;
    overriding->Set(size, &value, eZelTypeDouble, false);
    Page* extra = Track(Page::Create(base));
    const int mine = extra->Add(0, "Mine", eZelTypeInt);
    // The class already has a Size in this group with a smaller id, so the search has to keep
    // answering with the class's one.
    extra->Add(group, "Size", eZelTypeInt);
    extra->Add(mine, "Inner", eZelTypeInt);
    Page* nested = Track(Page::Create(extra));
    nested->Add(0, "Nested", eZelTypeInt);
    const std::vector<Page*> pages = {base, plain, overriding, extra, nested};

    // Some names are not found at first: Late is added only later, Inner is not directly below the
    // root, and Missing never exists. Misses have to agree as well as hits.
    const std::vector<std::pair<int, const char*>> searches = {
        {0, "Size"}, {group, "Size"}, {0, "Group"}, {0, "Mine"},    {mine, "Inner"},
        {0, "Late"}, {0, "Nested"},   {0, "Inner"}, {0, "Missing"}, {-1, "Class"},
    };
    const auto answers = [&](Page* page) {
        std::vector<int> results;
        for (const auto& search : searches)
            results.push_back(page->FastFind(search.first, search.second, nullptr, true));
        return results;
    };
    // For each page the answers are first taken without a scope and then inside one opened just
    // for it. Closing the scope each time lets every call look at the pages as they are at that
    // moment.
    const auto expectAgreement = [&](const char* when) {
        for (size_t i = 0; i < pages.size(); ++i) {
            const std::vector<int> uncached = answers(pages[i]);
            pages[i]->BeginCreateOrFindProperty();
            EXPECT_EQ(answers(pages[i]), uncached) << when << ", page " << i;
            pages[i]->EndCreateOrFindProperty();
        }
    };
    expectAgreement("as made");
    EXPECT_EQ(plain->FastFind(0, "Size", nullptr, true), size);

    // The class page takes a name an instance added first: the instance's smaller id wins.
    const int classMine = base->Add(0, "Mine", eZelTypeInt);
    base->Add(0, "Late", eZelTypeInt);
    expectAgreement("after the class page grew");
    extra->BeginCreateOrFindProperty();
    EXPECT_EQ(extra->FastFind(0, "Mine", nullptr, true), mine);
    // Asked while only the other instance's scope is open: this page never had a Mine of its own
    // and has to answer with the class's.
    EXPECT_EQ(plain->FastFind(0, "Mine", nullptr, true), classMine);
    extra->EndCreateOrFindProperty();

    EXPECT_TRUE(base->RemoveProperty(size));
    expectAgreement("after a removal from the class page");
    plain->BeginCreateOrFindProperty();
    // The first Size is gone from the class, so its int twin with the larger id takes over the
    // name. The page with the override of the removed property is covered by the agreement check
    // above.
    EXPECT_EQ(plain->FastFind(0, "Size", nullptr, true), sizeInt);
    plain->EndCreateOrFindProperty();
}

TEST_F(PropertyPage, FindsAlongPaths)
{
    Page* page = Track(Page::Create(nullptr));
    const int group = page->Add(0, "Group", eZelTypeNone);
    const int inner = page->Add(group, "Inner", eZelTypeNone);
    const int leaf = page->Add(inner, "Leaf", eZelTypeInt);
    EXPECT_EQ(page->Find(0, "Group|Inner|Leaf", nullptr, true, "|"), leaf);
    // The separators are a set of characters, each of which splits the path, so dot and slash can
    // be mixed. Ignoring case applies to every part, not only the last.
    EXPECT_EQ(page->Find(0, "group.inner/leaf", nullptr, false, "./"), leaf);
    EXPECT_EQ(page->Find(0, "Nope|Inner", nullptr, true, "|"), -1);
    // Without separators the whole text is one name, and no child of the root is called that.
    EXPECT_EQ(page->Find(0, "Group|Inner", nullptr, true, nullptr), -1) << "without separators, one name";
    // A path of one part behaves like a plain search for that name.
    EXPECT_EQ(page->Find(0, "Group", nullptr, true, "|"), group);
    EXPECT_EQ(page->Find(0, nullptr, nullptr, true, "|"), -1);
}

} // namespace
