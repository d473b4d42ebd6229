#ifndef ZEL_TESTS_SUPPORT_COLLADACHECKS_H
#define ZEL_TESTS_SUPPORT_COLLADACHECKS_H

// The promises of reading a Collada document (and of writing back what it gave), checked by the
// Collada fuzz target and by the formats suite's replay of the inputs that once broke one.

#include "animation/kzelanimcurve.h"
#include "formats/collada/kzelreadercollada.h"
#include "formats/collada/kzelwritercollada.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzellayerelementarray.h"
#include "geometry/kzelline.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelskin.h"
#include "manager/kzelsdkmanager.h"
#include "manager/kzelusernotification.h"
#include "math/kzelcolor.h"
#include "scene/kzelcamera.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzellight.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <cmath>

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace zeltest {

/// The details of the manager's file entry, in order.
inline std::vector<std::string> FileNoticeDetails(zelsdk_2012_0::KZelSdkManager& manager)
{
    std::vector<std::string> details;
    const zelsdk_2012_0::KZelUserNotification* notification = manager.GetUserNotification();
    const zelsdk_2012_0::AccumulatorEntry* entry =
        notification ? notification->GetEntry(zelsdk_2012_0::KZelUserNotification::eFileIONotification) : nullptr;
    for (int i = 0; entry && i < entry->GetDetailsCount(); ++i)
        details.push_back(entry->GetDetail(i)->Buffer());
    return details;
}

/// "" when every node of the scene is reached exactly once from its root node, else why not.
inline std::string BrokenNodeTree(zelsdk_2012_0::KZelScene& scene)
{
    using namespace zelsdk_2012_0;
    std::set<const KZelNode*> reached;
    std::vector<KZelNode*> pending{scene.GetRootNode()};
    while (!pending.empty()) {
        KZelNode* node = pending.back();
        pending.pop_back();
        if (!reached.insert(node).second)
            return "a node is reached twice from the root";
        for (int i = 0; i < node->GetChildCount(); ++i)
            pending.push_back(node->GetChild(i));
    }
    for (int i = 0; i < scene.GetSrcObjectCount(KZelNode::ClassId); ++i)
        if (!reached.count(static_cast<KZelNode*>(scene.GetSrcObject(KZelNode::ClassId, i))))
            return "a node of the scene is not reached from the root";
    return "";
}

namespace colladachecks {

using namespace zelsdk_2012_0;

/// "" when the element has the values and indices its mapping needs, its indices within its
/// values; else why not.
template <typename T>
std::string BrokenElement(const KZelLayerElementTemplate<T>* element, int points, int corners, int polygons)
{
    if (!element)
        return "";
    int needed = 0;
    switch (element->GetMappingMode()) {
    case KZelLayerElement::eByVertice:
        needed = points;
        break;
    case KZelLayerElement::eByPolygonVertex:
        needed = corners;
        break;
    case KZelLayerElement::eByPolygon:
        needed = polygons;
        break;
    case KZelLayerElement::eAllSame:
        needed = 1;
        break;
    default:
        return "";
    }
    const int values = element->GetDirectArray().GetCount();
    if (element->GetReferenceMode() == KZelLayerElement::eDirect)
        return values < needed ? "a layer element has fewer values than its mapping needs" : "";
    const KZelLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
    if (indices.GetCount() < needed)
        return "a layer element has fewer indices than its mapping needs";
    for (int i = 0; i < indices.GetCount(); ++i)
        if (indices.GetAt(i) < 0 || indices.GetAt(i) >= values)
            return "a layer element's index is outside its values";
    return "";
}

} // namespace colladachecks

/// "" when every geometry of the scene holds together: each polygon corner and line point
/// names one of its control points, and every normal, binormal, tangent, colour and UV element
/// has what its mapping needs, its indices within its values.
inline std::string BrokenGeometry(zelsdk_2012_0::KZelScene& scene)
{
    using namespace zelsdk_2012_0;
    using colladachecks::BrokenElement;
    for (int g = 0; g < scene.GetSrcObjectCount(KZelGeometry::ClassId); ++g) {
        KZelGeometry* geometry = static_cast<KZelGeometry*>(scene.GetSrcObject(KZelGeometry::ClassId, g));
        const int points = geometry->GetControlPointsCount();
        int corners = 0, polygons = 0;
        if (geometry->Is(KZelMesh::ClassId)) {
            KZelMesh* mesh = static_cast<KZelMesh*>(geometry);
            polygons = mesh->GetPolygonCount();
            corners = mesh->GetPolygonVertexCount();
            for (int p = 0; p < polygons; ++p)
                for (int c = 0; c < mesh->GetPolygonSize(p); ++c)
                    if (mesh->GetPolygonVertex(p, c) < 0 || mesh->GetPolygonVertex(p, c) >= points)
                        return "a polygon corner names no control point";
        } else if (geometry->Is(KZelLine::ClassId)) {
            KZelLine* line = static_cast<KZelLine*>(geometry);
            for (int i = 0; i < line->GetIndexArraySize(); ++i)
                if (line->GetPointIndexAt(i) < 0 || line->GetPointIndexAt(i) >= points)
                    return "a line point names no control point";
        }
        for (int l = 0; l < geometry->GetLayerCount(); ++l) {
            const KZelLayer* layer = geometry->GetLayer(l);
            std::string broken = BrokenElement(layer->GetNormals(), points, corners, polygons);
            if (broken.empty())
                broken = BrokenElement(layer->GetBinormals(), points, corners, polygons);
            if (broken.empty())
                broken = BrokenElement(layer->GetTangents(), points, corners, polygons);
            if (broken.empty())
                broken = BrokenElement(layer->GetVertexColors(), points, corners, polygons);
            for (int channel = KZelLayerElement::eDiffuseTextures;
                 broken.empty() && channel <= KZelLayerElement::eVectorDisplacementTextures; ++channel)
                broken = BrokenElement(layer->GetUVs(static_cast<KZelLayerElement::ELayerElementType>(channel)), points,
                                       corners, polygons);
            if (!broken.empty())
                return broken;
        }
    }
    return "";
}

/// "" when no camera or light of the scene holds a number that is NaN or infinite in any of its
/// properties, and the scene's ambient colour holds none; else which holds one.
inline std::string BrokenOptics(zelsdk_2012_0::KZelScene& scene)
{
    using namespace zelsdk_2012_0;
    const KZelColor ambient = scene.GetGlobalSettings().GetAmbientColor();
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(ambient[i]))
            return "the scene's ambient colour holds a number that is none";
    const kZelClassId* classes[] = {&KZelCamera::ClassId, &KZelLight::ClassId};
    for (const kZelClassId* classId : classes) {
        for (int o = 0; o < scene.GetSrcObjectCount(*classId); ++o) {
            const KZelObject* object = scene.GetSrcObject(*classId, o);
            for (KZelProperty property = object->GetFirstProperty(); property.IsValid();
                 property = object->GetNextProperty(property)) {
                const EZelType type = property.GetPropertyDataType().GetType();
                double values[4] = {0.0, 0.0, 0.0, 0.0};
                if (type == eZelTypeDouble || type == eZelTypeFloat)
                    property.Get(values, eZelTypeDouble);
                else if (type == eZelTypeDouble3)
                    property.Get(values, eZelTypeDouble3);
                else if (type == eZelTypeDouble4)
                    property.Get(values, eZelTypeDouble4);
                for (const double value : values)
                    if (!std::isfinite(value))
                        return std::string("the property \"") + property.GetName().Buffer() + "\" of " +
                               (classId == &KZelCamera::ClassId ? "a camera" : "a light") +
                               " holds a number that is none";
            }
        }
    }
    return "";
}

