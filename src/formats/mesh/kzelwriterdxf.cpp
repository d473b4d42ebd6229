/*
 * Turns the meshes of a scene into ASCII DXF text. FileCreate has to open the output before Write,
 * which sets up an undo and hands the work to a KWritePass. The pass walks the node tree twice:
 * the first walk fills the layer table and triangulates geometry on the way, the second writes the
 * resulting meshes as entities, so the order of the walks matters. Writer and pass share the text
 * output and the current undo through KOutput. Nothing counts as written until the output is
 * committed at the end of the pass.
 */
#include "formats/mesh/kzelwriterdxf.h"

#include "formats/mesh/kzeldxfcolors.h"
#include "formats/mesh/kzelmeshdeformation.h"
#include "formats/mesh/kzelmeshnames.h"
#include "formats/mesh/kzelmeshtext.h"
#include "geometry/conversion/kpolygoncutter.h"
#include "geometry/conversion/kzelgeometryconverter.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelsurfacematerial.h"
#include "io/kzeliosettings.h"
#include "io/kzelwriteundo.h"
#include "manager/kzelsdkmanager.h"
#include "manager/kzelusernotification.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <string>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

typedef KZelLayerElement E;
typedef zelVectorTemplate3<double> Double3;

// AddEntry and AddDetail must use the same number, so that each node's name lands under the
// warning it belongs to.
constexpr int kUnsupportedNurbsEntry = 8;

// DXF text alternates a group code line with a value line, so an edit must keep the lines in
// pairs. The text ends inside the TABLES section, which Run closes once the tables are out.
const char* const kHeader = "999\nZEL Draftel (*.DXF) exporter\n"
                            "  0\nSECTION\n  2\nHEADER\n"
                            "  9\n$DRAFTELVER\n  1\nAC1008\n"
                            "  9\n$UCSORG\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                            "  9\n$UCSXDIR\n 10\n1.0\n 20\n0.0\n 30\n0.0\n"
                            "  9\n$TILEMODE\n 70\n   1\n"
                            "  9\n$UCSYDIR\n 10\n0.0\n 20\n1.0\n 30\n0.0\n"
                            "  0\nENDSEC\n"
                            "  0\nSECTION\n  2\nTABLES\n";

// A complete table with its own ENDTAB. It defines CONTINUOUS, the line type that every layer
// entry names under code 6.
const char* const kLineTypeTable = "  0\nTABLE\n  2\nLTYPE\n 70\n   1\n"
                                   "  0\nLTYPE\n  2\nCONTINUOUS\n 70\n   64\n  3\nSolid line\n 72\n   65\n 73\n   0\n"
                                   " 40\n0.0\n  0\nENDTAB\n";

/// A material's "DiffuseColor" times its "DiffuseFactor" (1 when missing); black without the
/// colour.
Double3 DiffuseOf(const KZelSurfaceMaterial* material)
{
    Double3 color(0.0);
    if (!material || !material->FindProperty(KZelSurfaceMaterial::sDiffuse).Get(&color, eZelTypeDouble3))
        return Double3(0.0);
    double factor = 1.0;
    const KZelProperty property = material->FindProperty(KZelSurfaceMaterial::sDiffuseFactor);
    if (property.IsValid())
        property.Get(&factor, eZelTypeDouble);
    return Double3(color[0] * factor, color[1] * factor, color[2] * factor);
}

/// The colour number of the mesh: that of its last material, black's without one.
int MeshColor(KZelMesh& mesh, KZelNode* node)
{
    const int count = mesh.GMC(0, node);
    const KZelSurfaceMaterial* last =
        count > 0 ? static_cast<const KZelSurfaceMaterial*>(mesh.GM(count - 1, 0, node)) : nullptr;
    return dxf::GetACIFromColor(DiffuseOf(last));
}

// Layer entries and the code 8 of every entity record both take their name from here. The two must
// stay identical, or entities would point at layers the table does not define.
std::string NameOf(KZelNode* node)
{
    return meshtext::PlainName(node->GetNameWithoutNameSpacePrefix().Buffer());
}

} // namespace

struct KZelWriterDxf::KOutput
{
    meshtext::KTextOutput mText;
    /// The undo of the write under way; null outside a write.
    KZelWriteUndo* mUndo = nullptr;
};

// ---------------------------------------------------------------------------------------
// One write pass

class KZelWriterDxf::KWritePass
{
public:
    KWritePass(KZelWriterDxf& writer, KZelScene& scene) : mWriter(writer), mScene(scene), mOut(writer.mOutput->mText)
    {
    }

