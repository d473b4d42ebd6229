// The version-6 reader's "Definitions" and "Objects" sections: the object types and property
// templates, the object records type by type through the creation table, objects made or
// cloned from references, the class a stored type chooses, and the reference list.

#include "core/kzelmemoryallocator.h"
#include "fileio/kzel.h"
#include "formats/native/kzelreaderzel6.h"
#include "formats/native/kzelreaderzel6impl.h"
#include "formats/native/kzelreaderzel7impl.h"
#include "geometry/kzelgeometry.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzelobject.h"
#include "scene/kzeldocument.h"
#include "scene/kzelnodeattribute.h"
#include "scene/kzelpose.h"
#include "scene/kzelscene.h"

#include <algorithm>
#include <set>
#include <string>

namespace zelsdk_2012_0 {

namespace {

// Turns stored object records into objects of the document. ReadDefinitions gathers the stored
// types and property templates, then ReadObjects walks those types, fills one KZel6Record per
// record and hands it to ReadObject. That picks a row of the creation table, makes the object, has
// its content read and registers it. The object map ties the steps together: a local reference
// finds only objects that were registered before it. Types without a row of their own go through
// MakeGeneric and ClassIdForStoredType, which may register a run-time class.
bool Matches(const char* wanted, const KString& value) { return !wanted || value == wanted; }

/// Letters, digits, blanks and punctuation of plain ASCII.
bool IsPrintable(const KString& text)
{
    for (size_t i = 0; i < text.GetLen(); ++i) {
        // Taken as unsigned, a byte such as 0xE9 is 233 and fails the upper bound, so text with
        // any accented or multi-byte character is refused. Empty text passes.
        const unsigned char c = static_cast<unsigned char>(text[static_cast<int>(i)]);
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

} // namespace

// Stands in for the content reader of a row that has none, and serves ReadModel and
// ReadSelectionNode when the object is not of their class.
bool KZel6PropertiesOnly(KZelReaderZel6Impl& reader, KZelObject& object, const KZel6Record&)
{
    return reader.ReadObjectProperties(&object);
}

// ---------------------------------------------------------------------------------------
// Classes of stored types

kZelClassId ClassIdForStoredType(const KString& type, const KString& subType, KZelSdkManager* manager,
                                 KZel7ClassFamily family, int& runtimeClasses)
{
    if (!manager)
        return kZelClassId();
    // These stored types go by fixed class names and are tried before any lookup by type and sub
    // type.
    const struct
    {
        const char* mType;
        const char* mClass;
    } definitions[] = {
        {"KZelProceduralGeometry", "BRXTProceduralGeometryDefinition"},
        {"KZelEnvironment", "BRXTEnvironmentDefinition"},
        {"KZelSwatchScene", "BRXTSwatchSceneDefinition"},
    };
    // The lookups run in a fixed order: the table above, the pair of type and sub type, the sub
    // type alone, the type alone. Each later one runs only while nothing valid was found.
    kZelClassId found;
    for (const auto& definition : definitions) {
        if (type == definition.mType)
            found = manager->FindClass(definition.mClass);
    }
    if (!found.IsValid())
        found = manager->FindZelFileClass(type.Buffer(), subType.Buffer());
    if (!found.IsValid() && !subType.IsEmpty())
        found = manager->FindClass(subType.Buffer());
    if (!found.IsValid() && !type.IsEmpty())
        found = manager->FindClass(type.Buffer());
    // A class that exists but lies outside the family ends the search: the caller gets an invalid
    // id, and no run-time class is registered in its place.
    if (found.IsValid())
        return KZel7IsClassOfFamily(found, family) ? found : kZelClassId();

    // A file may name any pair: only so many become classes, which stay with the process.
    if (type.IsEmpty() || !IsPrintable(type) || !IsPrintable(subType) ||
        runtimeClasses >= KZelReaderZel6Impl::kMaxRuntimeClasses)
        return kZelClassId();
    // Different pairs can give one name: "A_B" with "C" and "A" with "B_C" both become "A_B_C". An
    // empty sub type leaves a trailing underscore.
    const KString name = type + "_" + subType;
    kZelClassId registered;
    // The family decides the parent class and the creation function, so that an object of the new
    // class can be cast to what the caller expects.
    switch (family) {
    case KZel7ClassFamily::eGeometry:
        registered = manager->Internal_RegisterZelClass(name.Buffer(), KZelGeometry::ClassId,
                                                        &KZelGeometry::SdkManagerCreate, type.Buffer(), subType.Buffer());
        break;
    case KZel7ClassFamily::eAttribute:
        registered = manager->Internal_RegisterZelClass(name.Buffer(), KZelNodeAttribute::ClassId,
                                                        &KZelNodeAttribute::SdkManagerCreate, type.Buffer(),
                                                        subType.Buffer());
        break;
    case KZel7ClassFamily::eObject:
    default:
        registered = manager->Internal_RegisterZelClass(name.Buffer(), KZelObject::ClassId,
                                                        &KZelObject::SdkManagerCreate, type.Buffer(), subType.Buffer());
        break;
    }
    // Only registrations that succeed use up the allowance, which the caller keeps across calls.
    if (registered.IsValid())
        ++runtimeClasses;
    // A class of that name made for another pair keeps it: the pair then finds nothing new.
    const kZelClassId usable = manager->FindZelFileClass(type.Buffer(), subType.Buffer());
    return KZel7IsClassOfFamily(usable, family) ? usable : kZelClassId();
}

// ---------------------------------------------------------------------------------------
// References

Zel6TypeReadReferences::~Zel6TypeReadReferences() { Clear(); }

// Null strings are stored as empty ones. The result is the entry's index, 0 for the first.
// Duplicate names are kept, and FindReference answers with the earliest.
int Zel6TypeReadReferences::AddReference(bool external, const char* name, const char* objectName,
                                         const char* documentName, const char* documentPath)
{
    Entry entry;
    entry.mExternal = external;
    entry.mName = name ? name : "";
    entry.mObjectName = objectName ? objectName : "";
    entry.mDocumentName = documentName ? documentName : "";
    entry.mDocumentPath = documentPath ? documentPath : "";
    mEntries.push_back(entry);
    return static_cast<int>(mEntries.size()) - 1;
}

// The result is 0 in every case; ask AllReferencesResolved or FindReference for the outcome.
// Entries count as external if the caller says so or if the two documents have different roots.
int Zel6TypeReadReferences::ResolveReferences(KZelDocument* documentRead, KZelDocument* searched, bool external)
{
    if (!documentRead || !searched)
        return 0;
    std::vector<KZelDocument*> walked;
    Resolve(searched, external || documentRead->GetRootDocument() != searched->GetRootDocument(), walked);
    return 0;
}

void Zel6TypeReadReferences::Resolve(KZelDocument* searched, bool external, std::vector<KZelDocument*>& walked)
{
    // Documents may hold each other in a circle: each is walked once.
    if (std::find(walked.begin(), walked.end(), searched) != walked.end())
        return;
    walked.push_back(searched);
    // The path belongs to the document being walked, so it is fetched once and holds for all
    // objects directly inside it.
    const KString path = searched->GetPathToRootDocument();
    for (int i = 0; i < searched->GetSrcObjectCount(); ++i) {
        KZelObject* object = searched->GetSrcObject(i);
        if (!object)
            continue;
        // An inner document is walked first and then still compared below, because a reference may
        // name the document object itself.
        if (KZelDocument* inner = KZelCheckedCast<KZelDocument>(object))
            Resolve(inner, external, walked);
        const KString name = object->GetNameWithNameSpacePrefix();
        // The loop does not stop at a match, since several entries may name the same object. If
        // several objects match one entry, the last one walked stays.
        for (Entry& entry : mEntries) {
            if (entry.mDocumentPath == path && entry.mObjectName == name) {
                entry.mObject = object;
                // The walk's own flag replaces the one given to AddReference.
                entry.mExternal = external;
            }
        }
    }
}

// A null name is looked up as an empty one. A found entry may still carry a null object when it
// has not been resolved. On failure objectName keeps what the caller had in it.
bool Zel6TypeReadReferences::FindReference(const char* name, KString& objectName, bool& external,
                                           KZelObject*& object) const
{
    for (const Entry& entry : mEntries) {
        if (entry.mName == (name ? name : "")) {
            objectName = entry.mObjectName;
            external = entry.mExternal;
            object = entry.mObject;
            return true;
        }
    }
    external = false;
    object = nullptr;
    return false;
}

// Local entries do not count here, because ReadObjects looks them up by name in the object map. An
// empty list counts as resolved.
bool Zel6TypeReadReferences::AllReferencesResolved() const
{
    return std::none_of(mEntries.begin(), mEntries.end(),
                        [](const Entry& entry) { return entry.mExternal && !entry.mObject; });
}

void Zel6TypeReadReferences::Clear()
{
    while (!mEntries.empty())
        mEntries.pop_back();
}

// ---------------------------------------------------------------------------------------
// The object map

void KZelReaderZel6Impl::Register(const KString& fullName, KZelObject* object)
{
    // Null is never stored, so a null from FindObject means that no object is known under that
    // name.
    if (object)
        mObjectMap.Insert(fullName, object);
}

KZelObject* KZelReaderZel6Impl::FindObject(const KString& fullName) const
{
    const auto* record = mObjectMap.Find(fullName);
    return record ? record->GetValue() : nullptr;
}

// ---------------------------------------------------------------------------------------
// Definitions and templates

bool KZelReaderZel6Impl::ReadDefinitions(std::vector<KString>& types)
{
    // The callback passes true so that templates also take the properties flagged for node
    // attributes.
    mTemplates.ReadDefinitions(*mZel, mManager, types,
                               [this](KZelObject& made) { return ReadPropertyBlock(&made, mZel, true); });
    return true;
}

// ---------------------------------------------------------------------------------------
// Objects

KZelObject* KZelReaderZel6Impl::CreateOrCloneFromReference(const kZelClassId& classId, const char* classNameHint,
                                                           const KZel6Record& record)
{
    return mTemplates.CreateOrClone(mManager, classId, classNameHint, record.mName, record.mReferenced);
}

KZelObject* KZelReaderZel6Impl::MakeGeneric(const KZel6Record& record, KZel7ClassFamily family)
{
    // The running count of run-time classes lives in the reader, so the limit covers all records
    // it reads.
    const kZelClassId classId = ClassIdForStoredType(record.mType, record.mSubType, &mManager, family, mRuntimeClasses);
    if (!classId.IsValid())
        return nullptr;
    KZelObject* source = KZel7CloneSource(record.mReferenced);
    // A referenced object of another class is not cloned; the record then gets a fresh object
    // below.
    if (source && source->Is(classId)) {
        if (KZelObject* made = KZel7CloneOrSelf(*source, record.mName, nullptr)) {
            mTemplates.Apply(made);
            return made;
        }
    }
    // Made through the manager, so that the object has its run-time class and is listed.
    KZelObject* made = mManager.CreateNewObjectFromClassId(classId, record.mName.Buffer());
    mTemplates.Apply(made);
    return made;
}

bool KZelReaderZel6Impl::ReadObjects(KZelDocument* document, const std::vector<KString>& types,
                                     Zel6TypeReadReferences& references)
{
    KZel& zel = *mZel;
    // A missing or empty section is no error: the file just has no objects.
    if (!zel.FieldReadBegin("Objects"))
        return true;
    if (!zel.FieldReadBlockBegin()) {
        zel.FieldReadEnd();
        return true;
    }
    // Records are read grouped by type in the order of the list, not in file order. A record can
    // therefore clone a local object only if that object's type comes earlier, or if it has a
    // lower index within the same type.
    for (const KString& type : types) {
        const int count = zel.FieldGetInstanceCount(type.Buffer());
        for (int i = 0; i < count; ++i) {
            if (!zel.FieldReadBegin(type.Buffer(), i))
                break;
            KZel6Record record;
            record.mDocument = document;
            record.mReferences = &references;
            record.mType = type;
            // Each FieldReadS takes the next value of the field, so the order is fixed: full name,
            // sub type, the "ReferenceTo" mark, reference name.
            record.mFullName = zel.FieldReadS();
            record.mName = KZelObject::StripPrefix(record.mFullName.Buffer());
            record.mSubType = zel.FieldReadS();
            if (KString(zel.FieldReadS()) == "ReferenceTo") {
                const KString referenceName(zel.FieldReadS());
                KString objectName;
                bool external = false;
                KZelObject* object = nullptr;
                if (references.FindReference(referenceName.Buffer(), objectName, external, object))
                    record.mReferenced = external ? object : FindObject(objectName);
            }
            // A record without a block makes no object, but its field is still closed so that the
            // next index can be opened.
            if (zel.FieldReadBlockBegin()) {
                ReadObject(record);
                zel.FieldReadBlockEnd();
            }
            zel.FieldReadEnd();
        }
    }
    zel.FieldReadBlockEnd();
    zel.FieldReadEnd();
    return true;
}

void KZelReaderZel6Impl::ReadObject(const KZel6Record& record)
{
    const bool scene = KZelCheckedCast<KZelScene>(record.mDocument) != nullptr;
    int count = 0;
    const KZel6ReadFamily* rows = KZel6ReadFamilies::Objects(count);
    const KZel6ReadFamily* row = nullptr;
    // The first row that fits wins, so specific rows have to stand before general ones. A null
    // type or sub type in a row matches any value.
    for (int i = 0; i < count && !row; ++i) {
        const KZel6ReadFamily& candidate = rows[i];
        if (!Matches(candidate.mType, record.mType) || !Matches(candidate.mSubType, record.mSubType))
            continue;
        // Outside a scene the two scopes differ: this one drops the record altogether, the next
        // lets a later row take it.
        if (!scene && candidate.mScope == KZel6Scope::eSceneElseSkip)
            return;
        if (!scene && candidate.mScope == KZel6Scope::eSceneElseLater)
            continue;
        row = &candidate;
    }
    // The table ends with the generic row, which every record matches.
    if (!row)
        return;
    KZelObject* object = nullptr;
    // A row's own maker comes first, then its class id, and only a row with neither leaves the
    // class to the stored type.
    if (row->mMake)
        object = row->mMake(*this, record);
    else if (row->mClassId)
        object = CreateOrCloneFromReference(*row->mClassId, row->mClassNameHint, record);
    else
        object = MakeGeneric(record, record.mType == "Geometry" ? KZel7ClassFamily::eGeometry : KZel7ClassFamily::eObject);
    if (!object)
        return;
    const bool read = (row->mContent ? row->mContent : &KZel6PropertiesOnly)(*this, *object, record);
    // A failed read matters only for rows that ask for destruction; other objects are kept and
    // registered with what was read. Destroying happens before registration, so the object map
    // never holds the dead pointer.
    if (!read && row->mDestroyOnFailure) {
        object->Destroy();
        return;
    }
    KZelDocument* document = record.mDocument;
    switch (row->mRegistration) {
    case KZel6Registration::eRegisterAndConnect:
        Register(record.mFullName, object);
        // The document must not become its own source, should the row's maker hand back the
        // document itself.
        if (document && object != document)
            document->GetRootProperty().ConnectSrcObject(object);
        break;
    case KZel6Registration::eRegister:
        Register(record.mFullName, object);
        break;
    case KZel6Registration::eRegisterAsGeometry:
        Register(record.mFullName, object);
        // A scene takes geometry through AddGeometry, any other document through a plain
        // connection to its root property.
        if (KZelScene* asScene = KZelCheckedCast<KZelScene>(document))
            asScene->AddGeometry(KZelCheckedCast<KZelGeometry>(object));
        else if (document)
            document->GetRootProperty().ConnectSrcObject(object);
        break;
    // Poses do not enter the object map, so neither references nor connections can find them by
    // name.
    case KZel6Registration::eAddPose:
        if (KZelScene* asScene = KZelCheckedCast<KZelScene>(document))
            asScene->AddPose(KZelCheckedCast<KZelPose>(object));
        break;
    case KZel6Registration::eNone:
        break;
    }
}

} // namespace zelsdk_2012_0
