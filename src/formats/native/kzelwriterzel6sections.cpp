// The version-6 writer's sections that describe the document and drive its objects: the
// flattening of sub-documents, "Document", "References", "Definitions" with the property
// templates, "Objects" with its walkers and generic objects, and the "Summary".

#include "cache/kzelcache.h"
#include "core/karraytemplate.h"
#include "core/kzelmemoryallocator.h"
#include "fileio/kzel.h"
#include "formats/native/kzelwriterzel6.h"
#include "formats/native/kzelwriterzel6impl.h"
#include "geometry/kzelboundary.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzelgeometryweightedmap.h"
#include "geometry/kzellayercontainer.h"
#include "geometry/kzellayeredtexture.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelnurbscurve.h"
#include "geometry/kzelnurbssurface.h"
#include "geometry/kzelpatch.h"
#include "geometry/kzelskin.h"
#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzeltexture.h"
#include "geometry/kzelvertexcachedeformer.h"
#include "geometry/kzelvideo.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzelcollection.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelscene.h"
#include "scene/kzelcharacterpose.h"
#include "scene/kzelconstraint.h"
#include "scene/kzelcontainer.h"
#include "scene/kzelcontrolsetplug.h"
#include "scene/kzeldocument.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelgenericnode.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodeattribute.h"
#include "scene/kzelpose.h"
#include "scene/kzelselectionnode.h"
#include "scene/kzeltakeinfo.h"
#include "scene/kzelthumbnail.h"
#include "shading/kzelbindingoperator.h"
#include "shading/kzelbindingtable.h"
#include "shading/kzelimplementation.h"

#include <set>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// A null object counts as not hidden, so a caller whose list may hold null has to test for that
// separately.
bool Hidden(const KZelObject* object) { return object && object->GetObjectFlags(KZelObject::eZelObjectFlagInternal); }

// Returns a snapshot of the connections. Callers can therefore disconnect objects while they walk
// the result, as CollectSubDocumentObjects does with RemoveMember. A null owner gives an empty
// list.
std::vector<KZelObject*> Sources(const KZelObject* owner, const kZelClassId& classId)
{
    std::vector<KZelObject*> objects;
    for (int i = 0; owner && i < owner->GetSrcObjectCount(classId); ++i)
        objects.push_back(owner->GetSrcObject(classId, i));
    return objects;
}

/// The "Document" records of the path from the root document down to the document, each
/// inside the block of the one before: the order readers take the path in.
void WriteDocumentPath(KZel& zel, const KZelDocument* document)
{
    KArrayTemplate<KZelDocument*> path;
    document->GetDocumentPathToRootDocument(path, true);
    // The begins all come before the ends, which is what nests the records: a path of three
    // documents gives three opened blocks and then three closings, innermost first. An empty path
    // writes nothing.
    for (int i = 0; i < path.GetCount(); ++i) {
        zel.FieldWriteBegin("Document");
        zel.FieldWriteS(path[i]->GetNameOnly());
        zel.FieldWriteBlockBegin();
    }
    for (int i = 0; i < path.GetCount(); ++i) {
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
}

/// The classes whose objects a writer of their own writes: the generic writer leaves them.
const kZelClassId* const kDedicatedClasses[] = {
    &KZelSurfaceMaterial::ClassId, &KZelVideo::ClassId,          &KZelTexture::ClassId,
    &KZelImplementation::ClassId,  &KZelBindingTable::ClassId,   &KZelLayeredTexture::ClassId,
    &KZelCollection::ClassId,      &KZelThumbnail::ClassId,      &KZelCache::ClassId,
    &KZelDocument::ClassId,        &KZelGeometry::ClassId,       &KZelMesh::ClassId,
    &KZelNurb::ClassId,            &KZelPatch::ClassId,          &KZelNurbsCurve::ClassId,
    &KZelBoundary::ClassId,        &KZelNurbsSurface::ClassId,   &KZelGeometryWeightedMap::ClassId,
    &KZelSkin::ClassId,            &KZelCluster::ClassId,        &KZelVertexCacheDeformer::ClassId,
    &KZelConstraint::ClassId,      &KZelNode::ClassId,           &KZelCharacter::ClassId,
    &KZelCharacterPose::ClassId,   &KZelControlSetPlug::ClassId, &KZelPose::ClassId,
    &KZelNodeAttribute::ClassId,   &KZelLayerContainer::ClassId, &KZelGenericNode::ClassId,
    &KZelGlobalSettings::ClassId,  &KZelContainer::ClassId,      &KZelSelectionNode::ClassId,
};
// Eleven rows of three make 33. The number has to change together with the table, so a class added
// or dropped by accident stops the build.
static_assert(sizeof kDedicatedClasses / sizeof kDedicatedClasses[0] == 33, "the writers' classes");

} // namespace

