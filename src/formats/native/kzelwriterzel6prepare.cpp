// The version-6 writer's scene preparation: what a scene must look like for the format and
// the export version, and the way back after the write.

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "cache/kzelcache.h"
#include "formats/native/kzel7100conversion.h"
#include "formats/native/kzelwriterzel6.h"
#include "formats/native/kzelwriterzel6impl.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzeldeformer.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelline.h"
#include "geometry/kzelproceduraltexture.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelsubdeformer.h"
#include "geometry/kzelvideo.h"
#include "io/kzelrenamingstrategybase.h"
#include "object/kzeldatatype.h"
#include "scene/kzelcachedeffect.h"
#include "scene/kzeldocument.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodeattribute.h"
#include "scene/kzelscene.h"
#include "shading/kzelmaterialconverter.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

/// The scene and the documents inside it, each once.
void CollectDocuments(KZelDocument* document, std::vector<KZelDocument*>& documents)
{
    // The search also ends the recursion when documents contain each other. A document is pushed
    // before its children, so the one passed in is always at index 0; PrepareScene relies on that.
    if (!document || std::find(documents.begin(), documents.end(), document) != documents.end())
        return;
    documents.push_back(document);
    for (int i = 0; i < document->GetSrcObjectCount(KZelDocument::ClassId); ++i)
        CollectDocuments(static_cast<KZelDocument*>(document->GetSrcObject(KZelDocument::ClassId, i)), documents);
}

// Gathers the objects into a list of their own, so callers can change flags and connections
// without disturbing an index loop. Nothing is deduplicated: an object connected to two documents
// appears twice.
std::vector<KZelObject*> SourcesOf(const std::vector<KZelDocument*>& documents, const kZelClassId& classId)
{
    std::vector<KZelObject*> objects;
    for (KZelDocument* document : documents) {
        for (int i = 0; i < document->GetSrcObjectCount(classId); ++i)
            objects.push_back(document->GetSrcObject(classId, i));
    }
    return objects;
}

/// Whether a property of this data type is more than the version can hold.
bool Unsupported(const KZelObject& object, const KZelProperty& property, int version)
{
    // The tests run from cheap to costly, and the first matching type group decides alone. At
    // version 200900, for instance, a type from eZelTypeChar to eZelTypeHalfFloat is unsupported,
    // while eZelTypeDouble2 is kept.
    const KZelDataType dataType = property.GetPropertyDataType();
    const EZelType type = dataType.GetType();
    if (type >= eZelTypeChar && type <= eZelTypeHalfFloat)
        return version < 201000;
    if (type == eZelTypeDouble2 || (type >= eZelTypeBlob && type <= eZelTypeDateTime))
        return version < 200900;
    // Does not depend on the version: PrepareScene asks only when an export version is set, and
    // then this type is hidden for each of them.
    if (dataType == DTVisibilityInheritance)
        return true;
    // Compared in place: a text made for each property cost more than the whole test.
    const char* typeName = dataType.GetName();
    if (typeName && std::strcmp(typeName, "Compound") == 0)
        return version < 200900;
    // Two properties of a video are recognised by name, up to and including version 201000. The
    // name text is built for videos only, which keeps the common case fast.
    if (object.Is(KZelVideo::ClassId) && version <= 201000) {
        const KString name = property.GetName();
        return name == "ImageSequence" || name == "ImageSequenceOffset";
    }
    return false;
}

// Gives nameless attributes a name, since the record header and "NodeAttributeName" write it. The
// first node's name is used; without a node the name is built from the attribute's index. Existing
// names are left alone.
void NameAttributes(KZelScene& scene)
{
    for (int i = 0; i < scene.GetSrcObjectCount(KZelNodeAttribute::ClassId); ++i) {
        KZelNodeAttribute* attribute = static_cast<KZelNodeAttribute*>(scene.GetSrcObject(KZelNodeAttribute::ClassId, i));
        if (!attribute || *attribute->GetName())
            continue;
        if (const KZelNode* node = attribute->GetNode(0)) {
            attribute->SetName(node->GetName());
        } else {
            KString name("NodeAttribute ");
            name += i;
            attribute->SetName(name.Buffer());
        }
    }
}

