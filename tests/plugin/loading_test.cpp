// The library as the host loads it: the attach entry, the exported entries, the seven
// registrations with their factories, and the four host classes set up at load.

#include "hostfixture.h"

#include "object/zelvaluelimits.h"
#include "plugin/host/kdeformer.h"
#include "plugin/host/kfileplugin.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kobjectregistry.h"
#include "plugin/kamrdeformerpointcache.h"
#include "plugin/kbatchtool.h"
#include "plugin/kpointcachemanagerzelimp.h"
#include "plugin/kzelmotionclip.h"
#include "plugin/zelam.h"
#include "plugin/zelamentry.h"
#include "plugin/zelamstatics.h"

#include <limits>
#include <memory>
#include <set>
#include <vector>

namespace {

// What one registration must hold. ExpectSevenRows compares these fields with the registry, and
// some tests pass mPath and mName to Object_Create to reach the factory of that row.
struct ExpectedRow
{
    const char* mPath;
    const char* mName;
    const char* mLabel;
};

// Order is part of the expectation: ExpectSevenRows matches by position, and the tests below pick
// rows by index, 1 for the batch tool, 5 and 6 for the browsing pair. Rows 5 and 6 share the name
// DeformerPointCache, so it takes the path to tell them apart.
const ExpectedRow kRows[] = {
    {"FilePlugins", "ZelAM", "ZelSdk Animora plugin"},
    {"UI/Tools", "Batch", "Batch tool"},
    {"ZelStorable/Deformer", "VertexCacheDeformer", "Vertex Cache Deformer"},
    {"ZelStorable/Cache", "Default", "Vertex Cache File"},
    {"ZelBridge", "PointCacheManager", "PointCacheManager"},
    {"Browsing/Apply", "DeformerPointCache", "Deformer Point Cache Rule"},
    {"Browsing/Filters", "DeformerPointCache", "Deformer Point Cache Filter"},
};

// The registrations from first on are the seven rows, in order, each with true, null, null.
void ExpectSevenRows(int first, bool repeated)
{
    // The total must be exact before rows are read by index: with first = 7 the registry must hold
    // 14, and rows 7 to 13 are compared. A failed ASSERT leaves this helper but not the test that
    // called it.
    ASSERT_EQ(Object_GetRegistrationCount(), first + 7);
    for (int row = 0; row < 7; ++row) {
        const KObjectRegistration* registration = Object_GetRegistration(first + row);
        SCOPED_TRACE(kRows[row].mName);
        EXPECT_EQ(registration->mPath, kRows[row].mPath);
        EXPECT_EQ(registration->mName, kRows[row].mName);
        EXPECT_EQ(registration->mLabel, kRows[row].mLabel);
        // Here the factory just has to exist; the objects the factories make are checked by the
        // tests that call Object_Create.
        EXPECT_NE(registration->mFactory, nullptr);
        EXPECT_TRUE(registration->mFlag);
        EXPECT_EQ(registration->mText, nullptr);
        EXPECT_EQ(registration->mObject, nullptr);
        // The flag is the same for all seven rows of one pass: false the first time the objects
        // are registered, true when the entry point registers them again.
        EXPECT_EQ(registration->mRepeated, repeated);
    }
}

// Adds nothing to HostTest but the suite name. The tests that count registrations rely on starting
// from an empty registry, as ExpectSevenRows(0, false) right after an attach shows.
class PluginLoading : public HostTest
{
};

} // namespace

TEST_F(PluginLoading, AttachRegistersTheSevenObjectsAndEntryPointRepeatsThemForOperationZeroOnly)
{
    // Loading alone must run the attach entry: no registering call is made before the seven rows
    // are checked. If loading fails, the message carries the loader's own error text.
    void* library = KLib_LoadPluginLibrary(ZEL_LIBRARY_FILE);
    ASSERT_NE(library, nullptr) << KLib_GetLastLoadError().Buffer();
    ExpectSevenRows(0, false);

    // The exports are looked up by name and come back untyped, so these casts state the
    // signatures. The compiler cannot check them: a change to either exported function must be
    // repeated here.
    auto entryPoint = reinterpret_cast<void (*)(int)>(KLib_GetLibraryProc(library, "EntryPointzelam"));
    auto libraryInit = reinterpret_cast<bool (*)()>(KLib_GetLibraryProc(library, "LIBRARY_INIT"));
    ASSERT_NE(entryPoint, nullptr);
    ASSERT_NE(libraryInit, nullptr);
    // Operations other than 0 must leave the count at 7. Operation 0 then adds a second set at
    // positions 7 to 13 and keeps the first.
    for (int operation : {1, -1, 7})
        entryPoint(operation);
    EXPECT_EQ(Object_GetRegistrationCount(), 7);
    entryPoint(0);
    ExpectSevenRows(7, true);
    EXPECT_TRUE(libraryInit());
    // Unloading comes last because entryPoint and libraryInit point into the library and cannot be
    // called once it is gone.
    EXPECT_TRUE(KLib_UnloadPluginLibrary(library));
}

