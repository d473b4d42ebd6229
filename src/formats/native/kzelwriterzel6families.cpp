// The dispatch table of the version-6 "Objects" section: which class each kind of record
// writes, in which order, with which record writer; and the writers of the sections and
// blocks beside the objects. A null record writer writes the header, a block and the
// property block with "ObjectFlags"; a null section writer leaves its section out.

#include "cache/kzelcache.h"
#include "fileio/kzel.h"
#include "formats/native/kzelwriterzel6.h"
#include "formats/native/kzelwriterzel6impl.h"
#include "formats/native/kzelzel5sections.h"
#include "geometry/kzelboundary.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzelgeometryweightedmap.h"
#include "geometry/kzellayeredtexture.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelnurbscurve.h"
#include "geometry/kzelnurbssurface.h"
#include "geometry/kzelpatch.h"
#include "geometry/kzelskin.h"
#include "geometry/kzelsubdiv.h"
#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzeltrimnurbssurface.h"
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

#include <algorithm>

namespace zelsdk_2012_0 {

namespace {

/// The pose's own scene embedded in "PoseScene"; no property block.
bool WriteCharacterPose(KZelWriterZel6Impl& writer, KZelObject& object)
{
    KZelCharacterPose* pose = KZelCheckedCast<KZelCharacterPose>(&object);
    if (!pose)
        return false;
    KZel& zel = *writer.mZel;
    // The header's result is kept, not acted on at once: even when it is false, the blocks below
    // are opened and closed in full, and the failure is reported at the end.
    const bool header = writer.WriteObjectHeader(*pose, "Pose");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteBegin("PoseScene");
    zel.FieldWriteBlockBegin();
    // The version-5 writer puts its document at the current place of the file, so "PoseScene" and
    // its block must be open before the call and closed after it, whether it succeeds or not.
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
    // Begun directly instead of through WriteObjectHeader, so the record carries neither an object
    // name nor a reference.
    zel.FieldWriteBegin("GlobalSettings");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 1000);
    writer.WriteObjectProperties(settings);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return true;
}

typedef KZel6RecordFamilies R;
typedef KZelWriterZel6Impl W;

/// A thumbnail in the version-6 form: the version-5 content, then the object's property
/// block and flags, still inside the block.
bool WriteThumbnailSection(W& writer, KZelObject& object)
{
    // Answers false before the field is begun, so a thumbnail without an image size leaves no
    // trace in the file. No object header is written: this form stands inside another block, such
    // as "SceneInfo", and not among the objects.
    KZelThumbnail* thumbnail = KZelCheckedCast<KZelThumbnail>(&object);
    if (!thumbnail || thumbnail->GetSize() == KZelThumbnail::eNOT_SET)
        return false;
    KZel& zel = *writer.mZel;
    zel.FieldWriteBegin("Thumbnail");
    zel.FieldWriteBlockBegin();
    KZel5WriteThumbnailContent(zel, *thumbnail);
    writer.WriteObjectProperties(*thumbnail);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return true;
}

/// Same format, size and bytes: a thumbnail that refers to such a one need not repeat them.
bool SameImage(const KZelThumbnail& left, const KZelThumbnail& right)
{
    if (left.GetDataFormat() != right.GetDataFormat() || left.GetSize() != right.GetSize())
        return false;
    // The byte counts must agree before the bytes are compared, because std::equal is given only
    // the end of the first buffer and reads just as far into the second.
    const unsigned long bytes = left.GetSizeInBytes();
    if (bytes != right.GetSizeInBytes())
        return false;
    const unsigned char* a = left.GetThumbnailImage();
    const unsigned char* b = right.GetThumbnailImage();
    // With a missing buffer there is nothing to compare byte by byte: two null images count as the
    // same, a null and a real one as different.
    if (!a || !b)
        return a == b;
    return std::equal(a, a + bytes, b);
}

/// One "Thumbnail" object; a thumbnail without an image size writes nothing and fails.
bool WriteThumbnailObject(W& writer, KZelObject& object)
{
    KZelThumbnail* thumbnail = KZelCheckedCast<KZelThumbnail>(&object);
    if (!thumbnail || thumbnail->GetSize() == KZelThumbnail::eNOT_SET)
        return false;
    KZel& zel = *writer.mZel;
    const bool header = writer.WriteObjectHeader(*thumbnail, "Thumbnail");
    zel.FieldWriteBlockBegin();
    // The image is left out only when the referenced thumbnail holds the very same one; then
    // "Version" alone stands in its place. With no reference, or after any change to the image,
    // the full content is written. The property block follows in both cases.
    const KZelThumbnail* referenced = KZelCheckedCast<KZelThumbnail>(thumbnail->GetReferenceTo());
    if (referenced && SameImage(*thumbnail, *referenced)) {
        zel.FieldWriteI("Version", 100);
    } else {
        KZel5WriteThumbnailContent(zel, *thumbnail);
    }
    writer.WriteObjectProperties(*thumbnail);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return header;
}

/// The document information: the version-5 content with the scene thumbnail in the
/// version-6 form, then its property block and flags.
bool WriteSceneInfo(W& writer, KZelObject& object)
{
    // Serves two places: the "SceneInfo" family of the objects and, through SummarySceneInfo, the
    // summary.
    KZelDocumentInfo* info = KZelCheckedCast<KZelDocumentInfo>(&object);
    if (!info)
        return false;
    KZel& zel = *writer.mZel;
    zel.FieldWriteBegin("SceneInfo");
    // The name and type are fixed strings, not taken from the object. They are values of the field
    // itself and so must come before its block begins.
    zel.FieldWriteS("SceneInfo::GlobalInfo");
    zel.FieldWriteS("UserData");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteS("Type", "UserData");
    zel.FieldWriteI("Version", 100);
    // The result is not used: a thumbnail without an image size is simply left out, and the
    // document information is still written in full.
    if (KZelThumbnail* thumbnail = info->GetSceneThumbnail())
        WriteThumbnailSection(writer, *thumbnail);
    // The six texts have a block of their own, with its own version, apart from the properties
    // that WriteObjectProperties adds after it.
    zel.FieldWriteBegin("MetaData");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 100);
    zel.FieldWriteS("Title", info->mTitle);
    zel.FieldWriteS("Subject", info->mSubject);
    zel.FieldWriteS("Author", info->mAuthor);
    zel.FieldWriteS("Keywords", info->mKeywords);
    zel.FieldWriteS("Revision", info->mRevision);
    zel.FieldWriteS("Comment", info->mComment);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    writer.WriteObjectProperties(*info);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return true;
}

