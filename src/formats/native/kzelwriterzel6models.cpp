// The version-6 writer's "Model" objects and the node attributes: the content an attribute
// writes inside its node's model, and the attributes written as objects of their own.

#include "fileio/kzel.h"
#include "formats/native/kzelnativewriter.h"
#include "formats/native/kzelwriterzel6impl.h"
#include "geometry/kzelgeometrybase.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzeldocument.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodeattribute.h"
#include "scene/kzelscene.h"
#include "scene/kzelskeleton.h"

namespace zelsdk_2012_0 {

namespace {

typedef KZelNodeAttribute A;

// A null object counts as not hidden, so callers settle null themselves: WriteNodeAttribute writes
// the plain null before it asks.
bool Hidden(const KZelObject* object) { return object && object->GetObjectFlags(KZelObject::eZelObjectFlagInternal); }

// Puts all flags into one "TypeFlags" field, one value per flag in list order. An empty list still
// writes the field, without values.
void WriteTypeFlags(KZel& zel, const KStringList& flags)
{
    zel.FieldWriteBegin("TypeFlags");
    for (int i = 0; i < flags.GetCount(); ++i)
        zel.FieldWriteC(flags.GetStringAt(i));
    zel.FieldWriteEnd();
}

void Write3D(KZel& zel, const char* name, const KZelTypedProperty<zelVectorTemplate3<double>>& property)
{
    const zelVectorTemplate3<double> value = property.Get();
    const double values[3] = {value[0], value[1], value[2]};
    zel.FieldWrite3D(name, values);
}

} // namespace

// Writes one complete "Model" record per scene node. Cancelling is noticed in
// WriteObjectProperties, in the middle of a record, but mCancelled is tested only between nodes,
// so an opened record always gets its closing block and field end.
void KZelWriterZel6Impl::WriteModels(KZelScene& scene, bool withRoot)
{
    const KZelNode* root = scene.GetRootNode();
    KZel& zel = *mZel;
    for (int i = 0; i < scene.GetNodeCount() && !mCancelled; ++i) {
        KZelNode* node = scene.GetNode(i);
        if (!node || (node == root && !withRoot))
            continue;
        WriteObjectHeader(*node, "Model");
        zel.FieldWriteBlockBegin();
        WriteModelContent(*node);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
}

// Same records as WriteModels, but for the nodes connected to a document. There is no root test
// here: each node the document lists is written.
void KZelWriterZel6Impl::WriteDocumentModels(KZelDocument& document)
{
    KZel& zel = *mZel;
    for (int i = 0; i < document.GetSrcObjectCount(KZelNode::ClassId) && !mCancelled; ++i) {
        KZelNode* node = static_cast<KZelNode*>(document.GetSrcObject(KZelNode::ClassId, i));
        if (!node)
            continue;
        WriteObjectHeader(*node, "Model");
        zel.FieldWriteBlockBegin();
        WriteModelContent(*node);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
}

// Fills an open "Model" block. The property block already carries the properties of an embedded
// attribute, so WriteNodeAttribute adds just the fields that are not properties.
void KZelWriterZel6Impl::WriteModelContent(KZelNode& node)
{
    KZel& zel = *mZel;
    zel.FieldWriteI("Version", 232);
    // Built before WriteObjectProperties reads the node and destroyed when the function returns,
    // on the early return too. Moving it below the property block would change what that block
    // sees.
    const KZelNodePropertiesFromPivots filed(node);
    WriteObjectProperties(node);
    zel.FieldWriteB("MultiLayer", node.GetMultiLayer());
    zel.FieldWriteI("MultiTake", node.GetMultiTakeMode());
    KZelWriteShadingAndCulling(zel, node.GetShadingMode(), node.GetCullingMode());
    KZelNodeAttribute* attribute = node.GetNodeAttribute();
    // Separate geometry gets a record of its own from WriteNodeAttributeObjects. A null attribute
    // is not separate geometry, so a node without an attribute goes on and gets the "Null" type
    // flag.
    if (KZel6IsSeparateGeometry(attribute))
        return;
    // Set just while this node's attribute is written. Clearing it keeps a later attribute object,
    // written outside any model, from finding this node still current.
    mCurrentNode = &node;
    WriteNodeAttribute(attribute);
    mCurrentNode = nullptr;
}

// Writes the attributes that WriteModelContent does not place in a model. Shapes are passed over,
// and so is an attribute that already sits in its node's model.
void KZelWriterZel6Impl::WriteNodeAttributeObjects(KZelDocument& document)
{
    KZel& zel = *mZel;
    for (int i = 0; i < document.GetSrcObjectCount(KZelNodeAttribute::ClassId) && !mCancelled; ++i) {
        KZelNodeAttribute* attribute =
            static_cast<KZelNodeAttribute*>(document.GetSrcObject(KZelNodeAttribute::ClassId, i));
        // A hidden attribute would leave a record without its content.
        if (!attribute || Hidden(attribute) || attribute->GetAttributeType() == A::eAttributeShape)
            continue;
        KZelNode* node = attribute->GetNode(0);
        const KZelNodeAttribute* nodeAttribute = node ? node->GetNodeAttribute() : nullptr;
        // An attribute needs its own record if it has no node, is separate geometry, or sits on a
        // node whose current attribute is a subdivision surface. The last test catches, say, a
        // mesh beside that surface: the model writes only the node's current attribute, so the
        // mesh would be in no record. A mesh that is its node's current attribute fails all three
        // tests and stays in the model.
        const bool ownObject = !node || KZel6IsSeparateGeometry(attribute) ||
                               (node->GetNodeAttributeCount() > 0 && nodeAttribute &&
                                nodeAttribute->GetAttributeType() == A::eAttributeSubdiv);
        if (!ownObject)
            continue;
        // A header that lacks its reference is still whole: the attribute follows it.
        WriteObjectHeader(*attribute, attribute->Is(KZelGeometryBase::ClassId) ? "Geometry" : "NodeAttribute");
        zel.FieldWriteBlockBegin();
        WriteObjectProperties(*attribute);
        WriteNodeAttribute(attribute);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
}

// Writes the type's own fields and then, if commonEnd holds, the name and reference fields that
// the types share. Null gives the plain "Null" flag, a hidden attribute gives nothing at all. The
// caller must have a block open.
void KZelWriterZel6Impl::WriteNodeAttribute(KZelNodeAttribute* attribute)
{
    if (!attribute) {
        WriteNull(nullptr);
        return;
    }
    if (Hidden(attribute))
        return;
    // Content loaded for the write is unloaded after it; content the caller had loaded stays.
    const bool load = !attribute->ContentIsLoaded();
    if (load)
        attribute->ContentLoad();
    const int type = attribute->GetAttributeType();
    const bool model = BoolOption("Model", true);
    // Whether the shared name and reference fields follow. Types that depend on the "Model" option
    // set it to that option, so with models off they end as a plain null.
    bool commonEnd = true;
    switch (type) {
    case A::eAttributeNull:
        WriteNull(attribute);
        break;
    case A::eAttributeMarker:
        if (const KZelNode* node = attribute->GetNode(0))
            WriteNodeTypeFlags(node);
        break;
    case A::eAttributeSkeleton:
        WriteSkeleton(*attribute);
        break;
    case A::eAttributeCamera:
        WriteCamera(*attribute);
        break;
    case A::eAttributeLight:
        WriteLight();
        break;
    // No type flags or fields of its own: just the shared end is written.
    case A::eAttributeLodGroup:
        break;
    case A::eAttributeCameraSwitcher:
        if (model)
            WriteCameraSwitcher(*attribute);
        commonEnd = model;
        break;
    case A::eAttributeMesh:
    case A::eAttributeNurb:
    case A::eAttributePatch:
    case A::eAttributeCameraStereo:
    case A::eAttributeNurbsCurve:
    case A::eAttributeTrimNurbsSurface:
    case A::eAttributeBoundary:
    case A::eAttributeNurbsSurface:
    case A::eAttributeSubdiv:
        if (model) {
            // A type without a registered body writer is no error: it gets the shared end alone.
            if (KZel6AttributeBody body = KZel6RecordFamilies::AttributeBody(type))
                body(*this, *attribute);
        }
        commonEnd = model;
        break;
    case A::eAttributeShape:
        commonEnd = model;
        break;
    default:
        // Optical references, unknown types: nothing with the models, the plain null without.
        commonEnd = false;
        break;
    }
    // With models off, a mesh arrives here with commonEnd false: its block gets "TypeFlags" with
    // "Null" and no attribute name, so it reads as an empty node.
    if (!model && !commonEnd)
        WriteNull(nullptr);
    if (commonEnd) {
        KZel& zel = *mZel;
        zel.FieldWriteS("NodeAttributeName", attribute->GetNameWithNameSpacePrefix());
        // The reference is named only if the reference table has an entry for it. Without a table
        // or an entry the field is left out, since the name would point to nothing in the file.
        const KZelObject* referenced = attribute->GetReferenceTo();
        if (const KTypeWriteReferences::Entry* entry =
                referenced && mWriteReferences ? mWriteReferences->Find(referenced) : nullptr)
            zel.FieldWriteS("NodeAttributeRefTo", entry->mName);
    }
    if (load && type != A::eAttributeShape)
        attribute->ContentUnload();
}

// Without an attribute the flag is the literal "Null"; with one, the attribute supplies its own
// list.
void KZelWriterZel6Impl::WriteNull(const KZelNodeAttribute* attribute)
{
    if (!attribute) {
        KStringList flags;
        flags.Add("Null");
        WriteTypeFlags(*mZel, flags);
        return;
    }
    WriteTypeFlags(*mZel, attribute->GetTypeFlags());
}

void KZelWriterZel6Impl::WriteNodeTypeFlags(const KZelNode* node)
{
    if (node)
        WriteTypeFlags(*mZel, node->GetTypeFlags());
}

// A failed cast gives type -1, which lies below the accepted range, so nothing is written. The
// flags come from the first node, not from the skeleton.
void KZelWriterZel6Impl::WriteSkeleton(KZelNodeAttribute& attribute)
{
    const KZelSkeleton* skeleton = KZelCheckedCast<KZelSkeleton>(&attribute);
    const int type = skeleton ? skeleton->GetSkeletonType() : -1;
    if (type >= KZelSkeleton::eSkeletonRoot && type <= KZelSkeleton::eSkeletonEffector)
        WriteNodeTypeFlags(attribute.GetNode(0));
}

// Returns false before the first field if the cast fails or the camera has no node, so no partial
// camera is left in the block.
bool KZelWriterZel6Impl::WriteCamera(KZelNodeAttribute& attribute)
{
    KZelCamera* camera = KZelCheckedCast<KZelCamera>(&attribute);
    const KZelNode* node = camera ? camera->GetNode(0) : nullptr;
    if (!node)
        return false;
    KZel& zel = *mZel;
    WriteNodeTypeFlags(node);
    zel.FieldWriteI("GeometryVersion", 124);
    Write3D(zel, "Position", camera->Position);
    Write3D(zel, "Up", camera->UpVector);
    Write3D(zel, "LookAt", camera->InterestPosition);
    zel.FieldWriteB("ShowInfoOnMoving", camera->ShowInfoOnMoving.Get());
    zel.FieldWriteB("ShowAudio", camera->ShowAudio.Get());
    Write3D(zel, "AudioColor", camera->AudioColor);
    zel.FieldWriteD("CameraOrthoZoom", camera->OrthoZoom.Get());
    return true;
}

void KZelWriterZel6Impl::WriteCameraSwitcher(KZelNodeAttribute& attribute)
{
    const KZelCameraSwitcher* switcher = KZelCheckedCast<KZelCameraSwitcher>(&attribute);
    if (!switcher)
        return;
    KZel& zel = *mZel;
    zel.FieldWriteI("Version", 101);
    zel.FieldWriteC("Name", "Model::Camera Switcher");
    zel.FieldWriteI("CameraId", switcher->GetDefaultCameraIndex());
    zel.FieldWriteI("CameraName", 100);
    zel.FieldWriteBegin("CameraIndexName");
    // A missing name is written as an empty text, not skipped, so that a name's position stays
    // equal to its camera index: A, null, C gives "A", "", "C".
    for (unsigned int i = 0; i < switcher->GetCameraNameCount(); ++i) {
        const char* name = switcher->GetCameraName(i);
        zel.FieldWriteC(name ? name : "");
    }
    zel.FieldWriteEnd();
}

// Takes no attribute because it writes constants only; the light's properties are already in the
// property block written before this call.
void KZelWriterZel6Impl::WriteLight()
{
    KZel& zel = *mZel;
    zel.FieldWriteC("TypeFlags", "Light");
    zel.FieldWriteI("GeometryVersion", 124);
}

} // namespace zelsdk_2012_0