    bool Run();

private:
    void WriteLayerTable(KZelNode* node, bool recursive);
    void WritePolyfaceMesh(KZelNode* node, bool recursive);
    void WriteMesh(KZelNode* node, KZelMesh& mesh);
    void ReportNurbs(KZelNode* node);

    KZelWriterDxf& mWriter;
    KZelScene& mScene;
    meshtext::KTextOutput& mOut;
};

bool KZelWriterDxf::KWritePass::Run()
{
    // This comes before any output because it settles the names that get printed and, during a
    // write, puts copies in place of the geometry that the walks below change.
    mWriter.PreprocessScene(mScene);
    // Without settings both options keep the values they already have, which are true from the
    // constructor on.
    if (KZelIOSettings* settings = mWriter.GetIOSettings()) {
        mWriter.mTriangulate = settings->GetBoolProp("Export|AdvOptGrp|Dxf|Triangulate", true);
        mWriter.mDeformation = settings->GetBoolProp("Export|AdvOptGrp|Dxf|Deformation", true);
    }
    KZelNode* root = mScene.GetRootNode();
    // Both walks start at the root's children, so a mesh on the root itself is not written. A null
    // root or one without children still gives a complete file, with no layer table and an empty
    // ENTITIES section.
    const int children = root ? root->GetChildCount(false) : 0;
    mOut.Put(kHeader);
    if (children > 0) {
        mOut.Put(kLineTypeTable);
        // The count covers every node below the root, though only mesh nodes get an entry.
        mOut.Print("  0\nTABLE\n  2\nLAYER\n 70\n   %d\n", root->GetChildCount(true));
        for (int i = 0; i < children; ++i)
            WriteLayerTable(root->GetChild(i), true);
        mOut.Put("  0\nENDTAB\n");
    }
    // Closes the TABLES section that kHeader opened, adds an empty BLOCKS section and leaves
    // ENTITIES open for the meshes.
    mOut.Put("  0\nENDSEC\n  0\nSECTION\n  2\nBLOCKS\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n");
    for (int i = 0; i < children; ++i)
        WritePolyfaceMesh(root->GetChild(i), true);
    mOut.Put("  0\nENDSEC\n  0\nEOF\n");
    mWriter.PostprocessScene(mScene);
    // The results of the single Put and Print calls are not looked at; Commit alone decides
    // whether the write succeeded.
    if (!mOut.Commit()) {
        mWriter.mError.SetLastErrorID(eOutOfDiskSpace);
        return false;
    }
    return true;
}

void KZelWriterDxf::KWritePass::WriteLayerTable(KZelNode* node, bool recursive)
{
    if (const KZelNodeAttribute* attribute = node->GetNodeAttribute()) {
        const int type = attribute->GetAttributeType();
        // NURBS and patches are converted whatever the option says, since only a mesh can be
        // written. The eAttributeNurbsSurface type is not among them and ends up in ReportNurbs.
        if (type == KZelNodeAttribute::eAttributeNurb || type == KZelNodeAttribute::eAttributePatch ||
            (type == KZelNodeAttribute::eAttributeMesh && mWriter.mTriangulate)) {
            KZelGeometryConverter converter(mWriter.mManager);
            converter.TriangulateInPlace(node);
        }
        // Asked after the conversion, so that a node that held a patch a moment ago gets its layer
        // too.
        if (KZelMesh* mesh = node->GetMesh()) {
            const int color = MeshColor(*mesh, node);
            // A negative colour number switches a layer off in DXF: a hidden node with colour 5 is
            // written as -5 and keeps its colour for when the layer is turned on.
            mOut.Print("  0\nLAYER\n  2\n%s\n 70\n   0\n 62\n   %d\n  6\nCONTINUOUS\n", NameOf(node).c_str(),
                       node->GetVisibility() ? color : -color);
        }
    }
    for (int i = 0; recursive && i < node->GetChildCount(); ++i)
        WriteLayerTable(node->GetChild(i), true);
}

void KZelWriterDxf::KWritePass::WritePolyfaceMesh(KZelNode* node, bool recursive)
{
    const KZelNodeAttribute* attribute = node->GetNodeAttribute();
    if (KZelMesh* mesh = node->GetMesh())
        WriteMesh(node, *mesh);
    else if (attribute && attribute->GetAttributeType() == KZelNodeAttribute::eAttributeNurbsSurface)
        ReportNurbs(node);
    for (int i = 0; recursive && i < node->GetChildCount(); ++i)
        WritePolyfaceMesh(node->GetChild(i), true);
}

