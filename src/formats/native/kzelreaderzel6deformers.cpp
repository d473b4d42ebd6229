// The version-6 reader's deformers: skins and clusters, the "Link" records older files keep
// inside a geometry, weighted maps, and the offsets of parent constraints.

#include "core/kzelweightedmapping.h"
#include "fileio/kzel.h"
#include "formats/native/kzelreaderzel6.h"
#include "formats/native/kzelreaderzel6geometry.h"
#include "formats/native/kzelreaderzel6impl.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzelgeometryweightedmap.h"
#include "geometry/kzelskin.h"
#include "math/kzelxmatrix.h"
#include "object/kzeldatatype.h"
#include "object/kzelproperty.h"
#include "scene/kzelconstraint.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <cstring>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

typedef KZelReaderZel6Impl Reader;

/// 16 doubles into the matrix's storage, when the field is there.
bool ReadMatrix(KZel& zel, const char* name, KZelXMatrix& matrix)
{
    // The name is looked up at the current level, and only a field that was found is opened, so
    // only that one is closed again. On false the matrix keeps what it held before the call, which
    // lets a caller go on with its starting value or skip the setter.
    if (!zel.FieldReadBegin(name))
        return false;
    zel.FieldReadDn(static_cast<double*>(matrix), 16);
    zel.FieldReadEnd();
    return true;
}

/// "Mode", "UserData", "Indexes" and "Weights", shared by both cluster records. A negative
/// index names no control point: its entry is left out.
void ReadClusterFields(Reader& reader, KZelCluster& cluster)
{
    KZel& zel = *reader.mZel;
    // The comparison ignores case. A missing field reads as the empty string and, like any other
    // unknown word, falls through to eNormalize.
    const KString mode = zel.FieldReadC("Mode", "");
    cluster.SetLinkMode(mode.CompareNoCase("Additive") == 0  ? KZelCluster::eAdditive
                        : mode.CompareNoCase("Total1") == 0 ? KZelCluster::eTotalOne
                                                            : KZelCluster::eNormalize);
    // The two strings are taken in file order, first the id and then its data.
    if (zel.FieldReadBegin("UserData")) {
        const KString id = zel.FieldReadS();
        const KString data = zel.FieldReadS();
        cluster.SetUserData(id, data);
        zel.FieldReadEnd();
    }
    // Without "Indexes" the cluster gets no count and no arrays here; the link mode and user data
    // set above stay.
    if (!zel.FieldReadBegin("Indexes"))
        return;
    // The field's own value count sizes the list, so the record does not have to state a length of
    // its own.
    std::vector<int> indexes(static_cast<size_t>(zel.FieldReadGetCount()));
    for (int& index : indexes)
        index = zel.FieldReadI();
    zel.FieldReadEnd();
    // The weights follow the number of indexes, not the length of their own field: surplus weights
    // are never read, and without "Weights" each index gets 0.
    std::vector<double> weights(indexes.size(), 0.0);
    if (zel.FieldReadBegin("Weights")) {
        // Reads past the last value answer 0.
        for (double& weight : weights)
            weight = zel.FieldReadD();
        zel.FieldReadEnd();
    }
    // Entries move down in place, index and weight together, so the pairs stay matched. Since kept
    // is never above i, no entry is overwritten before it was looked at. Indexes 4, -1, 7 with
    // weights 0.5, 0.2, 0.3 become 4, 7 with 0.5, 0.3, and kept is 2.
    int kept = 0;
    for (size_t i = 0; i < indexes.size(); ++i) {
        if (indexes[i] >= 0) {
            indexes[static_cast<size_t>(kept)] = indexes[i];
            weights[static_cast<size_t>(kept)] = weights[i];
            ++kept;
        }
    }
    // A dropped entry is reported as corruption, but the read goes on with the entries that
    // remain; both cluster readers still answer true.
    if (kept < static_cast<int>(indexes.size()))
        reader.mError.SetLastErrorID(KZelReader::eFileCorrupted);
    // The count has to be set before the array pointers are fetched, because the loop below writes
    // straight through them.
    cluster.SetControlPointIWCount(kept);
    int* storedIndexes = cluster.GetControlPointIndices();
    double* storedWeights = cluster.GetControlPointWeights();
    // This guards the raw writes below: they happen only when both arrays exist and have exactly
    // the kept length. With nothing kept there is nothing to write either.
    if (!storedIndexes || !storedWeights || cluster.GetControlPointIndicesCount() != kept)
        return;
    for (int i = 0; i < kept; ++i) {
        storedIndexes[i] = indexes[static_cast<size_t>(i)];
        storedWeights[i] = weights[static_cast<size_t>(i)];
    }
}

} // namespace

