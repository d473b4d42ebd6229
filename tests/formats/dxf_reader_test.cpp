// Reading DXF drawings, and the colour numbers both directions share.

#include "objdxftestsupport.h"

#include "formats/mesh/kzeldxfcolors.h"
#include "formats/mesh/kzeldxfreadpass.h"

#include <chrono>
#include <climits>
#include <utility>

namespace zeltest {

namespace {

typedef KZelLayerElement E;
typedef zelVectorTemplate3<double> Double3;
typedef std::vector<std::pair<int, std::string>> Pairs;

/// Group-code pairs as a drawing holds them.
std::string Text(const Pairs& pairs)
{
    // Each pair becomes two lines, the code and then its value, so {0, "EOF"} is written as
    // "0\nEOF\n". Every value ends with a newline, the last one too.
    std::string text;
    for (const auto& pair : pairs)
        text += std::to_string(pair.first) + "\n" + pair.second + "\n";
    return text;
}

// An empty layer name or colour 0 leaves out the pair altogether, which lets a test check what the
// reader assumes without it. Layer and colour go before the corners, so a drawing can be cut after
// the layer name and still end inside the face.
Pairs Face(const std::vector<KZelVector4>& corners, const std::string& layer = "", int color = 0)
{
    Pairs face = {{0, "3DFACE"}};
    if (!layer.empty())
        face.push_back({8, layer});
    if (color != 0)
        face.push_back({62, std::to_string(color)});
    // The tens of a group code pick the axis and the units pick the corner: y of corner 2 is 10 *
    // (1 + 1) + 2 = 22. A list of three corners writes no 13, 23 or 33 at all.
    for (size_t i = 0; i < corners.size(); ++i)
        for (int axis = 0; axis < 3; ++axis)
            face.push_back({10 * (axis + 1) + static_cast<int>(i), std::to_string(corners[i][axis])});
    return face;
}

Pairs Join(std::initializer_list<Pairs> parts)
{
    Pairs all;
    for (const Pairs& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

/// A drawing of the entity pairs, with the tables and blocks given.
std::string Drawing(const Pairs& entities, const Pairs& tables = {}, const Pairs& blocks = {})
{
    // Tables and blocks stand before the entities, so layer colours and block contents are known
    // by the time an entity refers to them. Sections without content are still written, with only
    // their opening and closing pairs.
    return Text(Join({{{0, "SECTION"}, {2, "TABLES"}},
                      tables,
                      {{0, "ENDSEC"}, {0, "SECTION"}, {2, "BLOCKS"}},
                      blocks,
                      {{0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}},
                      entities,
                      {{0, "ENDSEC"}, {0, "EOF"}}}));
}

// The number paired with a name is the layer's colour. A negative one means that the layer is off
// and its colour is the absolute value: -3 is colour 3, switched off.
Pairs LayerTable(const std::vector<std::pair<std::string, int>>& layers)
{
    Pairs table = {{0, "TABLE"}, {2, "LAYER"}, {70, std::to_string(layers.size())}};
    for (const auto& layer : layers)
        table.insert(table.end(), {{0, "LAYER"}, {2, layer.first}, {70, "0"}, {62, std::to_string(layer.second)}});
    table.push_back({0, "ENDTAB"});
    return table;
}

Pairs Block(const std::string& name, const Pairs& content, double baseX = 0)
{
    return Join({{{0, "BLOCK"}, {8, "0"}, {2, name}, {70, "0"}, {10, std::to_string(baseX)}, {20, "0"}, {30, "0"}},
                 content,
                 {{0, "ENDBLK"}}});
}

// Carries no position, scale or angle, so the reader has to fall back on its defaults for them.
Pairs Insert(const std::string& name) { return {{0, "INSERT"}, {2, name}}; }

// A 3DFACE has four corners, and a triangle is stored by repeating the last one.
const std::vector<KZelVector4> kTriangle = {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(0, 1, 0),
                                            KZelVector4(0, 1, 0)};
// Shares the corners (1, 0, 0) and (0, 1, 0) with kTriangle, so the two together have six corners
// but only four positions.
const std::vector<KZelVector4> kNextTriangle = {KZelVector4(1, 0, 0), KZelVector4(1, 1, 0), KZelVector4(0, 1, 0),
                                                KZelVector4(0, 1, 0)};

class DxfReaderTest : public ObjDxfTest
{
protected:
    // Mode 0 gathers entities into one node per layer and mode 1 gives each entity its own node.
    // Tests set it after NewScene, because a new scene goes back to deriving by layer.
    void Derive(int mode) { mSettings->SetEnumProp("Import|AdvOptGrp|Dxf|ObjectDerivation", mode); }
    /// The node's mesh corners as scene points, polygon after polygon.
    static std::vector<KZelVector4> Corners(KZelNode* node)
    {
        std::vector<KZelVector4> corners;
        const KZelMesh* mesh = node->GetMesh();
        // One point is added per polygon corner, not per control point, so a welded point shared
        // by two polygons appears twice. This keeps the winding order visible to the tests.
        for (const std::vector<int>& polygon : Polygons(mesh))
            for (int corner : polygon)
                corners.push_back(mesh->GetControlPointAt(corner));
        return corners;
    }
};

TEST(DxfColors, TranslateColor)
{
    // The greys from 250 to 255 rise evenly from 0.33 to 1, in steps of 0.67 / 5 = 0.134, which
    // makes 252 equal to 0.33 + 2 * 0.134 = 0.598. The rows expecting 0.25 are numbers outside 1
    // to 255, for which the colour passed in must stay as it was.
    const struct
    {
        int mNumber;
        Double3 mColor;
    } cases[] = {
        {1, Double3(1, 0, 0)},         {7, Double3(1, 1, 1)},     {9, Double3(0.753)},
        {10, Double3(1, 0, 0)},        {11, Double3(1, 0.5, 0.5)}, {14, Double3(0.5, 0, 0)},
        {92, Double3(0, 0.65, 0)},     {250, Double3(0.33)},       {252, Double3(0.598)},
        {255, Double3(1.0)},           {0, Double3(0.25)},         {256, Double3(0.25)},
        {-5, Double3(0.25)},           {INT_MIN, Double3(0.25)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mNumber);
        // No valid row expects 0.25, so a value of 0.25 afterwards proves that the call wrote
        // nothing.
        Double3 color(0.25);
        dxf::TranslateColor(c.mNumber, color);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(color[i], c.mColor[i], 1e-12);
    }
}

TEST(DxfColors, GetACIFromColor)
{
    // Colours between the table's entries go to a near one: 0.6 is closest to the 0.598 of number
    // 252, and 0.95 is nearer to 1 than to the 0.866 of number 254. Black has no entry of its own
    // and lands on the darkest grey, 250, as do the two colours with a negative component.
    const struct
    {
        Double3 mColor;
        int mNumber;
    } cases[] = {
        {Double3(1, 0, 0), 1},    {Double3(0.5, 0, 0), 14},     {Double3(0.6), 252},        {Double3(0.0), 250},
        {Double3(0.753), 9},      {Double3(0.95), 255},         {Double3(0, 0, 0.3), 176},  {Double3(1, 0.5, 0), 30},
        {Double3(-1, 0, 0), 250},    {Double3(0, 0, -1), 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mNumber);
        EXPECT_EQ(dxf::GetACIFromColor(c.mColor), c.mNumber);
    }
    // The bright colour of every hue band comes back to its number (the pure primaries have
    // numbers of their own).
    for (int number = 10; number < 250; number += 10) {
        // Hue bands lie 15 degrees apart, so every fourth one is a pure primary or secondary: 10,
        // 50, 90, 130, 170 and 210. Number 10, for example, is (1, 0, 0), which the table above
        // maps to 1, so it can't come back as 10.
        if (number % 40 == 10)
            continue;
        Double3 color(0.0);
        dxf::TranslateColor(number, color);
        EXPECT_EQ(dxf::GetACIFromColor(color), number) << number;
    }
}

TEST_F(DxfReaderTest, ThreeDFaces)
{
    Derive(1);
    const std::vector<KZelVector4> quad = {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(1, 1, 0),
                                           KZelVector4(0, 1, 0)};
    const Outcome outcome = ReadDxf(Drawing(Join({Face(kTriangle), Face(quad)})));
    ASSERT_TRUE(outcome.mOk) << outcome.mErrorText;
    // By entity a node is named after its entity type, and a name already taken gets a number, so
    // the second face becomes "3DFACE1".
    KZelNode* triangle = Find("3DFACE");
    KZelNode* square = Find("3DFACE1");
    ASSERT_NE(triangle, nullptr);
    ASSERT_NE(square, nullptr);
    // The repeated fourth corner is dropped and leaves a triangle. The indices run upwards
    // although the winding is reversed, because the control points themselves are stored in
    // reversed order.
    EXPECT_EQ(Polygons(triangle->GetMesh()), (std::vector<std::vector<int>>{{0, 1, 2}}));
    // Corners in reverse order, (x, y, z) read as (x, z, -y).
    EXPECT_TRUE(Near(Corners(triangle)[0], KZelVector4(0, 0, -1)));
    EXPECT_TRUE(Near(Corners(triangle)[2], KZelVector4(0, 0, 0)));
    EXPECT_EQ(square->GetMesh()->GetPolygonSize(0), 4);
    KZelNode* reference = Find("Zel_Root");
    ASSERT_NE(reference, nullptr);
    // The quarter turn about X undoes the change of axes: it takes (x, y, z) to (x, -z, y), so the
    // scene point (0, 0, -1) returns to (0, 1, 0), the corner as the file gives it.
    EXPECT_EQ(reference->LclRotation.Get()[0], 90.0);
    EXPECT_EQ(triangle->GetParent(), reference);
}

TEST_F(DxfReaderTest, AFaceWithThreeDistinctCornersIsATriangle)
{
    // File points a, b, c as scene points (x, z, -y).
    const KZelVector4 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    const KZelVector4 A(0, 0, 0), B(1, 0, 0), C(0, 0, -1);
    // Repeats are removed wherever they stand, and the remaining corners are then read backwards:
    // a, a, b, c leaves a, b, c and gives C, B, A. Fewer than three distinct corners make no
    // polygon.
    const struct
    {
        const char* mName;
        std::vector<KZelVector4> mFile;
        std::vector<KZelVector4> mScene; ///< corners as read, empty when the face is dropped
    } cases[] = {
        {"the last corner repeated", {a, b, c, c}, {C, B, A}},
        {"the first corner repeated, as at a sphere's pole", {a, a, b, c}, {C, B, A}},
        {"the middle corner repeated", {a, b, b, c}, {C, B, A}},
        {"the first corner closing the face", {a, b, c, a}, {C, B, A}},
        {"two corners, each twice", {a, a, b, b}, {}},
        {"one corner four times", {a, a, a, a}, {}},
    };
    for (int mode : {0, 1}) {
        for (const auto& k : cases) {
            SCOPED_TRACE(std::string(k.mName) + (mode == 0 ? ", by layer" : ", by entity"));
            // A fatal failure inside a helper only returns from that helper, so the macro is
            // needed to stop the test itself before it uses a half-made scene.
            ASSERT_NO_FATAL_FAILURE(NewScene());
            Derive(mode);
            mSettings->SetBoolProp("Import|AdvOptGrp|Dxf|ReferenceNode", false);
            ASSERT_TRUE(ReadDxf(Drawing(Face(k.mFile, "L"))).mOk);
            KZelNode* node = Find(mode == 0 ? "L" : "3DFACE");
            if (k.mScene.empty()) {
                // Either outcome is accepted for a dropped face: no node at all, or a node whose
                // mesh has no polygon.
                EXPECT_TRUE(node == nullptr || node->GetMesh()->GetPolygonCount() == 0);
                continue;
            }
            ASSERT_NE(node, nullptr);
            const std::vector<KZelVector4> corners = Corners(node);
            ASSERT_EQ(corners.size(), k.mScene.size());
            for (size_t i = 0; i < corners.size(); ++i)
                EXPECT_TRUE(Near(corners[i], k.mScene[i])) << i;
        }
    }
}

TEST_F(DxfReaderTest, LineEntities)
{
    // The pairs of LINE entities, as a reader would meet them after (0, "LINE").
    const Pairs first = {{8, "L"}, {62, "3"}, {10, "1"}, {20, "2"}, {30, "3"}, {11, "4"}, {21, "5"}, {31, "6"},
                         {210, "0"}, {220, "0"}, {230, "1"}, {0, "LINE"}};
    const Pairs second = {{10, "4"}, {20, "5"}, {30, "6"}, {11, "7"}, {21, "8"}, {31, "9"}, {0, "EOF"}};
    // Without a pair of code 0 the file runs out in the middle of the entity, which has to be
    // reported as a failure.
    const Pairs unended = {{10, "4"}, {20, "5"}};
    for (bool weld : {true, false}) {
        SCOPED_TRACE(weld ? "welded" : "not welded");
        mSettings->SetBoolProp("Import|AdvOptGrp|Dxf|WeldVertices", weld);
        // Shared by all three reads below, so the second line can weld to a vertex the first one
        // left, although each read has its own reader and pass.
        dxfread::Arrays arrays;
        auto read = [&](const Pairs& pairs, dxfread::LayerArrays* layers) {
            KZelReaderDxf reader(*mManager, 0);
            reader.SetIOSettings(mSettings);
            std::string path = Write("line.dxf", Text(pairs));
            EXPECT_TRUE(reader.FileOpen(&path[0]));
            KZelReaderDxf::KReadPass pass(reader, *mScene);
            // The other two line handlers run first on the same pass. The vertices expected below
            // come out only if both leave the pairs unread for ReadLineToArrays.
            if (layers) {
                EXPECT_EQ(pass.ReadLine(Find("none")), nullptr) << "no mesh of its own";
                pass.ReadLineByLayer(*layers);
            }
            return pass.ReadLineToArrays(arrays);
        };
        dxfread::LayerArrays layers;
        ASSERT_TRUE(read(first, &layers));
        EXPECT_TRUE(layers.empty()) << "a layer's mesh takes no line";
        ASSERT_TRUE(read(second, nullptr));
        EXPECT_FALSE(read(unended, nullptr)) << "the end of the file inside the line";
        // Colour 3 flags the stream; the second line starts where the first ends.
        const std::vector<int> expected = weld ? std::vector<int>{1, 1, 3, 3, 0, 1, 0, 3, 0, 1, 2, 1}
                                               : std::vector<int>{1, 1, 3, 3, 0, 1, 0, 3, 0, 2, 3, 2};
        // The check comes after the unended line as well, so it also shows that a failed read adds
        // nothing to the arrays.
        EXPECT_EQ(arrays.mStream, expected);
        ASSERT_EQ(arrays.mVertices.size(), weld ? 3u : 4u);
        EXPECT_TRUE(Near(arrays.mVertices[0], KZelVector4(1, 3, -2)));
        EXPECT_TRUE(Near(arrays.mVertices[1], KZelVector4(4, 6, -5)));
    }
}

TEST_F(DxfReaderTest, WeldingTellsPositionsExactly)
{
    // A strip of 300 quadrilaterals: far more positions than the weld table starts with.
    Pairs faces;
    for (int i = 0; i < 300; ++i) {
        // Neighbouring quadrilaterals share an edge, so 300 of them have 301 columns of two
        // points, the 602 control points expected below.
        const Pairs face = Face({KZelVector4(i, 0, 0), KZelVector4(i + 1, 0, 0), KZelVector4(i + 1, 1, 0),
                                 KZelVector4(i, 1, 0)},
                                "strip");
        faces.insert(faces.end(), face.begin(), face.end());
    }
    // Zero and minus zero are one position; a position with "nan" is never welded.
    const Pairs signs = Join({Face({KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(0, 1, 0)}, "signs"),
                              {{0, "3DFACE"}, {8, "signs"}, {10, "-0.0"}, {20, "0"}, {30, "-0"}, {11, "1"}, {21, "0"},
                               {31, "0"}, {12, "0"}, {22, "2"}, {32, "0"}, {13, "0"}, {23, "2"}, {33, "0"}}});
    // The drawing holds this face twice. Its two ordinary positions are shared and the NaN corner
    // is stored each time, since NaN equals nothing, not even itself: 2 + 2 = 4 points.
    const Pairs nan = {{0, "3DFACE"}, {8, "nan"},  {10, "nan"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "0"},
                       {31, "0"},     {12, "0"},   {22, "1"},   {32, "0"}, {13, "0"}, {23, "1"}, {33, "0"}};
    ASSERT_TRUE(ReadDxf(Drawing(Join({faces, signs, nan, nan}))).mOk);
    KZelNode* strip = Find("strip");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->GetMesh()->GetControlPointsCount(), 602);
    EXPECT_EQ(strip->GetMesh()->GetPolygonCount(), 300);
    ASSERT_NE(Find("signs"), nullptr);
    EXPECT_EQ(Find("signs")->GetMesh()->GetControlPointsCount(), 4);
    ASSERT_NE(Find("nan"), nullptr);
    EXPECT_EQ(Find("nan")->GetMesh()->GetControlPointsCount(), 4) << "the NaN corner twice, the others once";
}

TEST_F(DxfReaderTest, ByLayerWeldsSharedCorners)
{
    const std::string drawing =
        Drawing(Join({Face(kTriangle, "walls"), Face(kNextTriangle, "walls"), Face(kTriangle, "floor")}));
    ASSERT_TRUE(ReadDxf(drawing).mOk);
    KZelNode* walls = Find("walls");
    ASSERT_NE(walls, nullptr);
    EXPECT_EQ(walls->GetMesh()->GetControlPointsCount(), 4);
    EXPECT_EQ(walls->GetMesh()->GetPolygonCount(), 2);
    EXPECT_NE(Find("floor"), nullptr);

    ASSERT_NO_FATAL_FAILURE(NewScene());
    mSettings->SetBoolProp("Import|AdvOptGrp|Dxf|WeldVertices", false);
    ASSERT_TRUE(ReadDxf(drawing).mOk);
    // Two triangles of three corners each, with nothing shared.
    EXPECT_EQ(Find("walls")->GetMesh()->GetControlPointsCount(), 6);
}

TEST_F(DxfReaderTest, LayerColoursAndVisibility)
{
    // The third face has a colour of its own on a layer that already has one, so the "red" mesh
    // needs two materials.
    const std::string drawing = Drawing(Join({Face(kTriangle, "red"), Face(kTriangle, "off"),
                                              Face(kNextTriangle, "red", 5)}),
                                        LayerTable({{"red", 1}, {"off", -3}}));
    ASSERT_TRUE(ReadDxf(drawing).mOk);
    KZelNode* red = Find("red");
    KZelNode* off = Find("off");
    ASSERT_TRUE(red && off);
    EXPECT_TRUE(red->GetVisibility());
    EXPECT_FALSE(off->GetVisibility()) << "a layer that is off gives a hidden node";
    EXPECT_FALSE(off->Show.Get());
    // Layers are built in name order: "off" (colour |-3|) makes the first colour material.
    ASSERT_EQ(off->GetMaterialCount(), 1);
    EXPECT_STREQ(off->GetMaterial(0)->GetName(), "Material0");
    // The layer's colour 1 takes Material1 and the face's own colour 5 takes Material2, as
    // numbering runs on from "off".
    ASSERT_EQ(red->GetMaterialCount(), 2);
    const auto diffuse = static_cast<KZelSurfaceLambert*>(red->GetMaterial(0))->GetDiffuseColor().Get();
    EXPECT_EQ(diffuse[0], 1.0);
    EXPECT_EQ(diffuse[1], 0.0);
    EXPECT_STREQ(red->GetMaterial(1)->GetName(), "Material2") << "the own colour 5";

    // By entity the layer is hidden nowhere.
    ASSERT_NO_FATAL_FAILURE(NewScene());
    Derive(1);
    ASSERT_TRUE(ReadDxf(drawing).mOk);
    // This is the second face of the drawing, the one on the layer "off".
    EXPECT_TRUE(Find("3DFACE1")->GetVisibility());
}

TEST_F(DxfReaderTest, InsertPlacesItsBlock)
{
    const Pairs insert = {{0, "INSERT"}, {2, "B"},  {10, "1"}, {20, "2"}, {30, "3"},
                          {41, "2"},     {42, "3"}, {43, "4"}, {50, "30"}};
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        ASSERT_NO_FATAL_FAILURE(NewScene());
        Derive(mode);
        ASSERT_TRUE(ReadDxf(Drawing(insert, {}, Block("B", Face(kTriangle)))).mOk);
        KZelNode* block = Find("B");
        ASSERT_NE(block, nullptr);
        // Scale and position change axes just as points do, (x, y, z) to (x, z, -y): the factors
        // 2, 3, 4 become 2, 4, -3. The angle of 30 about the file's z axis becomes a turn about
        // the scene's y axis.
        EXPECT_EQ(block->LclScaling.Get(), Double3(2, 4, -3));
        EXPECT_EQ(block->LclRotation.Get(), Double3(0, 30, 0));
        EXPECT_EQ(block->LclTranslation.Get(), Double3(1, 3, -2));
        ASSERT_NE(block->GetMesh(), nullptr);
        EXPECT_EQ(block->GetMesh()->GetPolygonCount(), 1);
    }
}

TEST_F(DxfReaderTest, BlocksNestAndRepeat)
{
    const Pairs blocks =
        Join({Block("leaf", Face(kTriangle)), Block("branch", Join({Insert("leaf"), Insert("leaf")}))});
    // The insertion of an undefined block is skipped without a node and without failing the read.
    ASSERT_TRUE(ReadDxf(Drawing(Join({Insert("branch"), Insert("missing"), Insert("branch")}), {}, blocks)).mOk);
    KZelNode* branch = Find("branch");
    KZelNode* second = Find("branch1");
    ASSERT_TRUE(branch && second);
    ASSERT_EQ(branch->GetChildCount(), 2);
    EXPECT_STREQ(branch->GetChild(0)->GetName(), "leaf");
    // Names are numbered over the whole scene, not per parent: the first branch holds "leaf" and
    // "leaf1", the second "leaf2" and "leaf3".
    EXPECT_STREQ(second->GetChild(1)->GetName(), "leaf3");
    EXPECT_EQ(NodeCount(), 7) << "the reference node, two branches of two leaves";
}

TEST_F(DxfReaderTest, BlocksThatInsertThemselvesAreAnError)
{
    const struct
    {
        const char* mName;
        Pairs mBlocks;
    } cases[] = {
        {"directly", Block("A", Join({Face(kTriangle), Insert("A")}))},
        {"through another block", Join({Block("A", Insert("B")), Block("B", Join({Face(kTriangle), Insert("A")}))})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        for (int mode : {0, 1, 2}) {
            ASSERT_NO_FATAL_FAILURE(NewScene());
            Derive(mode);
            const Outcome outcome = ReadDxf(Drawing(Insert("A"), {}, c.mBlocks));
            EXPECT_FALSE(outcome.mOk);
            EXPECT_EQ(outcome.mError, KZelReader::eFileCorrupted);
            EXPECT_NE(outcome.mErrorText.find("inserts itself"), std::string::npos) << outcome.mErrorText;
        }
    }
}

TEST_F(DxfReaderTest, InsertionsCannotMultiplyWithoutBound)
{
    // Four levels of fifty insertions each would make over six million nodes.
    Pairs blocks = Block("D", Face(kTriangle));
    const char* const names[] = {"D", "C", "B", "A"};
    // Each block inserts the one before it fifty times, so the node count grows fiftyfold per
    // level while the file stays small.
    for (int level = 1; level < 4; ++level) {
        Pairs inserts;
        for (int i = 0; i < 50; ++i)
            inserts = Join({inserts, Insert(names[level - 1])});
        blocks = Join({blocks, Block(names[level], inserts)});
    }
    const auto start = std::chrono::steady_clock::now();
    // Expanded in full, one A is itself plus 50 B, 2,500 C and 125,000 D, or 127,551 nodes, and
    // the drawing asks for two. The limit has to stop the read before that.
    const Outcome outcome = ReadDxf(Drawing(Join({Insert("A"), Insert("A")}), {}, blocks));
    EXPECT_FALSE(outcome.mOk);
    EXPECT_NE(outcome.mErrorText.find("Block insertions"), std::string::npos) << outcome.mErrorText;
    // The time limit catches a reader that does report the error, but only after lengthy
    // expansion.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST_F(DxfReaderTest, PolyfaceMeshes)
{
    // The flags 192 mark a vertex that carries a position, whereas 128 alone, as in the next
    // helper, marks a face record that lists vertex numbers.
    auto vertex = [](double x, double y, double z) {
        return Pairs{{0, "VERTEX"}, {8, "0"}, {10, std::to_string(x)}, {20, std::to_string(y)},
                     {30, std::to_string(z)}, {70, "192"}};
    };
    auto face = [](std::vector<int> corners, int color) {
        Pairs pairs = {{0, "VERTEX"}, {8, "0"}, {62, std::to_string(color)}, {70, "128"}};
        // Corners use codes 71 to 74 and count vertices from 1. A minus sign only hides the edge
        // that starts there, so -3 still means vertex 3.
        for (size_t i = 0; i < corners.size(); ++i)
            pairs.push_back({71 + static_cast<int>(i), std::to_string(corners[i])});
        return pairs;
    };
    const Pairs polyline = Join({{{0, "POLYLINE"}, {8, "mesh"}, {66, "1"}, {70, "64"}},
                                 vertex(0, 0, 0), vertex(1, 0, 0), vertex(1, 1, 0), vertex(0, 1, 0),
                                 face({1, 2, -3}, 1), face({1, 3, 4, 2}, 256), face({1, 1, 2}, 3),
                                 face({1, 2, 9}, 3), face({INT_MIN, 2, 3}, -5), face({1, 2, 3}, INT_MIN),
                                 {{0, "SEQEND"}}});
    // By entity: colour 256 and -5 give material 0; by layer they give -1.
    Derive(1);
    Outcome outcome = ReadDxf(Drawing(polyline));
    ASSERT_TRUE(outcome.mOk) << outcome.mErrorText;
    KZelNode* node = Find("POLYLINE");
    ASSERT_NE(node, nullptr);
    KZelMesh* mesh = node->GetMesh();
    EXPECT_EQ(mesh->GetControlPointsCount(), 4);
    // Three of the six faces survive, reversed and counted from 0: 1, 3, 4, 2 becomes 0, 2, 3, 1
    // and then 1, 3, 2, 0. The face 1, 1, 2 has too few distinct corners. Vertex 9 and vertex
    // INT_MIN don't exist, and those two faces make up the count in the message. A colour of
    // INT_MIN doesn't cost a face its place.
    EXPECT_EQ(Polygons(mesh), (std::vector<std::vector<int>>{{2, 1, 0}, {1, 3, 2, 0}, {2, 1, 0}}));
    KZelLayerElementArrayTemplate<int>* indices = nullptr;
    ASSERT_TRUE(mesh->GetMaterialIndices(&indices));
    EXPECT_EQ(indices->GetAt(1), 0);
    EXPECT_NE(outcome.mMessage.find("2 faces name vertices their polyline does not have"), std::string::npos)
        << outcome.mMessage;

    // Derive isn't called again, so this second read goes by layer.
    ASSERT_NO_FATAL_FAILURE(NewScene());
    outcome = ReadDxf(Drawing(polyline));
    ASSERT_TRUE(outcome.mOk);
    mesh = Find("mesh")->GetMesh();
    ASSERT_TRUE(mesh->GetMaterialIndices(&indices));
    ASSERT_EQ(indices->GetCount(), 3);
    EXPECT_EQ(indices->GetAt(1), -1);
    EXPECT_TRUE(EveryCornerIndexesAPoint(*mScene));
}

TEST_F(DxfReaderTest, DrawingsThatEndEarly)
{
    const std::string whole = Drawing(Join({Face(kTriangle, "a"), Face(kTriangle, "b")}));
    // Keeps everything up to the layer name of the second face and adds one x coordinate without a
    // newline, so the file stops inside that face while the first one is complete.
    const std::string cut = whole.substr(0, whole.find("b\n") + 2) + "10\n0.5";
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        ASSERT_NO_FATAL_FAILURE(NewScene());
        Derive(mode);
        const Outcome outcome = ReadDxf(cut);
        EXPECT_FALSE(outcome.mOk);
        EXPECT_EQ(outcome.mError, KZelReader::eFileCorrupted);
        EXPECT_NE(outcome.mErrorText.find("ends inside"), std::string::npos);
        EXPECT_TRUE(EveryCornerIndexesAPoint(*mScene));
        if (mode == 1) {
            EXPECT_NE(Find("3DFACE"), nullptr) << "the faces read before the end stay";
        }
    }

    ASSERT_NO_FATAL_FAILURE(NewScene());
    EXPECT_TRUE(ReadDxf(Text({{0, "SECTION"}, {2, "HEADER"}, {0, "ENDSEC"}, {0, "EOF"}})).mOk)
        << "a drawing without entities";
    // The reference node is made even when there is nothing to put under it.
    EXPECT_EQ(NodeCount(), 1);
}

TEST_F(DxfReaderTest, ValuesKeepTheirFirstWord)
{
    // A value ends at its first blank, so the layer "two words" is known as "two".
    ASSERT_TRUE(ReadDxf(Drawing(Face(kTriangle, "two words"))).mOk);
    EXPECT_NE(Find("two"), nullptr);
}

TEST_F(DxfReaderTest, FileOpenAndDocumentErrors)
{
    KZelReaderDxf reader(*mManager, 0);
    // The order of the calls matters here: this one has to come before any FileOpen to find the
    // reader without a file.
    EXPECT_FALSE(reader.Read(mScene));
    EXPECT_EQ(reader.GetLastErrorID(), KZelReader::eFileNotOpened);
    std::string folder = mFolder.Path();
    // The path exists but is a folder, so a check for existence alone would not be enough.
    EXPECT_FALSE(reader.FileOpen(&folder[0]));
    std::string path = Write("scene.dxf", Drawing({}));
    ASSERT_TRUE(reader.FileOpen(&path[0]));
    EXPECT_FALSE(reader.Read(nullptr));
    EXPECT_EQ(reader.GetLastErrorID(), KZelReader::eInvalidDocumentHandle);
    // The refused null scene leaves the file open, and the same reader can still read it into a
    // real one.
    EXPECT_TRUE(reader.Read(mScene));
}

} // namespace

} // namespace zeltest
