// Native files cut short or damaged, read through the importer: a file that ends inside a block
// it opened, whose braces do not pair or that holds no section is a corrupted file, never a
// smaller scene read well.

#include "zel7_reader_fixture.h"

#include "geometry/kzellayer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelsurfacelambert.h"
#include "geometry/kzelsurfacephong.h"
#include "io/kzeliopluginregistry.h"
#include "scene/kzelnull.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace zel7readertest;

class NativeCutFileTest : public Zel7ReaderTest
{
protected:
    /// The corners of a unit cube and two of its sides.
    KZelMesh* Box()
    {
        KZelMesh* mesh = KZelMesh::Create(mScene, "Box");
        mesh->InitControlPoints(8);
        for (int i = 0; i < 8; ++i)
            mesh->SetControlPointAt(KZelVector4(i & 1, (i >> 1) & 1, (i >> 2) & 1), i);
        for (int polygon = 0; polygon < 2; ++polygon) {
            mesh->BeginPolygon();
            for (int corner = 0; corner < 4; ++corner)
                mesh->AddPolygon(polygon * 4 + corner);
            mesh->EndPolygon();
        }
        return mesh;
    }

    /// A few nodes, a mesh and a take: enough blocks that any cut falls inside one.
    void Build()
    {
        ASSERT_TRUE(mScene->CreateAnimStack("Walk"));
        for (const char* name : {"Hip", "Knee", "Foot"})
            AddNode(name)->SetNodeAttribute(KZelNull::Create(mScene, name));
        AddNode("Body")->SetNodeAttribute(Box());
    }

    /// The scene as the registry's writer of that description writes it.
    std::string Written(const char* description)
    {
        const std::string path = Path("whole.zel");
        const int id = mManager->GetIOPluginRegistry()->FindWriterIDByDescription(description);
        EXPECT_GE(id, 0);
        EXPECT_TRUE(mExporter->Initialize(path.c_str(), id, mSettings));
        EXPECT_TRUE(mExporter->Export(mScene)) << mExporter->GetLastErrorString();
        return ReadBytes(path);
    }

    KZelScene* Imports(const std::string& bytes)
    {
        const std::string path = Path("cut.zel");
        std::ofstream(path, std::ios::binary) << bytes;
        return Import(path);
    }

    /// Hip > Knee > Foot, and beside them Body with a box of normals and two materials: parent
    /// links, definitions, geometry blocks and connections, each of which damage can lose.
    void BuildRig()
    {
        KZelNode* hip = AddNode("Hip");
        KZelNode* knee = AddNode("Knee", hip);
        KZelNode* foot = AddNode("Foot", knee);
        for (KZelNode* node : {hip, knee, foot})
            node->SetNodeAttribute(KZelNull::Create(mScene, node->GetName()));
        KZelMesh* mesh = Box();
        if (!mesh->GetLayer(0))
            mesh->CreateLayer();
        KZelLayerElementNormal* normals = KZelLayerElementNormal::Create(mesh, "");
        normals->SetMappingMode(KZelLayerElement::eByPolygonVertex);
        normals->SetReferenceMode(KZelLayerElement::eDirect);
        for (int i = 0; i < 8; ++i)
            normals->GetDirectArray().Add(KZelVector4(0.0, 0.0, i < 4 ? -1.0 : 1.0, 0.0));
        mesh->GetLayer(0)->SetNormals(normals);
        KZelNode* body = AddNode("Body");
        body->SetNodeAttribute(mesh);
        body->AddMaterial(KZelSurfacePhong::Create(mScene, "Red"));
        body->AddMaterial(KZelSurfaceLambert::Create(mScene, "Blue"));
    }

    /// What a read must keep of the rig: each node under its parent, its attribute, the
    /// box's points and normals, and the materials.
    static std::string Summary(KZelScene* scene)
    {
        std::string summary;
        const std::function<void(KZelNode*, const std::string&)> walk = [&](KZelNode* node, const std::string& parent) {
            for (int i = 0; i < node->GetChildCount(); ++i) {
                KZelNode* child = node->GetChild(i);
                summary += std::string(child->GetName()) + " under " + parent;
                if (KZelMesh* mesh = child->GetMesh()) {
                    const KZelLayer* layer = mesh->GetLayer(0);
                    const KZelLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
                    summary += ", mesh of " + std::to_string(mesh->GetControlPointsCount()) + " points and " +
                               std::to_string(normals ? normals->GetDirectArray().GetCount() : 0) + " normals";
                } else if (child->GetNull()) {
                    summary += ", null";
                }
                summary += ", " + std::to_string(child->GetMaterialCount()) + " materials\n";
                walk(child, child->GetName());
            }
        };
        walk(scene->GetRootNode(), "the root");
        return summary + std::to_string(scene->GetSrcObjectCount(KZelSurfaceMaterial::ClassId)) + " materials in all";
    }
};