// ---------------------------------------------------------------------------------------
// Sub-documents

void Zel6TypeObjectHierarchy::Add(KZelObject* object, KZelDocument* home, const char* previousName,
                                  const char* newName)
{
    // The object's current name and initial name are copied here, so this must run before the
    // object is renamed. RestoreSubDocumentObjects puts these two copies back.
    mEntries.push_back({object, home, KString(previousName), KString(newName), KString(object->GetName()),
                        KString(object->GetInitialName())});
}

// Works in two phases. The nested calls, with top false, take the objects out of each sub-document
// and list them with their new names. The outermost call then renames the listed objects and makes
// them members of the top document. The list is the only record of where they came from, so it
// must be kept until RestoreSubDocumentObjects has run.
void KZelWriterZel6Impl::CollectSubDocumentObjects(KZelDocument* document, Zel6TypeObjectHierarchy& hierarchy,
                                                   bool top)
{
    if (!document)
        return;
    // Only the outermost call empties the list; nested calls start with a fresh one of their own
    // and hand it back to be appended.
    if (top)
        hierarchy.mEntries.clear();
    // Inner documents are handled before this document gives up its own objects, so each is still
    // connected to its holder while its path to the root is read.
    for (KZelObject* object : Sources(document, KZelDocument::ClassId)) {
        KZelDocument* inner = static_cast<KZelDocument*>(object);
        // A document that holds one of its own holders is not entered again.
        KArrayTemplate<KZelDocument*> path;
        document->GetDocumentPathToRootDocument(path, true);
        // Without this test a cycle of documents would recurse without end. Find gives a negative
        // index when the document is not on the path.
        if (inner == document || path.Find(inner) >= 0)
            continue;
        Zel6TypeObjectHierarchy collected;
        CollectSubDocumentObjects(inner, collected, false);
        // What lies deeper comes first in the list, ahead of the objects of the document that
        // holds it. The reverse walk in RestoreSubDocumentObjects then refills the holder before
        // the documents inside it.
        hierarchy.mEntries.insert(hierarchy.mEntries.end(), collected.mEntries.begin(), collected.mEntries.end());
    }
    if (!top) {
        // The path below the root document: "Sub", "Sub::Inner".
        KString path = document->GetPathToRootDocument();
        // Cuts off the root's own name. In "Scene::Sub::Inner" the separator is found at 5, and
        // the text from 7 on is "Sub::Inner". A path without a separator becomes empty.
        const int separator = path.Find("::");
        path = separator >= 0 ? path.Mid(static_cast<size_t>(separator) + 2) : KString();
        const std::vector<KZelObject*> objects = Sources(document, KZelObject::ClassId);
        // Listed backwards because the restore also runs backwards. Sources a, b, c are listed as
        // c, b, a and are then added back as a, b, c.
        for (auto object = objects.rbegin(); object != objects.rend(); ++object) {
            const KString previous = (*object)->GetNameOnly();
            // An object "Cube" in the document "Sub" becomes "Sub::Cube", which keeps it apart
            // from a "Cube" of another sub-document once both are in the top document.
            const KString name = path + "::" + previous;
            hierarchy.Add(*object, document, previous.Buffer(), name.Buffer());
            // Removing the member is harmless to the loop, which runs over the copied vector and
            // not over the live connections.
            document->RemoveMember(*object);
        }
        return;
    }
    // Reached only by the outermost call, when the whole tree has been collected. No name changes
    // before this point, so the paths and kept names above are read from unchanged objects.
    for (const Zel6TypeObjectHierarchy::Entry& entry : hierarchy.mEntries) {
        entry.mObject->SetInitialName(entry.mNewName.Buffer());
        entry.mObject->SetName(entry.mNewName.Buffer());
        document->AddMember(entry.mObject);
    }
}

