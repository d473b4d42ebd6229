// The version-7 reader's deformers, caches and blend-shape targets: skins, clusters, channels,
// caches re-pointed beside the file read, shapes (their own records and those that older
// files nest in their geometry, with the skin links those files nest there too), and the
// completion that turns stored shape offsets into whole shapes once the file is read.

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "cache/kzelcache.h"
#include "core/kpath.h"
#include "core/kzelmemoryallocator.h"
#include "core/kzelweightedmapping.h"
#include "fileio/kzel.h"
#include "formats/native/kzelnativegeometry.h"
#include "formats/native/kzelreaderzel7impl.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzelgeometryweightedmap.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelskin.h"
#include "math/kzelxmatrix.h"
#include "object/kzeltypedproperty.h"
#include "platform/files.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <strings.h>
#include <type_traits>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

typedef KZelLayerElement E;

/// An index the file gives that its array does not hold: skipped, and told as reader error 0.
void BadIndex(KZelReaderZel7Impl& reader)
{
    // Only the error is set here; the callers drop the bad entry and go on reading, apart from the
    // weighted map, which gives up when its set sizes are refused.
    reader.mError.SetLastError(0, "Index out of range (invalid data).");
}

/// A matrix field: the first 16 values in storage order, the rest 0; none gives all zeros.
/// False, with the matrix untouched, without the field.
bool ReadMatrix(KZel& zel, const char* name, KZelXMatrix& matrix)
{
    if (!zel.FieldReadBegin(name))
        return false;
    int count = 0;
    const double* values = zel.FieldReadArrayD(count);
    double* target = static_cast<double*>(matrix);
    // A short array is padded and a long one cut: 12 stored values fill entries 0 to 11 and leave
    // 12 to 15 at 0. A field that is there but holds nothing still returns true, so callers take
    // the all-zero matrix as read.
    for (int i = 0; i < 16; ++i)
        target[i] = values && i < count ? values[i] : 0.0;
    zel.FieldReadEnd();
    return true;
}

/// The control-point indices of a skin or cluster with their weights (as many as both hold,
/// the rest 0). Negative indices name no control point: they are skipped and told.
template <typename Deformer>
void ReadIndicesAndWeights(KZelReaderZel7Impl& reader, Deformer& deformer, const char* weightsField,
                           double* (Deformer::*weightsOf)() const)
{
    KZel& zel = *reader.mZel;
    if (!zel.FieldReadBegin("Indexes"))
        return;
    int count = 0;
    const int* values = zel.FieldReadArrayI(count);
    // The values are copied out before the field is closed, and each kept index remembers its
    // place in the file. Weights are stored by that place, so dropping an index must not shift the
    // ones after it.
    std::vector<int> indices;
    std::vector<int> kept;
    for (int i = 0; values && i < count; ++i) {
        if (values[i] >= 0) {
            indices.push_back(values[i]);
            kept.push_back(i);
        }
    }
    zel.FieldReadEnd();
    // The sizes differ when a negative index was dropped, and also when the field announces values
    // but gives no array. A count of 0 or less is compared as 0 and raises no error.
    if (indices.size() != static_cast<size_t>(count > 0 ? count : 0))
        BadIndex(reader);
    const int n = static_cast<int>(indices.size());
    // The count comes before the two getters, since it sizes the arrays they return. With nothing
    // kept the count is still set, to 0, so no earlier list survives.
    deformer.SetControlPointIWCount(n);
    if (n <= 0)
        return;
    int* target = deformer.GetControlPointIndices();
    double* weights = (deformer.*weightsOf)();
    if (!target || !weights)
        return;
    // Each weight starts at 0 because the weights field may be missing or shorter than the index
    // list; the index is kept either way.
    for (int i = 0; i < n; ++i) {
        target[i] = indices[i];
        weights[i] = 0.0;
    }
    if (!zel.FieldReadBegin(weightsField))
        return;
    int present = 0;
    const double* read = zel.FieldReadArrayD(present);
    // With indices 4, -1, 7 and weights 0.5, 0.3, 0.2, the kept places are 0 and 2, so point 4
    // gets 0.5 and point 7 gets 0.2. Reading weight i directly would give point 7 the 0.3 of the
    // dropped entry.
    for (int i = 0; read && i < n; ++i) {
        if (kept[i] < present)
            weights[i] = read[kept[i]];
    }
    zel.FieldReadEnd();
}