/// The settings the version-5 reader reads from a version-6 file, inside "Version5".
bool WriteVersion5Block(W& writer, KZelDocument& document)
{
    // A document that is not a scene has none of these settings, so the answer is false with
    // nothing written. The function opens no block itself; its fields go into whichever block the
    // caller has open.
    KZelScene* scene = KZelCheckedCast<KZelScene>(&document);
    if (!scene)
        return false;
    KZel& zel = *writer.mZel;
    KZel5WriteAmbientRenderSettings(zel, *scene);
    KZel5WriteFogOptions(zel, *scene);
    KZel5WriteShadowPlanes(zel, *scene);
    KZel5WriteTimeSettings6(zel, *scene);
    KZel5WriteRendererSetting(zel, *scene);
    return true;
}

// Every member writer of a family as a record writer.
template <bool (W::*Member)(KZelObject&)>
bool Record(W& writer, KZelObject& object)
{
    // The member is fixed as a template argument, so each use yields a plain function that fits
    // KZel6RecordWriter and can stand in a constant table.
    return (writer.*Member)(object);
}

// Kind is a template argument for the same reason: a record writer receives only the writer and
// the object, so the kind has to be part of the function.
template <const char* Kind>
bool Versioned(W& writer, KZelObject& object)
{
    return writer.WriteVersionedRecord(object, Kind);
}

// Named arrays are needed here because a string literal cannot be a template argument. The text
// must match the kind in the family's row, which is given separately.
constexpr char kDocument[] = "Document";
constexpr char kCollection[] = "Collection";
constexpr char kGenericNode[] = "GenericNode";

// In the order of EFamily.
const KZel6RecordFamily kFamilies[] = {
    {&KZelDocument::ClassId, "Document", &Versioned<kDocument>, false, false},
    {&KZelGeometryWeightedMap::ClassId, "GeometryWeightedMap", &Record<&W::WriteGeometryWeightedMap>, false, false},
    {&KZelGenericNode::ClassId, "GenericNode", &Versioned<kGenericNode>, false, false},
    {&KZelContainer::ClassId, "Container", &Record<&W::WriteContainer>, false, false},
    {&KZelDocumentInfo::ClassId, "SceneInfo", &WriteSceneInfo, false, false},
    {&KZelPose::ClassId, "Pose", &Record<&W::WritePose>, false, false},
    {&KZelSelectionNode::ClassId, "SelectionNode", &Record<&W::WriteSelectionNode>, false, false},
    {&KZelSelectionSet::ClassId, "Collection", &Record<&W::WriteSelectionSet>, false, false},
    {&KZelCollection::ClassId, "Collection", &Versioned<kCollection>, false, true},
    {&KZelSurfaceMaterial::ClassId, "Material", &Record<&W::WriteMaterial>, true, false},
    {&KZelSkin::ClassId, "Deformer", &Record<&W::WriteSkin>, false, false},
    {&KZelCluster::ClassId, "Deformer", &Record<&W::WriteCluster>, false, false},
    {&KZelVertexCacheDeformer::ClassId, "Deformer", &Record<&W::WriteVertexCacheDeformer>, false, false},
    {&KZelVideo::ClassId, "Video", &Record<&W::WriteVideoRecord>, true, false},
    {&KZelFileTexture::ClassId, "Texture", &Record<&W::WriteFileTexture>, true, false},
    {&KZelLayeredTexture::ClassId, "LayeredTexture", &Record<&W::WriteLayeredTexture>, true, false},
    {&KZelCache::ClassId, "Cache", &Record<&W::WriteCache>, false, false},
    {&KZelImplementation::ClassId, "Implementation", &Record<&W::WriteImplementation>, true, false},
    {&KZelBindingTable::ClassId, "BindingTable", &Record<&W::WriteBindingTable>, false, false},
    {&KZelBindingOperator::ClassId, "BindingOperator", &Record<&W::WriteBindingOperator>, false, false},
    {&KZelThumbnail::ClassId, "Thumbnail", &WriteThumbnailObject, true, false},
    {&KZelCharacterPose::ClassId, "Pose", &WriteCharacterPose, false, false},
    {&KZelControlSetPlug::ClassId, "ControlSetPlug", &Record<&W::WriteControlSetPlug>, false, false},
    {&KZelConstraint::ClassId, "Constraint", &Record<&W::WriteConstraint>, false, false},
    {&KZelGlobalSettings::ClassId, "GlobalSettings", &WriteGlobalSettings, false, false},
};
// Checks the number of rows but not their order. Get uses the enumerator as the index, so eSkins,
// which is 10, must find the skin row at position 10, and a new family needs its row at the same
// place as its enumerator. The collection row takes objects of that exact class only, so an object
// of a derived class gets no second record from it.
static_assert(sizeof kFamilies / sizeof kFamilies[0] == R::eFamilyCount, "one entry per family");