// Undoes CollectSubDocumentObjects and expects the same top document and the list that call
// filled. The list is not emptied here; the next outermost collection does that.
void KZelWriterZel6Impl::RestoreSubDocumentObjects(KZelDocument* document, Zel6TypeObjectHierarchy& hierarchy)
{
    // Last first: each document gets its objects back in their order, names as they were.
    for (auto entry = hierarchy.mEntries.rbegin(); entry != hierarchy.mEntries.rend(); ++entry) {
        entry->mObject->SetInitialName(entry->mKeptInitialName.Buffer());
        entry->mObject->SetName(entry->mKeptName.Buffer());
        // A null document skips only the removal; names and homes are still restored.
        if (document)
            document->RemoveMember(entry->mObject);
        // The home is the document the object was taken from. It is not null, because the
        // collection returns early for a null document.
        entry->mHome->AddMember(entry->mObject);
    }
}

// ---------------------------------------------------------------------------------------
// Description and references

bool KZelWriterZel6Impl::WriteDocumentDescription(KZelObject* document)
{
    KZel& zel = *mZel;
    KZelWriteBanner(zel, " Document Description");
    zel.FieldWriteBegin("Document");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteS("Name", document->GetName());
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    // The result is the state of the engine after the writes; the single field calls are not
    // checked.
    return !EngineFailed();
}

bool KZelWriterZel6Impl::WriteReferences(KZelDocument* document, Zel6TypeWriteReferences& references)
{
    // The section itself is written by the shared function. These two callbacks supply the form of
    // a document path and of an object, and they capture nothing, so they work only on the
    // arguments handed to them.
    KZelReferenceForms forms;
    forms.mDocumentPath = [](KZel& zel, const KZelDocument& other) { WriteDocumentPath(zel, &other); };
    // The object by its name alone, in a block of its own.
    forms.mObject = [](KZel& zel, KZelObject& object, bool) {
        zel.FieldWriteBegin("Object");
        zel.FieldWriteS(object.GetNameWithNameSpacePrefix());
        zel.FieldWriteBlockBegin();
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    };
    KZelWriteReferencesSection(*mZel, *document, references, forms);
    return !EngineFailed();
}

// ---------------------------------------------------------------------------------------
// Definitions

void KZelWriterZel6Impl::CountObjectTypes(KZelDocument* document, Zel6TypeDefinition& definitions)
{
    // The table is rebuilt from nothing, so calling this again does not add to old counts.
    definitions.Clear();
    // The document info is added on its own, just as WriteObjects writes it apart from the
    // families.
    if (KZelDocumentInfo* info = document->GetDocumentInfo())
        definitions.Add(*info);
    const bool characters = BoolOption("Character", true);
    const KZelObject* root = mScene ? mScene->GetRootNode() : nullptr;
    for (KZelObject* object : Sources(document, KZelObject::ClassId)) {
        // Leaves out what gets no generic record either: the scene's root node and hidden objects.
        // Embedded attributes are skipped too, as they are written inside their models.
        if (!object || object == root || Hidden(object) || KZel6IsEmbeddedAttribute(object))
            continue;
        // With the option on, characters are counted under the fixed name "Character" and not
        // under the type name of their class. With it off they are counted like other objects.
        if (characters && KZelIsCharacter(object))
            definitions.Add("Character", object->GetRuntimeClassId(), object->IsRuntimePlug());
        else
            definitions.Add(*object);
    }
    // The index serves as both the rank and the target position, so the four names are placed at 0
    // to 3 in this order.
    const char* const first[] = {"Model", "Material", "Texture", "Video"};
    for (int i = 0; i < 4; ++i)
        definitions.MoveType(first[i], i);
    // Each name is sent to the end in turn, so the types present finish in the order of this list,
    // with "Folder" last.
    for (const char* last : {"Constraint", "TimelineX", "TimelineXTrack", "Clip", "Folder"})
        definitions.MoveType(last, static_cast<int>(definitions.Entries().size()));
}