// Reads a skin's record into an existing skin. The version is read but steers nothing, the outcome
// of the property block is not passed on, and without the accuracy field the skin keeps the value
// it has. The answer is true in every case.
bool KZel6Geometry::ReadDeformerSkin(Reader& reader, KZelSkin& skin)
{
    KZel& zel = *reader.mZel;
    zel.FieldReadI("Version", 100);
    reader.ReadObjectProperties(&skin);
    // One c in "Acuracy": the name files have always had.
    if (zel.FieldReadBegin("Link_DeformAcuracy")) {
        skin.SetDeformAccuracy(zel.FieldReadD());
        zel.FieldReadEnd();
    }
    return true;
}

// Reads a cluster that is a record of its own. The file keeps the transform relative to the link,
// while the cluster is given the product, so both matrices must be read before either setter runs.
// The linked node is not named here, unlike in ReadLegacyCluster.
bool KZel6Geometry::ReadCluster(Reader& reader, KZelCluster& cluster)
{
    KZel& zel = *reader.mZel;
    zel.FieldReadI("Version", 100);
    reader.ReadObjectProperties(&cluster);
    ReadClusterFields(reader, cluster);
    KZelXMatrix transform;
    KZelXMatrix link;
    // Neither result is tested: a missing field leaves its matrix as constructed, and both setters
    // below run anyway.
    ReadMatrix(zel, "Transform", transform);
    ReadMatrix(zel, "TransformLink", link);
    // The link goes on the left. With pure translations, a link at x = 10 and a stored transform
    // of x = -3 give the cluster x = 7.
    cluster.SetTransformMatrix(link * transform);
    cluster.SetTransformLinkMatrix(link);
    if (zel.FieldReadBegin("AssociateModel")) {
        // The associate matrix is also called "Transform", so it has to be read inside this block
        // to be told apart from the cluster's own. The block is closed before the field that holds
        // it.
        if (zel.FieldReadBlockBegin()) {
            KZelXMatrix associate;
            if (ReadMatrix(zel, "Transform", associate))
                cluster.SetTransformAssociateModelMatrix(link * associate);
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
    // The parent matrix is taken as stored, without the link in front, and is set only when the
    // record has one.
    KZelXMatrix parent;
    if (ReadMatrix(zel, "TransformParent", parent))
        cluster.SetTransformParentMatrix(parent);
    return true;
}

// Reads one "Link" field that ReadLinks has already opened and will close. The values of the field
// come first and the block after them, so the name is read before the block is entered.
bool KZel6Geometry::ReadLegacyCluster(Reader& reader, KZelCluster& cluster)
{
    KZel& zel = *reader.mZel;
    // The node is found by this name once every model is read.
    cluster.SetLinkName(zel.FieldReadS());
    // A link without a block keeps just its name; that is not an error.
    if (!zel.FieldReadBlockBegin())
        return true;
    ReadClusterFields(reader, cluster);
    KZelXMatrix transform;
    ReadMatrix(zel, "Transform", transform);
    // Set as stored for now; the product with the link replaces it below.
    cluster.SetTransformMatrix(transform);
    KZelXMatrix link;
    if (ReadMatrix(zel, "TransformLink", link))
        cluster.SetTransformLinkMatrix(link);
    // Both matrices are read back from the cluster, so a record without "TransformLink" is
    // composed with the link matrix the cluster already holds and not with the unread local one.
    cluster.GetTransformLinkMatrix(link);
    cluster.GetTransformMatrix(transform);
    cluster.SetTransformMatrix(link * transform);
    if (zel.FieldReadBegin("AssociateModel")) {
        // Here the associate model is a name in front of the block. ResolveLegacyLinks turns it
        // into a node later.
        cluster.SetAssociateModelName(zel.FieldReadS());
        if (zel.FieldReadBlockBegin()) {
            KZelXMatrix associate;
            if (ReadMatrix(zel, "Transform", associate))
                cluster.SetTransformAssociateModelMatrix(link * associate);
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
    KZelXMatrix parent;
    if (ReadMatrix(zel, "TransformParent", parent))
        cluster.SetTransformParentMatrix(parent);
    zel.FieldReadBlockEnd();
    return true;
}

// Turns each "Link" field at the current level of a geometry into a cluster. The skin is fetched
// or made only when the first cluster arrives, so a geometry without links gets no empty skin.
// With the "Link" option off the fields stay unread and the answer is still true.
bool KZel6Geometry::ReadLinks(Reader& reader, KZelGeometry& geometry)
{
    if (!reader.BoolOption("Link", true))
        return true;
    KZel& zel = *reader.mZel;
    KZelSkin* skin = nullptr;
    while (zel.FieldReadBegin("Link")) {
        // When no cluster could be made, the field is still closed at the end of the loop, so the
        // search moves on to the next link.
        KZelCluster* cluster = KZelCluster::Create(&reader.mManager, "");
        if (cluster) {
            ReadLegacyCluster(reader, *cluster);
            // A geometry that has a skin already gives its clusters to it.
            if (!skin && geometry.GetDeformerCount(KZelDeformer::eSkin) >= 1)
                skin = static_cast<KZelSkin*>(geometry.GetDeformer(0, KZelDeformer::eSkin));
            if (!skin) {
                // The new skin is kept in the local variable, so the links that follow join it and
                // do not make another.
                skin = KZelSkin::Create(&reader.mManager, "");
                if (skin)
                    geometry.AddDeformer(skin);
            }
            // A cluster that no skin took has no owner, so it is destroyed here.
            if (!skin || !skin->AddCluster(cluster))
                cluster->Destroy();
        }
        zel.FieldReadEnd();
    }
    return true;
}

// Joins clusters to their nodes by the names kept while reading. It is one of the steps
// KZel6ReadFamilies::FixUps lists, since a link can name a model that comes later in the file.
// Links already set are left alone, and a name that finds no node leaves the cluster unlinked.
void KZel6Geometry::ResolveLegacyLinks(Reader& reader, KZelScene& scene)
{
    // Whatever stands before the first "::" is replaced by "Model::", so "Hip" and "Model::Hip"
    // both look up "Model::Hip". The checked cast gives null for a found object that is not a
    // node.
    auto nodeNamed = [&](const KString& name) -> KZelNode* {
        if (name.IsEmpty())
            return nullptr;
        const char* mark = std::strstr(name.Buffer(), "::");
        return KZelCheckedCast<KZelNode>(reader.FindObject(KString("Model::") + (mark ? mark + 2 : name.Buffer())));
    };
    // The clusters of "Link" records belong to their geometry's skins only.
    for (int g = 0; g < scene.GetSrcObjectCount(KZelGeometry::ClassId); ++g) {
        auto* geometry = KZelCheckedCast<KZelGeometry>(scene.GetSrcObject(KZelGeometry::ClassId, g));
        for (int d = 0; geometry && d < geometry->GetDeformerCount(KZelDeformer::eSkin); ++d) {
            auto* skin = static_cast<KZelSkin*>(geometry->GetDeformer(d, KZelDeformer::eSkin));
            for (int c = 0; skin && c < skin->GetClusterCount(); ++c) {
                KZelCluster* cluster = skin->GetCluster(c);
                if (cluster && !cluster->GetLink()) {
                    if (KZelNode* node = nodeNamed(cluster->GetLinkName()))
                        cluster->SetLink(node);
                }
                // The associate model is resolved apart from the link, so a cluster can gain one
                // without the other.
                if (cluster && !cluster->GetAssociateModel()) {
                    if (KZelNode* node = nodeNamed(cluster->GetAssociateModelName()))
                        cluster->SetAssociateModel(node);
                }
            }
        }
    }
}

// Builds the relations between source and destination points and hands them to the map. Set sizes
// below 1 answer false without an error, and in both refusals the map keeps what it had, because
// the mapping is made only after the checks.
bool KZel6Geometry::ReadWeightedMapping(Reader& reader, KZelGeometryWeightedMap& map)
{
    KZel& zel = *reader.mZel;
    zel.FieldReadI("PatchVersion", 100);
    const int sources = zel.FieldReadI("SourceCount", 0);
    const int destinations = zel.FieldReadI("DestinationCount", 0);
    if (sources < 1 || destinations < 1)
        return false;
    // The sets are made before their relations arrive: counts no record could fill are refused.
    const int kMaxSet = 1 << 24;
    // The limit itself passes: 16777216 is accepted, 16777217 is refused with an error.
    if (sources > kMaxSet || destinations > kMaxSet) {
        reader.mError.SetLastErrorID(KZelReader::eFileCorrupted);
        return false;
    }
    KZelWeightedMapping* mapping = new KZelWeightedMapping(sources, destinations);
    // Ends at whichever comes first, the stated number of sources or the last "IndexMapping"
    // field; fewer fields than stated are accepted.
    for (int i = 0; i < sources && zel.FieldReadBegin("IndexMapping"); ++i) {
        const int source = zel.FieldReadI();
        const int count = zel.FieldReadI();
        // Each relation takes two values, so the stated count is held to what the field still has.
        // A count of 5 with four values left adds two relations.
        for (int k = 0; k < count && zel.FieldReadGetRemain() >= 2; ++k) {
            const int destination = zel.FieldReadI();
            const double weight = zel.FieldReadD();
            mapping->Add(source, destination, weight);
        }
        zel.FieldReadEnd();
    }
    // The map receives the new mapping, and the pointer it gives back is deleted here; a null one
    // does no harm.
    delete map.SetValues(mapping);
    return true;
}

// Reads a constraint's property block and, for a parent constraint of version 101, the offsets
// stored beside it. False means the "Constraint" option is off, and the row in the creation table
// then destroys the object; every other path answers true.
bool KZel6Geometry::ReadConstraint(Reader& reader, KZelConstraint& constraint)
{
    if (!reader.BoolOption("Constraint", true))
        return false;
    KZel& zel = *reader.mZel;
    reader.ReadObjectProperties(&constraint);
    // The type is tested first, so "Version" is opened for parent constraints only. From here on
    // the field is open and is closed at the end.
    if (constraint.GetConstraintType() != KZelConstraint::eConstraintParent || !zel.FieldReadBegin("Version"))
        return true;
    const int version = zel.FieldReadI();
    // Without "Offset" the offsets of the property block stay.
    if (version == 101 && zel.FieldReadBegin("Offset")) {
        // The length is tested before the pointer is moved; for a name shorter than the tail the
        // unsigned difference would wrap around.
        auto endsWith = [](const KString& name, const char* tail) {
            const size_t length = std::strlen(tail);
            return name.GetLen() >= length && std::strcmp(name.Buffer() + name.GetLen() - length, tail) == 0;
        };
        for (KZelProperty property = constraint.GetFirstProperty(); property.IsValid();
             property = constraint.GetNextProperty(property)) {
            const KString name = property.GetName();
            if (!endsWith(name, ".Offset R"))
                continue;
            double rotation[3];
            // "Offset" holds three rotation values followed by three translation values, so the
            // rotation has to be read first.
            zel.FieldReadDn(rotation, 3);
            property.Set(rotation, eZelTypeDouble3);
            // Swaps the last letter for the partner's name: "Hip.Offset R" gives "Hip.Offset T".
            const KString translationName = name.Left(name.GetLen() - 1) + "T";
            KZelProperty translation = constraint.FindProperty(translationName.Buffer());
            if (translation.IsValid()) {
                // Room for four values, as the property may be of the four-component type. The
                // file gives three and the fourth stays 0.
                double values[4] = {0.0, 0.0, 0.0, 0.0};
                zel.FieldReadDn(values, 3);
                if (translation.GetPropertyDataType().GetType() == eZelTypeDouble4)
                    translation.Set(values, eZelTypeDouble4);
                else
                    translation.Set(values, eZelTypeDouble3);
            }
            // Only the first matching source gets offsets: the six values are used up, and later
            // ".Offset R" properties keep those of the property block.
            break;
        }
        zel.FieldReadEnd();
    }
    zel.FieldReadEnd();
    return true;
}

} // namespace zelsdk_2012_0