/// Each line of the text, with its line feed when it has one.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line;
    return text;
}

/// The line without its indentation and line end.
std::string Bare(const std::string& line)
{
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const size_t last = line.find_last_not_of("\r\n");
    return line.substr(first, last + 1 - first);
}

bool OpensBlock(const std::string& line)
{
    const std::string bare = Bare(line);
    return !bare.empty() && bare.back() == '{' && bare[0] != ';';
}

struct Variant
{
    std::string mLabel;
    std::string mBytes;
};

/// The file with one change to its lines.
Variant Changed(const std::vector<std::string>& lines, std::string label,
                const std::function<void(std::vector<std::string>&)>& change)
{
    std::vector<std::string> changed = lines;
    change(changed);
    return {std::move(label), Joined(changed)};
}

/// What may become of a whole file on its way: other line ends, comments and blank lines.
std::vector<Variant> WholeVariants(const std::string& whole)
{
    const std::vector<std::string> lines = SplitLines(whole);
    std::string crlf;
    for (const char c : whole)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return {{"as written", whole},
            {"lines ended by \\r\\n", crlf},
            {"no final line feed", whole.substr(0, whole.size() - 1)},
            {"\\r\\n and no final line feed", crlf.substr(0, crlf.size() - 2)},
            Changed(lines, "comments and blank lines before every top-level line after the banner",
                    [](std::vector<std::string>& changed) {
                        for (size_t i = 1; i < changed.size(); ++i)
                            if (changed[i][0] != ' ' && changed[i][0] != '\t' && changed[i][0] != '}')
                                changed[i] = "; a note\n\n  \t\n" + changed[i];
                    })};
}

/// The file damaged in every way that loses sections when it is read as it comes: a stray
/// '}' at the top level, a block's '{' dropped or a '}' doubled wherever they stand, a zero
/// byte in the line that opens the normals, and the comment header kept alone or before text
/// that holds no field.
std::vector<Variant> DamagedVariants(const std::string& whole)
{
    const std::vector<std::string> lines = SplitLines(whole);
    std::vector<Variant> damaged;
    for (const char* banner : {"; Object definitions", "; Object properties", "; Object connections"}) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (Bare(lines[i]) == banner)
                damaged.push_back(Changed(lines, std::string("a '}' before \"") + banner + "\"",
                                          [&](std::vector<std::string>& changed) {
                                              changed.insert(changed.begin() + static_cast<long>(i), "}\n");
                                          }));
        }
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string at = " at line " + std::to_string(i + 1) + ": " + Bare(lines[i]);
        if (OpensBlock(lines[i]))
            damaged.push_back(Changed(lines, "the '{' dropped" + at, [&](std::vector<std::string>& changed) {
                changed[i].erase(changed[i].rfind('{'), 1);
            }));
        if (Bare(lines[i]) == "}")
            damaged.push_back(Changed(lines, "the '}' doubled" + at, [&](std::vector<std::string>& changed) {
                changed[i] += "}\n";
            }));
        const std::string bare = Bare(lines[i]);
        if (OpensBlock(lines[i]) && (bare.rfind("Normals:", 0) == 0 || bare.rfind("LayerElementNormal:", 0) == 0)) {
            const size_t first = lines[i].find_first_not_of(" \t");
            const size_t brace = lines[i].rfind('{');
            for (const size_t zero : {first, first + 3, brace - 1, brace})
                damaged.push_back(Changed(lines, "a zero byte at " + std::to_string(zero) + at,
                                          [&](std::vector<std::string>& changed) { changed[i][zero] = '\0'; }));
        }
    }
    std::string header;
    for (size_t i = 0; i < lines.size() && Bare(lines[i]).rfind(';', 0) == 0; ++i)
        header += lines[i];
    std::string words;
    for (int i = 0; i < 4000; ++i)
        words += "no field on this line, nor on the next\n";
    damaged.push_back({"the comment header alone", header});
    damaged.push_back({"the comment header, then lines with no field", header + words});
    damaged.push_back({"the comment header, then one long line with no field", header + std::string(1 << 20, 'w')});
    return damaged;
}