// Clears the generic flag of the types that have a writer of their own. It has to run after
// CountObjectTypes, which rebuilds the entries, and before WriteGenericObjects, which reads the
// flag; otherwise such objects would be written a second time.
void KZelWriterZel6Impl::MarkGenericObjectTypes(Zel6TypeDefinition& definitions)
{
    for (KTypeDefinitionEntry& entry : definitions.Entries()) {
        const kZelClassId& id = entry.mClassId;
        // Tested before the table, since a match there would clear the flag. Types of this class
        // keep the flag they came with.
        if (id.Is(KZelCollectionExclusive::ClassId))
            continue;
        for (const kZelClassId* dedicated : kDedicatedClasses) {
            // Is also accepts classes derived from the listed one, so a base class in the table
            // covers its subclasses.
            if (id.Is(*dedicated)) {
                entry.mGeneric = false;
                break;
            }
        }
    }
}

void KZelWriterZel6Impl::WriteObjectDefinitions(KZelDocument* document, Zel6TypeDefinition& definitions)
{
    KZel& zel = *mZel;
    const int plugins = mManager.GetPluginCount();
    KZelWriteBanner(zel, " Object definitions");
    zel.FieldWriteBegin("Definitions");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 100);
    // Plug-ins add one to the total however many there are: 12 counted objects and 3 plug-ins give
    // 13. Their real number stands in the "PluginParameters" entry below.
    zel.FieldWriteI("Count", definitions.GetTotalCount() + (plugins > 0 ? 1 : 0));
    // Shared by the calls in the loop and passed by reference, so the templates of embedded
    // attributes are written once for the whole section.
    bool attributeTemplatesDone = false;
    for (const KTypeDefinitionEntry& entry : definitions.Entries()) {
        zel.FieldWriteBegin("ObjectType");
        zel.FieldWriteS(entry.mName);
        zel.FieldWriteBlockBegin();
        zel.FieldWriteI("Count", entry.mCount);
        if (mWritePropertyTemplates)
            WritePropertyTemplate(entry.mClassId, document, attributeTemplatesDone);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
    // Plug-ins are not in the definitions table, so their entry is written by hand after the
    // others. The condition must match the one used for the total above.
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
}

// Writes the default properties of a class, and after those of the node class also the templates
// of the attributes embedded in models. The document is needed only for that second part and may
// be null.
void KZelWriterZel6Impl::WritePropertyTemplate(const kZelClassId& classId, KZelDocument* document,
                                               bool& nodeAttributeTemplatesDone)
{
    // A class without a default property handle, or with one that has no properties, gets no
    // template at all, not even an empty block.
    KZelPropertyHandle* root = classId.GetRootClassDefaultPropertyHandle();
    if (!root || !root->Valid())
        return;
    const KZelProperty rootProperty(*root);
    const KZelProperty first = rootProperty.GetFirstDescendent();
    if (!first.IsValid())
        return;
    KZel& zel = *mZel;
    const bool attributeClass = classId.Is(KZelNodeAttribute::ClassId);
    zel.FieldWriteBegin("PropertyTemplate");
    zel.FieldWriteC(classId.GetName());
    zel.FieldWriteBlockBegin();
    // The block's name tells a reader which property layout follows, so it depends on the same
    // setting as the rest of the writer.
    zel.FieldWriteBegin(mWriteProperties70 ? "Properties70" : "Properties60");
    zel.FieldWriteBlockBegin();
    // Walks all descendants of the root property and not only its direct children, so nested
    // properties are written in the same flat block.
    for (KZelProperty property = first; property.IsValid(); property = rootProperty.GetNextDescendent(property))
        WriteProperty(property, attributeClass);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();

    // Only the node class goes on from here, and only the first time. The flag is set before the
    // loop below, so the recursive calls cannot start that loop again.
    if (!classId.Is(KZelNode::ClassId) || nodeAttributeTemplatesDone || !document)
        return;
    // The templates of the attributes written inside the models follow the model's.
    nodeAttributeTemplatesDone = true;
    // The runtime classes already written. Two embedded cameras and one light give two templates,
    // in the order in which the classes are first met.
    std::vector<kZelClassId> met;
    for (KZelObject* attribute : Sources(document, KZelNodeAttribute::ClassId)) {
        if (!KZel6IsEmbeddedAttribute(attribute))
            continue;
        const kZelClassId attributeId = attribute->GetRuntimeClassId();
        bool known = false;
        for (const kZelClassId& id : met)
            known = known || id == attributeId;
        if (known)
            continue;
        met.push_back(attributeId);
        WritePropertyTemplate(attributeId, document, nodeAttributeTemplatesDone);
    }
}