// Names nameless deformers after the node they act on, found by going from the deformer to its
// attribute and on to that attribute's node. A skin on node "Arm" becomes "Skin Arm". Without such
// a node the name stays empty.
void NameDeformers(KZelScene& scene)
{
    for (int i = 0; i < scene.GetSrcObjectCount(KZelDeformer::ClassId); ++i) {
        KZelDeformer* deformer = static_cast<KZelDeformer*>(scene.GetSrcObject(KZelDeformer::ClassId, i));
        if (!deformer || *deformer->GetName())
            continue;
        const KZelObject* attribute = deformer->GetDstObject(KZelNodeAttribute::ClassId, 0);
        const KZelObject* node = attribute ? attribute->GetDstObject(KZelNode::ClassId, 0) : nullptr;
        if (!node)
            continue;
        const int type = deformer->GetDeformerType();
        KString name = type == KZelDeformer::eSkin          ? "Skin "
                       : type == KZelDeformer::eVertexCache ? "VertexCache "
                                                            : " ";
        name += node->GetName();
        deformer->SetName(name.Buffer());
    }
    for (int i = 0; i < scene.GetSrcObjectCount(KZelSubDeformer::ClassId); ++i) {
        KZelObject* subDeformer = scene.GetSrcObject(KZelSubDeformer::ClassId, i);
        if (!subDeformer || *subDeformer->GetName())
            continue;
        // A sub-deformer takes its name from the node connected to it as a source, not from the
        // deformed node: with "Bone" as source it becomes "Cluster Bone".
        if (const KZelObject* node = subDeformer->GetSrcObject(KZelNode::ClassId, 0))
            subDeformer->SetName((KString("Cluster ") + node->GetName()).Buffer());
    }
}

bool HasTextureElements(KZelGeometry& geometry)
{
    for (int l = 0; l < geometry.GetLayerCount(); ++l) {
        KZelLayer* layer = geometry.GetLayer(l);
        // The end index is itself a texture type, hence the inclusive bound. The layer test in the
        // condition makes a null layer skip the loop.
        for (int type = KZelLayerElement::LAYERELEMENT_TYPE_TEXTURE_START_INDEX;
             layer && type <= KZelLayerElement::LAYERELEMENT_TYPE_TEXTURE_END_INDEX; ++type) {
            if (layer->GetTextures(static_cast<KZelLayerElement::ELayerElementType>(type)))
                return true;
        }
    }
    return false;
}

/// The diffuse UV set of each layer of a geometry.
std::vector<KZelLayerElementUV*> DiffuseUVSets(KZelGeometry& geometry)
{
    std::vector<KZelLayerElementUV*> sets;
    for (int l = 0; l < geometry.GetLayerCount(); ++l) {
        KZelLayer* layer = geometry.GetLayer(l);
        // A layer without a set still adds a null, so that an index in the result is a layer
        // number. The undo in ConvertTexturesKeepingUVSets needs this.
        sets.push_back(layer ? layer->GetUVs() : nullptr);
    }
    return sets;
}

/// Moving the textures onto layer elements puts the diffuse UV sets no texture took on the
/// first layers without one: a set above a bare layer moves down. A geometry that got no
/// texture needed no move, and gets its sets back on their own layers after the write.
void ConvertTexturesKeepingUVSets(KZelScene& scene, KZel7100Conversion& steps)
{
    std::vector<std::pair<KZelGeometry*, std::vector<KZelLayerElementUV*>>> untextured;
    std::unordered_set<const KZelGeometry*> seen;
    for (int i = 0; i < scene.GetNodeCount(); ++i) {
        KZelNode* node = scene.GetNode(i);
        KZelGeometry* geometry = node ? node->GetGeometry() : nullptr;
        // Several nodes can share one geometry: the insert lets it through once, so it gets one
        // entry and at most one undo step. Geometries that already have texture elements are not
        // recorded.
        if (geometry && seen.insert(geometry).second && !HasTextureElements(*geometry))
            untextured.emplace_back(geometry, DiffuseUVSets(*geometry));
    }
    KZelMaterialConverter converter(*scene.GetZelSdkManager(), nullptr);
    converter.AssignTexturesToLayerElements(scene);
    for (auto& [geometry, sets] : untextured) {
        // Compares the set pointers layer by layer. Say layer 0 was bare and layer 1 held B:
        // {null, B} has become {B, null}, which differs, so the undo puts null back on layer 0 and
        // B on layer 1.
        if (HasTextureElements(*geometry) || DiffuseUVSets(*geometry) == sets)
            continue;
        // The list is moved into the step, as the local one ends with this function while the step
        // runs after the write. The geometry has to stay alive until then.
        steps.AddUndo([geometry = geometry, sets = std::move(sets)] {
            for (int l = 0; l < geometry->GetLayerCount(); ++l) {
                // The layer count is read again at undo time. Layers the conversion added lie
                // beyond the saved list and get a null set.
                if (KZelLayer* layer = geometry->GetLayer(l))
                    layer->SetUVs(static_cast<size_t>(l) < sets.size() ? sets[static_cast<size_t>(l)] : nullptr);
            }
        });
    }
}

} // namespace

