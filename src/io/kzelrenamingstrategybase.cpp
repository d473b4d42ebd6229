/*
 * Gives scene objects names that a target format can hold, and undoes this after reading. The
 * scene methods here choose a class list and flags; EncodeObjects or DecodeObjects then wraps each
 * name in a KName, hands it to the strategy's virtual string method and writes name and namespace
 * back to the object. Encoders that need distinct names end in MakeUnique, which consults and
 * fills the registry mNameSet. The registry outlives a single call, so without CleanUp a second
 * encoding finds the names of the first already taken.
 */
#include "io/kzelrenamingstrategybase.h"

#include "core/kzelmemoryallocator.h"
#include "io/kzelnameregistry.h"
#include "io/kzelrenamingstrategyutilities.h"
#include "io/kzelscenewalk.h"
#include "scene/kname.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <atomic>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

/// The count of the "SCENE" rule: one per process, from 1 on, never reset.
std::atomic<int> sSceneCount{1};

/// The names of the node's ancestors below the root node, the outermost first, run together.
KString ParentPath(KZelNode* node, const KZelNode* root)
{
    std::vector<const char*> names;
    // The walk goes from the nearest ancestor outwards, so the names are joined in reverse: for
    // root, A, B, node the result is "AB".
    for (KZelNode* parent = node->GetParent(); parent && parent != root; parent = parent->GetParent())
        names.push_back(parent->GetName());
    KString path;
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        path += *it;
    return path;
}

} // namespace

KZelRenamingStrategyBase::KZelRenamingStrategyBase() : KZelRenamingStrategyBase(':') {}

KZelRenamingStrategyBase::KZelRenamingStrategyBase(char nameSpaceSymbol)
    : mNameSpaceSymbol(nameSpaceSymbol), mNameSet(ZelSdkAllocObject<KZelNameRegistry>())
{
}

KZelRenamingStrategyBase::~KZelRenamingStrategyBase()
{
    // In a destructor this reaches the base version, even if a derived class overrides CleanUp.
    CleanUp();
    ZelSdkFreeObject(mNameSet);
}

void KZelRenamingStrategyBase::CleanUp()
{
    if (mNameSet)
        mNameSet->Clear();
}

bool KZelRenamingStrategyBase::EncodeObjects(KZelScene* scene, EClassList list, bool skipShapes, bool parentPaths)
{
    if (!scene)
        return false;
    bool renamed = false;
    for (const kZelClassId* classId : list == eListA ? SceneClassesA() : SceneClassesB()) {
        const bool attributes = classId == &KZelNodeAttribute::ClassId;
        const bool nodes = classId == &KZelNode::ClassId;
        ForEachSceneObject(scene, *classId, [&](KZelObject* object) {
            // Leaves only this object out; its name is not registered either, so it cannot make a
            // later name count as repeated.
            if (skipShapes && attributes && IsShapeObject(object))
                return;
            KName name(object->GetNameWithoutNameSpacePrefix().Buffer());
            if (parentPaths && nodes)
                name.SetParentName(ParentPath(static_cast<KZelNode*>(object), scene->GetRootNode()).Buffer());
            // The call stands before the "||" so that it runs for every object, even once renamed
            // is true.
            renamed = EncodeString(name, false) || renamed;
            object->SetName(name.GetCurrentName());
            object->SetNameSpace(name.GetNameSpace());
        });
    }
    return renamed;
}

bool KZelRenamingStrategyBase::DecodeObjects(KZelScene* scene, EClassList list)
{
    if (!scene)
        return false;
    bool renamed = false;
    for (const kZelClassId* classId : list == eListA ? SceneClassesA() : SceneClassesB()) {
        ForEachSceneObject(scene, *classId, [&](KZelObject* object) {
            KName name(object->GetNameWithoutNameSpacePrefix().Buffer());
            renamed = DecodeString(name) || renamed;
            object->SetNameSpace(name.GetNameSpace());
            object->SetName(name.GetCurrentName());
        });
    }
    return renamed;
}

bool KZelRenamingStrategyBase::MakeUnique(KName& name, const KString& keyPrefix)
{
    KString current(name.GetCurrentName());
    bool renamed = false;
    // The key carries the prefix but the name does not: with prefixes "A" and "B", two objects
    // "Cube" are looked up as "ACube" and "BCube" and both keep their name.
    SNameEntry* given = mNameSet ? mNameSet->FindExact((keyPrefix + current).Buffer()) : nullptr;
    if (given) {
        current = mNameSet->NextFreeDuplicate(*given, current.Buffer(), keyPrefix.Buffer());
        name.SetCurrentName(current.Buffer());
        renamed = true;
    }
    // A zero symbol turns the namespace split off.
    const int separator = mNameSpaceSymbol ? current.ReverseFind(mNameSpaceSymbol) : -1;
    // The last separator counts: "a:b:c" gives the namespace "a:b".
    if (separator >= 0)
        name.SetNameSpace(current.Left(static_cast<size_t>(separator)).Buffer());
    // The final name is registered, so a later object that already bears a counted name is seen as
    // a repetition too.
    if (mNameSet)
        mNameSet->Add((keyPrefix + current).Buffer());
    return renamed;
}

