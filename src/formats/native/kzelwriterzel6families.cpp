// The dispatch table of the version-6 "Objects" section: which class each kind of record
// writes, in which order, with which record writer; and the writers of the sections and
// blocks beside the objects. A null record writer writes the header, a block and the
// property block with "ObjectFlags"; a null section writer leaves its section out.

#include "cache/kzelcache.h"
#include "fileio/kzel.h"
#include "formats/native/kzelwriterzel6.h"
#include "formats/native/kzelwriterzel6impl.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzelgeometryweightedmap.h"
#include "geometry/kzellayeredtexture.h"
#include "geometry/kzelskin.h"
#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzelvertexcachedeformer.h"
#include "geometry/kzelvideo.h"
#include "object/kzelcollection.h"
#include "scene/kzelscene.h"
#include "scene/kzelcharacterpose.h"
#include "scene/kzelconstraint.h"
#include "scene/kzelcontainer.h"
#include "scene/kzelcontrolsetplug.h"
#include "scene/kzeldocument.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelgenericnode.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelpose.h"
#include "scene/kzelselectionnode.h"
#include "scene/kzelselectionset.h"
#include "scene/kzelthumbnail.h"
#include "shading/kzelbindingoperator.h"
#include "shading/kzelbindingtable.h"
#include "shading/kzelimplementation.h"

namespace zelsdk_2012_0 {

namespace {

/// The pose's own scene embedded in "PoseScene"; no property block.
bool WriteCharacterPose(KZelWriterZel6Impl& writer, KZelObject& object)
{
    KZelCharacterPose* pose = KZelCheckedCast<KZelCharacterPose>(&object);
    if (!pose)
        return false;
    KZel& zel = *writer.mZel;
    const bool header = writer.WriteObjectHeader(*pose, "Pose");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteBegin("PoseScene");
    zel.FieldWriteBlockBegin();
    const bool scene = writer.mWriter.WritePoseScene(*pose);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return header && scene;
}

/// A field without values: there is one of them.
bool WriteGlobalSettings(KZelWriterZel6Impl& writer, KZelObject& settings)
{
    KZel& zel = *writer.mZel;
    zel.FieldWriteBegin("GlobalSettings");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 1000);
    writer.WriteObjectProperties(settings);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return true;
}

typedef KZel6RecordFamilies R;

// In the order of EFamily. The own content of every kind but the character poses and the
// global settings is still to come: those records hold the property block alone.
const KZel6RecordFamily kFamilies[] = {
    {&KZelDocument::ClassId, "Document", nullptr, false, false},
    {&KZelGeometryWeightedMap::ClassId, "GeometryWeightedMap", nullptr, false, false},
    {&KZelGenericNode::ClassId, "GenericNode", nullptr, false, false},
    {&KZelContainer::ClassId, "Container", nullptr, false, false},
    {&KZelDocumentInfo::ClassId, "SceneInfo", nullptr, false, false},
    {&KZelPose::ClassId, "Pose", nullptr, false, false},
    {&KZelSelectionNode::ClassId, "SelectionNode", nullptr, false, false},
    {&KZelSelectionSet::ClassId, "Collection", nullptr, false, false},
    {&KZelCollection::ClassId, "Collection", nullptr, false, true},
    {&KZelSurfaceMaterial::ClassId, "Material", nullptr, true, false},
    {&KZelSkin::ClassId, "Deformer", nullptr, false, false},
    {&KZelCluster::ClassId, "Deformer", nullptr, false, false},
    {&KZelVertexCacheDeformer::ClassId, "Deformer", nullptr, false, false},
    {&KZelVideo::ClassId, "Video", nullptr, true, false},
    {&KZelFileTexture::ClassId, "Texture", nullptr, true, false},
    {&KZelLayeredTexture::ClassId, "LayeredTexture", nullptr, true, false},
    {&KZelCache::ClassId, "Cache", nullptr, false, false},
    {&KZelImplementation::ClassId, "Implementation", nullptr, true, false},
    {&KZelBindingTable::ClassId, "BindingTable", nullptr, false, false},
    {&KZelBindingOperator::ClassId, "BindingOperator", nullptr, false, false},
    {&KZelThumbnail::ClassId, "Thumbnail", nullptr, true, false},
    {&KZelCharacterPose::ClassId, "Pose", &WriteCharacterPose, false, false},
    {&KZelControlSetPlug::ClassId, "ControlSetPlug", nullptr, false, false},
    {&KZelConstraint::ClassId, "Constraint", nullptr, false, false},
    {&KZelGlobalSettings::ClassId, "GlobalSettings", &WriteGlobalSettings, false, false},
};
static_assert(sizeof kFamilies / sizeof kFamilies[0] == R::eFamilyCount, "one entry per family");

} // namespace

const KZel6RecordFamily& KZel6RecordFamilies::Get(EFamily family) { return kFamilies[family]; }

// Meshes, NURBS, patches, stereo cameras, curves, trimmed surfaces, boundaries, surfaces and
// subdivisions: their bodies are still to come.
KZel6AttributeBody KZel6RecordFamilies::AttributeBody(int) { return nullptr; }

// The takes, the settings of the "Version5" block, the summary's scene information and the
// take thumbnails are still to come.
KZel6SectionWriter KZel6RecordFamilies::Takes() { return nullptr; }
KZel6SectionWriter KZel6RecordFamilies::Version5Block() { return nullptr; }
KZel6RecordWriter KZel6RecordFamilies::SummarySceneInfo() { return nullptr; }
KZel6RecordWriter KZel6RecordFamilies::TakeThumbnail() { return nullptr; }

} // namespace zelsdk_2012_0