// ---------------------------------------------------------------------------------------
// Objects

bool KZelWriterZel6Impl::WriteRecord(const KZel6RecordFamily& family, KZelObject& object)
{
    // A family with a writer of its own uses it; the others go through the general record writer,
    // which takes the kind string of the family.
    return family.mWriter ? family.mWriter(*this, object) : WriteObjectRecord(object, family.mKind);
}

// Writes the document's objects of one family. The family entry decides which class is looked up,
// whether the list is sorted first and whether subclasses are accepted.
void KZelWriterZel6Impl::WriteFamily(KZel6RecordFamilies::EFamily which, KZelDocument* document)
{
    const KZel6RecordFamily& family = KZel6RecordFamilies::Get(which);
    std::vector<KZelObject*> objects = Sources(document, *family.mClassId);
    if (family.mByReferenceDepth)
        KZelSortByReferenceDepth(objects);
    for (KZelObject* object : objects) {
        // Cancelling is looked at between objects, so a record once begun is also closed.
        if (mCancelled)
            return;
        // For a family of exact class, objects of derived classes are passed over, since the
        // source lookup alone would let them through.
        if (!object || Hidden(object) || (family.mExactClass && object->GetRuntimeClassId() != *family.mClassId))
            continue;
        WriteRecord(family, *object);
    }
}

void KZelWriterZel6Impl::WriteTextures(KZelDocument* document)
{
    std::vector<KZelObject*> textures = Sources(document, KZelTexture::ClassId);
    // File and layered textures are sorted as one list, which a WriteFamily call for each kind
    // could not do: it would order each kind only within itself.
    KZelSortByReferenceDepth(textures);
    for (KZelObject* texture : textures) {
        if (mCancelled)
            return;
        if (Hidden(texture))
            continue;
        // A texture that is neither layered nor a file texture gets no record here.
        if (texture->Is(KZelLayeredTexture::ClassId))
            WriteRecord(KZel6RecordFamilies::Get(KZel6RecordFamilies::eLayeredTextures), *texture);
        else if (texture->Is(KZelFileTexture::ClassId))
            WriteRecord(KZel6RecordFamilies::Get(KZel6RecordFamilies::eFileTextures), *texture);
    }
}

void KZelWriterZel6Impl::WriteThumbnails(KZelDocument* document) { WriteFamily(KZel6RecordFamilies::eThumbnails, document); }

void KZelWriterZel6Impl::WriteBindingTables(KZelDocument* document)
{
    WriteFamily(KZel6RecordFamilies::eBindingTables, document);
}

void KZelWriterZel6Impl::WriteBindingOperators(KZelDocument* document)
{
    WriteFamily(KZel6RecordFamilies::eBindingOperators, document);
}

void KZelWriterZel6Impl::WriteConstraints(KZelScene& scene)
{
    const bool characters = BoolOption("Character", true);
    const bool constraints = BoolOption("Constraint", true);
    const KZel6RecordFamily& family = KZel6RecordFamilies::Get(KZel6RecordFamilies::eConstraints);
    // Characters turn up among the constraint sources, so the two options are applied object by
    // object. With "Character" off and "Constraint" on, the characters are left out and the other
    // constraints are written.
    for (KZelObject* object : Sources(&scene, KZelConstraint::ClassId)) {
        if (mCancelled)
            return;
        if (Hidden(object) || !(KZelIsCharacter(object) ? characters : constraints))
            continue;
        WriteRecord(family, *object);
    }
}