/// Where the cut falls: at the end of the line around that share of the file, or in the
/// middle of that line.
std::string Cut(const std::string& bytes, double share, bool midLine)
{
    const size_t around = static_cast<size_t>(static_cast<double>(bytes.size()) * share);
    const size_t lineEnd = bytes.find('\n', around);
    if (lineEnd == std::string::npos)
        return bytes.substr(0, around);
    if (!midLine)
        return bytes.substr(0, lineEnd + 1);
    const size_t lineStart = bytes.rfind('\n', lineEnd - 1) + 1;
    return bytes.substr(0, lineStart + (lineEnd - lineStart) / 2);
}

} // namespace

TEST_F(NativeCutFileTest, OnlyAFileCutInsideABlockIsCorrupted)
{
    ASSERT_NO_FATAL_FAILURE(Build());
    for (const char* writer : {"ZEL ascii (*.zel)", "ZEL 6.0 ascii (*.zel)", "ZEL binary (*.zel)",
                               "ZEL 6.0 binary (*.zel)"}) {
        const std::string whole = Written(writer);
        ASSERT_GT(whole.size(), 1000u);
        const bool text = whole.back() == '\n';
        const struct
        {
            const char* mName;
            std::string mBytes;
            bool mWhole;
        } files[] = {{"cut at half, at a line end", Cut(whole, 0.5, false), false},
                     {"cut at four fifths, at a line end", Cut(whole, 0.8, false), false},
                     {"cut at half, mid-line", Cut(whole, 0.5, true), false},
                     {"cut at four fifths, mid-line", Cut(whole, 0.8, true), false},
                     // What may end a whole text file.
                     {"as written", whole, true},
                     {"no final line feed", text ? whole.substr(0, whole.size() - 1) : whole, true},
                     {"blank lines after", text ? whole + "\n  \n\t\n" : whole, true},
                     {"comments after", text ? whole + "; the end\n;" : whole, true},
                     {"carriage returns after", text ? whole + "\r\n\r\n" : whole, true}};
        for (const auto& file : files) {
            SCOPED_TRACE(std::string(writer) + ", " + file.mName);
            KZelScene* read = Imports(file.mBytes);
            if (file.mWhole) {
                EXPECT_TRUE(mImported) << mImporter->GetLastErrorString();
                EXPECT_EQ(read->GetRootNode()->GetChildCount(), 4);
                continue;
            }
            EXPECT_FALSE(mImported);
            EXPECT_EQ(mImporter->GetLastErrorID(), KZelIO::eFileCorrupted);
            EXPECT_STREQ(mImporter->GetLastErrorString(), "File is corrupted");
        }
    }
}

// An empty scene first: its file holds the sections of a scene too.
TEST_F(NativeCutFileTest, EveryTextFileOfTheWritersReadsWhole)
{
    for (const bool rig : {false, true}) {
        if (rig)
            ASSERT_NO_FATAL_FAILURE(BuildRig());
        const std::string expected = Summary(mScene);
        for (const char* writer : {"ZEL ascii (*.zel)", "ZEL 6.0 ascii (*.zel)"}) {
            const std::string whole = Written(writer);
            for (const Variant& file : WholeVariants(whole)) {
                SCOPED_TRACE(std::string(rig ? "the rig, " : "an empty scene, ") + writer + ", " + file.mLabel);
                KZelScene* read = Imports(file.mBytes);
                EXPECT_TRUE(mImported) << mImporter->GetLastErrorString();
                EXPECT_EQ(Summary(read), expected);
            }
        }
    }
}

TEST_F(NativeCutFileTest, ADamagedTextFileIsCorrupted)
{
    ASSERT_NO_FATAL_FAILURE(BuildRig());
    for (const char* writer : {"ZEL ascii (*.zel)", "ZEL 6.0 ascii (*.zel)"}) {
        const std::vector<Variant> damaged = DamagedVariants(Written(writer));
        // The lines each kind of damage needs are in the file.
        for (const char* kind : {"a '}' before \"; Object definitions\"", "a '}' before \"; Object connections\"",
                                 "the '{' dropped at line", "the '}' doubled", "a zero byte"}) {
            EXPECT_TRUE(std::any_of(damaged.begin(), damaged.end(),
                                    [&](const Variant& file) { return file.mLabel.rfind(kind, 0) == 0; }))
                << kind;
        }
        for (const Variant& file : damaged) {
            SCOPED_TRACE(std::string(writer) + ", " + file.mLabel);
            Imports(file.mBytes);
            EXPECT_FALSE(mImported);
            EXPECT_EQ(mImporter->GetLastErrorID(), KZelIO::eFileCorrupted);
            EXPECT_STREQ(mImporter->GetLastErrorString(), "File is corrupted");
        }
    }
}
