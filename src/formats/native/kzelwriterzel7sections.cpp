// The version-7 writer's sections "Documents", "References", "Definitions" and "Objects",
// with the object lists, the node-attribute dispatch, the generic objects, the embedded
// character-pose scenes and the array record helpers.

#include "core/karraytemplate.h"
#include "core/kzelprogress.h"
#include "fileio/kzel.h"
#include "formats/native/kzelwriterzel7.h"
#include "formats/native/kzelwriterzel7impl.h"
#include "geometry/kzelgeometrybase.h"
#include "geometry/kzellayerelementarray.h"
#include "io/kzelexporter.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzelcollection.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelcharacterpose.h"
#include "scene/kzelconstraint.h"
#include "scene/kzeldocument.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodeattribute.h"
#include "scene/kzelscene.h"

#include <algorithm>
#include <set>

namespace zelsdk_2012_0 {

namespace {

// Writes the main body of the file: documents and references, the definitions with their counts
// and templates, then the object records. Objects are gathered by class into lists ordered by
// reference depth, filtered, and written through record families that pair a class with a type
// word and a content function. The definitions must be collected before the objects are written,
// because WriteGenericObjects looks up mDefinitions to choose its objects. The object loops test
// mCancelled between records and end early, so the enclosing blocks are still closed. The array
// helpers at the end leave out empty arrays.
void DocumentPath(KZel& zel, const KZelDocument* document)
{
    KArrayTemplate<KZelDocument*> path;
    document->GetDocumentPathToRootDocument(path, true);
    zel.FieldWriteBegin("DocumentPath");
    for (int i = 0; i < path.GetCount(); ++i)
        zel.FieldWriteS(path[i]->GetNameOnly());
    zel.FieldWriteEnd();
}

} // namespace

// ---------------------------------------------------------------------------------------
// Documents and object lists

void KZelWriterZel7Impl::CollectDocuments(std::vector<KZelDocument*>& documents, KZelDocument* document) const
{
    // A document that is already listed is not entered again. This removes duplicates and also
    // ends the recursion when documents are connected in a circle.
    if (!document || std::find(documents.begin(), documents.end(), document) != documents.end())
        return;
    // The document is added before its children are visited, or the test above could not stop a
    // circle. It also puts the starting document at index 0, on which WriteDocumentsSection
    // relies. If A holds B and C, and B holds C as well, the list is A, B, C.
    documents.push_back(document);
    for (int i = 0; i < document->GetSrcObjectCount(KZelDocument::ClassId); ++i)
        CollectDocuments(documents, static_cast<KZelDocument*>(document->GetSrcObject(KZelDocument::ClassId, i)));
}

// Collects the objects of one class from the document and those nested in it, lowest reference
// depth first.
void KZelWriterZel7Impl::FillObjectList(KZel7ObjectList& list, KZelDocument* document, const kZelClassId& classId) const
{
    std::vector<KZelDocument*> documents;
    CollectDocuments(documents, document);
    for (KZelDocument* current : documents) {
        for (int i = 0; i < current->GetSrcObjectCount(classId); ++i) {
            KZelObject* object = current->GetSrcObject(classId, i);
            const int depth = KZelReferenceDepth(object);
            // After the last object whose depth is not greater.
            auto at = list.end();
            // The search goes back from the end past greater depths only, so objects of equal
            // depth keep the order in which they were found. Objects a, b, c, d with depths 0, 2,
            // 1, 0 end up as a, d, c, b.
            while (at != list.begin() && (at - 1)->mDepth > depth)
                --at;
            list.insert(at, {object, depth});
        }
    }
}

bool KZelWriterZel7Impl::WriteFamily(const KZel7RecordFamily& family, KZelDocument* document, bool stopAtFailure)
{
    // A cancelled write or a missing document is no failure, so callers that stop at false do not
    // take it for one.
    if (mCancelled || !document)
        return true;
    KZel7ObjectList list;
    FillObjectList(list, document, *family.mClassId);
    const KZelObject* root = mScene ? mScene->GetRootNode() : nullptr;
    bool all = true;
    for (const KZel7ListedObject& listed : list) {
        KZelObject* object = listed.mObject;
        if (mCancelled)
            break;
        // The root node is left out here because the document's entry names it by id, and internal
        // objects are not written.
        if (!object->Is(*family.mClassId) || object == root ||
            object->GetObjectFlags(KZelObject::eZelObjectFlagInternal))
            continue;
        // A family may have its own test for objects to leave out. A skipped object does not count
        // as a failure.
        if (family.mSkip && family.mSkip(*this, *object))
            continue;
        // A failed record makes the result false, but the loop goes on with the next object unless
        // stopAtFailure is set.
        if (!WriteObjectRecord(*object, family.mTypeWord, object->GetTypeName(), family.mContent)) {
            all = false;
            if (stopAtFailure)
                break;
        }
    }
    return all;
}

// ---------------------------------------------------------------------------------------
// Documents

bool KZelWriterZel7Impl::WriteDocumentsSection()
{
    std::vector<KZelDocument*> documents;
    CollectDocuments(documents, mDocument);
    // This return comes before the first field, so it leaves nothing open.
    if (documents.empty())
        return false;
    KZel& zel = *mZel;
    KZelWriteBanner(zel, " Documents Description");
    zel.FieldWriteBegin("Documents");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Count", static_cast<int>(documents.size()));
    bool written = true;
    // The loop ends at the first entry that fails, and the blocks are still closed below. Scene
    // information goes into the entries of nested documents alone: i > 0 is false for the top
    // document at index 0.
    for (size_t i = 0; i < documents.size() && written; ++i)
        written = WriteDocumentEntry(documents[i], i > 0);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return !EngineFailed() && written;
}

// ---------------------------------------------------------------------------------------
// References

bool KZelWriterZel7Impl::WriteReferencesSection()
{
    // The shared helper lays out the section, and these two callbacks give it the version-7 form
    // of a document path and of an object.
    KZelReferenceForms forms;
    forms.mDocumentPath = [](KZel& zel, const KZelDocument& document) { DocumentPath(zel, &document); };
    forms.mObject = [this](KZel& zel, KZelObject& object, bool internal) {
        zel.FieldWriteBegin("Object");
        // The id is written just for references marked internal; the others are told by name
        // alone.
        if (internal)
            zel.FieldWriteLL(GetObjectId(&object));
        zel.FieldWriteS(object.GetNameWithNameSpacePrefix());
        zel.FieldWriteEnd();
    };
    // The document and the references are dereferenced here, so both must be set before this
    // section is written.
    KZelWriteReferencesSection(*mZel, *mDocument, *mReferences, forms);
    return !EngineFailed();
}

// ---------------------------------------------------------------------------------------
// Definitions

bool KZelWriterZel7Impl::WriteDefinitionsSection()
{
    // The counts must be complete before the progress total and the "Count" field below are taken
    // from them.
    CollectDefinitions(mDocument);
    if (mProgress)
        mProgress->SetTotal(static_cast<float>(mDefinitions.GetTotalCount()));
    AdjustDefinitionFlags();
    // Progress is suspended while the definitions are written and resumed at the end. A return
    // added in between would leave it suspended for the objects.
    mProgressSuspended = true;
    KZel& zel = *mZel;
    const int plugins = mManager.GetPluginCount();
    KZelWriteBanner(zel, " Object definitions");
    zel.FieldWriteBegin("Definitions");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 100);
    // The plugins add one to the total however many there are: 40 counted objects and 3 plugins
    // give 41, while the "PluginParameters" entry itself says 3.
    zel.FieldWriteI("Count", mDefinitions.GetTotalCount() + (plugins > 0 ? 1 : 0));
    for (const KTypeDefinitionEntry& entry : mDefinitions.Entries()) {
        zel.FieldWriteBegin("ObjectType");
        zel.FieldWriteS(entry.mName);
        zel.FieldWriteBlockBegin();
        zel.FieldWriteI("Count", entry.mCount);
        // An entry without a template still gets its block, holding the count alone.
        if (entry.mTemplate)
            WritePropertyTemplate(entry.mClassId);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
    if (plugins > 0) {
        zel.FieldWriteBegin("ObjectType");
        zel.FieldWriteC("PluginParameters");
        zel.FieldWriteBlockBegin();
        zel.FieldWriteI("Count", plugins);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    mProgressSuspended = false;
    return true;
}

// ---------------------------------------------------------------------------------------
// Objects

bool KZelWriterZel7Impl::WriteObjectsSection()
{
    KZel& zel = *mZel;
    KZelWriteBanner(zel, " Object properties");
    zel.FieldWriteBegin("Objects");
    zel.FieldWriteBlockBegin();
    int count = 0;
    if (mScene) {
        mWriter.WritePluginRecords(zel);
        // With "Model" off the node attributes and weighted maps are left out, while the model
        // records below are still written.
        if (BoolOption("Model", true)) {
            WriteNodeAttributes(mDocument);
            WriteFamily(KZel7RecordFamilies::GeometryWeightedMaps(), mDocument);
        }
        // The last argument ends the models at the first failed record. The result is not used, so
        // the section goes on with the other families.
        WriteFamily(KZel7RecordFamilies::Models(), mDocument, true);
        // The call returns the first family of a table and sets count to its length, so the loop
        // must come after it. The variable is reused for the next table.
        const KZel7RecordFamily* lists = KZel7RecordFamilies::SceneLists(count);
        for (int i = 0; i < count; ++i)
            WriteFamily(lists[i], mDocument);
        if (BoolOption("Character", true)) {
            WriteCharacterPoses();
            WriteFamily(KZel7RecordFamilies::ControlSetPlugs(), mDocument);
        }
        lists = KZel7RecordFamilies::SceneListsAfterCharacters(count);
        for (int i = 0; i < count; ++i)
            WriteFamily(lists[i], mDocument);
        // Constraints have a method of their own because characters are in the same family but
        // follow another option.
        WriteConstraints();
        if (BoolOption("Animation", true))
            WriteAnimation(mDocument);
    } else {
        // A document that is no scene takes another path, which reads no options here and writes
        // its models after its node attributes.
        const KZel7RecordFamily* lists = KZel7RecordFamilies::DocumentLists(count);
        for (int i = 0; i < count; ++i)
            WriteFamily(lists[i], mDocument);
        WriteCollections(mDocument);
        WriteFamily(KZel7RecordFamilies::Thumbnails(), mDocument);
        WriteNodeAttributes(mDocument);
        WriteFamily(KZel7RecordFamilies::Models(), mDocument, true);
        WriteAnimation(mDocument);
    }
    int major = 0, minor = 0, revision = 0;
    // The settings belong to the objects section for versions whose minor number is 0, and they
    // need a scene.
    KZel::ProjectConvertVersionNumber(GetFileVersion(), major, minor, revision);
    if (minor == 0 && mScene && !mCancelled)
        WriteGlobalSettings(&mScene->GetGlobalSettings());
    // Generic objects come last, and their choice rests on the definitions and not on the tables
    // used above.
    WriteGenericObjects();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return true;
}

bool KZelWriterZel7Impl::WriteAnimation(KZelDocument* document)
{
    int count = 0;
    const KZel7RecordFamily* families = KZel7RecordFamilies::Animation(count);
    for (int i = 0; i < count; ++i) {
        // A failed family ends the animation, so the families after it in the table are not
        // written.
        if (!WriteFamily(families[i], document))
            return false;
    }
    return true;
}

void KZelWriterZel7Impl::WriteConstraints()
{
    const bool characters = BoolOption("Character", true);
    const bool constraints = BoolOption("Constraint", true);
    // With both options off nothing in the list could pass the test below, so the list is not
    // built.
    if (mCancelled || (!characters && !constraints))
        return;
    const KZel7RecordFamily& family = KZel7RecordFamilies::Constraints();
    KZel7ObjectList list;
    FillObjectList(list, mDocument, *family.mClassId);
    for (const KZel7ListedObject& listed : list) {
        if (mCancelled)
            break;
        KZelObject* object = listed.mObject;
        const bool character = KZelIsCharacter(object);
        // The ternary picks the option that applies to the object. With "Character" on and
        // "Constraint" off a character is written and a plain constraint is skipped.
        if ((character ? !characters : !constraints) || object->GetObjectFlags(KZelObject::eZelObjectFlagInternal))
            continue;
        WriteObjectRecord(*object, family.mTypeWord, object->GetTypeName(), family.mContent);
    }
}

void KZelWriterZel7Impl::WriteNodeAttributes(KZelDocument* document)
{
    if (mCancelled || !document)
        return;
    KZel7ObjectList list;
    FillObjectList(list, document, KZelNodeAttribute::ClassId);
    for (const KZel7ListedObject& listed : list) {
        if (mCancelled)
            break;
        KZelNodeAttribute* attribute = KZelCheckedCast<KZelNodeAttribute>(listed.mObject);
        if (attribute && !attribute->GetObjectFlags(KZelObject::eZelObjectFlagInternal))
            WriteNodeAttribute(*attribute);
    }
}

// Writes one attribute record: header, common content, then the content of the family that matches
// the attribute type.
bool KZelWriterZel7Impl::WriteNodeAttribute(KZelNodeAttribute& attribute)
{
    const int type = attribute.GetAttributeType();
    // An attribute of no known type is named by its class: the file name is the type word, the
    // class name the subtype, and no content is added.
    if (type == KZelNodeAttribute::eAttributeUnidentified) {
        const kZelClassId classId = attribute.GetRuntimeClassId();
        const char* word = classId.GetZelFileTypeName(false);
        // A class without a file name of its own is named after the nearest one above it.
        if (!word || !*word)
            word = classId.GetZelFileTypeName(true);
        return WriteObjectRecord(attribute, word, classId.GetName(), nullptr);
    }
    const bool model = BoolOption("Model", true);
    const KZel7AttributeFamily* found = nullptr;
    int count = 0;
    const KZel7AttributeFamily* families = KZel7RecordFamilies::NodeAttributes(count);
    // The loop stops at the first family with this type. If there is none, content stays null and
    // the record consists of its header and common content.
    for (int i = 0; i < count && !found; ++i) {
        if (families[i].mAttributeType == type)
            found = &families[i];
    }
    // A family has a second content for when "Model" is off. It comes into use for documents that
    // are no scene, since a scene then skips the attributes altogether.
    const KZel7RecordContent content = found ? (model ? found->mContent : found->mContentWithoutModel) : nullptr;
    // Geometry classes get their own type word and the other attributes share "NodeAttribute".
    const char* word = attribute.Is(KZelGeometryBase::ClassId) ? "Geometry" : "NodeAttribute";
    WriteObjectHeader(attribute, word, attribute.GetTypeName());
    KZel& zel = *mZel;
    zel.FieldWriteBlockBegin();
    bool written = WriteObjectCommon(attribute);
    if (content) {
        // Content loaded only for the write goes back where it was; content the caller had
        // loaded stays loaded.
        const bool load = !attribute.ContentIsLoaded();
        if (load)
            attribute.ContentLoad();
        // The content function stands first in the expression, so it runs even if the common
        // content failed. With the operands swapped the record would then lack it.
        written = content(*this, attribute) && written;
        // A shape stays loaded even if it was loaded for this write.
        if (load && type != KZelNodeAttribute::eAttributeShape)
            attribute.ContentUnload();
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return written && zel.GetLastErrorID() < 0;
}

void KZelWriterZel7Impl::WriteGenericObjects()
{
    if (mCancelled)
        return;
    KZel7ObjectList list;
    // The list holds objects of every class, so the test against the definitions below is what
    // selects.
    FillObjectList(list, mDocument, KZelObject::ClassId);
    const KZelObject* root = mScene ? mScene->GetRootNode() : nullptr;
    for (const KZel7ListedObject& listed : list) {
        if (mCancelled)
            break;
        KZelObject* object = listed.mObject;
        if (object == root || object->GetObjectFlags(KZelObject::eZelObjectFlagInternal))
            continue;
        // With true the name may come from a class further up, so an object of a class without its
        // own name is looked up under its ancestor's.
        const char* word = object->GetRuntimeClassId().GetZelFileTypeName(true);
        const KTypeDefinitionEntry* entry = mDefinitions.Find(word);
        // An entry that is missing, or not marked generic, means that the object is not written
        // here.
        if (entry && entry->mGeneric)
            WriteObjectRecord(*object, word, object->GetTypeName(), nullptr);
    }
}

void KZelWriterZel7Impl::WriteCollections(KZelDocument* document)
{
    // The document and the cancel flag are part of the loop condition, so a null document ends the
    // loop before it is dereferenced.
    for (int i = 0; document && !mCancelled && i < document->GetSrcObjectCount(KZelCollection::ClassId); ++i) {
        KZelObject* collection = document->GetSrcObject(KZelCollection::ClassId, i);
        // The query by class also returns objects of derived classes. Comparing the runtime class
        // keeps plain collections and drops the derived ones.
        if (collection->GetRuntimeClassId() != KZelCollection::ClassId ||
            collection->GetObjectFlags(KZelObject::eZelObjectFlagInternal))
            continue;
        WriteObjectRecord(*collection, "Collection", collection->GetTypeName(),
                          [](KZelWriterZel7Impl& writer, KZelObject& object) {
                              writer.mZel->FieldWriteI("Version", 100);
                              return writer.WriteObjectCommon(object);
                          });
    }
}

void KZelWriterZel7Impl::WriteCharacterPoses()
{
    KZel& zel = *mZel;
    // The scene is tested first in the condition, so without one the method writes nothing.
    for (int i = 0; mScene && !mCancelled && i < mScene->GetCharacterPoseCount(); ++i) {
        KZelCharacterPose* pose = mScene->GetCharacterPose(i);
        if (!pose || pose->GetObjectFlags(KZelObject::eZelObjectFlagInternal))
            continue;
        WriteObjectHeader(*pose, "Pose", pose->GetTypeName());
        zel.FieldWriteBlockBegin();
        zel.FieldWriteBegin("PoseScene");
        zel.FieldWriteBlockBegin();
        KZelNode* poseRoot = pose->GetRootNode();
        // The scene of a pose is reached through its root node. If either is missing, "PoseScene"
        // is still written, with an empty block.
        if (KZelScene* poseScene = poseRoot ? poseRoot->GetScene() : nullptr)
            WritePoseScene(*poseScene);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
}

void KZelWriterZel7Impl::WritePoseScene(KZelScene& poseScene)
{
    // The helper gets this writer's engine, so the embedded scene lands in the "PoseScene" block
    // that the caller holds open.
    KZelWritePoseScene(mManager, mIOSettings, *mZel, poseScene);
}

// ---------------------------------------------------------------------------------------
// Array records

namespace {

// The member pointer names the engine call for the element type. T is deduced from the values and
// from the pointer, so a pair that does not match fails to compile.
template <typename T>
void ArrayField(KZel& zel, const char* name, int count, const T* values, void (KZel::*write)(int, const T*, int, int))
{
    // An empty or null array leaves out the whole field, so the name does not appear without a
    // value.
    if (count <= 0 || !values)
        return;
    zel.FieldWriteBegin(name);
    (zel.*write)(count, values, 1, 0);
    zel.FieldWriteEnd();
}

/// The array's values, read under a lock in the element type, as one array value.
template <typename T>
void LockedArray(KZel& zel, KZelLayerElementArray& array, EZelType type, void (KZel::*write)(int, const T*, int, int))
{
    const int count = array.GetCount();
    if (count <= 0)
        return;
    // The lock is asked for in the type that matches T, because the block is cast to T without a
    // further check. A null block means no access and nothing to release.
    void* block = array.GetLocked(KZelLayerElementArray::eReadLock, type);
    if (!block)
        return;
    (zel.*write)(count, static_cast<const T*>(block), 1, 0);
    // The release must have the same type as the lock and come after the write, which still reads
    // from the block.
    array.Release(&block, type);
}

template <typename T>
void LockedArrayField(KZel& zel, const char* name, KZelLayerElementArray& array, EZelType type,
                      void (KZel::*write)(int, const T*, int, int))
{
    // The count is tested before the field is opened, since the test in LockedArray would come too
    // late to leave out the name.
    if (array.GetCount() <= 0)
        return;
    zel.FieldWriteBegin(name);
    LockedArray(zel, array, type, write);
    zel.FieldWriteEnd();
}

} // namespace

// The overloads let callers pass a plain pointer and have its element type choose the engine call:
// a pose matrix as double arrives here, thumbnail bytes in the overload for unsigned char.
void KZelWriterZel7Impl::WriteArrayField(const char* name, int count, const double* values)
{
    ArrayField(*mZel, name, count, values, &KZel::FieldWriteArrayD);
}

void KZelWriterZel7Impl::WriteArrayField(const char* name, int count, const float* values)
{
    ArrayField(*mZel, name, count, values, &KZel::FieldWriteArrayF);
}

void KZelWriterZel7Impl::WriteArrayField(const char* name, int count, const int* values)
{
    ArrayField(*mZel, name, count, values, &KZel::FieldWriteArrayI);
}

void KZelWriterZel7Impl::WriteArrayField(const char* name, int count, const bool* values)
{
    ArrayField(*mZel, name, count, values, &KZel::FieldWriteArrayB);
}

void KZelWriterZel7Impl::WriteArrayField(const char* name, int count, const unsigned char* values)
{
    ArrayField(*mZel, name, count, values, &KZel::FieldWriteArrayBytes);
}

// The element type and the engine call must agree: eZelTypeInt goes with FieldWriteArrayI. The
// array is passed by non-const reference because reading it takes a lock.
void KZelWriterZel7Impl::WriteIntArrayField(const char* name, KZelLayerElementArray& array)
{
    LockedArrayField(*mZel, name, array, eZelTypeInt, &KZel::FieldWriteArrayI);
}

void KZelWriterZel7Impl::WriteBoolArrayField(const char* name, KZelLayerElementArray& array)
{
    LockedArrayField(*mZel, name, array, eZelTypeBool, &KZel::FieldWriteArrayB);
}

void KZelWriterZel7Impl::WriteDoubleArrayField(const char* name, KZelLayerElementArray& array)
{
    LockedArrayField(*mZel, name, array, eZelTypeDouble, &KZel::FieldWriteArrayD);
}

// This form and the three after it write the values without a name, so the caller must have opened
// a field and must close it afterwards.
void KZelWriterZel7Impl::WriteIntArray(KZelLayerElementArray& array)
{
    LockedArray(*mZel, array, eZelTypeInt, &KZel::FieldWriteArrayI);
}

void KZelWriterZel7Impl::WriteBoolArray(KZelLayerElementArray& array)
{
    LockedArray(*mZel, array, eZelTypeBool, &KZel::FieldWriteArrayB);
}

void KZelWriterZel7Impl::WriteFloatArray(KZelLayerElementArray& array)
{
    LockedArray(*mZel, array, eZelTypeFloat, &KZel::FieldWriteArrayF);
}

void KZelWriterZel7Impl::WriteDoubleArray(KZelLayerElementArray& array)
{
    LockedArray(*mZel, array, eZelTypeDouble, &KZel::FieldWriteArrayD);
}

} // namespace zelsdk_2012_0