// Writes the objects whose type kept its generic flag. The definitions must already have been
// counted and marked; a type that is missing from them is skipped without an error.
void KZelWriterZel6Impl::WriteGenericObjects(KZelDocument* document, const Zel6TypeDefinition& definitions)
{
    const KZelObject* root = mScene ? mScene->GetRootNode() : nullptr;
    KZel& zel = *mZel;
    for (KZelObject* object : Sources(document, KZelObject::ClassId)) {
        if (mCancelled)
            return;
        if (!object || object == root || Hidden(object))
            continue;
        // The table is searched by type name and not by class, so this has to be the name under
        // which the type was counted.
        const char* kind = object->GetRuntimeClassId().GetZelFileTypeName(true);
        const KTypeDefinitionEntry* entry = definitions.Find(kind);
        if (!entry || !entry->mGeneric)
            continue;
        // The header leaves its field open, and the two closing calls below end the block and then
        // that field.
        WriteObjectHeader(*object, kind);
        zel.FieldWriteBlockBegin();
        mWriter.PluginWriteParameters(*object);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
}

// Writes the "Objects" section. With a scene the families are read from the scene, otherwise from
// the document with a shorter list. After a cancel the loops return without writing, but control
// still reaches the end, so the section is closed and the progress flag is set back.
void KZelWriterZel6Impl::WriteObjects(KZelDocument* document, Zel6TypeDefinition& definitions)
{
    typedef KZel6RecordFamilies R;
    KZel& zel = *mZel;
    KZelWriteBanner(zel, " Object properties");
    mProgressIdle = false;
    zel.FieldWriteBegin("Objects");
    zel.FieldWriteBlockBegin();
    WriteFamily(R::eDocuments, document);
    KZelDocumentInfo* info = document->GetDocumentInfo();
    // The order of this list is the order of the records in the file. Videos stand last, directly
    // before the textures written after the loop.
    const R::EFamily sceneLists[] = {R::ePoses,  R::eSelectionNodes, R::eSelectionSets,        R::eCollections,
                                     R::eMaterials, R::eSkins,       R::eClusters, R::eVertexCacheDeformers,
                                     R::eVideos};
    if (mScene) {
        KZelScene& scene = *mScene;
        mWriter.WritePluginRecords(zel);
        if (scene.GetRootNode())
            WriteModels(scene, false);
        if (BoolOption("Model", true)) {
            WriteNodeAttributeObjects(scene);
            WriteFamily(R::eGeometryWeightedMaps, &scene);
        }
        WriteFamily(R::eGenericNodes, &scene);
        WriteFamily(R::eContainers, &scene);
        // The info is written outside WriteFamily, so the tests for hidden objects and for a
        // cancel have to be repeated here.
        if (info && !Hidden(info) && !mCancelled)
            WriteRecord(R::Get(R::eSceneInfo), *info);
        for (R::EFamily family : sceneLists)
            WriteFamily(family, &scene);
        WriteTextures(&scene);
        WriteFamily(R::eCaches, &scene);
        WriteFamily(R::eImplementations, &scene);
        WriteBindingTables(&scene);
        WriteBindingOperators(&scene);
        if (BoolOption("Character", true)) {
            WriteFamily(R::eCharacterPoses, &scene);
            WriteFamily(R::eControlSetPlugs, &scene);
        }
        // One option is enough to enter; WriteConstraints then sorts out which objects each option
        // allows.
        if (BoolOption("Constraint", true) || BoolOption("Character", true))
            WriteConstraints(scene);
        WriteFamily(R::eGlobalSettings, &scene);
    } else {
        if (info && !Hidden(info))
            WriteRecord(R::Get(R::eSceneInfo), *info);
        for (R::EFamily family : {R::eMaterials, R::eVideos})
            WriteFamily(family, document);
        WriteTextures(document);
        WriteFamily(R::eImplementations, document);
        WriteBindingTables(document);
        WriteBindingOperators(document);
        WriteFamily(R::eCollections, document);
        WriteThumbnails(document);
        WriteDocumentModels(*document);
        WriteNodeAttributeObjects(*document);
    }
    // Runs last for both branches and picks up the types that no family writer claims.
    WriteGenericObjects(document, definitions);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    mProgressIdle = true;
}

// ---------------------------------------------------------------------------------------
// Summary

bool KZelWriterZel6Impl::WriteSummary(KZelScene* scene, int mediaCount)
{
    KZel& zel = *mZel;
    // The scene is tested first, so a null scene opens no section. False means that nothing of the
    // summary was written.
    if (!scene || !zel.ProjectCreateExtensionSection(false))
        return false;
    zel.FieldWriteBegin("Summary");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 101);

    // Reset first, so a value left in the options from before cannot survive a scene without the
    // marker node.
    SetBoolOption("Template", false);
    for (int i = 0; i < scene->GetNodeCount(); ++i) {
        const KZelNode* node = scene->GetNode(i);
        const KString name = node ? node->GetNameWithNameSpacePrefix() : KString();
        // Looks at the name behind the last namespace colon. For "ns:~zelexport~" the colon is at
        // 2 and the text from 3 on is compared. Without a colon the index is -1 and the whole name
        // is taken.
        const int colon = name.ReverseFind(':');
        if (name.Mid(static_cast<size_t>(colon + 1)) == "~zelexport~") {
            SetBoolOption("Template", true);
            break;
        }
    }
    zel.FieldWriteB("Template", BoolOption("Template", false));
    // What the file holds: a password the engine refused is not claimed.
    zel.FieldWriteB("PasswordProtection", mPasswordWritten);

    zel.FieldWriteBegin("ContentCount");
    zel.FieldWriteBlockBegin();
    // This version is written as a string, unlike the integer versions of the surrounding blocks.
    zel.FieldWriteS("Version", "100");
    const KZelNode* root = scene->GetRootNode();
    // Counts the nodes below the root but not the root itself; a scene without a root gives 0.
    zel.FieldWriteI("Model", root ? root->GetChildCount(true) : 0);
    zel.FieldWriteI("Device", 0);
    zel.FieldWriteI("Character", scene->GetCharacterCount());
    zel.FieldWriteI("Actor", 0);
    // Counts the connected constraints regardless of the export options, so it can differ from the
    // number of records written by WriteConstraints.
    zel.FieldWriteI("Constraint", scene->GetSrcObjectCount(KZelConstraint::ClassId));
    zel.FieldWriteI("Media", mediaCount);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();

    KZelDocumentInfo* info = scene->GetDocumentInfo();
    if (KZel6RecordWriter sceneInfo = KZel6RecordFamilies::SummarySceneInfo(); sceneInfo && info)
        sceneInfo(*this, *info);

    zel.FieldWriteBegin("Takes");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 101);
    const std::vector<Take> takes = Takes(*scene);
    // The current take's name is looked up through the same list that names the records below, so
    // the two are drawn from one source.
    zel.FieldWriteS("Current", TakeName(takes, scene->ActiveAnimStackName.Get()));
    for (const Take& written : takes) {
        const KString& name = written.mName;
        // The take called "Default" is left out on purpose by giving it no info. Takes without
        // info and takes that are not selected are skipped by the same test.
        const KZelTakeInfo* take = name == "Default" ? nullptr : TakeInfo(*scene, written, false);
        if (!take || !take->mSelect)
            continue;
        zel.FieldWriteBegin("Take");
        zel.FieldWriteS(name);
        zel.FieldWriteBlockBegin();
        if (!take->mDescription.IsEmpty())
            zel.FieldWriteS("Comments", take->mDescription);
        zel.FieldWriteTS("LocalTime", take->mLocalTimeSpan);
        zel.FieldWriteTS("ReferenceTime", take->mReferenceTimeSpan);
        KZelThumbnail* thumbnail = take->GetTakeThumbnail();
        // The thumbnail needs both a registered writer and an image in the take; if either is
        // missing the take is written without one.
        if (KZel6RecordWriter write = KZel6RecordFamilies::TakeThumbnail(); write && thumbnail)
            write(*this, *thumbnail);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();

    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    // Pairs with the section opened at the top. There is no return between the two, so an early
    // exit added later would have to close the section as well.
    zel.ProjectCloseSection();
    return true;
}

} // namespace zelsdk_2012_0
