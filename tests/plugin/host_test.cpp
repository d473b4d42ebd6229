// The stand-in host itself: its configuration files, registry, class system, objects and
// handles, scripted dialogs, curves over the SDK's curve engine, models and takes.

#include "hostfixture.h"

#include "animation/kfcurve.h"
#include "plugin/host/kconfigfile.h"
#include "plugin/host/kcxcomponent.h"
#include "plugin/host/kdatatype.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kfcurve.h"
#include "plugin/host/kfilepopup.h"
#include "plugin/host/kform.h"
#include "plugin/host/kmergemanager.h"
#include "plugin/host/kmessagehandler.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kobjectregistry.h"
#include "plugin/host/kprofiler.h"
#include "plugin/host/kprogress.h"
#include "plugin/host/kproperty.h"
#include "plugin/host/kscene.h"
#include "support/hostconfigchecks.h"
#include "support/regressions.h"

#include <gtest/gtest-spi.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

// Fixture shorthand for tests of configuration files. Both helpers work on the raw bytes of a file
// in the test's home folder and go round KConfigFile, so a test can plant any text, also a
// malformed one, and compare what was written down to the last space and line end.
class PluginHost : public HostTest
{
protected:
    void WriteConfig(const char* name, const std::string& text) { zeltest::WriteBytes(HomeFile(name), text); }
    std::string ReadConfig(const char* name) { return zeltest::ReadBytes(HomeFile(name)); }
};

// Two factories with different results, so that a test can tell which registration served a
// request: this one yields null, while MakeObject yields a new KObject that the caller has to
// destroy.
IObject* MakeNothing(IObject*, char*, void*) { return nullptr; }
IObject* MakeObject(IObject*, char* name, void*) { return new KObject(name); }

} // namespace

// ---- Configuration files ---------------------------------------------------------------

TEST_F(PluginHost, GetStoresNothingAndGetOrSetStoresTheDefaultWithItsComment)
{
    // Asking for a value must not touch the disk: the default comes back and the file still does
    // not exist afterwards.
    KConfigFile config("@Application.txt", false);
    EXPECT_EQ(config.Get("SaveLoad", "Format", "BINARY"), "BINARY");
    EXPECT_FALSE(std::filesystem::exists(HomeFile("@Application.txt")));

    // The first GetOrSet makes the file. The help text becomes a comment line directly above its
    // key, inside the section.
    EXPECT_EQ(config.GetOrSet("SaveLoad", "Format", "BINARY", "File Export Format"), "BINARY");
    EXPECT_EQ(ReadConfig("@Application.txt"), "[SaveLoad]\n; File Export Format\nFormat = BINARY\n");
    // Present now: the stored text answers, and nothing is written again.
    EXPECT_EQ(config.GetOrSet("SaveLoad", "Format", "ASCII", "other"), "BINARY");
    // Section and key names are found whatever their case; only the stored value is returned
    // letter by letter.
    EXPECT_EQ(config.Get("saveload", "FORMAT", "none"), "BINARY");
    // The same bytes as before show that the second GetOrSet changed neither the value to ASCII
    // nor the comment to "other".
    EXPECT_EQ(ReadConfig("@Application.txt"), "[SaveLoad]\n; File Export Format\nFormat = BINARY\n");
}

TEST_F(PluginHost, SetSurvivesReopeningAndKeepsWhatOtherObjectsStored)
{
    // Both objects are opened on the same file before either writes. If Set wrote back only what
    // its own object had read at the start, the last history.Set would wipe out the PointCache
    // section that the other object stored in between.
    KConfigFile history("@History.txt", true);
    KConfigFile other("@History.txt", true);
    ASSERT_TRUE(history.Set("ZEL", "LastPath", "/scenes/walk.zel", nullptr, false, 0));
    ASSERT_TRUE(other.Set("PointCache", "LastPath", "/caches"));
    // Replaces the earlier path in its place in the ZEL section. The spaces around the value are
    // dropped, so "  /scenes/run.zel  " reads back without them.
    ASSERT_TRUE(history.Set("ZEL", "LastPath", "  /scenes/run.zel  "));

    KConfigFile reopened("@History.txt", false);
    EXPECT_EQ(reopened.Get("ZEL", "LastPath", ""), "/scenes/run.zel");
    EXPECT_EQ(reopened.Get("PointCache", "LastPath", ""), "/caches");
    // A section added to a file that already has text is set off by one blank line; the replaced
    // key keeps its place above it.
    EXPECT_EQ(ReadConfig("@History.txt"), "[ZEL]\nLastPath = /scenes/run.zel\n\n[PointCache]\nLastPath = /caches\n");
}

TEST_F(PluginHost, StoredTextsAnswerAsTheyAreWrittenSoYesAndNoCompareExactly)
{
    // Values, unlike key names, are not folded in case. A caller who compares with "Yes" therefore
    // sees "yes" as a different answer, and the default does not step in because the key is
    // present.
    WriteConfig("@Application.txt", "[UserInterface]\nDisplayLoadingSavingDetails = yes\nOther = No\n");
    KConfigFile config("@Application.txt", false);
    EXPECT_EQ(config.Get("UserInterface", "DisplayLoadingSavingDetails", "Yes"), "yes");
    EXPECT_NE(config.Get("UserInterface", "DisplayLoadingSavingDetails", "Yes"), "Yes");
    EXPECT_EQ(config.Get("UserInterface", "Other", "Yes"), "No");
}

TEST_F(PluginHost, LinesOfOtherFormsMeanNothingAndSurviveAWrite)
{
    // Mixes one real pair with lines that look close to one: text before any section, a comment
    // holding an equal sign, a pair without a key and a line without an equal sign. The lines end
    // in CR LF to show that the carriage return does not become part of a value.
    const std::string text = "stray line\r\n[SaveLoad]\r\n; a comment = with an equal sign\r\n=no key\r\n"
                             "Format=ASCII\r\n[Empty]\r\nnot a pair\r\n";
    WriteConfig("@Application.txt", text);
    KConfigFile config("@Application.txt", false);
    EXPECT_EQ(config.Get("SaveLoad", "Format", ""), "ASCII");
    EXPECT_EQ(config.Get("SaveLoad", "; a comment", "none"), "none");
    EXPECT_EQ(config.Get("SaveLoad", "", "none"), "none");
    // Of the seven lines only Format counts as an entry.
    ASSERT_EQ(config.GetEntries().size(), 1u);
    // The new key goes to the end of its section, after the line that is not a pair. The rewrite
    // turns CR LF into LF but leaves the old lines otherwise alone: "Format=ASCII" gets no spaces
    // round its equal sign, while the new pair is written as "Key = value".
    ASSERT_TRUE(config.Set("Empty", "Key", "value"));
    EXPECT_EQ(ReadConfig("@Application.txt"), "stray line\n[SaveLoad]\n; a comment = with an equal sign\n=no key\n"
                                              "Format=ASCII\n[Empty]\nnot a pair\nKey = value\n");
}