/// "" when every animation curve of the scene holds its keys in strictly increasing time
/// order, else why not.
inline std::string BrokenCurves(zelsdk_2012_0::KZelScene& scene)
{
    using namespace zelsdk_2012_0;
    for (int c = 0; c < scene.GetSrcObjectCount(KZelAnimCurve::ClassId); ++c) {
        KZelAnimCurve* curve = static_cast<KZelAnimCurve*>(scene.GetSrcObject(KZelAnimCurve::ClassId, c));
        for (int k = 1; k < curve->KeyGetCount(); ++k)
            if (!(curve->KeyGetTime(k - 1) < curve->KeyGetTime(k)))
                return "the keys of a curve are not in time order";
    }
    return "";
}

/// "" when every control point index of every cluster of the scene's skins names a control
/// point of the skin's geometry, else why not.
inline std::string BrokenClusters(zelsdk_2012_0::KZelScene& scene)
{
    using namespace zelsdk_2012_0;
    for (int g = 0; g < scene.GetSrcObjectCount(KZelGeometry::ClassId); ++g) {
        KZelGeometry* geometry = static_cast<KZelGeometry*>(scene.GetSrcObject(KZelGeometry::ClassId, g));
        const int points = geometry->GetControlPointsCount();
        for (int s = 0; s < geometry->GetDeformerCount(KZelDeformer::eSkin); ++s) {
            KZelSkin* skin = static_cast<KZelSkin*>(geometry->GetDeformer(s, KZelDeformer::eSkin));
            for (int c = 0; skin && c < skin->GetClusterCount(); ++c) {
                KZelCluster* cluster = skin->GetCluster(c);
                const int* indices = cluster ? cluster->GetControlPointIndices() : nullptr;
                for (int i = 0; indices && i < cluster->GetControlPointIndicesCount(); ++i)
                    if (indices[i] < 0 || indices[i] >= points)
                        return "a cluster index names no control point";
            }
        }
    }
    return "";
}

