#ifndef ZEL_TESTS_FORMATS_COLLADATESTING_H
#define ZEL_TESTS_FORMATS_COLLADATESTING_H

// What the Collada tests share: a manager with a user notification, a scratch folder, and
// documents written by hand after the published COLLADA 1.4.1 format.

#include "formats/collada/kzelreadercollada.h"
#include "formats/collada/kzelwritercollada.h"
#include "io/kzeliosettings.h"
#include "scene/kzelnode.h"
#include "manager/kzelusernotification.h"
#include "scene/kzelscene.h"
#include "support/colladachecks.h"
#include "support/managerfixture.h"
#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zeltest {

/// A document of the given body under a "COLLADA" 1.4.1 root.
inline std::string ColladaDocument(const std::string& body, const std::string& version = "1.4.1")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"" +
           version + "\">\n" + body + "</COLLADA>\n";
}

/// A document whose scene instantiates the visual scene "VS" holding the given nodes.
inline std::string ColladaScene(const std::string& nodes, const std::string& before = "")
{
    return ColladaDocument(before + "<library_visual_scenes><visual_scene id=\"VS\" name=\"VS\">" + nodes +
                           "</visual_scene></library_visual_scenes>"
                           "<scene><instance_visual_scene url=\"#VS\"/></scene>\n");
}

/// A "source" of numbers with its accessor: count = values / stride, one float param per
/// stride place.
inline std::string ColladaFloatSource(const std::string& id, const std::string& values, int count, int stride = 1)
{
    std::string params;
    for (int i = 0; i < stride; ++i)
        params += "<param type=\"float\"/>";
    return "<source id=\"" + id + "\"><float_array id=\"" + id + "-array\" count=\"" +
           std::to_string(count * stride) + "\">" + values + "</float_array><technique_common><accessor source=\"#" +
           id + "-array\" count=\"" + std::to_string(count) + "\" stride=\"" + std::to_string(stride) + "\">" +
           params + "</accessor></technique_common></source>";
}

/// A "source" of names in an array of that tag ("Name_array" or "IDREF_array"), stride per item.
inline std::string ColladaNameSource(const std::string& id, const std::string& names, int count,
                                     const std::string& tag = "Name_array", int stride = 1)
{
    std::string params;
    for (int i = 0; i < stride; ++i)
        params += "<param type=\"name\"/>";
    return "<source id=\"" + id + "\"><" + tag + " id=\"" + id + "-array\" count=\"" +
           std::to_string(count * stride) + "\">" + names + "</" + tag + "><technique_common><accessor source=\"#" +
           id + "-array\" count=\"" + std::to_string(count) + "\" stride=\"" + std::to_string(stride) + "\">" +
           params + "</accessor></technique_common></source>";
}

class ColladaTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ManagerTest::SetUp());
        ASSERT_NE(KZelUserNotification::Create(mManager, "", ""), nullptr);
    }
    void TearDown() override
    {
        mReader.reset();
        if (mScene)
            mScene->Destroy();
        ManagerTest::TearDown();
    }

    std::string Path(const std::string& name) const { return mFolder / name; }

    /// Opens the text with a new reader; the reader stays for the test.
    bool Open(const std::string& text, const std::string& name = "in.dae")
    {
        const std::string path = Path(name);
        WriteBytes(path, text);
        mReader = MakeReader();
        std::string writable = path;
        return mReader->FileOpen(&writable[0]);
    }
    /// Opens and reads the text into the test's scene.
    KZelScene* Read(const std::string& text)
    {
        EXPECT_TRUE(Open(text));
        if (!mScene)
            mScene = KZelScene::Create(mManager, "");
        EXPECT_TRUE(mReader->Read(mScene));
        return mScene;
    }
    virtual std::unique_ptr<KZelReaderCollada> MakeReader()
    {
        return std::make_unique<KZelReaderCollada>(*mManager, 4);
    }
    std::vector<std::string> Details() { return FileNoticeDetails(*mManager); }
    bool HasDetail(const std::string& detail)
    {
        for (const std::string& seen : Details())
            if (seen == detail)
                return true;
        return false;
    }
    KZelNode* Top(int index) { return mScene->GetRootNode()->GetChild(index); }

    ScratchFolder mFolder;
    std::unique_ptr<KZelReaderCollada> mReader;
    KZelScene* mScene = nullptr;
};

/// 2011-03-14T09:05:00Z, the clock of written documents.
inline int64_t FixedClock() { return 1300093500; }

/// A scene to write, with the helpers that build it, write it and read it back.
class ColladaWriterTest : public ColladaTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ColladaTest::SetUp());
        mScene = KZelScene::Create(mManager, "");
        ASSERT_NE(mScene, nullptr);
    }
    void TearDown() override
    {
        if (mReadScene)
            mReadScene->Destroy();
        ColladaTest::TearDown();
    }

    KZelNode* AddNode(KZelNode* parent, const char* name, KZelNodeAttribute* attribute = nullptr)
    {
        KZelNode* node = KZelNode::Create(mScene, name);
        parent->AddChild(node);
        if (attribute)
            node->SetNodeAttribute(attribute);
        return node;
    }

    /// Writes the scene to the file with a fixed clock, with the settings when given; the
    /// writer's result.
    bool Write(const std::string& name = "out.dae", KZelIOSettings* settings = nullptr)
    {
        KZelWriterCollada writer(*mManager, 8);
        writer.SetClock(&FixedClock);
        if (settings)
            writer.SetIOSettings(settings);
        std::string path = Path(name);
        if (!writer.FileCreate(&path[0]))
            return false;
        const bool written = writer.Write(mScene);
        writer.FileClose();
        return written;
    }
    std::string Written(const std::string& name = "out.dae") { return ReadBytes(Path(name)); }

    /// Reads the file back into a new scene.
    KZelScene* ReadBack(const std::string& name = "out.dae")
    {
        mReader = std::make_unique<KZelReaderCollada>(*mManager, 4);
        std::string path = Path(name);
        EXPECT_TRUE(mReader->FileOpen(&path[0]));
        if (mReadScene)
            mReadScene->Destroy();
        mReadScene = KZelScene::Create(mManager, "");
        EXPECT_TRUE(mReader->Read(mReadScene));
        return mReadScene;
    }

    KZelScene* mReadScene = nullptr;
};

} // namespace zeltest

#endif