TEST_F(PluginHost, RefusedNamesAndTextsStoreNothing)
{
    struct Case
    {
        const char* mFile;
        const char* mSection;
        const char* mKey;
        const char* mValue;
    };
    // The first four rows have a file name that is empty or leads out of the home folder or into
    // another one. The others have a section, key or value that could not be read back as written:
    // a line break would cut the line in two, and a key with an equal sign, brackets or a leading
    // semicolon would look like another pair, a section or a comment.
    const Case cases[] = {
        {"../@Application.txt", "S", "K", "V"},
        {"sub/@Application.txt", "S", "K", "V"},
        {"..", "S", "K", "V"},
        {"", "S", "K", "V"},
        {"@Application.txt", "S\nT", "K", "V"},
        {"@Application.txt", "S", "", "V"},
        {"@Application.txt", "S", "K=L", "V"},
        {"@Application.txt", "S", "[K]", "V"},
        {"@Application.txt", "S", "; K", "V"},
        {"@Application.txt", "S", "K\rL", "V"},
        {"@Application.txt", "S", "K", "line\nbreak"},
        {"@Application.txt", "S", nullptr, "V"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(std::string(entry.mFile) + " " + entry.mSection);
        KConfigFile config(entry.mFile, true);
        EXPECT_FALSE(config.Set(entry.mSection, entry.mKey, entry.mValue));
        // GetOrSet is given "default" instead of the row's value. In the "line\nbreak" row only
        // the value was bad, so section S and key K are accepted here and the default is stored;
        // in the other rows the default is answered but nothing is written.
        EXPECT_EQ(config.GetOrSet(entry.mSection, entry.mKey, "default", nullptr), "default");
    }
    // Only the one valid key of them all was stored, with its default, by GetOrSet.
    EXPECT_EQ(ReadConfig("@Application.txt"), "[S]\nK = default\n");
}

TEST_F(PluginHost, AFolderThatCannotHoldTheFileOrAFileThatCannotBeReadIsLeftAlone)
{
    // A home below a plain file can never be made.
    zeltest::WriteBytes(mHome / "plain", "x");
    // "plain" is a file, so no folder can be created below it and Set has to report failure.
    KLib_SetUserDirectory((mHome / "plain/home").c_str());
    KConfigFile unwritable("@Application.txt", true);
    EXPECT_FALSE(unwritable.Set("SaveLoad", "Format", "ASCII"));
    // Failing to store is no reason to fail the question: the caller still gets the default.
    EXPECT_EQ(unwritable.GetOrSet("SaveLoad", "CacheSize", "1024", "help"), "1024");

    // A folder in the file's place cannot be read; it is neither read as empty nor replaced.
    KLib_SetUserDirectory(mHome.Path().c_str());
    std::filesystem::create_directory(HomeFile("@History.txt"));
    KConfigFile folder("@History.txt", true);
    EXPECT_EQ(folder.Get("ZEL", "LastPath", "none"), "none");
    // Set must give up when it cannot read what is there. Taking an unreadable file for an empty
    // one would lose its contents at the next write.
    EXPECT_FALSE(folder.Set("ZEL", "LastPath", "/x"));
    EXPECT_TRUE(std::filesystem::is_directory(HomeFile("@History.txt")));
}

TEST_F(PluginHost, TheHomeFolderIsMadeOnTheFirstWrite)
{
    // Names a folder that does not exist yet. Pointing the host at it creates nothing that the
    // test relies on; Set has to make the folder before it can write the file.
    KLib_SetUserDirectory((mHome / "animora").c_str());
    EXPECT_TRUE(KConfigFile("@Application.txt", true).Set("SaveLoad", "Format", "ASCII"));
    EXPECT_EQ(zeltest::ReadBytes(mHome / "animora/@Application.txt"), "[SaveLoad]\nFormat = ASCII\n");
}

TEST_F(PluginHost, ConfigurationFilesThatOnceFailedAnswerTheSameAfterAWrite)
{
    // Each saved input is run through the same check, and the input's name is printed with a
    // failure so that the culprit can be found among them.
    for (const zeltest::RegressionInput& input : zeltest::RegressionInputs("plugin", "hostconfig"))
        EXPECT_EQ(zeltest::HostConfigPromiseBroken(input.mBytes), "") << input.mName;
    using namespace std::string_literals;
    // The s suffix gives each text its full length. Without it the last text would end at its
    // first zero byte, as "[x]\nk", and the bytes behind it would never be tested.
    for (const std::string& text : {""s, "[a]\n[b]\nk = 1\n"s, "k = unnamed\n[FuzzCheck]\r\nWritten = no\r\n"s,
                                    "[fuzzcheck]\n[FUZZCHECK]\nwritten = a\nWritten = b\n"s, "[x]\nk\0ey = v\0w\n"s})
        EXPECT_EQ(zeltest::HostConfigPromiseBroken(text), "") << text;
}

// ---- Registry, classes, objects ------------------------------------------------------------

TEST_F(PluginHost, TheRegistryRecordsRepeatedRegistrationsAndServesTheLatest)
{
    // Registering the same path and name twice succeeds both times. The second entry is marked as
    // repeated and takes over, but the first stays in the record at index 0.
    EXPECT_TRUE(Object_Register("Test/Path", "Thing", "Thing", MakeNothing, true, nullptr, nullptr));
    EXPECT_TRUE(Object_Register("Test/Path", "Thing", "Thing again", MakeObject, false, "text", nullptr));
    // An empty path, a missing name and a missing factory are refused and leave no record, which
    // is why the count below is 2 and not 5.
    EXPECT_FALSE(Object_Register("", "Thing", "x", MakeObject, true, nullptr, nullptr));
    EXPECT_FALSE(Object_Register("Test/Path", nullptr, "x", MakeObject, true, nullptr, nullptr));
    EXPECT_FALSE(Object_Register("Test/Path", "Other", "x", nullptr, true, nullptr, nullptr));
    ASSERT_EQ(Object_GetRegistrationCount(), 2);
    EXPECT_FALSE(Object_GetRegistration(0)->mRepeated);
    EXPECT_TRUE(Object_GetRegistration(1)->mRepeated);

    // A null result here would mean that the older registration, MakeNothing, still answers. The
    // cast below is valid because MakeObject makes a KObject.
    IObject* made = Object_Create("Test/Path", "Thing", nullptr, "ns:Made", nullptr, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<KObject*>(made)->GetObjectFullName(), "ns:Made");
    made->Destroy();
    EXPECT_EQ(Object_Create("Test/Unknown", "Thing", nullptr, "x", nullptr, 0), nullptr);
    // Registry names are matched with their case, so "thing" does not find "Thing"; configuration
    // keys behave the other way.
    EXPECT_EQ(Object_Create("Test/Path", "thing", nullptr, "x", nullptr, 0), nullptr);
    EXPECT_EQ(Object_Create(nullptr, nullptr, nullptr, nullptr, nullptr, 0), nullptr);
}

TEST_F(PluginHost, ModelsAnswerTheirClassesAndRoleInterfaces)
{
    struct Case
    {
        std::unique_ptr<KModel> mModel;
        int mClassId;
        int mInterface;
    };
    // Each row pairs a freshly made model with its own class and the interface of its role. The
    // unique pointers own the models, so nothing has to be destroyed by hand at the end.
    Case cases[] = {
        {std::unique_ptr<KModel>(KMarkerCreate("marker", true)), KModelMarker::ClassId, kInterfaceMarker},
        {std::unique_ptr<KModel>(KModelRootCreate("root", true)), KModelRoot::ClassId, kInterfaceSkeletonRoot},
        {std::unique_ptr<KModel>(KLimbCreate("limb", 2.5)), KLimb::ClassId, kInterfaceLimb},
        {std::unique_ptr<KModel>(KLimbNodeCreate("node")), KLimbNode::ClassId, kInterfaceLimbNode},
        {std::unique_ptr<KModel>(KCameraCreate("camera", true, 7, false, false)), KCamera::ClassId, kInterfaceCamera},
        {std::unique_ptr<KModel>(KLightCreate("light")), KLight::ClassId, kInterfaceLight},
        {std::unique_ptr<KModel>(new KModelOptical("optical")), KModelOptical::ClassId, kInterfaceOpticalModel},
    };
    for (Case& entry : cases) {
        SCOPED_TRACE(entry.mModel->GetClassIdName());
        EXPECT_TRUE(entry.mModel->Is(entry.mClassId));
        EXPECT_TRUE(entry.mModel->Is(KModel::ClassId));
        EXPECT_TRUE(entry.mModel->Is(KTransformNode::ClassId));
        // KModelNull is a sibling of these classes, not their base, so a model with a role must
        // not pass for a null.
        EXPECT_FALSE(entry.mModel->Is(KModelNull::ClassId));
        // An interface is answered with the object's own address. Number 0 asks for the object
        // itself, and an interface the model does not have gives null rather than a wrong pointer.
        EXPECT_EQ(entry.mModel->IQuery(entry.mInterface, 0), entry.mModel.get());
        EXPECT_EQ(entry.mModel->IQuery(0, 0), entry.mModel.get());
        EXPECT_EQ(entry.mModel->IQuery(kInterfaceConstraint, 0), nullptr);
    }
    // Markers made by different functions share the class KModelMarker and are told apart by their
    // kind: 1 for the optical one, 3 for the effector.
    EXPECT_EQ(std::unique_ptr<KModelMarker>(KOpticalMarkerCreate("m"))->GetMarkerKind(), 1);
    std::unique_ptr<KModelMarker> ik(KIKEffectorCreate("ik"));
    EXPECT_EQ(ik->GetMarkerKind(), 3);
    EXPECT_EQ(ik->IQuery(kInterfaceMarkerModel, 0), ik.get());
}

TEST_F(PluginHost, AWeakPlugHandleReadsNullOnceItsObjectIsGone)
{
    auto* object = new KObject("Hips");
    // Taken while the object lives. The handle does not keep the object alive, so after Destroy it
    // has to find out that its object is gone without reading the freed memory.
    const HdlKPlug handle = object->GetPlugHdl();
    EXPECT_EQ(handle.HKPlug(), object);
    object->Destroy();
    EXPECT_EQ(handle.HKPlug(), nullptr);
    // Another object at the same address is not the one the handle named.
    auto* next = new KObject("Other");
    HdlKPlug stale = handle;
    // Plays the case of an address used again: the old handle now points to a living object, yet
    // must read null. A handle therefore has to check more than whether something lives at its
    // pointer.
    stale.mPlug = next;
    EXPECT_EQ(stale.HKPlug(), nullptr);
    EXPECT_EQ(HdlKPlug().HKPlug(), nullptr);
    next->Destroy();
}

// Handles of merged plugs follow their chain of merges while its end lives; once it goes they
// read null, and the host forgets the chain instead of keeping it for the process.
TEST_F(PluginHost, HandlesOfMergedPlugsReadTheirChainsEndWhileItLives)
{
    // The count belongs to the whole process and may not start at zero, so the test compares with
    // this starting value instead of a fixed number.
    const size_t forwardsAtStart = KPlug_GetForwardedHandleCount();
    auto* first = new KObject("First");
    auto* second = new KObject("Second");
    auto* last = new KObject("Last");
    const HdlKPlug firstHandle = first->GetPlugHdl();
    const HdlKPlug secondHandle = second->GetPlugHdl();
    // The forward is set up while the old plug still lives and takes effect when that plug is
    // destroyed. With First sent to Second and Second to Last, firstHandle reads Second after the
    // first Destroy and Last after the second one.
    KPlug_ForwardHandles(first, second);
    first->Destroy();
    EXPECT_EQ(firstHandle.HKPlug(), second);
    KPlug_ForwardHandles(second, last);
    second->Destroy();
    EXPECT_EQ(firstHandle.HKPlug(), last);
    EXPECT_EQ(secondHandle.HKPlug(), last);
    // Last was the end of both chains, so its going has to turn both handles to null and also drop
    // the two stored forwards.
    last->Destroy();
    EXPECT_EQ(firstHandle.HKPlug(), nullptr);
    EXPECT_EQ(secondHandle.HKPlug(), nullptr);
    EXPECT_EQ(KPlug_GetForwardedHandleCount(), forwardsAtStart);

    // A plug forwarded while it lives reads itself, whether or not its target stays; a forward
    // given anew replaces the old one.
    auto* living = new KObject("Living");
    auto* target = new KObject("Target");
    auto* other = new KObject("Other");
    const HdlKPlug livingHandle = living->GetPlugHdl();
    KPlug_ForwardHandles(living, target);
    KPlug_ForwardHandles(living, other);
    target->Destroy();
    EXPECT_EQ(livingHandle.HKPlug(), living);
    living->Destroy();
    // Had the first forward stayed in force, this would read null, as Target is already gone.
    EXPECT_EQ(livingHandle.HKPlug(), other);
    other->Destroy();
    EXPECT_EQ(livingHandle.HKPlug(), nullptr);
    EXPECT_EQ(KPlug_GetForwardedHandleCount(), forwardsAtStart);
}

TEST_F(PluginHost, ConnectionsKeepTheirOrderAndTypesAndLeaveWithTheObject)
{
    auto* set = KObjectSet::Create("Set");
    auto* first = new KObject("First");
    auto* second = new KModel("Second");
    // The second argument is the connection's type; the call after this one leaves it out and gets
    // type 0.
    EXPECT_TRUE(set->ConnectSrc(first, 1));
    EXPECT_TRUE(set->ConnectSrc(second));
    // An object can be a source only once, and never of itself. A refused call leaves the list and
    // the types as they were.
    EXPECT_FALSE(set->ConnectSrc(first));
    EXPECT_FALSE(set->ConnectSrc(set));
    EXPECT_EQ(set->GetSrcCount(), 2);
    EXPECT_EQ(set->GetSrcType(0), 1);
    EXPECT_EQ(set->GetSrcType(1), 0);
    // An index past the end answers -1, which no real connection type can be mistaken for here.
    EXPECT_EQ(set->GetSrcType(2), -1);
    EXPECT_EQ(set->GetCount(KModel::ClassId), 1);
    // Indexes count only the objects of the class asked for: the model is source 1 of the set but
    // number 0 among its models. The next line passes -1 for the class, which counts all objects,
    // and takes its arguments in the reverse order.
    EXPECT_EQ(set->Get(0, KModel::ClassId), second);
    EXPECT_EQ(set->ObjectGet(-1, 1), second);
    EXPECT_EQ(first->GetDst(0), set);
    // A destroyed source removes itself from the set and the later ones move up, so the model goes
    // from index 1 to 0.
    first->Destroy();
    EXPECT_EQ(set->GetSrcCount(), 1);
    EXPECT_EQ(set->GetSrc(0), second);
    // A set does not own its sources. The model outlives it, loses the connection and has to be
    // destroyed by the test.
    set->Destroy();
    EXPECT_EQ(second->GetDstCount(), 0);
    second->Destroy();
}

// Clearing an entity destroys its objects, the last first, also those that follow a source
// that is not an object; that source stays.
TEST_F(PluginHost, ClearingAnEntityDestroysItsObjectsLastFirstAndKeepsOtherSources)
{
    // Writes its name to the log as it is destroyed. The name can still be read in this destructor
    // because the KObject part is taken down only afterwards. The log is held by reference and
    // must outlive every Recorded object.
    struct Recorded : KObject
    {
        Recorded(const char* name, std::vector<std::string>& log) : KObject(name), mLog(log) {}
        ~Recorded() override { mLog.push_back(GetObjectName()); }
        std::vector<std::string>& mLog;
    };
    std::vector<std::string> destroyed;
    // Owns the two properties that serve as sources which are not objects. It is declared before
    // the entity, so the entity goes first and never holds a connection to a destroyed property.
    KObject holder("Holder");
    KProperty* weight = holder.PropertyCreate("Weight", KDataTypeNumber::DataType, 0);
    KEntity entity("Entity");
    ASSERT_TRUE(entity.ObjectAdd(new Recorded("A", destroyed)));
    ASSERT_TRUE(entity.ObjectAdd(new Recorded("B", destroyed)));
    ASSERT_TRUE(entity.ConnectSrc(weight));
    ASSERT_TRUE(entity.ObjectAdd(new Recorded("C", destroyed)));
    ASSERT_TRUE(entity.ConnectSrc(holder.PropertyCreate("Last", KDataTypeNumber::DataType, 0)));

    // The sources are now A, B, Weight, C, Last. Clearing has to pass over Last and Weight instead
    // of stopping at them: stopping at Last would leave all three objects, stopping at Weight
    // would leave A and B. The two properties then move up to indexes 0 and 1.
    entity.Clear();
    EXPECT_EQ(destroyed, (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(entity.GetCount(), 0);
    ASSERT_EQ(entity.GetSrcCount(), 2);
    EXPECT_EQ(entity.GetSrc(0), weight);
}

TEST_F(PluginHost, PropertiesHoldTheirValuesLimitsFlagsAndEnumerations)
{
    KObject object("Object");
    KProperty* number = object.PropertyCreate("Weight", KDataTypeNumber::DataType, kPropertyAnimatable | kPropertyUser);
    // Creating a property under a name in use returns the one already there, and the type asked
    // for is ignored; number stays a number, as the next lines show.
    EXPECT_EQ(object.PropertyCreate("Weight", KDataTypeBool::DataType, 0), number);
    number->SetDouble(-2.7);
    // Conversion to int cuts off the fraction towards zero: -2.7 gives -2, not -3.
    EXPECT_EQ(number->GetInt(), -2);
    // Setting limits also pulls the present value into them, so -2.7 becomes 0.0 without another
    // SetDouble.
    number->SetPropertyMinMax(0.0, 10.0, true, false);
    EXPECT_DOUBLE_EQ(number->GetDouble(), 0.0);
    EXPECT_TRUE(number->HasMin() && number->HasMax());
    EXPECT_TRUE(number->IsUserProperty() && number->IsAnimatable());

    KProperty* vector = object.PropertyCreate("Offset", KDataTypeVector::DataType, 0);
    const double raw[3] = {1.5, -2.0, 3.25};
    vector->SetRawData(raw);
    // The nines mark memory that must stay untouched. The buffer has room for four doubles, but a
    // vector fills three, and the returned size tells the caller how much is valid.
    double read[4] = {9, 9, 9, 9};
    EXPECT_EQ(vector->GetRawData(read, sizeof read), 3 * sizeof(double));
    EXPECT_EQ(read[2], 3.25);
    EXPECT_EQ(read[3], 9);

    KProperty* text = object.PropertyCreate("Label", KDataTypeString::DataType, 0);
    text->SetString("walk");
    EXPECT_EQ(text->GetString(), "walk");
    // A text given to a property of another type is dropped, and asking that property for a text
    // gives an empty one; neither call converts the number.
    number->SetString("ignored");
    EXPECT_EQ(number->GetString(), "");
    KProperty* choice = object.PropertyCreate("Mode", KDataTypeEnum::DataType, kPropertyUser);
    choice->GetEnumList().Add("Walk");
    choice->GetEnumList().Add("Run");
    // An enumeration stores an index into its own list: 1 picks the second name added, "Run".
    choice->SetInt(1);
    EXPECT_STREQ(choice->GetEnumList()[choice->GetInt()], "Run");

    // Filled by the first search and used again by the second. Weight was created before Label and
    // is destroyed in between, so whatever the map remembers must not lead to the wrong property.
    // The pointer number is dead after PropertyDestroy.
    KPropertyLookupMap cache;
    EXPECT_EQ(object.FastFindPropertyByName("Label", cache), text);
    object.PropertyDestroy(number);
    EXPECT_EQ(object.FastFindPropertyByName("Label", cache), text);
    EXPECT_EQ(object.FindPropertyByName("Weight"), nullptr);
    EXPECT_EQ(KDataType_Find("LclRotation"), &KDataTypeLclRotation::DataType);
}

// A name is found whole: names that share its first letters, or that it begins, are not it.
TEST(HostObjects, PropertiesAreFoundByTheirWholeName)
{
    KObject object("Object");
    // "L" begins two of the other names, and those two share "Lcl ". A search that compared only
    // the first letters, or only as many as the shorter name has, would return the wrong one.
    const char* const names[] = {"Lcl Translation", "Lcl Rotation", "L", "", "Visibility"};
    for (const char* name : names)
        object.PropertyCreate(name, KDataTypeNumber::DataType, 0);
    for (const char* name : names) {
        const KProperty* found = object.FindPropertyByName(name);
        ASSERT_NE(found, nullptr) << name;
        EXPECT_STREQ(found->GetName(), name);
    }
    for (const char* missing : {"Lcl", "Lcl Rotation ", "l", "Visibility2", "V"})
        EXPECT_EQ(object.FindPropertyByName(missing), nullptr) << missing;
    EXPECT_EQ(object.FindPropertyByName(nullptr), nullptr);
}

// However many properties an object has, and whichever came and went, a search by name
// answers the property of that name the object holds now, and nothing for a name it lacks.
TEST(HostObjects, ASearchByNameFollowsThePropertiesAsTheyComeAndGo)
{
    KObject object("Object");
    std::vector<std::string> names;
    // Yields names such as "Lcl 0", "P1" and "P11": many of them share first letters, and some are
    // the beginning of others.
    for (int i = 0; i < 40; ++i)
        names.push_back(i % 5 == 0 ? "Lcl " + std::to_string(i) : "P" + std::to_string(i));
    names.push_back("");
    // The yardstick: a plain walk over the properties that compares whole names. The host's own
    // search must give the same pointer, or null when the object does not hold the name at that
    // moment.
    const auto held = [&object](const std::string& name) -> KProperty* {
        for (int i = 0; i < object.PropertyGetCount(); ++i) {
            if (name == object.PropertyGet(i)->GetName())
                return object.PropertyGet(i);
        }
        return nullptr;
    };
    // Checks all the names, also those not yet created or already destroyed, for which both sides
    // must be null. An ASSERT leaves only this lambda, so the test itself goes on after a failure.
    const auto searchesAgree = [&] {
        for (const std::string& name : names)
            ASSERT_EQ(object.FindPropertyByName(name.c_str()), held(name)) << '"' << name << '"';
        for (const char* missing : {"P", "Lcl", "P1 ", "p1"})
            ASSERT_EQ(object.FindPropertyByName(missing), nullptr) << missing;
    };
    for (const std::string& name : names) {
        object.PropertyCreate(name.c_str(), KDataTypeNumber::DataType, 0);
        searchesAgree();
    }
    // Destroys every third name, 14 of the 41, from the front, the middle and the end, and
    // searches for everything after each removal.
    for (size_t i = 0; i < names.size(); i += 3) {
        object.PropertyDestroy(object.FindPropertyByName(names[i].c_str()));
        searchesAgree();
    }
    // "P3" was destroyed above, so this makes a new property, placed last. The creation after it
    // finds the name taken and returns the same property in spite of the other type.
    KProperty* again = object.PropertyCreate(names[3].c_str(), KDataTypeBool::DataType, 0);
    EXPECT_EQ(object.PropertyGet(object.PropertyGetCount() - 1), again);
    EXPECT_EQ(object.PropertyCreate(names[3].c_str(), KDataTypeNumber::DataType, 0), again);
    searchesAgree();
}

TEST_F(PluginHost, AnObjectHasOnePublicComponentWhileItLives)
{
    auto* object = new KObject("Device");
    // With false the call only looks, and a new object has no component yet; with true the
    // component is made once and then handed out again.
    EXPECT_EQ(VNSDK2012::CXGetCXComponent(object, false), nullptr);
    VNSDK2012::CXComponent* component = VNSDK2012::CXGetCXComponent(object->IQuery(0, 0), true);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(VNSDK2012::CXGetCXComponent(object, true), component);
    EXPECT_EQ(component->GetPlug(), object);
    // The component is still there after its object has gone, and it must answer null instead of a
    // dangling pointer.
    object->Destroy();
    EXPECT_EQ(component->GetPlug(), nullptr);
    EXPECT_EQ(VNSDK2012::CXGetCXComponent(nullptr, true), nullptr);
}

TEST_F(PluginHost, TheProfilerHandsOutStatisticsByNameAndLogsThoseOfAKind)
{
    KProfiler& profiler = KProfiler::TheOne();
    const int import = profiler.GetStatIndex("ImportEndSDKScebeDestroy", 1, "ImportEnd SDKScene Destroy");
    const int exported = profiler.GetStatIndex("ExportEndSDKScebeDestroy", 2, "ExportEnd SDKScene Destroy");
    ASSERT_GE(import, 0);
    EXPECT_NE(import, exported);
    // The name alone decides: a known one gives its old index, and the new label is ignored. The
    // log below accordingly shows the first label.
    EXPECT_EQ(profiler.GetStatIndex("ImportEndSDKScebeDestroy", 1, "other"), import);
    profiler.GetStat(import)->Start();
    EXPECT_TRUE(profiler.GetStat(import)->IsRunning());
    profiler.GetStat(import)->Stop();
    EXPECT_EQ(profiler.GetStat(-1), nullptr);

    // There is nothing to stop before a log has been started, so this reports false.
    EXPECT_FALSE(profiler.StopFileLog(nullptr, true, 1));
    profiler.StartFileLog(HomeFile("walk.zel.log").c_str(), "Logging IO performance for: walk.zel\n");
    // The last argument picks the kind to be logged. The export statistic was registered with kind
    // 2 and does not appear in the file.
    ASSERT_TRUE(profiler.StopFileLog(nullptr, true, 1));
    EXPECT_EQ(zeltest::ReadBytes(HomeFile("walk.zel.log")),
              "Logging IO performance for: walk.zel\nImportEnd SDKScene Destroy: 1\n");

    MINIPROFILEROpenBlockST("ZelAM::ExportNewProperty");
    ASSERT_EQ(profiler.GetOpenBlocks().size(), 1u);
    MINIPROFILERCloseBlockST();
    // One close more than there were opens: it must leave the list of open blocks empty and do no
    // harm.
    MINIPROFILERCloseBlockST();
    EXPECT_TRUE(profiler.GetOpenBlocks().empty());
    // A profiler that is switched off gives no index for a new name. The -1 it returns is an index
    // for which GetStat answers null, as checked above, so callers have to test that pointer.
    profiler.SetEnabled(false);
    EXPECT_EQ(profiler.GetStatIndex("Other", 1, "Other"), -1);
}

// ---- Dialogs ---------------------------------------------------------------------------

TEST_F(PluginHost, DialogsTakeTheScriptedAnswersInOrderAndAreRecorded)
{
    // The answers wait in the order given here, and the dialogs below are opened in the same
    // order: message, file, form, file.
    KDialogScript::AnswerMessage(2);
    KDialogScript::AnswerFile("/scenes/walk.zel");
    KDialogScript::AnswerForm(true);
    KDialogScript::CancelFile();

    EXPECT_EQ(GetMainMessageHandler()->DisplayWarning("Warning", "Low Disk Space", "Continue", "Cancel", nullptr, 0, 0),
              2);
    // A popup is released through its own Destroy and not by delete, hence the deleter.
    std::unique_ptr<KtFilePopup, void (*)(KtFilePopup*)> popup(KtFilePopupCreate(),
                                                               [](KtFilePopup* p) { p->Destroy(); });
    popup->SetCaption("Open File");
    popup->SetPath("/scenes");
    popup->AddFilter("ZEL (*.zel)", "*.zel", -1);
    ASSERT_TRUE(popup->Show());
    EXPECT_STREQ(popup->GetFullFileName(), "/scenes/walk.zel");
    EXPECT_EQ(popup->GetPath(), "/scenes");
    EXPECT_EQ(popup->GetFileName(), "walk.zel");
    EXPECT_TRUE(KtForm("Save Options").ShowModal());
    // Uses up the cancel scripted last. The same popup may be shown more than once.
    EXPECT_FALSE(popup->Show());

    ASSERT_EQ(KDialogScript::GetCallCount(), 4);
    const KDialogCall* message = KDialogScript::GetCall(0);
    EXPECT_EQ(message->mTitle, "Warning");
    EXPECT_EQ(message->mText, "Low Disk Space");
    // The third button's text was null, so it is not recorded as a choice.
    ASSERT_EQ(message->mChoices.size(), 2u);
    EXPECT_EQ(message->mChoices[1], "Cancel");
    EXPECT_EQ(KDialogScript::GetCall(1)->mTitle, "Open File");
    EXPECT_EQ(KDialogScript::GetCall(1)->mChoices.front(), "ZEL (*.zel)");
    EXPECT_EQ(KDialogScript::GetCall(2)->mKind, KDialogKind::eForm);
    // A cancelled dialog is recorded with answer 0 but still counts as answered. That sets it
    // apart from a dialog for which the script had nothing.
    EXPECT_EQ(KDialogScript::GetCall(3)->mAnswer, 0);
    EXPECT_TRUE(KDialogScript::GetCall(3)->mAnswered);
}

TEST_F(PluginHost, ADialogWithoutAScriptedAnswerFailsTheTestWithItsTitle)
{
    // The macro expects the inner statement to raise exactly one failure with this text in it. The
    // dialog itself reports that failure, naming its title in quotes, and then returns 0, so the
    // inner comparison holds and adds no second one.
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(KtDisplayMessage("Error", "text", "Ok", nullptr, nullptr, 0, 0), 0), "\"Error\"");
    // An answer of another kind is no answer: it stays for the dialog it was meant for.
    KDialogScript::AnswerMessage(1);
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(KtForm("Motion Options").ShowModal()), "\"Motion Options\"");
    EXPECT_EQ(KtDisplayMessage("Error", "text", "Ok", nullptr, nullptr, 0, 0), 1);
    // Dialogs without an answer are recorded too, marked as not answered.
    EXPECT_FALSE(KDialogScript::GetCall(0)->mAnswered);
}

TEST_F(PluginHost, ProgressCallsAreRecordedInOrder)
{
    KProgress* progress = KGetGlobalProgress(true);
    progress->Begin("ZELSDK");
    progress->SetCaption("Importing file walk.zel");
    progress->SetStepCount(3);
    progress->Step();
    progress->End();
    // Ending does not fill up the steps: three were announced, one was done, and one is reported.
    EXPECT_EQ(progress->GetStepsDone(), 1);
    EXPECT_FALSE(progress->IsRunning());
    // Progress calls go into the same record as the dialogs, with the name of the call as title
    // and its argument as text; a number is recorded as its digits.
    const char* expected[][2] = {
        {"Begin", "ZELSDK"}, {"Caption", "Importing file walk.zel"}, {"Steps", "3"}, {"Step", ""}, {"End", ""}};
    ASSERT_EQ(KDialogScript::GetCallCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(KDialogScript::GetCall(i)->mTitle, expected[i][0]);
        EXPECT_EQ(KDialogScript::GetCall(i)->mText, expected[i][1]);
    }
}

// ---- Curves, models and takes ----------------------------------------------------------

TEST_F(PluginHost, AHostCurveFilledFromAnSdkCurvesKeyBlocksEvaluatesTheSame)
{
    // The SDK's curves need their shared storage before the first one is created. The names with
    // sdk:: belong to the SDK; KFCurve and KTime without it are the host's own.
    ASSERT_TRUE(sdk::KFCurve::AllocateGlobals());
    std::unique_ptr<sdk::KFCurve, void (*)(sdk::KFCurve*)> source(sdk::KFCurveCreate(),
                                                                  [](sdk::KFCurve* curve) { curve->Destroy(); });
    // More keys than one block holds, of every interpolation.
    const unsigned interpolations[] = {sdk::KFCURVE_INTERPOLATION_CUBIC, sdk::KFCURVE_INTERPOLATION_LINEAR,
                                       sdk::KFCURVE_INTERPOLATION_CONSTANT};
    // Keys stand a tenth of a second apart, from 0 to 4.9 seconds. Every seventh one, beginning
    // with 3, is a TCB key; the others take cubic, linear and constant in turn by i % 3.
    for (int i = 0; i < 50; ++i) {
        sdk::KFCurveKey key;
        const sdk::KTime time(KTime::kOneSecond / 10 * i);
        if (i % 7 == 3)
            key.SetTCB(time, std::sin(i * 0.7f) * 10.0f, 0.2f, -0.3f, 0.1f);
        else
            key.Set(time, std::sin(i * 0.7f) * 10.0f, interpolations[i % 3], sdk::KFCURVE_TANGEANT_USER, 0.5f, -1.0f);
        ASSERT_GE(source->KeyAdd(time, key), 0);
    }
    source->SetPreExtrapolation(sdk::KFCURVE_EXTRAPOLATION_REPETITION);

    KFCurve host;
    // The host receives the SDK's key blocks as untyped pointers, so both sides have to agree on
    // the layout of a block and its keys. The extrapolation is not part of the blocks and is
    // carried over separately below.
    ASSERT_TRUE(host.CopyExternalPriKeyAndAttr(reinterpret_cast<void**>(source->GetPriFCurveKeysList()),
                                               source->KeyGetCount()));
    host.SetPreExtrapolation(static_cast<int>(source->GetPreExtrapolation()));
    ASSERT_EQ(host.KeyGetCount(), 50);
    for (int i = 0; i < 100; ++i) {
        // Runs from one second before the first key to about 5.93 seconds, past the last key at
        // 4.9. This covers the repeated part in front, all kinds of interpolation and the part
        // behind. The values must be equal to the last bit, not merely close.
        const int64_t ticks = -KTime::kOneSecond + KTime::kOneSecond * 7 / 100 * i;
        EXPECT_EQ(host.Evaluate(KTime(ticks)), source->Evaluate(sdk::KTime(ticks))) << i;
    }
    // A failed copy must leave the curve as it was, with its 50 keys.
    EXPECT_FALSE(host.CopyExternalPriKeyAndAttr(nullptr, 3));
    EXPECT_EQ(host.KeyGetCount(), 50);
}

TEST_F(PluginHost, CurveEventsReachEveryCallbackInOrder)
{
    KFCurve curve;
    std::vector<int> seen;
    // Packs each event into one number, type times ten plus index, so type 5 with index 2 is seen
    // as 52. The lambda captures nothing and gets the vector through the object pointer given at
    // registration.
    const auto record = [](KFCurve*, int type, int index, void* object) {
        static_cast<std::vector<int>*>(object)->push_back(type * 10 + index);
    };
    curve.CallbackRegister(record, &seen);
    // Changing the count sends no event by itself: only the two events added by hand appear in the
    // list.
    curve.SetPostExtrapolationCount(3);
    curve.CallbackAddEvent(KFCurve::kEventExtrapolation, -1);
    curve.CallbackAddEvent(5, 2);
    EXPECT_EQ(seen, (std::vector<int>{KFCurve::kEventExtrapolation * 10 - 1, 52}));
    EXPECT_EQ(curve.GetPostExtrapolationCount(), 3);
}

TEST_F(PluginHost, AModelsGlobalMatrixFollowsItsParentAndItsOwnTransform)
{
    std::unique_ptr<KModelNull> parent(KModelNull::Create("parent"));
    std::unique_ptr<KModelNull> child(KModelNull::Create("child"));
    const double move[3] = {10, 0, 0};
    const double turn[3] = {0, 0, 90};
    const double step[3] = {0, 5, 0};
    parent->SetLclTranslation(move);
    parent->SetLclRotation(turn);
    child->SetLclTranslation(step);
    // Adding a child does not hand over ownership here; both models stay with their unique
    // pointers. The two refused calls after it would make a loop, which a walk up the parents
    // could never leave.
    ASSERT_TRUE(parent->AddChild(child.get()));
    EXPECT_FALSE(child->AddChild(parent.get()));
    EXPECT_FALSE(child->AddChild(child.get()));

    KgeAMatrix global;
    // The parent's turn takes the child's (0, 5, 0) to (-5, 0, 0), and its move by 10 brings x to
    // 5. Row 3 of the matrix holds the translation.
    child->GetTransformMatrix(global, true);
    // The child's step along y turns to -x under the parent's quarter turn about z.
    EXPECT_NEAR(global.mData[3][0], 5.0, 1e-9);
    EXPECT_NEAR(global.mData[3][1], 0.0, 1e-9);
    KgeAMatrix local;
    child->GetTransformMatrix(local, false);
    EXPECT_NEAR(local.mData[3][1], 5.0, 1e-9);

    // A rotation pivot keeps its point in place.
    const double pivot[3] = {1, 0, 0};
    child->SetVector(KTransformNode::eRotationPivot, pivot);
    const double spin[3] = {0, 0, 180};
    child->SetLclRotation(spin);
    child->GetTransformMatrix(local, false);
    // The half turn about (1, 0, 0) takes the origin to (2, 0, 0), and the child's own step then
    // adds 5 in y. Without the pivot x would stay 0.
    EXPECT_NEAR(local.mData[3][0], 2.0, 1e-9);
    EXPECT_NEAR(local.mData[3][1], 5.0, 1e-9);

    child->SetLookAt(parent.get());
    EXPECT_EQ(child->GetLookAt(), parent.get());
    // The parent goes first while the child still refers to it twice, as parent and as look-at
    // target. Both references have to be cleared, or the child would keep pointers to freed
    // memory.
    parent.reset();
    EXPECT_EQ(child->GetLookAt(), nullptr);
    EXPECT_EQ(child->GetParent(), nullptr);
}

TEST_F(PluginHost, SelectionWalksTheModelsOfTheMainScene)
{
    KEntityScene* scene = KEntity_GetMain();
    KModelNull* first = KModelNull::Create("first");
    KCamera* camera = KCameraCreate("camera", true, 7, false, false);
    scene->ObjectAdd(first);
    scene->ObjectAdd(camera);
    // Belongs to the scene but is no model, so it must not be counted in any of the sets below.
    scene->ObjectAdd(new KObject("not a model"));
    camera->SetSelected(true);
    first->SetShown(false);
    EXPECT_EQ(KModel_GetSelectionCount(), 1);
    EXPECT_EQ(KModel_GetSelectedModel(0), camera);
    EXPECT_EQ(KModel_GetSelectedObject(KCamera::ClassId), camera);
    EXPECT_EQ(KModel_GetSelectedObject(KLight::ClassId), nullptr);
    EXPECT_EQ(KModel_GetModelSet().GetCount(), 2);
    // The hidden model is missing from the display set only; the full set still has both.
    EXPECT_EQ(KModel_GetModelDisplaySet().GetCount(), 1);
    EXPECT_EQ(scene->FindObjectByName("camera"), camera);
}

TEST_F(PluginHost, TakesHoldLayersAndTheAnimationOfProperties)
{
    KScene& scene = KCore::TheOne().GetScene();
    // A scene starts with one take, which is why Walk is added at index 1.
    ASSERT_EQ(scene.TakeGetCount(), 1);
    KTake* walk = scene.CreateTake("Walk");
    EXPECT_EQ(scene.TakeAdd(walk), 1);
    EXPECT_EQ(scene.FindTake("Walk"), walk);
    EXPECT_EQ(scene.FindTake(1), walk);
    EXPECT_EQ(scene.FindTake("walk"), nullptr);
    walk->SetLocalTimeSpan(KTimeSpan(0, KTime::kOneSecond));
    EXPECT_TRUE(walk->AddLayer("Layer", 3, true));
    // Layers are known by their number: 3 is taken, so the call fails even under another name. It
    // also leaves layer 3, made current by the call before, as it is.
    EXPECT_FALSE(walk->AddLayer("Again", 3, false));
    EXPECT_EQ(walk->GetCurrentLayerID(), 3);

    KModelNull model("model");
    KProperty* rotation = model.GetLclRotationProperty();
    EXPECT_EQ(walk->GetAnimationNode(rotation, 3, false), nullptr);
    KFCurveNode* node = walk->GetAnimationNode(rotation, 3, true);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(walk->GetAnimationNode(rotation, 3, false), node);
    // The flag allows making a node, not a layer. Layer 9 does not exist, so even a request to
    // create gives null.
    EXPECT_EQ(walk->GetAnimationNode(rotation, 9, true), nullptr);
    ASSERT_EQ(node->GetCount(), 3);
    EXPECT_TRUE(node->IsRotationLayerType());
    EXPECT_STREQ(node->Get(2)->GetName(), "Z");
    // The span of the data comes from keys alone, not from the local span set above. With no key
    // there is nothing to measure, and the result is not finite.
    EXPECT_FALSE(walk->GetDataTimeSpan().IsFinite());
    node->Get(1)->FCurveGet()->KeyAdd(KTime(100), 1.0f);
    node->Get(2)->FCurveGet()->KeyAdd(KTime(900), 2.0f);
    // The span covers all curves of the take together: its start comes from the Y curve and its
    // stop from the Z curve.
    EXPECT_EQ(walk->GetDataTimeSpan().GetStart().Get(), 100);
    EXPECT_EQ(walk->GetDataTimeSpan().GetStop().Get(), 900);
    double values[3];
    EXPECT_EQ(node->Evaluate(values, 3, KTime(900)), 3);
    EXPECT_EQ(values[2], 2.0);

    walk->InitLayers();
    EXPECT_EQ(walk->GetLayerCount(), 1);
    // The take about to be destroyed is made current on purpose: the scene must fall back to its
    // first take instead of keeping a pointer to the dead one.
    scene.SetCurrentTake(walk, false);
    scene.TakeDestroy(walk);
    EXPECT_EQ(scene.GetCurrentTake(true), scene.FindTake(0));
}

namespace {

// A model the host may not fold into another.
class KFixedModel : public KModelNull
{
public:
    using KModelNull::KModelNull;
    bool IsMergeable() const override { return false; }
};

// The main scene and the merge manager are shared by all rounds of a test. A "Body" left over from
// the last round would become an unwanted namesake, and old runs would spoil the count of runs.
void ClearScene()
{
    KEntity_GetMain()->Clear();
    Object_GetMergeManager()->Clear();
}

} // namespace

// What each element job of a run does to a loaded object, with or without another object of
// its name: only a merge folds it into a namesake of its class and scene (the main one or
// another), and only a merge or a discard takes it away, with its properties.
TEST_F(PluginHost, TheMergeRunDoesTheElementJobOfEachLoadedObject)
{
    // Says where the object of the same name stands. With eOtherScene it is in another entity
    // while the loaded object is in the main one; with eBothInOtherScene both are in that other
    // entity, where a merge must still find it.
    enum Namesake
    {
        eNone,
        eSameClass,
        eOtherClass,
        eOtherScene,
        eBothInOtherScene
    };
    struct Case
    {
        KMergeInfo::EElementJob mJob;
        Namesake mNamesake;
        bool mMergeable;
        bool mStays;
        bool mFolded;
    };
    // A merge folds only when class, scene and mergeability all agree; when one of them fails, the
    // loaded object simply stays. An object that is not mergeable also stays when the job is to
    // discard it.
    const Case cases[] = {
        {KMergeInfo::eElementLoad, eSameClass, true, true, false},
        {KMergeInfo::eElementAppend, eSameClass, true, true, false},
        {KMergeInfo::eElementMerge, eSameClass, true, false, true},
        {KMergeInfo::eElementMerge, eNone, true, true, false},
        {KMergeInfo::eElementMerge, eOtherClass, true, true, false},
        {KMergeInfo::eElementMerge, eOtherScene, true, true, false},
        {KMergeInfo::eElementMerge, eBothInOtherScene, true, false, true},
        {KMergeInfo::eElementMerge, eSameClass, false, true, false},
        {KMergeInfo::eElementDiscard, eNone, true, false, false},
        {KMergeInfo::eElementDiscard, eSameClass, false, true, false},
    };
    KMergeManager* merge = Object_GetMergeManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "job " << c.mJob << ", namesake " << c.mNamesake << ", mergeable "
                                        << c.mMergeable);
        ClearScene();
        KEntity elsewhere("Elsewhere");
        KEntity& home = c.mNamesake == eBothInOtherScene ? elsewhere : *KEntity_GetMain();
        KModel* namesake = nullptr;
        if (c.mNamesake == eSameClass || c.mNamesake == eBothInOtherScene)
            namesake = new KModelNull("Body");
        else if (c.mNamesake == eOtherClass)
            namesake = new KCamera("Body");
        if (namesake)
            home.ObjectAdd(namesake);
        if (c.mNamesake == eOtherScene)
            elsewhere.ObjectAdd(new KModelNull("Body"));
        KModelNull* loaded = c.mMergeable ? new KModelNull("Body") : new KFixedModel("Body");
        home.ObjectAdd(loaded);
        // Taken before the run because the run may destroy the object. Afterwards loaded and
        // translation serve only as addresses to compare and look up, and must not be followed
        // unless the object stayed.
        const HdlKPlug handle = loaded->GetPlugHdl();
        const KProperty* translation = loaded->GetLclTranslationProperty();
        merge->Add("Body", loaded, c.mJob, KMergeInfo::eAnimationMerge);
        merge->Run();
        merge->Reset();

        bool takenAway = false;
        // The flag and the result together tell three outcomes apart: not taken away with null,
        // folded with the namesake, discarded with true and null. The answers, like the record of
        // the run, have to outlast the Reset above.
        KPlug* into = merge->GetTakenAway(loaded, takenAway);
        EXPECT_EQ(takenAway, !c.mStays);
        EXPECT_EQ(into, c.mFolded ? namesake : nullptr);
        EXPECT_EQ(handle.HKPlug(), c.mStays ? loaded : into);
        merge->GetTakenAway(translation, takenAway);
        EXPECT_EQ(takenAway, !c.mStays);
        KGenericObjectList bodies;
        // Counts the namesake and the loaded object if it stayed: 2 after an append, 1 after a
        // fold. In the eOtherScene case namesake is null, as that object is not in home, and 1 is
        // expected.
        EXPECT_EQ(home.FindAllObjectByName("Body", -1, bodies), (namesake ? 1 : 0) + (c.mStays ? 1 : 0));
        ASSERT_EQ(merge->GetRunCount(), 1);
        EXPECT_EQ(merge->GetRun(0)->at(0).GetObject(), c.mStays ? loaded : into);
    }
}

