// Writing DXF drawings.

#include "objdxftestsupport.h"

#include "../support/mesharea.h"

#include "geometry/kzelnurbssurface.h"
#include "manager/kzelusernotification.h"

#include <sys/resource.h>

#include <csignal>
#include <sstream>
#include <filesystem>

namespace zeltest {

namespace {

// Runs the DXF writer on small scenes and checks the text it leaves on disk. The fixture writes
// its scene to scene.dxf in a scratch folder, then either compares the bytes, picks out the face
// records, or reads the drawing back to measure the mesh. Triangulation is switched off at set-up,
// so a quad stays one face unless a test turns the option on. The last tests cover colours,
// skipped surfaces and failures, including a write cut short by a process-wide file size limit.
typedef KZelLayerElement E;

// Ends with the TABLES section still open: an empty scene closes it at once, while a scene with a
// mesh first adds its LTYPE and LAYER tables.
const char* const kHeader = "999\nZEL Draftel (*.DXF) exporter\n"
                            "  0\nSECTION\n  2\nHEADER\n"
                            "  9\n$DRAFTELVER\n  1\nAC1008\n"
                            "  9\n$UCSORG\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                            "  9\n$UCSXDIR\n 10\n1.0\n 20\n0.0\n 30\n0.0\n"
                            "  9\n$TILEMODE\n 70\n   1\n"
                            "  9\n$UCSYDIR\n 10\n0.0\n 20\n1.0\n 30\n0.0\n"
                            "  0\nENDSEC\n"
                            "  0\nSECTION\n  2\nTABLES\n";

class DxfWriterTest : public ObjDxfTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to succeed first, since the next line already uses the settings.
        ASSERT_NO_FATAL_FAILURE(ObjDxfTest::SetUp());
        mSettings->SetBoolProp("Export|AdvOptGrp|Dxf|Triangulate", false);
    }
    Outcome WriteDxf() { return WriteFile<KZelWriterDxf>(Path("scene.dxf"), mScene); }
    std::string Dxf() { return ReadBytes(Path("scene.dxf")); }

    /// The values of the 71 to 74 pairs of each face record, in order.
    static std::vector<std::vector<int>> FaceRecords(const std::string& dxf)
    {
        std::vector<std::vector<int>> records;
        std::istringstream lines(dxf);
        std::string code, value;
        // A DXF file alternates a group code line with a value line, so two lines are taken per
        // turn. Reading must start on a code line, or every later pair would be out of step.
        while (std::getline(lines, code) && std::getline(lines, value)) {
            const int number = std::stoi(code);
            // The value is compared as text, padding included. Corner vertices carry 192 and so
            // open no record; only a face's 128 does.
            if (number == 70 && value == "   128")
                records.emplace_back();
            else if (number >= 71 && number <= 74 && !records.empty())
                records.back().push_back(std::stoi(value));
        }
        return records;
    }
};

// Caps the size of files this process may write for as long as the object lives, so that a write
// fails part way as it would on a full disk.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &mOld);
        // The default action of SIGXFSZ ends the process. With the signal ignored, the write call
        // returns an error that the writer can report.
        mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = mOld;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor may
        // raise the soft one again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit()
    {
        // The limit goes back before the handler, so the default action is never in force while
        // the low limit still holds.
        setrlimit(RLIMIT_FSIZE, &mOld);
        std::signal(SIGXFSZ, mOldHandler);
    }

private:
    rlimit mOld{};
    void (*mOldHandler)(int) = nullptr;
};

TEST_F(DxfWriterTest, AnEmptySceneWritesTheFrameOnly)
{
    ASSERT_TRUE(WriteDxf().mOk);
    EXPECT_EQ(Dxf(), std::string(kHeader) + "  0\nENDSEC\n"
                                             "  0\nSECTION\n  2\nBLOCKS\n  0\nENDSEC\n"
                                             "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n"
                                             "  0\nEOF\n");
}