TEST_F(PluginLoading, TheAttachEntryRegistersOnlyForProcessAttachAndNeverRefuses)
{
    // On Windows 0, 2 and 3 are process detach, thread attach and thread detach, while 9 is no
    // known reason. The answer must still be 1, and the count is checked on every turn so that a
    // stray registration is tied to its reason.
    for (unsigned reason : {0u, 2u, 3u, 9u}) {
        EXPECT_EQ(DllMain(nullptr, reason, nullptr), 1) << reason;
        EXPECT_EQ(Object_GetRegistrationCount(), 0) << reason;
    }
    // The same fixture then attaches properly, which shows that the earlier calls left nothing
    // behind that would shift the rows or mark them as repeated.
    EXPECT_EQ(DllMain(nullptr, kLibraryProcessAttach, nullptr), 1);
    ExpectSevenRows(0, false);
}

TEST_F(PluginLoading, TheFilePluginFactoryAnswersOneObjectThatIsAFilePlugin)
{
    // Registers just the file plug-in, which is enough for Object_Create to find its factory by
    // path and name.
    ZelAM_RegisterFilePlugin();
    IObject* first = Object_Create("FilePlugins", "ZelAM", nullptr, "ignored", nullptr, 0);
    IObject* second = ZelAM_CreateFilePlugin(nullptr, nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    // Going through the registry and calling the factory directly must lead to the same object,
    // the one GetZelPlugin answers. The name "ignored" makes no second one.
    EXPECT_EQ(first, second);
    EXPECT_EQ(GetZelPlugin(), first);
    // Only the ids 0 and 2389 are the plug-in's.
    EXPECT_EQ(first->IQuery(0, 0), first);
    EXPECT_EQ(first->IQuery(kInterfaceFilePlugin, 0), first);
    // 2388 and 2390 are the direct neighbours of the accepted id 2389, so a range test in place of
    // an exact match would fail here.
    for (int other : {1, 1001, 2388, 2390})
        EXPECT_EQ(first->IQuery(other, 0), nullptr) << other;
    first->Destroy(); // nothing: the host cannot end the one plug-in
    EXPECT_EQ(ZelAM_CreateFilePlugin(nullptr, nullptr, nullptr), first);
}

// The host reaches file inspection through its interface: what no file holds answers no.
TEST_F(PluginLoading, TheHostAsksAboutFilesThroughItsInterface)
{
    ZelAM_RegisterFilePlugin();
    IFilePlugin* plugin = GetZelPlugin();
    ASSERT_NE(plugin, nullptr);
    const char garbage[] = "not a scene";
    EXPECT_FALSE(plugin->IsSdkFile(HomeFile("missing.zel").c_str()));
    // sizeof counts the closing null too, so 12 bytes are passed for the 11 characters of the
    // text.
    EXPECT_FALSE(plugin->IsSdkMemoryFile(garbage, sizeof garbage));
    // Starts at -1 so that the 0 expected below proves the call writes the count even when it
    // answers false.
    int frames = -1;
    EXPECT_FALSE(plugin->GetMemoryFileFrameCount(garbage, sizeof garbage, nullptr, frames, 30));
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(plugin->ImportGeometryFromFile(HomeFile("missing.zel").c_str(), nullptr), nullptr);
}

TEST_F(PluginLoading, TheDeformerFactoryNamesEachNewDeformerWithTheNameGiven)
{
    DllMain(nullptr, kLibraryProcessAttach, nullptr);
    IObject* first = Object_Create("ZelStorable/Deformer", "VertexCacheDeformer", nullptr, "ns:Cache01", nullptr, 0);
    IObject* second = Object_Create("ZelStorable/Deformer", "VertexCacheDeformer", nullptr, "Cache02", nullptr, 0);
    auto* deformer = dynamic_cast<KDeformerPointCache*>(first);
    ASSERT_NE(deformer, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // The namespace prefix must survive: the full name is "ns:Cache01", not "Cache01".
    EXPECT_EQ(deformer->GetObjectFullName(), "ns:Cache01");
    EXPECT_EQ(static_cast<KDeformerPointCache*>(second)->GetObjectFullName(), "Cache02");
    // Unlike the file plug-in, each deformer is a new object, so both have to be ended by the
    // caller.
    first->Destroy();
    second->Destroy();
}

TEST_F(PluginLoading, TheBatchToolFactoryMakesANewToolEachTime)
{
    DllMain(nullptr, kLibraryProcessAttach, nullptr);
    // Both calls use the same row and the same name, so different pointers can come only from the
    // factory making a new tool per call.
    IObject* first = Object_Create(kRows[1].mPath, kRows[1].mName, nullptr, "x", nullptr, 0);
    IObject* second = Object_Create(kRows[1].mPath, kRows[1].mName, nullptr, "x", nullptr, 0);
    ASSERT_NE(dynamic_cast<ToolBatch*>(first), nullptr);
    EXPECT_NE(first, second);
    first->Destroy();
    second->Destroy();
}

TEST_F(PluginLoading, TheBrowsingFactoriesMakeTheRuleAndTheDeformerFilter)
{
    DllMain(nullptr, kLibraryProcessAttach, nullptr);
    IObject* rule = Object_Create(kRows[5].mPath, kRows[5].mName, nullptr, "x", nullptr, 0);
    IObject* filter = Object_Create(kRows[6].mPath, kRows[6].mName, nullptr, "x", nullptr, 0);
    ASSERT_NE(rule, nullptr);
    ASSERT_NE(filter, nullptr);
    EXPECT_NE(dynamic_cast<KAMRDeformerPointCache*>(rule), nullptr);
    auto* deformerFilter = dynamic_cast<KtObjectFilterDeformer*>(filter);
    ASSERT_NE(deformerFilter, nullptr);
    // The filter keeps its own name although "x" was passed to the factory, whereas the deformer
    // factory uses the name it is given.
    EXPECT_STREQ(deformerFilter->GetObjectName(), "Deformer");
    rule->Destroy();
    filter->Destroy();
}

TEST_F(PluginLoading, TheFourHostClassesAnswerFromTheIdsTheClassSystemGave)
{
    // Must come before the table is filled: the rows copy each ClassId by value, so an id assigned
    // later would not reach them.
    DllMain(nullptr, kLibraryProcessAttach, nullptr);
    // One class with the values its object must report. The row owns the object, which therefore
    // lives until the vector goes at the end of the test.
    struct Class
    {
        int mId;
        const KClassDefinition* mDefinition;
        const KClassDefinition* mParent;
        std::unique_ptr<KObject> mObject;
        size_t mSize;
    };
    std::vector<Class> classes;
    // Rows are pushed one at a time because the unique_ptr makes them move-only, and an
    // initializer list would have to copy them.
    classes.push_back({KZelMotionClip::ClassId, &KZelMotionClip::ClassDefinition, &KMotionFile::ClassDefinition,
                       std::make_unique<KZelMotionClip>("clip"), sizeof(KZelMotionClip)});
    classes.push_back({KPointCacheManagerZelImp::ClassId, &KPointCacheManagerZelImp::ClassDefinition,
                       &KPointCacheManager::ClassDefinition, std::make_unique<KPointCacheManagerZelImp>("manager"),
                       sizeof(KPointCacheManagerZelImp)});
    classes.push_back({KAMRDeformerPointCache::ClassId, &KAMRDeformerPointCache::ClassDefinition,
                       &KApplyManagerRule::ClassDefinition, std::make_unique<KAMRDeformerPointCache>("rule"),
                       sizeof(KAMRDeformerPointCache)});
    classes.push_back({KtObjectFilterDeformer::ClassId, &KtObjectFilterDeformer::ClassDefinition,
                       &KtObjectFilter::ClassDefinition, std::make_unique<KtObjectFilterDeformer>("filter"),
                       sizeof(KtObjectFilterDeformer)});

    std::set<int> ids;
    for (const Class& entry : classes) {
        SCOPED_TRACE(entry.mDefinition->GetName());
        ids.insert(entry.mId);
        EXPECT_EQ(KPlug_GetClassDefinition(entry.mId), entry.mDefinition);
        // Entering a definition again answers the id it has.
        EXPECT_EQ(KPlug_RegisterClassId(entry.mDefinition, -1), entry.mId);
        const KObject& object = *entry.mObject;
        EXPECT_EQ(object.GetClassId(), entry.mId);
        EXPECT_EQ(&object.GetClassDefinition(), entry.mDefinition);
        EXPECT_EQ(entry.mDefinition->GetParent(), entry.mParent);
        EXPECT_STREQ(object.GetClassIdName(), entry.mDefinition->GetName());
        // Is must accept the whole chain, from the class itself through its parent to KObject.
        // KModel is off that chain and must be refused.
        EXPECT_TRUE(object.Is(entry.mId));
        EXPECT_TRUE(object.Is(entry.mParent->GetClassId()));
        EXPECT_TRUE(object.Is(KObject::ClassId));
        EXPECT_FALSE(object.Is(KModel::ClassId));
        // Stays 0 although entry.mObject is alive: these classes do not report their instances
        // here.
        EXPECT_EQ(object.GetClassInstanceCount(), 0);
        EXPECT_EQ(object.GetClassGroupId(), KObject::ClassGroupId);
        EXPECT_STREQ(object.GetClassGroupName(), KObject::ClassGroupName);
        EXPECT_EQ(object.GetClassSize(), entry.mSize);
    }
    // The set drops duplicates, so four entries prove that the four ids differ; 0 must not be
    // among them.
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids.count(0), 0u);
    EXPECT_FALSE(classes[0].mObject->Is(KPointCacheManagerZelImp::ClassId));
}

TEST_F(PluginLoading, TheValueTypeLimitsAreInfiniteInEveryComponent)
{
    ZelAM_SetUpLoadTimeStatics();
    const zelsdk_2012_0::zelValueLimits& limits = zelsdk_2012_0::zelGetValueLimits();
    const double up = std::numeric_limits<double>::infinity();
    // Each row: the components of one maximum and of its minimum.
    struct Row
    {
        const char* mType;
        std::vector<double> mMax;
        std::vector<double> mMin;
    };
    // Copies the components by index, so one lambda serves the two, three and four component types
    // alike.
    const auto components = [](const auto& value, int count) {
        std::vector<double> all;
        for (int i = 0; i < count; ++i)
            all.push_back(value[i]);
        return all;
    };
    // The matrix needs two indices, so it is flattened by hand into 16 values, row by row.
    std::vector<double> max44, min44;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            max44.push_back(limits.mDouble44Max[r][c]);
            min44.push_back(limits.mDouble44Min[r][c]);
        }
    }
    const Row rows[] = {
        {"double", {limits.mDoubleMax}, {limits.mDoubleMin}},
        {"double2", components(limits.mDouble2Max, 2), components(limits.mDouble2Min, 2)},
        {"double3", components(limits.mDouble3Max, 3), components(limits.mDouble3Min, 3)},
        {"double4", components(limits.mDouble4Max, 4), components(limits.mDouble4Min, 4)},
        {"double44", max44, min44},
    };
    for (const Row& row : rows) {
        // The expected vector takes its length from the row itself, so an empty row would pass.
        // The minimum is minus infinity, not the smallest positive double.
        EXPECT_EQ(row.mMax, std::vector<double>(row.mMax.size(), up)) << row.mType;
        EXPECT_EQ(row.mMin, std::vector<double>(row.mMin.size(), -up)) << row.mType;
    }
    // Guards against that empty case for the matrix, whose values were gathered by the loops
    // above.
    EXPECT_EQ(max44.size(), 16u);
}

TEST_F(PluginLoading, TheCharacterGroupSizesAreSetUp)
{
    const int expected[] = {15, 7, 9, 9, 8, 1, 5, 6, 6, 6, 6, 24, 24, 24, 24, 12};
    const int* sizes = ZelAM_GetCharacterGroupSizes();
    // The two lengths come from different places, the constant and the literal 16, so changing the
    // number of groups without updating this table fails the comparison.
    EXPECT_EQ(std::vector<int>(sizes, sizes + kZelAMCharacterGroupCount), std::vector<int>(expected, expected + 16));
    EXPECT_EQ(ZelAM_GetExtensionList().GetCount(), 0);
}