void KZelWriterDxf::KWritePass::ReportNurbs(KZelNode* node)
{
    // Without a user notification the surface is left out silently; the write itself does not
    // fail.
    KZelUserNotification* notification = mWriter.mManager->GetUserNotification();
    if (!notification)
        return;
    notification->AddEntry(kUnsupportedNurbsEntry, "Unsupported NURBS",
                           "The ZEL plug-in does not support NURBS in DXF format. The following NURBS object(s) "
                           "will not be exported: ",
                           AccumulatorEntry::eAE_WARNING);
    notification->AddDetail(kUnsupportedNurbsEntry, KString(node->GetName()));
}

void KZelWriterDxf::KWritePass::WriteMesh(KZelNode* node, KZelMesh& mesh)
{
    // The order of records is fixed: the POLYLINE head, all points, all faces, then SEQEND. Faces
    // refer to points by their position in this sequence.
    const std::string name = NameOf(node);
    const int points = mesh.GetControlPointsCount();
    const int polygons = mesh.GetPolygonCount();
    const int materialCount = mesh.GMC(0, node);
    const KZelLayer* layer = mesh.GetLayerCount() > 0 ? mesh.GetLayer(0) : nullptr;
    const KZelLayerElementMaterial* materials = layer ? layer->GetMaterials() : nullptr;
    const int mapping = materials ? materials->GetMappingMode() : 0;
    KZelLayerElementArrayTemplate<int>* indices = nullptr;
    mesh.GetMaterialIndices(&indices);
    // The colour number of the material at an entry of the index array; 0 without one.
    auto entryColor = [&](int entry) {
        // An entry outside the index array, or a missing array, becomes index -1. Callers test the
        // resulting colour for being above 0 and otherwise write no colour of its own for the
        // record.
        const int index = indices && entry >= 0 && entry < indices->GetCount() ? indices->GetAt(entry) : -1;
        const KZelSurfaceMaterial* material = static_cast<const KZelSurfaceMaterial*>(mesh.GM(index, 0, node));
        return material ? dxf::GetACIFromColor(DiffuseOf(material)) : 0;
    };

    const KZelXMatrix global = node->EvaluateGlobalTransform(kTimeInfinite);
    // Stays 0 for a mesh without materials, which leaves out code 62. MeshColor would give the
    // number of black here, as it does in the layer table.
    const int meshColor = materialCount > 0 ? MeshColor(mesh, node) : 0;
    mOut.Print("  0\nPOLYLINE\n  8\n%s\n", name.c_str());
    if (materialCount > 0)
        mOut.Print(" 62\n   %d\n", meshColor);
    // Code 66 announces that vertex records follow, and flag 64 under code 70 makes the polyline a
    // polyface mesh.
    mOut.Print(" 66\n   1\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n   64\n 71\n   %d\n 72\n   %d\n", points, polygons);

    KZelVector4* controlPoints = mesh.GetControlPoints();
    if (mWriter.mDeformation && controlPoints) {
        // The shapes go first, so the skin bends points that already carry them. Both overwrite
        // the control point array itself, which is why the pass needs copies of the geometry.
        if (mesh.GetDeformerCount(KZelDeformer::eBlendShape) > 0)
            KZelMeshDeformation::ComputeShapeDeformation(&mesh, controlPoints);
        if (mesh.GetDeformerCount(KZelDeformer::eSkin) > 0)
            KZelMeshDeformation::ComputeLinkDeformation(global, &mesh, controlPoints,
                                                        KZelMeshDeformation::eLocalProperties);
    }
    // Every control point gets a record, used or not, so that control point i is always vertex i +
    // 1 of the polyline.
    for (int i = 0; controlPoints && i < points; ++i) {
        mOut.Print("  0\nVERTEX\n  8\n%s\n", name.c_str());
        if (mapping == E::eByVertice) {
            const int color = entryColor(i);
            if (color > 0)
                mOut.Print(" 62\n   %d\n", color);
        }
        // Points go out in global coordinates, as the file holds no node transforms.
        const KZelVector4 p = global.MultT(controlPoints[i]);
        // Flag 192 is 128 + 64, which marks a point of a polyface mesh. A face record carries 128
        // alone, and its coordinates are zeros without meaning.
        mOut.Print(" 10\n%lf\n 20\n%lf\n 30\n%lf\n 70\n   192\n", p[0], p[1], p[2]);
    }

    const char* const kFaceStart = " 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n   128\n";
    KPolygonCutter cutter;
    std::vector<int> corners;
    for (int p = 0; p < polygons; ++p) {
        const int n = mesh.GetPolygonSize(p);
        // Takes a corner's position in the polygon and gives its vertex number, which DXF counts
        // from 1: a corner on control point 0 gives 1.
        auto corner = [&](int k) { return mesh.GetPolygonVertex(p, k) + 1; };
        // A face record holds four corners at most: a larger polygon goes out as the triangles
        // every export cuts it into.
        const int* triangles = nullptr;
        int faces = 1;
        if (n > 4) {
            corners.resize(static_cast<size_t>(n));
            for (int k = 0; k < n; ++k)
                corners[static_cast<size_t>(k)] = mesh.GetPolygonVertex(p, k);
            // The triangles come back as triples of positions in the polygon, from 0 to n - 1, not
            // as control points; corner() turns them into vertex numbers below. A polygon that
            // yields no triangle is skipped before its record is begun.
            faces = cutter.Cut(controlPoints, points, corners.data(), n, triangles);
            if (faces == 0)
                continue;
        }
        // Remembered for the second and later triangles of a cut polygon, whose records are begun
        // in the loop further down.
        int color = meshColor;
        mOut.Print("  0\nVERTEX\n  8\n%s\n", name.c_str());
        if (mapping == E::eByPolygon) {
            const int own = entryColor(p);
            if (own > 0) {
                mOut.Print(" 62\n   %d\n", own);
                color = own;
            }
        } else if (meshColor > 0) {
            mOut.Print(" 62\n   %d\n", meshColor);
        }
        mOut.Put(kFaceStart);
        if (n <= 4) {
            // The corners go out in reverse order under codes 71 to 74. A triangle on control
            // points 4, 5, 6 is written as 7, 6, 5.
            for (int k = 0; k < n; ++k)
                mOut.Print(" %d\n   %d\n", 71 + k, corner(n - 1 - k));
            continue;
        }
        for (int t = 0; t < faces; ++t) {
            // The first triangle fills the record begun above; each later one needs its own. A
            // pentagon cut into three triangles begins two more here.
            if (t > 0) {
                mOut.Print("  0\nVERTEX\n  8\n%s\n", name.c_str());
                if (color > 0)
                    mOut.Print(" 62\n %d\n", color);
                mOut.Put(kFaceStart);
            }
            const int* triangle = triangles + 3 * t;
            // Reversed like the corners of small polygons, so that cut and uncut faces of a mesh
            // keep the same orientation.
            mOut.Print(" 71\n   %d\n 72\n   %d\n 73\n   %d\n", corner(triangle[2]), corner(triangle[1]),
                       corner(triangle[0]));
        }
    }
    mOut.Put("  0\nSEQEND\n");
}