TEST_F(DxfWriterTest, OneQuadWithItsLayer)
{
    KZelNode* node = MeshNode("quad", {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(1, 1, 0.5),
                                       KZelVector4(0, 1, 0)},
                              {{0, 1, 2, 3}});
    node->GetMesh()->InitMaterialIndices(E::eAllSame);
    node->AddMaterial(Lambert("red", 1, 0, 0));
    ASSERT_TRUE(WriteDxf().mOk);
    // Corners 0, 1, 2, 3 come out as 4, 3, 2, 1: face records count from one and run the other way
    // round. The polyline's 71 and 72 hold four vertices and one face, and red becomes colour 1 on
    // the layer, the polyline and the face.
    EXPECT_EQ(Dxf(), std::string(kHeader) +
                         "  0\nTABLE\n  2\nLTYPE\n 70\n   1\n"
                         "  0\nLTYPE\n  2\nCONTINUOUS\n 70\n   64\n  3\nSolid line\n 72\n   65\n 73\n   0\n 40\n0.0\n"
                         "  0\nENDTAB\n"
                         "  0\nTABLE\n  2\nLAYER\n 70\n   1\n"
                         "  0\nLAYER\n  2\nquad\n 70\n   0\n 62\n   1\n  6\nCONTINUOUS\n"
                         "  0\nENDTAB\n"
                         "  0\nENDSEC\n"
                         "  0\nSECTION\n  2\nBLOCKS\n  0\nENDSEC\n"
                         "  0\nSECTION\n  2\nENTITIES\n"
                         "  0\nPOLYLINE\n  8\nquad\n 62\n   1\n 66\n   1\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n   64\n"
                         " 71\n   4\n 72\n   1\n"
                         "  0\nVERTEX\n  8\nquad\n 10\n0.000000\n 20\n0.000000\n 30\n0.000000\n 70\n   192\n"
                         "  0\nVERTEX\n  8\nquad\n 10\n1.000000\n 20\n0.000000\n 30\n0.000000\n 70\n   192\n"
                         "  0\nVERTEX\n  8\nquad\n 10\n1.000000\n 20\n1.000000\n 30\n0.500000\n 70\n   192\n"
                         "  0\nVERTEX\n  8\nquad\n 10\n0.000000\n 20\n1.000000\n 30\n0.000000\n 70\n   192\n"
                         "  0\nVERTEX\n  8\nquad\n 62\n   1\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n   128\n"
                         " 71\n   4\n 72\n   3\n 73\n   2\n 74\n   1\n"
                         "  0\nSEQEND\n"
                         "  0\nENDSEC\n  0\nEOF\n");
}

TEST_F(DxfWriterTest, APentagonIsThreeTriangles)
{
    std::vector<KZelVector4> points;
    // The points (0,0), (1,1), (2,4), (3,9), (4,16) lie on a parabola, so the outline is convex
    // and no three corners share a line.
    for (int i = 0; i < 5; ++i)
        points.push_back(KZelVector4(i, i * i, 0));
    MeshNode("pentagon", points, {{0, 1, 2, 3, 4}});
    ASSERT_TRUE(WriteDxf().mOk);
    // The triangles the export triangulation cuts it into, each turned round as every face
    // record is.
    EXPECT_EQ(FaceRecords(Dxf()), (std::vector<std::vector<int>>{{2, 1, 3}, {3, 1, 4}, {4, 1, 5}}));
}