// The kept object of a merge takes the loaded one's values (making the properties it lacks),
// connections with their types, children, and, with the animation job to merge, the animation
// of its properties; handles to the loaded properties then read the kept ones.
TEST_F(PluginHost, AFoldedObjectHandsItsNamesakeWhatItHad)
{
    KScene& scene = KCore::TheOne().GetScene();
    for (bool animation : {true, false}) {
        SCOPED_TRACE(animation);
        ClearScene();
        KTake* take = scene.FindTake(0);
        // Sets one key at time 0 on the property's own node in layer 0, making node and curve as
        // needed. keyed reads that key back, or -1 if there is none, a value that neither object
        // uses.
        const auto key = [take](KProperty* property, float value) {
            take->GetAnimationNode(property, 0, true)->FCurveCreate()->KeyAdd(KTime(0), value);
        };
        const auto keyed = [take](KProperty* property) {
            KFCurveNode* node = take->GetAnimationNode(property, 0, false);
            return node && node->FCurveGet() && node->FCurveGet()->KeyGetCount() > 0 ? node->FCurveGet()->KeyGetValue(0)
                                                                                        : -1.0f;
        };
        // Created before the loaded object and not handed to the merge manager, so it is the one
        // to be kept. Its translation and key are all nines, to tell them from the loaded values.
        KModelNull* kept = Make<KModelNull>(nullptr, "Body");
        const double old[3] = {9, 9, 9};
        kept->SetLclTranslation(old);
        key(kept->GetLclTranslationProperty(), 9.0f);
        // Only the kept object has "Old", and it must survive with 4; only the loaded one has
        // "Mass", which has to be created on the kept object with 5.
        kept->PropertyCreate("Old", KDataTypeNumber::DataType, kPropertyUser)->SetDouble(4);

        KModelNull* loaded = Make<KModelNull>(nullptr, "Body");
        const double moved[3] = {1, 2, 3};
        loaded->SetLclTranslation(moved);
        key(loaded->GetLclTranslationProperty(), 1.0f);
        loaded->PropertyCreate("Mass", KDataTypeNumber::DataType, kPropertyUser)->SetDouble(5);
        KModelNull* arm = Make<KModelNull>(loaded, "Arm");
        auto* paint = new KObject("Paint");
        KEntity_GetMain()->ObjectAdd(paint);
        // Connections are tested both ways: Paint is a source of the loaded object, with type 1,
        // and the loaded object is itself a source of Group.
        loaded->ConnectSrc(paint, 1);
        auto* group = KObjectSet::Create("Group");
        KEntity_GetMain()->ObjectAdd(group);
        group->ConnectSrc(loaded);
        const HdlKPlug translation = loaded->GetLclTranslationProperty()->GetPlugHdl();

        KMergeManager* merge = Object_GetMergeManager();
        merge->Add("Body", loaded, KMergeInfo::eElementMerge,
                   animation ? KMergeInfo::eAnimationMerge : KMergeInfo::eAnimationDiscard);
        merge->Run();
        merge->Reset();

        double now[3] = {};
        kept->GetLclTranslation(now);
        // The arrays are put into vectors because comparing them directly would compare addresses.
        EXPECT_EQ(std::vector<double>(now, now + 3), std::vector<double>(moved, moved + 3));
        ASSERT_NE(kept->FindPropertyByName("Mass"), nullptr);
        EXPECT_EQ(kept->FindPropertyByName("Mass")->GetDouble(), 5);
        EXPECT_EQ(kept->FindPropertyByName("Old")->GetDouble(), 4);
        EXPECT_EQ(arm->GetParent(), kept);
        EXPECT_EQ(kept->GetConnectionType(paint), 1);
        EXPECT_TRUE(group->IsConnectedSrc(kept));
        EXPECT_EQ(translation.HKPlug(), kept->GetLclTranslationProperty());
        // Both keys stand at time 0, so merging the animation puts the loaded 1 in place of 9.
        // When the animation is discarded the old key stays, although the property's plain value
        // has still been replaced.
        EXPECT_EQ(keyed(kept->GetLclTranslationProperty()), animation ? 1.0f : 9.0f);
    }
}