/// Reads the bytes as a Collada file into a new scene. Answers "" when the promises hold: a
/// refused document says why (error 0 and an "ERROR: " detail), every node is reached once
/// from the root, every geometry holds together (BrokenGeometry), and no camera or light
/// holds a number that is none (BrokenOptics), every curve's keys are in time order
/// (BrokenCurves) and every cluster index names a control point (BrokenClusters).
/// Whatever a document held, the scene read from it is written as a document that reads back.
inline std::string BrokenWriteBack(zelsdk_2012_0::KZelSdkManager& manager, const std::string& folder,
                                   zelsdk_2012_0::KZelScene& scene)
{
    using namespace zelsdk_2012_0;
    std::string path = folder + "/output.dae";
    KZelWriterCollada writer(manager, 8);
    if (!writer.FileCreate(&path[0]) || !writer.Write(&scene))
        return "the scene read is not written";
    writer.FileClose();
    KZelReaderCollada reader(manager, 4);
    KZelScene* again = KZelScene::Create(&manager, "");
    const bool read = reader.FileOpen(&path[0]) && reader.Read(again);
    again->Destroy();
    return read ? "" : "the document written from the scene read does not read back";
}

/// Reads the bytes as a Collada file into a new scene and checks what was read; the reader
/// and the scene are gone when it answers.
inline std::string BrokenColladaRead(zelsdk_2012_0::KZelSdkManager& manager, const std::string& folder,
                                     const std::string& bytes)
{
    using namespace zelsdk_2012_0;
    std::string path = folder + "/input.dae";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    KZelReaderCollada reader(manager, 4);
    if (!reader.FileOpen(&path[0])) {
        const std::vector<std::string> details = FileNoticeDetails(manager);
        if (reader.GetLastErrorID() != KZelReader::eFileCorrupted)
            return "a refused document gives another error than 0";
        if (details.size() != 1 || details[0].rfind("ERROR: ", 0) != 0)
            return "a refused document gives no single error detail";
        return "";
    }
    KZelScene* scene = KZelScene::Create(&manager, "");
    if (!scene)
        return "no scene";
    std::string broken;
    // Only a document whose root is not "COLLADA" is refused at reading, and that leaves the
    // scene as it was.
    if (!reader.Read(scene) &&
        (reader.GetLastErrorID() != KZelReader::eFileCorrupted || scene->GetRootNode()->GetChildCount() != 0))
        broken = "a refused read gives another error than 0, or changes the scene";
    if (broken.empty())
        broken = BrokenNodeTree(*scene);
    if (broken.empty())
        broken = BrokenGeometry(*scene);
    if (broken.empty())
        broken = BrokenOptics(*scene);
    if (broken.empty())
        broken = BrokenCurves(*scene);
    if (broken.empty())
        broken = BrokenClusters(*scene);
    if (broken.empty())
        broken = BrokenWriteBack(manager, folder, *scene);
    reader.FileClose();
    scene->Destroy();
    return broken;
}

inline std::string BrokenColladaPromise(zelsdk_2012_0::KZelSdkManager& manager, const std::string& folder,
                                        const std::string& bytes)
{
    using namespace zelsdk_2012_0;
    KZelUserNotification* notification = KZelUserNotification::Create(&manager, "", "");
    if (!notification)
        return "no user notification";
    notification->ClearAccumulator();
    notification->InitAccumulator();
    const int objectsAtStart = manager.GetObjectCount();
    const std::string broken = BrokenColladaRead(manager, folder, bytes);
    // The notices of one document are not kept for the next, nor taken for memory it kept.
    notification->ClearAccumulator();
    // Nothing of one document may reach the next.
    if (broken.empty() && manager.GetObjectCount() != objectsAtStart)
        return "a read leaves objects behind when its scene and reader go";
    return broken;
}

} // namespace zeltest

#endif
