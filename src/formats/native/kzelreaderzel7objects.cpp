// The version-7 reader's "Documents" and "Objects" sections: the documents of the file, the
// object records type by type through the dispatch table, the objects made or cloned for
// them, and the ids under which the connections find them.

#include "fileio/kzel.h"
#include "formats/native/kzelreaderzel7.h"
#include "formats/native/kzelnativereader.h"
#include "formats/native/kzelreaderzel7impl.h"
#include "io/kzelreader.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzelobject.h"
#include "scene/kzeldocument.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodeattribute.h"
#include "scene/kzelscene.h"
#include "core/kzelprogress.h"

#include <algorithm>

namespace zelsdk_2012_0 {

namespace {

// Two passes build the id map. ReadDocuments registers each document it gets under its file id,
// along with its root node where one is given; ReadObjects then walks the type list in dependency
// order, turns each record into a KZel7Record and hands it to ReadObject, which picks a table row,
// makes or clones the object, reads its content and registers it. Documents come first because a
// record's "Doc" id is looked up among the registered ids. mObjectIds and mObjectToId mirror each
// other and are changed together by RegisterObject and ForgetObject. Cancelling goes through
// mCanceled, which ends the record loops but still closes open fields.
bool Matches(const char* wanted, const KString& value) { return !wanted || value == wanted; }

} // namespace

bool KZel7PropertiesOnly(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record&)
{
    return reader.ReadObjectProperties(&object);
}

// ---------------------------------------------------------------------------------------
// Ids

void KZelReaderZel7Impl::RegisterObject(int64_t id, KZelObject* object)
{
    if (!object)
        return;
    // The first pair stays: a later record of the same id, or the same object, adds none.
    if (mObjectIds.count(id) || mObjectToId.Find(object))
        return;
    mObjectIds.emplace(id, object);
    mObjectToId.Emplace(object, id);
}

// The connection does not depend on the registration: an object whose id was already taken gets no
// new map entry but is still connected to its container. A null on either side, or an object that
// is its own container, makes no connection.
void KZelReaderZel7Impl::RegisterAndConnectObject(int64_t id, KZelObject* object, KZelObject* container)
{
    RegisterObject(id, object);
    if (object && container && object != container)
        container->GetRootProperty().ConnectSrcObject(object);
}

void KZelReaderZel7Impl::ForgetObject(const KZelObject* object)
{
    const int64_t* found = mObjectToId.Find(object);
    if (!found)
        return;
    const auto id = mObjectIds.find(*found);
    // The forward entry goes only if it still names this object, so an id bound to another object
    // is left alone. The reverse entry is erased last because found points into that map.
    if (id != mObjectIds.end() && id->second == object)
        mObjectIds.erase(id);
    mObjectToId.Erase(object);
}

KZelObject* KZelReaderZel7Impl::FindObject(int64_t id) const
{
    // Id 0 stands for the scene's root node whenever there is a scene, ahead of anything
    // registered under 0. Without a scene it is looked up like other ids.
    if (id == 0 && mScene)
        return mScene->GetRootNode();
    const auto found = mObjectIds.find(id);
    return found == mObjectIds.end() ? nullptr : found->second;
}

// Drops map entries whose objects are no longer in the manager's live list, so that later lookups
// by id or node name cannot return a dangling pointer. The stored pointers are compared as keys
// and not dereferenced here.
void KZelReaderZel7Impl::ForgetDestroyedObjects()
{
    const KPointerMap<KZelObject, bool> alive = KZelNativeLiveObjects(mManager);
    // Collected first and erased afterwards, because ForgetObject changes the very map that
    // ForEach is walking.
    std::vector<const KZelObject*> gone;
    mObjectToId.ForEach([&](const KZelObject* object, int64_t) {
        if (!alive.Find(object))
            gone.push_back(object);
    });
    for (const KZelObject* object : gone)
        ForgetObject(object);
    for (auto it = mNodeNames.begin(); it != mNodeNames.end();)
        it = alive.Find(it->second) ? std::next(it) : mNodeNames.erase(it);
}

// ---------------------------------------------------------------------------------------
// Making objects

KZelObject* KZel7CloneSource(KZelObject* referenced)
{
    // A referenced document yields null, so the caller makes a new object and does not clone a
    // whole document.
    return referenced && !KZelCheckedCast<KZelDocument>(referenced) ? referenced : nullptr;
}

// Returns a reference clone under the record's name, or the source itself when its content is not
// loaded and cannot be loaded. In that second case the source keeps its own name and its class is
// not compared with classId. Null means cloning failed or gave the wrong class.
KZelObject* KZel7CloneOrSelf(KZelObject& source, const KString& name, const kZelClassId* classId)
{
    if (!source.ContentIsLoaded() && source.ContentLoad() == 0)
        return &source;
    KZelObject* clone = source.Clone(KZelObject::eZelCloneReference, nullptr);
    // A clone of the wrong class is destroyed here, since the caller gets null and could not
    // release it.
    if (clone && classId && !clone->Is(*classId)) {
        clone->Destroy();
        clone = nullptr;
    }
    if (clone) {
        clone->SetInitialName(name.Buffer());
        clone->SetName(name.Buffer());
    }
    return clone;
}

KZelObject* KZelReaderZel7Impl::CreateOrClone(const kZelClassId& classId, const char* classNameHint,
                                              const KZel7Record& record)
{
    return mTemplates.CreateOrClone(mManager, classId, classNameHint, record.mName, record.mReferenced);
}

// Takes the class from the record's type and subtype, registering it if needed, and gives null
// when no valid class results. A usable referenced source is preferred; if it is missing, of
// another family or cannot be cloned, a new object is created. Either way the template values go
// on before the record's own properties are read, so that the record can override them.
KZelObject* KZelReaderZel7Impl::MakeGeneric(const KZel7Record& record, KZel7ClassFamily family)
{
    const kZelClassId classId = FindOrRegisterClass(record.mType, record.mSubType, family);
    if (!classId.IsValid())
        return nullptr;
    KZelObject* source = KZel7CloneSource(record.mReferenced);
    if (source && KZel7IsClassOfFamily(source->GetRuntimeClassId(), KZel7ClassFamily::eObject)) {
        if (KZelObject* made = KZel7CloneOrSelf(*source, record.mName, nullptr)) {
            mTemplates.Apply(made);
            return made;
        }
    }
    // Made through the manager, so that the object has its run-time class and is listed.
    KZelObject* made = mManager.CreateNewObjectFromClassId(classId, record.mName.Buffer());
    if (made)
        mTemplates.Apply(made);
    return made;
}

// ---------------------------------------------------------------------------------------
// Documents

void KZelReaderZel7Impl::RegisterRootNode(KZelObject* document, int64_t id)
{
    // A scene already owns a root node, so that one takes the id; another kind of document gets a
    // new node named "RootNode" to stand in for it.
    if (KZelScene* scene = KZelCheckedCast<KZelScene>(document)) {
        RegisterObject(id, scene->GetRootNode());
    } else if (document) {
        RegisterObject(id, KZelNode::Create(document, "RootNode"));
    }
}

bool KZelReaderZel7Impl::ReadDocuments(KZelDocument* document)
{
    KZel& zel = *mZel;
    // A missing section is accepted, whereas a section that is present with a count below 1 is
    // reported as corrupted. The count is not the loop bound: records are read for as long as
    // "Document" fields are found.
    if (!zel.FieldReadBegin("Documents"))
        return true;
    const bool block = zel.FieldReadBlockBegin();
    const int count = block ? zel.FieldReadI("Count", 0) : 0;
    bool result = count >= 1;
    if (!result)
        mError.SetLastErrorID(KZelReader::eFileCorrupted);
    for (bool first = true; result && zel.FieldReadBegin("Document"); first = false) {
        const int64_t id = zel.FieldReadLL();
        const KString name(zel.FieldReadS());
        const KString className(zel.FieldReadS());
        const bool inner = zel.FieldReadBlockBegin();
        // -1 marks a document without a root node id, which also covers a record with no block. It
        // decides both what CreateDeclaredDocument is told and whether a root node is registered.
        const int64_t rootId = inner ? zel.FieldReadLL("RootNode", -1) : -1;
        KZelDocument* read = document;
        // The first record describes the document the caller passed in, which is just renamed;
        // later records create further documents.
        if (first) {
            document->SetInitialName(name.Buffer());
            document->SetName(name.Buffer());
        } else {
            read = CreateDeclaredDocument(className, name, rootId != -1);
        }
        if (!read) {
            result = false;
        } else {
            RegisterObject(id, read);
            if (rootId != -1)
                RegisterRootNode(read, rootId);
            if (inner) {
                result = ReadObjectProperties(read);
                if (result) {
                    if (KZelDocumentInfo* info = ReadSceneInfo())
                        read->SetDocumentInfo(info);
                }
            }
        }
        // Reached after a failure too, so the block and field are closed before the loop condition
        // sees result and stops.
        if (inner)
            zel.FieldReadBlockEnd();
        zel.FieldReadEnd();
    }
    if (block)
        zel.FieldReadBlockEnd();
    zel.FieldReadEnd();
    return result;
}

// ---------------------------------------------------------------------------------------
// Objects

void KZelReaderZel7Impl::OrderObjectTypes(std::vector<KString>& types)
{
    // Each name found is moved to the very front, so the list reads backwards: NodeAttribute ends
    // up first and Video last of the six. The second loop moves names to the end in turn, so
    // Folder finishes last. For example, Folder, Model, Video, Clip becomes Model, Video, Clip,
    // Folder. Types not named keep their relative order in between.
    for (const char* name : {"Video", "Texture", "ProceduralTexture", "Material", "Model", "NodeAttribute"}) {
        const auto found = std::find(types.begin(), types.end(), KString(name));
        if (found != types.end())
            std::rotate(types.begin(), found, found + 1);
    }
    for (const char* name : {"Constraint", "TimelineX", "TimelineXTrack", "Clip", "Folder"}) {
        const auto found = std::find(types.begin(), types.end(), KString(name));
        if (found != types.end())
            std::rotate(found, found + 1, types.end());
    }
}

bool KZelReaderZel7Impl::ReadObjects(KZelObject* document, std::vector<KString>& types,
                                     KTypeReadReferences* references)
{
    KZel& zel = *mZel;
    if (!zel.FieldReadBegin("Objects"))
        return !mCanceled;
    if (!zel.FieldReadBlockBegin()) {
        zel.FieldReadEnd();
        return !mCanceled;
    }
    OrderObjectTypes(types);
    for (const KString& type : types) {
        if (mCanceled)
            break;
        const int count = zel.FieldGetInstanceCount(type.Buffer());
        for (int i = 0; i < count && !mCanceled; ++i) {
            if (!zel.FieldReadBegin(type.Buffer(), i))
                break;
            KZel7Record record;
            record.mType = type;
            record.mId = zel.FieldReadLL();
            record.mName = KZelObject::StripPrefix(zel.FieldReadS());
            record.mSubType = zel.FieldReadS();
            record.mContainer = document;
            record.mReferences = references;
            KString word(zel.FieldReadS());
            // The values after the subtype are optional and read strictly in order: "ReferenceTo"
            // with a name, then "Doc" with an id. An external reference carries its object
            // directly, while an internal one is found by id and so must have been read earlier.
            if (word == "ReferenceTo") {
                const KString referenceName(zel.FieldReadS());
                const KTypeReadReferences::Record* found = references ? references->Find(referenceName) : nullptr;
                if (found)
                    record.mReferenced = found->mExternal ? found->mObject : FindObject(found->mObjectId);
            }
            if (!word.IsEmpty() && word != "Doc")
                word = zel.FieldReadS();
            if (word == "Doc") {
                // Searched in the map directly and not through FindObject, so id 0 is not turned
                // into the root node. An unknown id, or one that is not a document, leaves the
                // passed document as container.
                const auto owner = mObjectIds.find(zel.FieldReadLL());
                if (owner != mObjectIds.end() && KZelCheckedCast<KZelDocument>(owner->second))
                    record.mContainer = owner->second;
            }
            if (zel.FieldReadBlockBegin()) {
                ReadObject(record);
                if (mProgress)
                    mCanceled = mCanceled || mProgress->IsCanceled();
                zel.FieldReadBlockEnd();
            }
            zel.FieldReadEnd();
        }
    }
    zel.FieldReadBlockEnd();
    zel.FieldReadEnd();
    return !mCanceled;
}

bool KZelReaderZel7Impl::ReadObject(const KZel7Record& record)
{
    if (record.mType == "PluginParameters")
        mReader.PluginsRead(record.mName.Buffer(), record.mSubType.Buffer());
    const bool scene = KZelCheckedCast<KZelScene>(record.mContainer) != nullptr;
    int count = 0;
    const KZel7ReadFamily* rows = KZel7ReadFamilies::Objects(count);
    const KZel7ReadFamily* row = nullptr;
    for (int i = 0; i < count && !row; ++i) {
        // The first row that fits wins, so row order matters; a null type or subtype in a row
        // matches anything. Outside a scene, eSceneElseSkip drops the record with nothing made,
        // while eSceneElseGeneric passes it on to later rows.
        const KZel7ReadFamily& candidate = rows[i];
        if (!Matches(candidate.mType, record.mType) || !Matches(candidate.mSubType, record.mSubType))
            continue;
        if (candidate.mApplies && !candidate.mApplies(*this, record))
            continue;
        if (!scene && candidate.mScope == KZel7Scope::eSceneElseSkip)
            return true;
        if (!scene && candidate.mScope == KZel7Scope::eSceneElseGeneric)
            continue;
        row = &candidate;
    }
    KZelObject* object = nullptr;
    if (!row) {
        // The last row serves as the fallback and supplies the content reader and registration,
        // though its own way of making objects is bypassed.
        row = &rows[count - 1];
        object = MakeGeneric(record, KZel7ClassFamily::eObject);
    } else if (row->mMake) {
        object = row->mMake(*this, record);
    } else if (row->mClassId) {
        object = CreateOrClone(*row->mClassId, row->mClassNameHint, record);
    } else {
        object = MakeGeneric(record, record.mType == "Geometry" ? KZel7ClassFamily::eGeometry
                                                                : KZel7ClassFamily::eObject);
    }
    // A record that yields no object is passed over and still counts as success, so one unknown
    // record does not stop the file.
    if (!object)
        return true;
    const bool read = (row->mContent ? row->mContent : &KZel7PropertiesOnly)(*this, *object, record);
    // Without mDestroyOnFailure a partly read object is kept and registered. A destroyed one
    // returns before the switch below, so it gets no id there.
    if (!read && row->mDestroyOnFailure) {
        object->Destroy();
        return true;
    }
    switch (row->mRegistration) {
    case KZel7Registration::eRegisterAndConnect:
        RegisterAndConnectObject(record.mId, object, record.mContainer);
        break;
    case KZel7Registration::eRegister:
        RegisterObject(record.mId, object);
        break;
    case KZel7Registration::eNone:
        break;
    }
    return true;
}

// Gives back the attribute without registering it, or null for id 0 or when nothing could be made.
// The order is fixed: set-up, mBefore, properties, mAfter. A matching row without a class id makes
// a generic attribute but still runs its mBefore and mAfter steps.
KZelObject* KZelReaderZel7Impl::ReadNodeAttribute(const KZel7Record& record)
{
    if (record.mId == 0)
        return nullptr;
    int count = 0;
    const KZel7AttributeReadFamily* rows = KZel7ReadFamilies::NodeAttributes(count);
    const KZel7AttributeReadFamily* row = nullptr;
    for (int i = 0; i < count && !row; ++i) {
        if (Matches(rows[i].mSubType, record.mSubType))
            row = &rows[i];
    }
    KZelObject* attribute = nullptr;
    if (row && row->mClassId) {
        attribute = CreateOrClone(*row->mClassId, row->mClassNameHint, record);
        if (attribute && row->mSetUp)
            row->mSetUp(*attribute);
    } else {
        attribute = MakeGeneric(record, KZel7ClassFamily::eAttribute);
    }
    if (!attribute)
        return nullptr;
    if (row && row->mBefore)
        row->mBefore(*this, *attribute, record);
    ReadObjectProperties(attribute);
    if (row && row->mAfter)
        row->mAfter(*this, *attribute, record);
    return attribute;
}

} // namespace zelsdk_2012_0