// ---------------------------------------------------------------------------------------
// KZelWriterDxf

KZelWriterDxf::KZelWriterDxf(KZelSdkManager& manager, int id)
    : KZelWriter(manager, id), mOutput(std::make_unique<KOutput>()), mTriangulate(true), mDeformation(true)
{
}

KZelWriterDxf::~KZelWriterDxf() { FileClose(); }

bool KZelWriterDxf::FileCreate(char* fileName)
{
    // Drops any earlier output first, so a failed call leaves no file open. A null or empty name
    // fails without reaching Open.
    FileClose();
    if (fileName && *fileName && mOutput->mText.Open(fileName)) {
        mFileName = fileName;
        return true;
    }
    mError.SetLastErrorID(eFileNotOpened);
    return false;
}

bool KZelWriterDxf::FileClose()
{
    mOutput->mText.Discard();
    mFileName.Empty();
    return true;
}

bool KZelWriterDxf::IsFileOpen() { return mOutput->mText.IsOpen(); }

void KZelWriterDxf::GetWriteOptions() {}

bool KZelWriterDxf::Write(KZelDocument* document)
{
    if (!document) {
        mError.SetLastErrorID(eEmbeddedOutOfSpace);
        return false;
    }
    KZelScene* scene = dynamic_cast<KZelScene*>(document);
    if (!scene) {
        mError.SetLastErrorID(eInvalidDocumentHandle);
        return false;
    }
    if (!IsFileOpen()) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    // The pass renames, triangulates and deforms in place: it works on stand-ins of the
    // geometry, and the undo gives the scene back as it was.
    KZelWriteUndo undo(*mManager);
    // Must come before Run, whose preprocessing renames the scene's objects.
    undo.KeepNames(*scene);
    mOutput->mUndo = &undo;
    KWritePass pass(*this, *scene);
    const bool written = pass.Run();
    // The undo is local to this call, so the pointer must not outlive it.
    mOutput->mUndo = nullptr;
    return written;
}

// Called outside a write there is no undo: the objects are renamed and no geometry is copied.
bool KZelWriterDxf::PreprocessScene(KZelScene& scene)
{
    meshtext::RenameForText(scene);
    // The stand-ins copy the names the renaming gave.
    if (mOutput->mUndo)
        mOutput->mUndo->KeepGeometries(scene);
    return true;
}

bool KZelWriterDxf::PostprocessScene(KZelScene&) { return false; }

} // namespace zelsdk_2012_0