// Changes the scene in place and records steps in mPreparation that RestoreScene runs. One step
// captures the scene by reference and others hold object pointers, so the scene, its objects and
// this writer must outlive the write up to RestoreScene.
void KZelWriterZel6Impl::PrepareScene(KZelScene& scene)
{
    mPreparation.reset(new KZel7100Conversion);
    KZel7100Conversion& steps = *mPreparation;
    // Documents inside the scene join it for the write: what hides the scene's objects hides
    // theirs too.
    std::vector<KZelDocument*> documents;
    CollectDocuments(&scene, documents);

    steps.ConvertBlendShapes(scene);
    steps.HideClasses(scene);
    // Starts at 1 because index 0 is the scene itself, whose classes HideClasses has just dealt
    // with.
    for (size_t d = 1; d < documents.size(); ++d) {
        std::vector<KZelDocument*> one{documents[d]};
        for (const kZelClassId* classId : {&KZelBlendShape::ClassId, &KZelBlendShapeChannel::ClassId,
                                           &KZelShape::ClassId, &KZelLine::ClassId, &KZelProceduralTexture::ClassId})
            for (KZelObject* object : SourcesOf(one, *classId))
                steps.Hide(object);
    }
    for (KZelObject* effect : SourcesOf(documents, KZelCachedEffect::ClassId))
        steps.Hide(effect);
    for (KZelObject* cache : SourcesOf(documents, KZelCache::ClassId)) {
        // Hides a cache if all its destinations but one are cached effects, which were hidden just
        // above. With three destinations, two of them effects, 3 == 2 + 1 holds and it is hidden;
        // with one effect, 3 == 1 + 1 fails, as something else uses it too.
        if (cache->GetDstObjectCount() == cache->GetDstObjectCount(KZelCachedEffect::ClassId) + 1)
            steps.Hide(cache);
    }

    // Naming has to come before EncodeScene at the end, so that the names given here are encoded
    // along with the rest.
    NameAttributes(scene);
    NameDeformers(scene);

    const int version = GetExportVersionNumber();
    if (version != 0) {
        HideUnsupportedProperties(scene, true, version);
        steps.AddUndo([this, &scene] { HideUnsupportedProperties(scene, false, 0); });
        ConvertTexturesKeepingUVSets(scene, steps);
    }

    // The takes section writes the animation: the objects leave it alone.
    for (const kZelClassId* classId :
         {&KZelAnimStack::ClassId, &KZelAnimLayer::ClassId, &KZelAnimCurveNode::ClassId, &KZelAnimCurve::ClassId}) {
        for (KZelObject* object : SourcesOf(documents, *classId)) {
            // The whole flag word is saved, not just the fact of hiding, so an object that was
            // internal before the write is still internal after it.
            const unsigned int flags = object->GetObjectFlags();
            object->SetObjectFlags(KZelObject::eZelObjectFlagInternal, true);
            steps.AddUndo([object, flags] { object->SetObjectFlags(flags); });
        }
    }

    KZelRenamingStrategyZel6 renaming;
    renaming.EncodeScene(&scene);
}

// Does nothing without a preparation, so a second call is harmless: the first one dropped the
// steps after running them.
void KZelWriterZel6Impl::RestoreScene()
{
    if (!mPreparation)
        return;
    mPreparation->Undo();
    mPreparation.reset();
}

// Marks unsupported properties as not savable, which makes WriteProperty skip them, or takes the
// marks back. With mark false the version is ignored and only the entries of mHiddenProperties are
// touched.
void KZelWriterZel6Impl::HideUnsupportedProperties(KZelScene& scene, bool mark, int versionNumber)
{
    typedef ZelPropertyFlags F;
    if (!mark) {
        for (auto entry = mHiddenProperties.rbegin(); entry != mHiddenProperties.rend(); ++entry) {
            // Looked up again by its full hierarchical name, because the list keeps the owner and
            // the name, not the property. A property that can no longer be found is passed over.
            KZelProperty property = entry->first->FindPropertyHierarchical(entry->second.Buffer(), true);
            if (property.IsValid())
                property.ModifyFlag(F::eZelNotSavable, false);
        }
        mHiddenProperties.clear();
        return;
    }
    std::vector<KZelDocument*> documents;
    CollectDocuments(&scene, documents);
    for (KZelObject* object : SourcesOf(documents, KZelObject::ClassId)) {
        for (KZelProperty property = object->GetFirstProperty(); property.IsValid();
             property = object->GetNextProperty(property)) {
            // The type decides for nearly every property: the flag is looked up only after.
            if (!Unsupported(*object, property, versionNumber) || property.GetFlag(F::eZelNotSavable))
                continue;
            // Reached only if the flag was not set yet, so a property that was already not savable
            // never enters the list and keeps its flag on restore. It also keeps an object met
            // through two documents from being listed twice.
            property.ModifyFlag(F::eZelNotSavable, true);
            mHiddenProperties.emplace_back(object, property.GetHierarchicalName());
        }
    }
}

} // namespace zelsdk_2012_0