/// The shape's normals on its first layer (both made when missing), set to one direct value
/// per vertex; null when the shape cannot have them.
KZelLayerElementNormal* VertexNormals(KZelShape& shape)
{
    KZelLayer* layer = shape.GetLayer(0);
    if (!layer) {
        shape.CreateLayer();
        layer = shape.GetLayer(0);
    }
    KZelLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
    if (layer && !normals) {
        normals = KZelLayerElementNormal::Create(&shape, "");
        layer->SetNormals(normals);
    }
    if (normals) {
        // The modes are set on normals that were already there too, because the callers write the
        // direct array by position and would be misread under another mapping or an index array.
        normals->SetMappingMode(E::eByVertice);
        normals->SetReferenceMode(E::eDirect);
    }
    return normals;
}

/// "Indexes", "Vertices" and "Normals" of a shape, as offsets from its base until the
/// completion makes them positions.
void ReadShapeFields(KZelReaderZel7Impl& reader, KZelShape& shape)
{
    KZel& zel = *reader.mZel;
    // This field must be read before "Vertices": its count also sizes the control points, and the
    // vertex loop fills no more points than the shape then has. Indices are stored unchecked here,
    // since the base geometry that limits them is not known yet; the completion checks them.
    if (zel.FieldReadBegin("Indexes")) {
        int count = 0;
        const int* values = zel.FieldReadArrayI(count);
        const int n = values && count > 0 ? count : 0;
        shape.SetControlPointIndicesCount(n);
        if (int* target = shape.GetControlPointIndices()) {
            for (int i = 0; i < n; ++i)
                target[i] = values[i];
        }
        zel.FieldReadEnd();
        // The normals come with their own record: a shape stored without them gets none.
        shape.InitControlPoints(n);
    }
    if (zel.FieldReadBegin("Vertices")) {
        int count = 0;
        const double* values = zel.FieldReadArrayD(count);
        KZelVector4* points = shape.GetControlPoints();
        // Leftover values that do not make a whole triple are ignored: 7 values give 2 points.
        // Only x, y and z are written, so the fourth component stays as the point setup left it.
        const int triples = values ? count / 3 : 0;
        for (int i = 0; points && i < triples && i < shape.GetControlPointsCount(); ++i) {
            points[i][0] = values[3 * i];
            points[i][1] = values[3 * i + 1];
            points[i][2] = values[3 * i + 2];
        }
        zel.FieldReadEnd();
    }
    if (zel.FieldReadBegin("Normals")) {
        int count = 0;
        const double* values = zel.FieldReadArrayD(count);
        const int triples = values ? count / 3 : 0;
        KZelLayerElementNormal* normals = VertexNormals(shape);
        if (normals) {
            auto& array = normals->GetDirectArray();
            // The array only grows here. The lock is taken after the resize, as the resize may
            // move the block, and each successful lock is paired with a release.
            if (array.GetCount() < triples)
                array.Resize(triples);
            if (KZelVector4* block = triples > 0 ? array.GetLocked(KZelLayerElementArray::eReadWriteLock) : nullptr) {
                for (int i = 0; i < triples; ++i) {
                    block[i][0] = values[3 * i];
                    block[i][1] = values[3 * i + 1];
                    block[i][2] = values[3 * i + 2];
                }
                array.Release(&block);
            }
        }
        zel.FieldReadEnd();
    }
}