bool KZelRenamingStrategyBase::DecodeMarks(KName& name, bool letterCase)
{
    KString text(name.GetCurrentName());
    const bool count = KZelRenamingStrategyUtilities::DecodeDuplicate(text);
    // Works on the text left by the count's removal, which keeps a case record behind it:
    // "Cube_ncl1_2_ncl2_ul1" becomes "Cube_ncl2_ul1", then "cube".
    const bool decodedCase = letterCase && KZelRenamingStrategyUtilities::DecodeCaseInsensitive(text);
    if (count || decodedCase)
        name.SetCurrentName(text.Buffer());
    return count || decodedCase;
}

// ---------------------------------------------------------------------------------------------

bool KZelRenamingStrategyStandard::DecodeScene(KZelScene* scene) { return DecodeObjects(scene, eListA); }
bool KZelRenamingStrategyStandard::EncodeScene(KZelScene* scene) { return EncodeObjects(scene, eListA, false, false); }
bool KZelRenamingStrategyStandard::DecodeString(KName& name) { return DecodeMarks(name, true); }
// The empty prefix puts objects of all classes into one set of names.
bool KZelRenamingStrategyStandard::EncodeString(KName& name, bool) { return MakeUnique(name, KString()); }

bool KZelRenamingStrategyZel6::EncodeScene(KZelScene* scene) { return EncodeObjects(scene, eListA, true, false); }

bool KZelRenamingStrategyZel6::EncodeString(KName& name, bool alternative)
{
    bool renamed = false;
    if (!alternative && KString(name.GetCurrentName()).Upper() == "SCENE") {
        KString marked(name.GetCurrentName());
        // fetch_add returns the value before the increment, so the first "Scene" of the process
        // becomes "Scene_ncl1_1"; being atomic, it never hands two threads the same count.
        KZelRenamingStrategyUtilities::EncodeDuplicate(marked, sSceneCount.fetch_add(1));
        name.SetCurrentName(marked.Buffer());
        renamed = true;
    }
    // The marked name still passes through the registry, and the call comes first so that "||"
    // cannot skip it.
    return KZelRenamingStrategyStandard::EncodeString(name, alternative) || renamed;
}

bool KZelRenamingStrategyAnimora::DecodeString(KName& name) { return DecodeMarks(name, false); }

// ---------------------------------------------------------------------------------------------

bool KZelRenamingStrategyTamo::DecodeScene(KZelScene* scene) { return DecodeObjects(scene, eListB); }
bool KZelRenamingStrategyTamo::EncodeScene(KZelScene* scene) { return EncodeObjects(scene, eListB, true, true); }

bool KZelRenamingStrategyTamo::DecodeString(KName& name)
{
    KString text(name.GetCurrentName());
    KZelRenamingStrategyUtilities::DecodeNonAlpha(text);
    name.SetCurrentName(text.Buffer());
    text = name.GetCurrentName();
    const bool count = KZelRenamingStrategyUtilities::DecodeDuplicate(text);
    if (count)
        name.SetCurrentName(text.Buffer());
    // The answer speaks for the count alone; decoded character codes do not affect it.
    return count;
}

bool KZelRenamingStrategyTamo::EncodeString(KName& name, bool alternative)
{
    KString text(name.GetCurrentName());
    if (!text.IsEmpty() && text[static_cast<int>(text.GetLen()) - 1] == ':') {
        // A closing ':' would read as an empty name in a namespace: it is coded with the
        // part before it.
        const KString body = text.Left(text.GetLen() - 1);
        // For "a:b:" the head is "a:" and the part "b:", which is coded as "bZELASC058", giving
        // "a:bZELASC058".
        const int last = body.ReverseFind(':');
        const KString head = last >= 0 ? text.Left(static_cast<size_t>(last) + 1) : KString();
        KString part = (last >= 0 ? body.Mid(static_cast<size_t>(last) + 1) : body) + ":";
        KZelRenamingStrategyUtilities::EncodeNonAlpha(part, true, "_", true);
        text = head + part;
    }
    // Codes consist of letters and digits, so those made above pass unchanged. An empty name
    // becomes "ZELASC000", and "1a" becomes "ZELASC049a".
    KZelRenamingStrategyUtilities::EncodeNonAlpha(text, true, alternative ? "_" : "_:", true);
    name.SetCurrentName(text.Buffer());
    // Uniqueness is checked after coding, on the text that will be stored.
    return MakeUnique(name, alternative ? KString() : KString(name.GetParentName()));
}

// ---------------------------------------------------------------------------------------------

bool KZelRenamingStrategyDremor::DecodeString(KName& name)
{
    KString text(name.GetCurrentName());
    KZelRenamingStrategyUtilities::DecodeNonAlpha(text);
    name.SetCurrentName(text.Buffer());
    return true;
}

bool KZelRenamingStrategyDremor::EncodeString(KName& name, bool)
{
    KString text(name.GetCurrentName());
    // With first false, a leading digit and an empty name stay as they are; "a b" becomes
    // "aZELASC032b". The registry is not consulted, so equal names stay equal.
    KZelRenamingStrategyUtilities::EncodeNonAlpha(text, false, "_.", true);
    name.SetCurrentName(text.Buffer());
    return true;
}

} // namespace zelsdk_2012_0
