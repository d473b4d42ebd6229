// Native files cut short, read through the importer: a file that ends inside a block it opened
// is a corrupted file in either form, never a smaller scene read well.

#include "zel7_reader_fixture.h"

#include "geometry/kzelmesh.h"
#include "io/kzeliopluginregistry.h"
#include "scene/kzelnull.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using namespace zel7readertest;

class NativeCutFileTest : public Zel7ReaderTest
{
protected:
    /// A few nodes, a mesh and a take: enough blocks that any cut falls inside one.
    void Build()
    {
        ASSERT_TRUE(mScene->CreateAnimStack("Walk"));
        for (const char* name : {"Hip", "Knee", "Foot"})
            AddNode(name)->SetNodeAttribute(KZelNull::Create(mScene, name));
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
        AddNode("Body")->SetNodeAttribute(mesh);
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
};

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