// Turns a member that takes a particular geometry class into the common KZel6AttributeBody form.
// An attribute that is not a T answers false, and the member is not called.
template <typename T, bool (W::*Member)(T&)>
bool Body(W& writer, KZelNodeAttribute& attribute)
{
    T* geometry = KZelCheckedCast<T>(&attribute);
    return geometry && (writer.*Member)(*geometry);
}

// A plain function around the member, since KZel6SectionWriter is a pointer to a free function.
bool WriteTakesSection(W& writer, KZelDocument& document) { return writer.WriteTakes(document); }

} // namespace

// Valid for the enumerators before eFamilyCount, which only gives the number of rows and has no
// row of its own.
const KZel6RecordFamily& KZel6RecordFamilies::Get(EFamily family) { return kFamilies[family]; }

// The attribute type and the class given to Body must belong together: with a mismatched pair the
// cast fails and no body is written.
KZel6AttributeBody KZel6RecordFamilies::AttributeBody(int attributeType)
{
    switch (attributeType) {
    case KZelNodeAttribute::eAttributeMesh:
        return &Body<KZelMesh, &W::WriteMesh>;
    case KZelNodeAttribute::eAttributeNurb:
        return &Body<KZelNurb, &W::WriteNurb>;
    case KZelNodeAttribute::eAttributePatch:
        return &Body<KZelPatch, &W::WritePatch>;
    case KZelNodeAttribute::eAttributeCameraStereo:
        // The class is the base class itself, as WriteCameraStereo takes any node attribute.
        return &Body<KZelNodeAttribute, &W::WriteCameraStereo>;
    case KZelNodeAttribute::eAttributeNurbsCurve:
        return &Body<KZelNurbsCurve, &W::WriteNurbsCurve>;
    case KZelNodeAttribute::eAttributeTrimNurbsSurface:
        return &Body<KZelTrimNurbsSurface, &W::WriteTrimNurbsSurface>;
    case KZelNodeAttribute::eAttributeBoundary:
        return &Body<KZelBoundary, &W::WriteBoundary>;
    case KZelNodeAttribute::eAttributeNurbsSurface:
        return &Body<KZelNurbsSurface, &W::WriteNurbsSurface>;
    case KZelNodeAttribute::eAttributeSubdiv:
        return &Body<KZelSubdiv, &W::WriteSubdiv>;
    default:
        // Null means that no body writer is listed here for the type, so a caller has to test the
        // pointer before calling it.
        return nullptr;
    }
}

// Hands out the function without calling it. The same holds for the three getters below: nothing
// is written until the caller invokes the pointer with a writer and an object or document.
KZel6SectionWriter KZel6RecordFamilies::Takes() { return &WriteTakesSection; }

KZel6SectionWriter KZel6RecordFamilies::Version5Block() { return &WriteVersion5Block; }
// The same function as in the "SceneInfo" family, so the summary and the objects section write the
// document information with the same layout.
KZel6RecordWriter KZel6RecordFamilies::SummarySceneInfo() { return &WriteSceneInfo; }
// The section form and not WriteThumbnailObject: a take's thumbnail in the summary has no object
// header, and its content is written in full even when it refers to another thumbnail.
KZel6RecordWriter KZel6RecordFamilies::TakeThumbnail() { return &WriteThumbnailSection; }

} // namespace zelsdk_2012_0