TEST_F(DxfWriterTest, PolygonsOfFiveCornersOrMoreKeepTheirArea)
{
    struct Case
    {
        const char* mName;
        std::vector<KZelVector4> mPoints;
        double mArea;
    };
    // The hexagon is two trapezoids of (4 + 8) / 2 * 3 = 18 each. The ell is 4 * 1 plus 1 * 2, and
    // is concave at (1, 1), so cutting it must respect the notch.
    const Case cases[] = {
        {"hexagon", {{0, 0, 0}, {4, 0, 0}, {6, 3, 0}, {4, 6, 0}, {0, 6, 0}, {-2, 3, 0}}, 36},
        {"ell", {{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}}, 6},
    };
    // A face record has room for four corners only, so six corners are cut into 6 - 2 = 4
    // triangles whether the option is on or off.
    for (bool triangulate : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.mName << (triangulate ? " triangulated" : " as it is"));
            ASSERT_NO_FATAL_FAILURE(NewScene());
            mSettings->SetBoolProp("Export|AdvOptGrp|Dxf|Triangulate", triangulate);
            MeshNode(c.mName, c.mPoints, {{0, 1, 2, 3, 4, 5}});
            ASSERT_TRUE(WriteDxf().mOk);
            KZelScene* back = KZelScene::Create(mManager, "back");
            ASSERT_TRUE(ReadFile<KZelReaderDxf>(Path("scene.dxf"), back).mOk);
            // The writer names the layer after the node, and that name is what the mesh is looked
            // up by after reading.
            KZelNode* node = back->GetRootNode()->FindChild(c.mName, true);
            ASSERT_NE(node, nullptr);
            EXPECT_DOUBLE_EQ(MeshArea(node), c.mArea);
            EXPECT_EQ(MeshPolygonCount(node), 4);
        }
    }
}

TEST_F(DxfWriterTest, ColourNumbers)
{
    struct Case
    {
        const char* mName;
        double mFactor;
        bool mVisible;
        const char* mLayerColor;
    };
    // A negative layer colour marks the layer as switched off in DXF, which is how a hidden node
    // is kept.
    const Case cases[] = {
        {"the last material's colour", 1.0, true, " 62\n   1\n"},
        {"times its factor", 0.5, true, " 62\n   14\n"},
        {"negated for a hidden node", 0.5, false, " 62\n   -14\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        ASSERT_NO_FATAL_FAILURE(NewScene());
        mSettings->SetBoolProp("Export|AdvOptGrp|Dxf|Triangulate", false);
        KZelNode* node = MeshNode("mesh", {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(0, 1, 0)},
                                  {{0, 1, 2}});
        node->GetMesh()->InitMaterialIndices(E::eAllSame);
        // Blue comes first so that a writer taking the first material would give 5, not the red
        // numbers expected here.
        node->AddMaterial(Lambert("first", 0, 0, 1));
        KZelSurfaceLambert* last = Lambert("last", 1, 0, 0);
        last->GetDiffuseFactor().Set(c.mFactor);
        node->AddMaterial(last);
        node->SetVisibility(c.mVisible);
        ASSERT_TRUE(WriteDxf().mOk);
        const std::string dxf = Dxf();
        // The search text starts at the layer's name and flags, so a colour on the polyline or a
        // face cannot match by chance.
        EXPECT_NE(dxf.find(std::string("  2\nmesh\n 70\n   0\n") + c.mLayerColor), std::string::npos) << dxf;
        // The polyline keeps the positive number even when its layer's is negated.
        EXPECT_NE(dxf.find("POLYLINE\n  8\nmesh\n 62\n   " + std::string(c.mFactor == 1.0 ? "1" : "14")),
                  std::string::npos)
            << "hidden nodes are written too";
    }

    // Without a material the layer takes black's number and the polyline none.
    ASSERT_NO_FATAL_FAILURE(NewScene());
    MeshNode("plain", {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(0, 1, 0)}, {{0, 1, 2}});
    ASSERT_TRUE(WriteDxf().mOk);
    EXPECT_NE(Dxf().find("  2\nplain\n 70\n   0\n 62\n   250\n"), std::string::npos);
    // Finding 66 straight after the layer name shows that no 62 pair stands between them.
    EXPECT_NE(Dxf().find("POLYLINE\n  8\nplain\n 66\n"), std::string::npos);
}

TEST_F(DxfWriterTest, MaterialsByPolygonColourTheirFaces)
{
    KZelNode* node = MeshNode("mesh", {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(0, 1, 0),
                                       KZelVector4(1, 1, 0)},
                              {{0, 1, 2}, {1, 3, 2}});
    KZelMesh* mesh = node->GetMesh();
    mesh->InitMaterialIndices(E::eByPolygon);
    node->AddMaterial(Lambert("green", 0, 1, 0));
    node->AddMaterial(Lambert("blue", 0, 0, 1));
    KZelLayerElementArrayTemplate<int>* indices = nullptr;
    ASSERT_TRUE(mesh->GetMaterialIndices(&indices));
    // Polygon 0 takes green, colour 3, and polygon 1 takes blue, colour 5.
    indices->SetAt(0, 0);
    indices->SetAt(1, 1);
    ASSERT_TRUE(WriteDxf().mOk);
    const std::string dxf = Dxf();
    // The short 0.0 belongs to face records; corner vertices write six decimals and have no colour
    // pair.
    EXPECT_NE(dxf.find("VERTEX\n  8\nmesh\n 62\n   3\n 10\n0.0\n"), std::string::npos) << dxf;
    EXPECT_NE(dxf.find("VERTEX\n  8\nmesh\n 62\n   5\n 10\n0.0\n"), std::string::npos) << dxf;
}

TEST_F(DxfWriterTest, NurbsSurfacesAreReportedAndLeftOut)
{
    // The notification has to exist before the write, so that the warning has somewhere to go.
    KZelUserNotification* notification = KZelUserNotification::Create(mManager, "", "session");
    ASSERT_NE(notification, nullptr);
    KZelNode* node = KZelNode::Create(mScene, "surface");
    node->SetNodeAttribute(KZelNurbsSurface::Create(mScene, ""));
    mScene->GetRootNode()->AddChild(node);
    // A skipped surface is a warning only, and the write as a whole still succeeds.
    ASSERT_TRUE(WriteDxf().mOk);
    const AccumulatorEntry* entry = notification->GetEntry(8);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetName(), "Unsupported NURBS");
    EXPECT_EQ(entry->GetClass(), AccumulatorEntry::eAE_WARNING);
    ASSERT_EQ(entry->GetDetailsCount(), 1);
    EXPECT_EQ(*entry->GetDetail(0), "surface");
    EXPECT_EQ(Dxf().find("POLYLINE"), std::string::npos);
    KZelUserNotification::Destroy(mManager);
}

