// The version-5 writer's "Model" sections: one per node below the root, each parent before
// its children, with the node's display flags, limits, targets, attribute and children.

#include "animation/kzelanimcurvenode.h"
#include "fileio/kzel.h"
#include "formats/native/kzelwriterzelimpl.h"
#include "formats/native/kzelzel5properties.h"
#include "object/kzeldatatype.h"
#include "scene/kzellight.h"
#include "scene/kzellimitsutilities.h"
#include "scene/kzelmarker.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelscene.h"
#include "scene/kzelskeleton.h"

#include <cstring>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

typedef KZelLimitsUtilities L;
typedef KZelNodeAttribute A;

void WriteTypeFlags(KZel& zel, std::initializer_list<const char*> flags)
{
    zel.FieldWriteBegin("TypeFlags");
    for (const char* flag : flags)
        zel.FieldWriteS(flag);
    zel.FieldWriteEnd();
}

void Write3(KZel& zel, const char* name, const KZelVector4& v)
{
    const double values[3] = {v[0], v[1], v[2]};
    zel.FieldWrite3D(name, values);
}

void WriteLimits(KZel& zel, KZelNode& node)
{
    L limits(&node.GetLimits());
    zel.FieldWriteBegin("Limits");
    zel.FieldWriteBlockBegin();
    const char* const kLetters[3] = {"T", "R", "S"};
    for (int type = 0; type < 3; ++type)
        zel.FieldWriteI((KString(kLetters[type]) + "Auto").Buffer(), limits.GetAuto(L::ELimitType(type)) ? 1 : 0);
    for (int type = 0; type < 3; ++type) {
        if (!limits.GetAuto(L::ELimitType(type)))
            zel.FieldWriteI((KString(kLetters[type]) + "Enable").Buffer(),
                            limits.GetEnable(L::ELimitType(type)) ? 1 : 0);
    }
    const char* const kGroups[3] = {"Default", "Min", "Max"};
    const char* const kAxes[3] = {"X", "Y", "Z"};
    for (int type = 0; type < 3; ++type) {
        if (limits.GetAuto(L::ELimitType(type)))
            continue;
        const double neutral = type == 2 ? 1.0 : 0.0;
        for (int group = 0; group < 3; ++group) {
            const L::ELimitType t = L::ELimitType(type);
            const KZelVector4 v = group == 0 ? limits.GetDefault(t) : group == 1 ? limits.GetMin(t) : limits.GetMax(t);
            for (int axis = 0; axis < 3; ++axis) {
                // A NaN differs from everything and is written.
                if (!(v[axis] == neutral))
                    zel.FieldWriteD((KString(kLetters[type]) + kAxes[axis] + kGroups[group]).Buffer(), v[axis]);
            }
        }
    }
    if (!limits.GetAuto(L::eLimitRotation)) {
        if (limits.GetRotationType() != L::eRotationEuler)
            zel.FieldWriteI("RType", static_cast<int>(limits.GetRotationType()));
        if (limits.GetRotationClampType() != L::eRotationClampEuler)
            zel.FieldWriteI("RClampType", static_cast<int>(limits.GetRotationClampType()));
        const KZelVector4 axis = limits.GetRotationAxis();
        for (int i = 0; i < 3; ++i) {
            if (!(axis[i] == 0.0))
                zel.FieldWriteD((KString("R") + kAxes[i] + "Axis").Buffer(), axis[i]);
        }
        if (!(limits.GetAxisLength() == 1.0))
            zel.FieldWriteD("AxisLen", limits.GetAxisLength());
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

void WriteNull(KZel& zel, KZelNull* null)
{
    zel.FieldWriteS("Type", "Null");
    WriteTypeFlags(zel, {"Null"});
    zel.FieldWriteBegin("Properties");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 100);
    zel.FieldWriteD("Size", null ? null->Size.Get() : 100.0);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

/// Whether a property of the object of that data type is animated by a curve.
bool IsPropertyTypeAnimated(KZelObject& object, const KZelDataType& type)
{
    for (KZelProperty p = object.GetFirstProperty(); p.IsValid(); p = object.GetNextProperty(p)) {
        if (std::strcmp(p.GetPropertyDataType().GetName(), type.GetName()) != 0)
            continue;
        KZelAnimCurveNode* curves = static_cast<KZelAnimCurveNode*>(p.GetSrcObject(KZelAnimCurveNode::ClassId, 0));
        if (!curves)
            continue;
        for (unsigned int c = 0; c < curves->GetChannelsCount(); ++c) {
            if (curves->GetCurveCount(c) > 0)
                return true;
        }
    }
    return false;
}

void WriteMarker(KZel& zel, KZelNode& node, KZelMarker& marker)
{
    static const char* const kTypes[] = {"Marker", "OpticalMarker", "FKEffector", "IKEffector"};
    const int type = static_cast<int>(marker.GetType());
    if (type >= 0 && type <= 3)
        zel.FieldWriteS("Type", kTypes[type]);
    WriteTypeFlags(zel, {"Marker"});
    const zelVectorTemplate3<double> colour = marker.Color.Get();
    zel.FieldWriteBegin("Properties");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 100);
    zel.FieldWriteI("Look", static_cast<int>(marker.Look.Get()));
    zel.FieldWriteD("Size", marker.Size.Get());
    const double rgb[3] = {colour[0], colour[1], colour[2]};
    zel.FieldWrite3D("Color", rgb);
    zel.FieldWriteI("ShowLabel", marker.ShowLabel.Get() ? 1 : 0);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    if (marker.GetType() == KZelMarker::eMarkerIKEffector) {
        if (!IsPropertyTypeAnimated(node, DTIKReachTranslation))
            zel.FieldWriteD("IKReachTranslation", marker.GetDefaultIKReachTranslation());
        if (!IsPropertyTypeAnimated(node, DTIKReachRotation))
            zel.FieldWriteD("IKReachRotation", marker.GetDefaultIKReachRotation());
    }
    zel.FieldWriteBegin("Channel");
    zel.FieldWriteS("Color");
    zel.FieldWriteBlockBegin();
    const char* const kAxes[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        zel.FieldWriteBegin("Channel");
        zel.FieldWriteS(kAxes[i]);
        zel.FieldWriteBlockBegin();
        zel.FieldWriteD("Default", rgb[i]);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

bool WriteSkeleton(KZel& zel, KZelSkeleton& skeleton)
{
    const KZelSkeleton::ESkeletonType type = skeleton.GetSkeletonType();
    const bool root = type == KZelSkeleton::eSkeletonRoot || type == KZelSkeleton::eSkeletonEffector;
    if (!root && type != KZelSkeleton::eSkeletonLimb && type != KZelSkeleton::eSkeletonLimbNode)
        return false;
    if (root) {
        zel.FieldWriteS("Type", "Root");
        WriteTypeFlags(zel, {"Null", "Skeleton", "Root"});
    } else {
        zel.FieldWriteS("Type", type == KZelSkeleton::eSkeletonLimb ? "Limb" : "LimbNode");
        WriteTypeFlags(zel, {"Skeleton"});
        if (type == KZelSkeleton::eSkeletonLimb)
            zel.FieldWriteD("LimbLength", skeleton.LimbLength.Get());
    }
    zel.FieldWriteBegin("Properties");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 100);
    zel.FieldWriteD("Size", skeleton.Size.Get());
    if (!root) {
        const KZelColor colour = skeleton.GetLimbNodeColor();
        const double rgb[3] = {colour[0], colour[1], colour[2]};
        zel.FieldWrite3D("Color", rgb);
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return true;
}

void WriteLight(KZel& zel, KZelLight& light)
{
    zel.FieldWriteS("Type", "Light");
    WriteTypeFlags(zel, {"Light"});
    zel.FieldWriteI("GeometryVersion", 123);
    zel.FieldWriteI("LightTypeVersion", 202);
    zel.FieldWriteI("LightType", static_cast<int>(light.LightType.Get()));
    zel.FieldWriteI("CastLight", light.CastLight.Get() ? 1 : 0);
    const zelVectorTemplate3<double> colour = light.Color.Get();
    const double rgb[3] = {colour[0], colour[1], colour[2]};
    zel.FieldWrite3D("Color", rgb);
    zel.FieldWriteD("Intensity", light.Intensity.Get());
    zel.FieldWriteD("ConeAngle", light.ConeAngle.Get());
    zel.FieldWriteD("Fog", light.Fog.Get());
}

void WriteNodeAttribute(KZelWriterZelImpl& writer, KZelNode& node)
{
    KZel& zel = *writer.mZel;
    const bool models = writer.BoolOption("Model", true);
    KZelNodeAttribute* attribute = node.GetNodeAttribute();
    const int type = attribute ? static_cast<int>(attribute->GetAttributeType()) : -1;
    switch (type) {
    case -1:
        WriteNull(zel, nullptr);
        break;
    case A::eAttributeNull:
        WriteNull(zel, node.GetNull());
        break;
    case A::eAttributeMarker:
        WriteMarker(zel, node, *node.GetMarker());
        break;
    case A::eAttributeSkeleton:
        WriteSkeleton(zel, *node.GetSkeleton());
        break;
    case A::eAttributeOpticalReference:
        zel.FieldWriteS("Type", "Optical");
        WriteTypeFlags(zel, {"Marker"});
        break;
    case A::eAttributeCamera:
        // The kind only: the camera's own fields belong to the camera writer, still to come.
        zel.FieldWriteS("Type", "Camera");
        break;
    case A::eAttributeLight:
        WriteLight(zel, *static_cast<KZelLight*>(attribute));
        break;
    case A::eAttributeCameraSwitcher:
        break;
    default:
        // Meshes, NURBS and patches are written by the geometry writers (still to come); with
        // "Model" off every other kind is stood in for by a null.
        if (!models)
            WriteNull(zel, nullptr);
        break;
    }
}

void WriteNode(KZelWriterZelImpl& writer, KZelNode& node)
{
    KZel& zel = *writer.mZel;
    zel.FieldWriteI("Version", 194);
    zel.FieldWriteI("MultiLayer", node.GetMultiLayer() ? 1 : 0);
    zel.FieldWriteI("MultiTake", static_cast<int>(node.GetMultiTakeMode()));
    if (!node.GetVisibility())
        zel.FieldWriteS("Hidden", "True");
    const int shading = static_cast<int>(node.GetShadingMode());
    if (shading >= 1 && shading <= 5)
        zel.FieldWriteCH("Shading", "WFYTU"[shading - 1]);
    zel.FieldWriteS("Culling", node.GetCullingMode() == KZelNode::eCullingOnCCW  ? "CullingOnCCW"
                               : node.GetCullingMode() == KZelNode::eCullingOnCW ? "CullingOnCW"
                                                                                 : "CullingOff");
    WriteLimits(zel, node);
    if (KZelNode* target = node.GetTarget()) {
        zel.FieldWriteS("LookAtModel", target->GetNameWithNameSpacePrefix());
        if (!(node.GetPostTargetRotation() == KZelVector4()))
            Write3(zel, "PostTargetRotation", node.GetPostTargetRotation());
        if (!(node.GetTargetUpVector() == KZelVector4()))
            Write3(zel, "UpTargetRotation", node.GetTargetUpVector());
    }
    if (KZelNode* up = node.GetTargetUp())
        zel.FieldWriteS("UpVectorModel", up->GetNameWithNameSpacePrefix());
    WriteNodeAttribute(writer, node);
    if (!zel.IsBeforeVersion6()) {
        node.UpdatePropertiesFromPivotsAndLimits();
        KZel5WritePropertyBlock(zel, node);
    }
}

void WriteModel(KZelWriterZelImpl& writer, KZelNode& node)
{
    KZel& zel = *writer.mZel;
    zel.FieldWriteBegin("Model");
    zel.FieldWriteS(node.GetNameWithNameSpacePrefix());
    zel.FieldWriteBlockBegin();
    WriteNode(writer, node);
    if (node.GetChildCount() > 0) {
        zel.FieldWriteBegin("Children");
        for (int i = 0; i < node.GetChildCount(); ++i)
            zel.FieldWriteS(node.GetChild(i)->GetNameWithNameSpacePrefix());
        zel.FieldWriteEnd();
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

bool WriteModels(KZelWriterZelImpl& writer, KZelScene& scene)
{
    KZelNode* root = scene.GetRootNode();
    if (!root)
        return true;
    // Depth first, each parent before its children; a stack of its own, so no hierarchy is
    // too deep for it.
    std::vector<KZelNode*> pending;
    for (int i = root->GetChildCount() - 1; i >= 0; --i)
        pending.push_back(root->GetChild(i));
    while (!pending.empty()) {
        KZelNode* node = pending.back();
        pending.pop_back();
        if (!node)
            continue;
        WriteModel(writer, *node);
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(node->GetChild(i));
    }
    return true;
}

} // namespace

KZel5WriteStep KZel5WriteSections::Models() { return &WriteModels; }

} // namespace zelsdk_2012_0
