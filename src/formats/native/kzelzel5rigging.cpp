// Skins and clusters of version-5 files: in the older layout a cluster is a "Link" field inside
// the section of the geometry it deforms, in the newer one skins and clusters are "Deformer"
// objects tied by connections; either way the matrices are stored relative to the link.

#include "formats/native/kzelzel5rigging.h"

#include "fileio/kzel.h"
#include "formats/native/kzelreaderzelimpl.h"
#include "formats/native/kzelzel5properties.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzelskin.h"
#include "math/kzelxmatrix.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

namespace zelsdk_2012_0 {

namespace {

/// The 16 values of a matrix field of the current block, or the identity without one.
KZelXMatrix ReadMatrix(KZel& zel, const char* name)
{
    // Stays as constructed, which is the identity, when the field is absent.
    KZelXMatrix matrix;
    if (zel.FieldReadBegin(name)) {
        // The matrix converts to a pointer to its 16 values in storage order, the order
        // WriteMatrix writes, so the two must change together.
        double* values = matrix;
        for (int i = 0; i < 16; ++i)
            values[i] = zel.FieldReadD();
        zel.FieldReadEnd();
    }
    return matrix;
}

void WriteMatrix(KZel& zel, const char* name, const KZelXMatrix& matrix)
{
    const double* values = matrix;
    zel.FieldWriteDn(name, values, 16);
}

/// The fields of a cluster's block after its name: mode, user data, control points and the
/// matrices. A "Link" field names its associate model; a deformer object only connects it.
void ReadClusterContent(KZel& zel, KZelCluster& cluster, bool namedAssociate)
{
    // Set first so that a missing or unknown "Mode" means normalize; KZel5WriteLinkSection counts
    // on this and writes no "Mode" for that case.
    cluster.SetLinkMode(KZelCluster::eNormalize);
    const KString mode(zel.FieldReadC("Mode", ""));
    if (mode.CompareNoCase("Additive") == 0)
        cluster.SetLinkMode(KZelCluster::eAdditive);
    else if (mode.CompareNoCase("Total1") == 0)
        cluster.SetLinkMode(KZelCluster::eTotalOne);
    if (zel.FieldReadBegin("UserData")) {
        // Two statements, since C++ leaves open the order in which the arguments of a call are
        // evaluated, and the id stands before the data in the file.
        const KString id(zel.FieldReadC());
        const KString data(zel.FieldReadC());
        cluster.SetUserData(id, data);
        zel.FieldReadEnd();
    }
    int count = 0;
    if (zel.FieldReadBegin("Indexes")) {
        count = zel.FieldReadGetCount();
        // Must come before the pointers are fetched, as it sizes the arrays that both loops fill.
        cluster.SetControlPointIWCount(count);
        int* indices = cluster.GetControlPointIndices();
        for (int i = 0; i < count && indices; ++i)
            indices[i] = zel.FieldReadI();
        zel.FieldReadEnd();
    }
    if (count > 0 && zel.FieldReadBegin("Weights")) {
        double* weights = cluster.GetControlPointWeights();
        // Bounded by the number of indices, not of weights, so a longer "Weights" field cannot
        // write past the array.
        for (int i = 0; i < count && weights; ++i)
            weights[i] = zel.FieldReadD();
        zel.FieldReadEnd();
    }
    const KZelXMatrix transform = ReadMatrix(zel, "Transform");
    const KZelXMatrix link = ReadMatrix(zel, "TransformLink");
    // The file holds the inverse of the link times the transform, so multiplying by the link on
    // the left restores the transform. With pure translations, a link at x = 10 and a stored -6
    // give 10 - 6 = 4. Without "TransformLink" the link is the identity and the stored matrix is
    // kept as it stands.
    cluster.SetTransformMatrix(link * transform);
    cluster.SetTransformLinkMatrix(link);
    if (zel.FieldReadBegin("AssociateModel")) {
        if (namedAssociate)
            cluster.SetAssociateModelName(zel.FieldReadC());
        if (zel.FieldReadBlockBegin()) {
            // ReadMatrix returns the identity for a missing field, which would turn into the
            // link's own matrix here, so the field's presence is tested first.
            if (zel.FieldGetInstanceCount("Transform") > 0)
                cluster.SetTransformAssociateModelMatrix(link * ReadMatrix(zel, "Transform"));
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
    // Stored as it is, not relative to the link; tested first so that a missing field does not set
    // an identity parent matrix.
    if (zel.FieldGetInstanceCount("TransformParent") > 0)
        cluster.SetTransformParentMatrix(ReadMatrix(zel, "TransformParent"));
}

/// A "Deformer" object of the version-6 layout: made under the object's name, read from its
/// block, kept by the scene and named in the object map for the connections.
template <typename T>
bool ReadDeformerObject(KZelReaderZelImpl& reader, const KZel5ObjectField& field,
                        bool (*read)(KZelReaderZelImpl&, T&))
{
    KZel& zel = *reader.mZel;
    if (!zel.FieldReadBlockBegin())
        return false;
    T* deformer = T::Create(&reader.mManager, field.mName.Buffer());
    if (deformer) {
        // The result is not needed, since both readers passed in below return true in every case.
        read(reader, *deformer);
        reader.mScene->ConnectSrcObject(deformer);
        reader.mObjectMap.Insert(field.mFullName, deformer);
    }
    zel.FieldReadBlockEnd();
    return deformer != nullptr;
}

} // namespace

// Counts the "Link" fields, then opens one in each pass. The skin is looked up anew each time, so
// the first cluster brings it into being and later ones find it.
void KZel5ReadGeometryLinks(KZelReaderZelImpl& reader, KZelGeometry& geometry)
{
    if (!reader.BoolOption("Link", true))
        return;
    KZel& zel = *reader.mZel;
    const int count = zel.FieldGetInstanceCount("Link");
    for (int i = 0; i < count; ++i) {
        if (!zel.FieldReadBegin("Link"))
            break;
        KZelCluster* cluster = KZelCluster::Create(&reader.mManager, "");
        if (cluster) {
            KZel5ReadLinkSection(zel, *cluster);
            KZelSkin* skin = static_cast<KZelSkin*>(geometry.GetDeformer(0, KZelDeformer::eSkin));
            if (!skin) {
                skin = KZelSkin::Create(&reader.mManager, "");
                // Until the geometry takes the skin it belongs to this function, so a refused one
                // is destroyed; the cluster then has no skin and is destroyed below as well.
                if (skin && geometry.AddDeformer(skin) < 0) {
                    skin->Destroy();
                    skin = nullptr;
                }
            }
            if (!skin || !skin->AddCluster(cluster))
                cluster->Destroy();
        }
        zel.FieldReadEnd();
    }
}

// Stores the link by name only and does not look for the node. A field without a block still
// counts as read: the cluster gets its name and keeps its other values.
bool KZel5ReadLinkSection(KZel& zel, KZelCluster& cluster)
{
    cluster.SetLinkName(zel.FieldReadC());
    if (!zel.FieldReadBlockBegin())
        return true;
    ReadClusterContent(zel, cluster, true);
    zel.FieldReadBlockEnd();
    return true;
}

bool KZel5ReadDeformerSkin(KZelReaderZelImpl& reader, KZelSkin& skin)
{
    KZel& zel = *reader.mZel;
    zel.FieldReadI("Version", 100);
    skin.SetMultiLayer(zel.FieldReadI("MultiLayer", 0) != 0);
    KZel5ReadPropertyBlock(zel, skin);
    // One c in "Acuracy": the name files have always had.
    if (zel.FieldReadBegin("Link_DeformAcuracy")) {
        skin.SetDeformAccuracy(zel.FieldReadD());
        zel.FieldReadEnd();
    }
    return true;
}

bool KZel5ReadDeformerCluster(KZelReaderZelImpl& reader, KZelCluster& cluster)
{
    KZel& zel = *reader.mZel;
    zel.FieldReadI("Version", 100);
    cluster.SetMultiLayer(zel.FieldReadI("MultiLayer", 0) != 0);
    KZel5ReadPropertyBlock(zel, cluster);
    ReadClusterContent(zel, cluster, false);
    return true;
}

bool KZel5ReadDeformerSkinObject(KZelReaderZelImpl& reader, const KZel5ObjectField& field)
{
    return ReadDeformerObject<KZelSkin>(reader, field, &KZel5ReadDeformerSkin);
}

bool KZel5ReadDeformerClusterObject(KZelReaderZelImpl& reader, const KZel5ObjectField& field)
{
    return ReadDeformerObject<KZelCluster>(reader, field, &KZel5ReadDeformerCluster);
}

// Looks at skin 0 alone. A null cluster or one without a link leaves no field, so there may be
// fewer "Link" fields than clusters.
void KZel5WriteGeometryLinks(KZel& zel, KZelGeometry& geometry)
{
    KZelSkin* skin = static_cast<KZelSkin*>(geometry.GetDeformer(0, KZelDeformer::eSkin));
    if (!skin)
        return;
    for (int i = 0; i < skin->GetClusterCount(); ++i) {
        if (KZelCluster* cluster = skin->GetCluster(i))
            KZel5WriteLinkSection(zel, *cluster);
    }
}

bool KZel5WriteLinkSection(KZel& zel, KZelCluster& cluster)
{
    KZelNode* link = cluster.GetLink();
    if (!link)
        return false;
    // Takes the node's present name, so a node renamed since the cluster was read is written under
    // its new name. This changes the cluster itself.
    cluster.SetLinkName(link->GetName());
    zel.FieldWriteBegin("Link");
    zel.FieldWriteC(cluster.GetLinkName().Buffer());
    zel.FieldWriteBlockBegin();
    if (cluster.GetLinkMode() == KZelCluster::eAdditive)
        zel.FieldWriteC("Mode", "Additive");
    else if (cluster.GetLinkMode() == KZelCluster::eTotalOne)
        zel.FieldWriteC("Mode", "Total1");
    zel.FieldWriteBegin("UserData");
    zel.FieldWriteC(cluster.GetUserDataID().Buffer());
    zel.FieldWriteC(cluster.GetUserData().Buffer());
    zel.FieldWriteEnd();
    // One count serves both arrays; a null array leaves its field present but empty.
    const int count = cluster.GetControlPointIndicesCount();
    const int* indices = cluster.GetControlPointIndices();
    const double* weights = cluster.GetControlPointWeights();
    zel.FieldWriteBegin("Indexes");
    for (int i = 0; i < count && indices; ++i)
        zel.FieldWriteI(indices[i]);
    zel.FieldWriteEnd();
    zel.FieldWriteBegin("Weights");
    for (int i = 0; i < count && weights; ++i)
        zel.FieldWriteD(weights[i]);
    zel.FieldWriteEnd();
    KZelXMatrix transform;
    KZelXMatrix transformLink;
    cluster.GetTransformMatrix(transform);
    cluster.GetTransformLinkMatrix(transformLink);
    // Undoes the product in ReadClusterContent: a link at x = 10 and a transform at x = 4 are
    // stored as 10 and -10 + 4 = -6. The associate model's matrix goes through the same inverse.
    const KZelXMatrix inverse = transformLink.Inverse();
    WriteMatrix(zel, "Transform", inverse * transform);
    WriteMatrix(zel, "TransformLink", transformLink);
    if (cluster.GetAssociateModel()) {
        KZelXMatrix associate;
        cluster.GetTransformAssociateModelMatrix(associate);
        zel.FieldWriteBegin("AssociateModel");
        zel.FieldWriteC(cluster.GetAssociateModelName().Buffer());
        zel.FieldWriteBlockBegin();
        WriteMatrix(zel, "Transform", inverse * associate);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
    // Written without the inverse, as the reader takes it without the link.
    if (cluster.IsTransformParentSet()) {
        KZelXMatrix parent;
        cluster.GetTransformParentMatrix(parent);
        WriteMatrix(zel, "TransformParent", parent);
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return true;
}

} // namespace zelsdk_2012_0