TEST_F(DxfWriterTest, AFailedWriteKeepsTheOldFile)
{
    WriteBytes(Path("scene.dxf"), "old drawing");
    std::vector<KZelVector4> points;
    std::vector<std::vector<int>> polygons;
    // The 2000 vertex records take over 100,000 bytes, far past the limit set below. The points
    // all lie on one line, as only the amount of text matters.
    for (int i = 0; i < 2000; ++i) {
        points.push_back(KZelVector4(i, 0, 0));
        if (i >= 2)
            polygons.push_back({i - 2, i - 1, i});
    }
    MeshNode("big", points, polygons);
    // Declared outside the block so that the limit is lifted before the checks run and read files.
    Outcome outcome;
    {
        ScopedFileSizeLimit limit(8192);
        outcome = WriteDxf();
    }
    EXPECT_FALSE(outcome.mOk);
    EXPECT_EQ(outcome.mError, KZelWriter::eOutOfDiskSpace);
    EXPECT_EQ(Dxf(), "old drawing");
    // One entry in the folder means that the failed write left no partial file beside the old
    // drawing.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mFolder.Path()), std::filesystem::directory_iterator()),
              1);
}

TEST_F(DxfWriterTest, DocumentAndFileErrors)
{
    KZelWriterDxf writer(*mManager, 0);
    std::string path = Path("missing/scene.dxf");
    EXPECT_FALSE(writer.FileCreate(&path[0]));
    EXPECT_EQ(writer.GetLastErrorID(), KZelWriter::eFileNotOpened);
    path = Path("scene.dxf");
    // The file must open here, so that the two errors below can only come from the document passed
    // in.
    ASSERT_TRUE(writer.FileCreate(&path[0]));
    EXPECT_FALSE(writer.Write(nullptr));
    EXPECT_EQ(writer.GetLastErrorID(), 4) << "a null document";
    EXPECT_FALSE(writer.Write(KZelDocument::Create(mManager, "document")));
    EXPECT_EQ(writer.GetLastErrorID(), 5) << "a document that is not a scene";
}

} // namespace

} // namespace zeltest
