// The version-6 writer's skins, clusters, vertex-cache deformers and caches ("Deformer" and
// "Cache"), and the shading bindings: "Implementation", "BindingTable" with its embedded
// description files, "BindingOperator".

#include "fileio/kzel.h"
#include "formats/native/kzelwriterzel6impl.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelskin.h"
#include "io/kzeliosettings.h"
#include "io/kzelxrefmanager.h"
#include "manager/kzelsdkmanager.h"
#include "math/kzelxmatrix.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelnode.h"
#include "shading/kzelbindingoperator.h"
#include "shading/kzelbindingtable.h"
#include "shading/kzelbindingtableentry.h"

namespace zelsdk_2012_0 {

namespace {

/// The 16 doubles of the matrix, row after row.
void WriteMatrix(KZel& zel, const char* name, const KZelXMatrix& matrix)
{
    // The cast selects the matrix's conversion to a pointer to its first double, and 16 covers the
    // whole 4x4 matrix in one field.
    zel.FieldWriteDn(name, static_cast<const double*>(matrix), 16);
}

// Opens the record and its block. A caller that has got this far must reach EndRecord, since a
// return in between would leave both open in the file.
void BeginRecord(KZelWriterZel6Impl& writer, KZelObject& object, const char* kind)
{
    writer.WriteObjectHeader(object, kind);
    writer.mZel->FieldWriteBlockBegin();
}

// Closes in the reverse order of BeginRecord: first the block, then the record that holds it.
void EndRecord(KZelWriterZel6Impl& writer)
{
    writer.mZel->FieldWriteBlockEnd();
    writer.mZel->FieldWriteEnd();
}

// Shared by binding tables and binding operators. Each entry becomes one "Entry" field in the
// block already open; a table without entries writes nothing.
void WriteBindingEntries(KZel& zel, const KZelBindingTableBase& table)
{
    for (size_t i = 0; i < table.GetEntryCount(); ++i) {
        const KZelBindingTableEntry& entry = table.GetEntry(i);
        zel.FieldWriteBegin("Entry");
        // The four values are told apart by position alone: source, type of the source,
        // destination, type of the destination. For this reason GetEntryType(true) directly
        // follows the source and GetEntryType(false) the destination.
        zel.FieldWriteS(entry.GetSource());
        zel.FieldWriteS(entry.GetEntryType(true));
        zel.FieldWriteS(entry.GetDestination());
        zel.FieldWriteS(entry.GetEntryType(false));
        zel.FieldWriteEnd();
    }
}

/// The option "Embedded_Skipped_Properties" names one of the properties.
bool Skipped(const KZelIOSettings* settings, const KZelProperty& a, const KZelProperty& b)
{
    // Without settings the property stays invalid and the answer below is false, so nothing is
    // skipped when the option is missing.
    const KZelProperty list = settings ? settings->GetProperty("Export|AdvOptGrp|Zel|Embedded_Skipped_Properties")
                                       : KZelProperty();
    if (!list.IsValid())
        return false;
    const KString first = a.GetHierarchicalName();
    const KString second = b.GetHierarchicalName();
    // The option is a list held as child properties, each with one name as its string value. Full
    // hierarchical names are compared, and a match with either property is enough. A child that
    // gives no string is passed over.
    for (KZelProperty item = list.GetFirstDescendent(); item.IsValid(); item = list.GetNextDescendent(item)) {
        KString name;
        if (!item.Get(&name, eZelTypeString))
            continue;
        if (name == first.Buffer() || name == second.Buffer())
            return true;
    }
    return false;
}

} // namespace

bool KZelWriterZel6Impl::WriteSkin(KZelObject& object)
{
    // The class is checked before anything is written, so that an object of another class leaves
    // no half-open record. The other writers here that cast do the same.
    KZelSkin* skin = KZelCheckedCast<KZelSkin>(&object);
    if (!skin)
        return false;
    KZel& zel = *mZel;
    BeginRecord(*this, *skin, "Deformer");
    zel.FieldWriteI("Version", 100);
    WriteObjectProperties(*skin);
    // One c in "Acuracy": the name files have always had.
    zel.FieldWriteD("Link_DeformAcuracy", skin->GetDeformAccuracy());
    EndRecord(*this);
    return true;
}

bool KZelWriterZel6Impl::WriteCluster(KZelObject& object)
{
    KZelCluster* cluster = KZelCheckedCast<KZelCluster>(&object);
    if (!cluster)
        return false;
    KZel& zel = *mZel;
    BeginRecord(*this, *cluster, "Deformer");
    zel.FieldWriteI("Version", 100);
    WriteObjectProperties(*cluster);
    // Only these two link modes are named in the file. For any other mode the "Mode" field is left
    // out.
    if (cluster->GetLinkMode() == KZelCluster::eAdditive)
        zel.FieldWriteC("Mode", "Additive");
    else if (cluster->GetLinkMode() == KZelCluster::eTotalOne)
        zel.FieldWriteC("Mode", "Total1");
    // Two values in a fixed order: the ID first, then the data.
    zel.FieldWriteBegin("UserData");
    zel.FieldWriteS(cluster->GetUserDataID());
    zel.FieldWriteS(cluster->GetUserData());
    zel.FieldWriteEnd();

    const int count = cluster->GetControlPointIndicesCount();
    const int* indices = cluster->GetControlPointIndices();
    const double* weights = cluster->GetControlPointWeights();
    // "Indexes" and "Weights" run in parallel: the weight at position i belongs to the control
    // point at position i. Indices 4, 7 with weights 0.5, 1.0 give point 4 the weight 0.5 and
    // point 7 the weight 1.0. A null array or a count of 0 still writes its field, without values.
    zel.FieldWriteBegin("Indexes");
    for (int i = 0; indices && i < count; ++i)
        zel.FieldWriteI(indices[i]);
    zel.FieldWriteEnd();
    zel.FieldWriteBegin("Weights");
    for (int i = 0; weights && i < count; ++i)
        zel.FieldWriteD(weights[i]);
    zel.FieldWriteEnd();

    KZelXMatrix transform;
    KZelXMatrix link;
    cluster->GetTransformMatrix(transform);
    cluster->GetTransformLinkMatrix(link);
    // "Transform" is stored relative to the link, not as the cluster holds it. With pure
    // translations along x, a transform at 3 and a link at 10 give 3 - 10 = -7. "TransformLink"
    // goes out unchanged, so multiplying it by the stored matrix gives the cluster's own transform
    // back.
    const KZelXMatrix inverseLink = link.Inverse();
    WriteMatrix(zel, "Transform", inverseLink * transform);
    WriteMatrix(zel, "TransformLink", link);
    // The block is written only when a node is really connected to the reference property. Its
    // matrix is made relative to the link in the same way as "Transform".
    if (cluster->SrcModelReference.IsValid() && cluster->SrcModelReference.GetSrcObject(KZelNode::ClassId, 0)) {
        KZelXMatrix associate;
        cluster->GetTransformAssociateModelMatrix(associate);
        zel.FieldWriteBegin("AssociateModel");
        zel.FieldWriteBlockBegin();
        WriteMatrix(zel, "Transform", inverseLink * associate);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
    // Unlike the matrices above, the parent's is written as it is, without the inverse link.
    if (cluster->IsTransformParentSet()) {
        KZelXMatrix parent;
        cluster->GetTransformParentMatrix(parent);
        WriteMatrix(zel, "TransformParent", parent);
    }
    EndRecord(*this);
    return true;
}

bool KZelWriterZel6Impl::WriteVertexCacheDeformer(KZelObject& deformer)
{
    // No cast is needed, as nothing beyond the common property block is read from the deformer.
    BeginRecord(*this, deformer, "Deformer");
    mZel->FieldWriteI("Version", 100);
    WriteObjectProperties(deformer);
    EndRecord(*this);
    return true;
}

// The cache is its properties: what KZelCache holds comes with them.
bool KZelWriterZel6Impl::WriteCache(KZelObject& cache) { return WriteVersionedRecord(cache, "Cache"); }

bool KZelWriterZel6Impl::WriteImplementation(KZelObject& implementation)
{
    return WriteVersionedRecord(implementation, "Implementation");
}

bool KZelWriterZel6Impl::WriteBindingTable(KZelObject& object)
{
    KZelBindingTable* table = KZelCheckedCast<KZelBindingTable>(&object);
    if (!table)
        return false;
    KZel& zel = *mZel;
    BeginRecord(*this, *table, "BindingTable");
    zel.FieldWriteI("Version", 100);
    KZelTypedProperty<KString>& absolute = table->DescAbsoluteURL;
    KZelTypedProperty<KString>& relative = table->DescRelativeURL;
    // Fills in a missing relative URL from the absolute one. It must happen before
    // WriteObjectProperties, which would otherwise write the property while still empty. A
    // relative URL that is already set is kept.
    if (absolute.IsValid() && relative.IsValid() && relative.Get().IsEmpty() && !absolute.Get().IsEmpty())
        relative.Set(KString(zel.GetRelativeFilePath(absolute.Get().Buffer())));
    WriteObjectProperties(*table);
    WriteBindingEntries(zel, *table);

    // Stays true when embedding is off or skipped: only a file that was tried and failed makes the
    // result false.
    bool embedded = true;
    if (Embedding() && !Skipped(mIOSettings, relative, absolute)) {
        KZelXRefManager& references = mManager.GetXRefManager();
        // The absolute property is preferred, and the relative one serves only when the absolute
        // holds no URL. One property is used for the whole loop, so that count and index i refer
        // to the same list.
        const KZelProperty& locations = KZelXRefManager::GetUrlCount(absolute) > 0 ? absolute : relative;
        const int count = KZelXRefManager::GetUrlCount(locations);
        zel.FieldWriteI("Version", 100);
        for (int i = 0; i < count; ++i) {
            zel.FieldWriteBegin("File");
            zel.FieldWriteBlockBegin();
            KString path;
            // A URL that cannot be resolved leaves an empty "File" block and does not count as a
            // failure.
            if (references.GetResolvedUrl(locations, i, path)) {
                zel.FieldWriteS("Filename", path);
                zel.FieldWriteS("RelativeFilename", zel.GetRelativeFilePath(path.Buffer()));
                zel.FieldWriteBegin("Content");
                if (!zel.FieldWriteEmbeddedFile(path, path)) {
                    // The failure is noted and the loop goes on, so that the remaining files are
                    // still embedded and every open field is still closed.
                    embedded = false;
                    EmbeddingFailed(path.Buffer(), false);
                }
                zel.FieldWriteEnd();
            }
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
        }
    }
    EndRecord(*this);
    return embedded;
}

bool KZelWriterZel6Impl::WriteBindingOperator(KZelObject& object)
{
    KZelBindingOperator* bindingOperator = KZelCheckedCast<KZelBindingOperator>(&object);
    if (!bindingOperator)
        return false;
    BeginRecord(*this, *bindingOperator, "BindingOperator");
    mZel->FieldWriteI("Version", 100);
    WriteObjectProperties(*bindingOperator);
    // The operator's entries go through the same function as a table's, so both records have the
    // same "Entry" layout.
    WriteBindingEntries(*mZel, *bindingOperator);
    EndRecord(*this);
    return true;
}

} // namespace zelsdk_2012_0