/// The legacy "Link" record at the cursor: a cluster with its matrices.
void ReadLegacyLink(KZelReaderZel7Impl& reader, KZelCluster& cluster)
{
    KZel& zel = *reader.mZel;
    // The link name is a value of the record itself and stands before its block, so it has to be
    // read before the block is opened. Without a block the cluster keeps the name alone, and the
    // caller still adds it to the skin.
    if (zel.FieldReadGetRemain() > 0)
        cluster.SetLinkName(KZelObject::StripPrefix(zel.FieldReadS()));
    if (!zel.FieldReadBlockBegin())
        return;
    // Normalize is set first, so a missing or unknown mode word ends there; the comparison ignores
    // case.
    cluster.SetLinkMode(KZelCluster::eNormalize);
    const KString mode = zel.FieldReadC("Mode", "");
    if (mode.CompareNoCase("Additive") == 0)
        cluster.SetLinkMode(KZelCluster::eAdditive);
    else if (mode.CompareNoCase("Total1") == 0)
        cluster.SetLinkMode(KZelCluster::eTotalOne);
    if (zel.FieldReadBegin("UserData")) {
        // The two values are read in statements of their own because each read moves the cursor.
        // As arguments of a single call their order would be left to the compiler, and id and data
        // could change places.
        const KString id = zel.FieldReadGetRemain() > 0 ? KString(zel.FieldReadS()) : KString();
        const KString data = zel.FieldReadGetRemain() > 0 ? KString(zel.FieldReadS()) : KString();
        zel.FieldReadEnd();
        cluster.SetUserData(id, data);
    }
    ReadIndicesAndWeights(reader, cluster, "Weights", &KZelCluster::GetControlPointWeights);
    KZelXMatrix matrix;
    ReadMatrix(zel, "Transform", matrix);
    cluster.SetTransformMatrix(matrix);
    KZelXMatrix link;
    if (ReadMatrix(zel, "TransformLink", link))
        cluster.SetTransformLinkMatrix(link);
    // Link is read back from the cluster so that a record without "TransformLink" uses the matrix
    // the cluster already holds. The stored transform is relative to the link, so it is multiplied
    // by it: a link moved 10 along x and a transform moved -4 give 6.
    cluster.GetTransformLinkMatrix(link);
    cluster.GetTransformMatrix(matrix);
    cluster.SetTransformMatrix(link * matrix);
    if (zel.FieldReadBegin("AssociateModel")) {
        if (zel.FieldReadGetRemain() > 0)
            cluster.SetAssociateModelName(KZelObject::StripPrefix(zel.FieldReadS()));
        if (zel.FieldReadBlockBegin()) {
            KZelXMatrix associate;
            if (ReadMatrix(zel, "Transform", associate))
                cluster.SetTransformAssociateModelMatrix(link * associate);
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
    if (ReadMatrix(zel, "TransformParent", matrix))
        cluster.SetTransformParentMatrix(matrix);
    zel.FieldReadBlockEnd();
}

} // namespace

bool KZel7ReadDeformerSkin(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record&)
{
    KZel& zel = *reader.mZel;
    const int version = zel.FieldReadI("Version", 100);
    reader.ReadObjectProperties(&object);
    // The properties are read before the cast, so an object of another class still gets them. It
    // then counts as read, not as a failure.
    KZelSkin* skin = KZelCheckedCast<KZelSkin>(&object);
    if (!skin)
        return true;
    // The accuracy is set only when the field exists, so a file without it leaves the skin's own
    // value alone.
    if (zel.FieldGetInstanceCount("Link_DeformAcuracy") > 0)
        skin->SetDeformAccuracy(zel.FieldReadD("Link_DeformAcuracy", skin->GetDeformAccuracy()));
    // The skinning type is looked for from version 101 on. At 100, which is also the value assumed
    // when no version is given, the skin keeps the type it has; above 100 a missing or unknown
    // word makes it rigid.
    if (version <= 100)
        return true;
    KZelSkin::ESkinningType type = KZelSkin::eRigid;
    const KString word = zel.FieldReadC("SkinningType", "");
    if (word.CompareNoCase("Linear") == 0)
        type = KZelSkin::eLinear;
    else if (word.CompareNoCase("DualQuaternion") == 0)
        type = KZelSkin::eDualQuaternion;
    else if (word.CompareNoCase("Blend") == 0)
        type = KZelSkin::eBlend;
    skin->SetSkinningType(type);
    // Blend weights are read for the blend type alone; for the other types any such fields in the
    // record are ignored and the skin's point list is not touched.
    if (type == KZelSkin::eBlend)
        ReadIndicesAndWeights(reader, *skin, "BlendWeights", &KZelSkin::GetControlPointBlendWeights);
    return true;
}

bool KZel7ReadCluster(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record&)
{
    KZel& zel = *reader.mZel;
    // The version is read but picks no branch: every version of this record is read in the same
    // way.
    zel.FieldReadI("Version", 100);
    reader.ReadObjectProperties(&object);
    KZelCluster* cluster = KZelCheckedCast<KZelCluster>(&object);
    if (!cluster)
        return true;
    cluster->SetLinkMode(KZelCluster::eNormalize);
    const KString mode = zel.FieldReadC("Mode", "");
    if (mode.CompareNoCase("Additive") == 0)
        cluster->SetLinkMode(KZelCluster::eAdditive);
    else if (mode.CompareNoCase("Total1") == 0)
        cluster->SetLinkMode(KZelCluster::eTotalOne);
    if (zel.FieldReadBegin("UserData")) {
        const KString id = zel.FieldReadGetRemain() > 0 ? KString(zel.FieldReadS()) : KString();
        const KString data = zel.FieldReadGetRemain() > 0 ? KString(zel.FieldReadS()) : KString();
        zel.FieldReadEnd();
        cluster->SetUserData(id, data);
    }
    ReadIndicesAndWeights(reader, *cluster, "Weights", &KZelCluster::GetControlPointWeights);
    KZelXMatrix transform, link;
    ReadMatrix(zel, "Transform", transform);
    // Both matrices are read before either is set, because the stored transform is relative to the
    // link and the cluster takes the product. Unlike the legacy record, a missing "TransformLink"
    // leaves the local matrix as constructed, not the one the cluster held.
    ReadMatrix(zel, "TransformLink", link);
    cluster->SetTransformMatrix(link * transform);
    cluster->SetTransformLinkMatrix(link);
    if (zel.FieldReadBegin("AssociateModel")) {
        if (zel.FieldReadBlockBegin()) {
            KZelXMatrix associate;
            if (ReadMatrix(zel, "Transform", associate))
                cluster->SetTransformAssociateModelMatrix(link * associate);
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
    KZelXMatrix parent;
    if (ReadMatrix(zel, "TransformParent", parent))
        cluster->SetTransformParentMatrix(parent);
    return true;
}

bool KZel7ReadBlendShapeChannel(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record&)
{
    KZel& zel = *reader.mZel;
    zel.FieldReadI("Version", 100);
    reader.ReadObjectProperties(&object);
    KZelBlendShapeChannel* channel = KZelCheckedCast<KZelBlendShapeChannel>(&object);
    if (!channel || !zel.FieldReadBegin("FullWeights"))
        return true;
    int count = 0;
    const double* values = zel.FieldReadArrayD(count);
    const int n = values && count > 0 ? count : 0;
    // The count sizes the array, so it is set before the pointer is fetched. The loop is also held
    // to the count the channel reports afterwards, in case it did not take the full size. Without
    // the field the channel's weights are not changed.
    channel->SetFullWeightsCount(n);
    double* weights = channel->GetTargetShapeFullWeights();
    for (int i = 0; weights && i < n && i < channel->GetTargetShapeFullWeightsCount(); ++i)
        weights[i] = values[i];
    zel.FieldReadEnd();
    return true;
}

bool KZel7ReadCache(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record&)
{
    KZel& zel = *reader.mZel;
    zel.FieldReadI("Version", 100);
    reader.ReadObjectProperties(&object);
    KZelCache* cache = KZelCheckedCast<KZelCache>(&object);
    if (!cache)
        return true;
    KString relative, absolute;
    cache->GetCacheFileName(relative, absolute);
    // The stored names are kept when the absolute file exists, or when there is no relative name
    // to search with.
    if ((!absolute.IsEmpty() && platform::IsRegularFile(absolute.Buffer())) || relative.IsEmpty())
        return true;
    // A cache moved with its scene file is looked for beside that file.
    KString folder = zel.GetFullPath("");
    if (folder.IsEmpty() || KZelIsRelativePath(folder.Buffer()))
        folder = KZelExtractDirectory(KZelFullPath(folder.Buffer()).Buffer());
    // With a missing absolute file, relative name "cache/a.mc" and folder "/show", the candidate
    // is "/show/cache/a.mc". It replaces the absolute name only if it is a regular file; otherwise
    // both names stay as stored.
    const KString candidate = KZelCleanPath((folder + "/" + relative).Buffer());
    if (platform::IsRegularFile(candidate.Buffer()))
        cache->SetCacheFileName(relative.Buffer(), candidate.Buffer());
    return true;
}

/// The property records, as for every object, then the relations as written: the two set
/// sizes, then each source's destinations and weights.
bool KZel7ReadGeometryWeightedMap(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record&)
{
    KZel& zel = *reader.mZel;
    zel.FieldReadI("Version", 100);
    reader.ReadObjectProperties(&object);
    KZelGeometryWeightedMap* map = KZelCheckedCast<KZelGeometryWeightedMap>(&object);
    if (!map)
        return true;
    const int sources = zel.FieldReadI("SourceCount", 0);
    const int destinations = zel.FieldReadI("DestinationCount", 0);
    // Every element has a list of its own: sizes the file cannot stand for are refused.
    constexpr int64_t kElementBytes = 64;
    // Negative sizes are tested first so that they never reach the budget call. The sum is made in
    // 64 bits, because two large int counts could overflow before the multiplication. The check
    // comes before the allocation, which is what it has to prevent.
    if (sources < 0 || destinations < 0 ||
        !reader.TakeZeroFill((int64_t(sources) + destinations) * kElementBytes)) {
        BadIndex(reader);
        return false;
    }
    KZelWeightedMapping* mapping = ZelSdkAllocObject<KZelWeightedMapping>(sources, destinations);
    if (!mapping)
        return false;
    typedef KZelWeightedMapping M;
    // The counts are compared because the mapping may come back without the sizes asked for. It is
    // still owned here at this point, so it is freed before leaving.
    if (mapping->GetElementCount(M::eSource) != sources || mapping->GetElementCount(M::eDestination) != destinations) {
        ZelSdkFreeObject(mapping);
        return false;
    }
    bool bad = false;
    for (int k = 0; k < zel.FieldGetInstanceCount("IndexMapping"); ++k) {
        if (!zel.FieldReadBegin("IndexMapping", k))
            continue;
        const int source = zel.FieldReadGetRemain() > 0 ? zel.FieldReadI() : -1;
        const int relations = zel.FieldReadGetRemain() > 0 ? zel.FieldReadI() : 0;
        // The relation count from the file is only an upper limit: the loop also stops when fewer
        // than two values remain, so a record claiming 1000 relations but holding 3 pairs gives 3.
        // A negative count gives none.
        for (int r = 0; r < relations && zel.FieldReadGetRemain() >= 2; ++r) {
            const int destination = zel.FieldReadI();
            const double weight = zel.FieldReadD();
            // A refused relation is noted and the rest are still read; the error is set once after
            // the loop. A record without a source passes -1.
            if (!mapping->Add(source, destination, weight))
                bad = true;
        }
        zel.FieldReadEnd();
    }
    if (bad)
        BadIndex(reader);
    // The map takes over the new mapping, and the one that SetValues hands back is freed here. The
    // local pointer must not be freed after this.
    ZelSdkFreeObject(map->SetValues(mapping));
    return true;
}

bool KZel7ReadShape(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record&)
{
    reader.mZel->FieldReadI("Version", 100);
    // The points stay offsets after this call. The base geometry is needed to complete them, and
    // it is reached through the scene's connections once the file is read.
    if (KZelShape* shape = KZelCheckedCast<KZelShape>(&object))
        ReadShapeFields(reader, *shape);
    reader.ReadObjectProperties(&object);
    return true;
}

/// The skin links and target shapes that older files nest in a geometry's block.
void KZel7ReadGeometryLinksAndShapes(KZelReaderZel7Impl& reader, KZelGeometry& geometry, KZelObject* container)
{
    KZel& zel = *reader.mZel;
    KZelSdkManager* manager = geometry.GetZelSdkManager();
    if (!manager)
        return;
    // What is made here joins the document of the geometry's record, as the objects of
    // records do, so that the scene holds it and writes it again.
    const auto make = [&](auto* typed, const char* name) {
        // The argument is a null pointer used only for its type, which tells the lambda what class
        // to create.
        typedef std::remove_pointer_t<decltype(typed)> T;
        return container ? T::Create(container, name) : T::Create(manager, name);
    };
    if (reader.BoolOption("Link", true)) {
        KZelSkin* skin = nullptr;
        const int links = zel.FieldGetInstanceCount("Link");
        for (int i = 0; i < links; ++i) {
            if (!zel.FieldReadBegin("Link", i))
                continue;
            KZelCluster* cluster = make(static_cast<KZelCluster*>(nullptr), "");
            if (cluster)
                ReadLegacyLink(reader, *cluster);
            zel.FieldReadEnd();
            if (!cluster)
                continue;
            // The skin is made with the first cluster, so a geometry without links gets no empty
            // skin. All nested links share this one skin.
            if (!skin) {
                skin = make(static_cast<KZelSkin*>(nullptr), "");
                if (skin)
                    geometry.AddDeformer(skin);
            }
            // A cluster that no skin took would be left in the document without an owner, so it is
            // destroyed.
            if (!skin || !skin->AddCluster(cluster))
                cluster->Destroy();
        }
    }
    const int shapes = zel.FieldGetInstanceCount("Shape");
    if (shapes <= 0 || !reader.BoolOption("Shape", true))
        return;
    KZelBlendShape* blend = make(static_cast<KZelBlendShape*>(nullptr), "");
    if (!blend)
        return;
    geometry.AddDeformer(blend);
    KString blendName;
    for (int i = 0; i < shapes; ++i) {
        if (!zel.FieldReadBegin("Shape", i))
            continue;
        const KString name = KZelObject::StripPrefix(zel.FieldReadGetRemain() > 0 ? zel.FieldReadS() : "");
        // The last dot splits the name: "Face.Smile" gives the blend shape "Face" and the channel
        // "Smile", while the shape keeps the full name. Without a dot the channel takes the whole
        // name. Only the first record names the blend shape.
        const int dot = name.ReverseFind('.');
        const KString channelName = dot >= 0 ? name.Mid(static_cast<size_t>(dot) + 1) : name;
        if (i == 0 && dot >= 0)
            blendName = name.Left(static_cast<size_t>(dot));
        KZelShape* shape = make(static_cast<KZelShape*>(nullptr), name.Buffer());
        if (shape && zel.FieldReadBlockBegin()) {
            ReadShapeFields(reader, *shape);
            zel.FieldReadBlockEnd();
            KZelBlendShapeChannel* channel = make(static_cast<KZelBlendShapeChannel*>(nullptr), channelName.Buffer());
            // Each nested shape gets a channel of its own, as its single target at full weight
            // 100. If any step fails, channel and shape are both destroyed, so no half-connected
            // pair remains.
            if (!channel || !blend->AddBlendShapeChannel(channel) || !channel->AddTargetShape(shape, 100.0)) {
                if (channel)
                    channel->Destroy();
                shape->Destroy();
            }
        } else if (shape) {
            shape->Destroy();
        }
        zel.FieldReadEnd();
    }
    blend->SetName(blendName.Buffer());
    // The blend shape was attached before the loop, so it is removed again when no shape could be
    // added.
    if (blend->GetBlendShapeChannelCount() == 0)
        blend->Destroy();
}

namespace {

/// A shape read as offsets of the points it moves becomes every point of its base.
void CompleteShape(KZelReaderZel7Impl& reader, KZelGeometry& geometry, KZelShape& shape)
{
    // Indices and offsets are copied first because the point setup below replaces the array they
    // are read from.
    const int n = shape.GetControlPointIndicesCount();
    const int* indexData = shape.GetControlPointIndices();
    const std::vector<int> indices(indexData, indexData ? indexData + n : indexData);
    const KZelVector4* stored = shape.GetControlPoints();
    const std::vector<KZelVector4> offsets(stored, stored ? stored + shape.GetControlPointsCount() : stored);

    const int count = geometry.GetControlPointsCount();
    shape.InitControlPoints(count);
    KZelVector4* points = shape.GetControlPoints();
    const KZelVector4* base = geometry.GetControlPoints();
    for (int i = 0; points && base && i < count; ++i)
        points[i] = base[i];
    bool bad = false;
    // With indices 2 and 5 on a base of 8 points, the shape ends with 8 points: 2 and 5 are the
    // base's plus offsets 0 and 1, the other six equal the base's. An index listed twice adds both
    // its offsets. An index outside the base or without an offset is skipped and told at the end.
    for (size_t j = 0; points && j < indices.size(); ++j) {
        const int k = indices[j];
        if (k < 0 || k >= count || j >= offsets.size()) {
            bad = true;
            continue;
        }
        for (int c = 0; c < 3; ++c)
            points[k][c] += offsets[j][c];
    }
    // Point j is the base's point j now: an index list would send it to another.
    shape.SetControlPointIndicesCount(0);

    KZelMesh* mesh = KZelCheckedCast<KZelMesh>(&geometry);
    const KZelLayer* baseLayer = mesh ? mesh->GetLayer(0) : nullptr;
    const KZelLayerElementNormal* baseNormals = baseLayer ? baseLayer->GetNormals() : nullptr;
    // A base without normals leaves the shape's normals as read.
    if (baseNormals) {
        KZelLayerElementNormal* normals = VertexNormals(shape);
        if (normals) {
            auto& array = normals->GetDirectArray();
            auto& from = const_cast<KZelLayerElementArrayTemplate<KZelVector4>&>(baseNormals->GetDirectArray());
            // The stored normals are offsets too and are copied before the resize and the base
            // values overwrite them. If the shape had none, this list stays empty and the result
            // is a plain copy of the base's normals.
            std::vector<KZelVector4> deltas;
            if (KZelVector4* block = array.GetCount() > 0 ? array.GetLocked(KZelLayerElementArray::eReadLock) : nullptr) {
                deltas.assign(block, block + array.GetCount());
                array.Release(&block);
            }
            const int baseCount = from.GetCount();
            array.Resize(baseCount);
            KZelVector4* target = baseCount > 0 ? array.GetLocked(KZelLayerElementArray::eReadWriteLock) : nullptr;
            // The base is locked only once the target is, so a non-null source means both blocks
            // can be used. Each is released only if its own lock succeeded.
            KZelVector4* source = target ? from.GetLocked(KZelLayerElementArray::eReadLock) : nullptr;
            for (int i = 0; source && i < baseCount; ++i)
                target[i] = source[i];
            for (size_t j = 0; source && j < indices.size() && j < deltas.size(); ++j) {
                // The same index list serves points and normals, but it is checked here against
                // the number of base normals, which may differ from the number of points. A miss
                // is passed over without an error.
                const int k = indices[j];
                if (k < 0 || k >= baseCount)
                    continue;
                for (int c = 0; c < 3; ++c)
                    target[k][c] += deltas[j][c];
            }
            if (source)
                from.Release(&source);
            if (target)
                array.Release(&target);
        }
    }
    if (bad)
        BadIndex(reader);
}

} // namespace

void KZel7CompleteBlendShapes(KZelReaderZel7Impl& reader, KZelScene& scene)
{
    // The same option, with the same default, decides whether the nested shapes of older files are
    // read.
    if (!reader.BoolOption("Shape", true))
        return;
    for (int g = 0; g < scene.GetSrcObjectCount(KZelGeometry::ClassId); ++g) {
        KZelGeometry* geometry = KZelCheckedCast<KZelGeometry>(scene.GetSrcObject(KZelGeometry::ClassId, g));
        for (int d = 0; geometry && d < geometry->GetDeformerCount(KZelDeformer::eBlendShape); ++d) {
            KZelBlendShape* blend = KZelCheckedCast<KZelBlendShape>(geometry->GetDeformer(d, KZelDeformer::eBlendShape));
            for (int c = 0; blend && c < blend->GetBlendShapeChannelCount(); ++c) {
                KZelBlendShapeChannel* channel = blend->GetBlendShapeChannel(c);
                for (int s = 0; channel && s < channel->GetTargetShapeCount(); ++s) {
                    KZelShape* shape = channel->GetTargetShape(s);
                    if (!shape)
                        continue;
                    // The shape is completed against the geometry whose deformer holds it, so this
                    // has to wait until geometry, blend shape, channel and shape are connected.
                    // Only then is the channel's property handled, with the finished shape.
                    CompleteShape(reader, *geometry, *shape);
                    KZelTakeShapeChannelProperty(scene, *geometry, *channel, *shape);
                }
            }
        }
    }
}

} // namespace zelsdk_2012_0
