// Host data without SDK counterpart travels in a text or blob property of the SDK object.

#include "hostfixture.h"

#include "object/kzeldatatype.h"
#include "object/kzelproperty.h"
#include "plugin/host/kobject.h"
#include "plugin/host/kzelobject.h"
#include "plugin/zelam.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <string>

namespace sdk = zelsdk_2012_0;

namespace {

// A host object whose stored data is a text of a chosen length (in the ASCII form) or that text
// with a binary mark (in the binary form), and which keeps what it retrieves.
class StoringObject : public KObject, public IKStorable
{
public:
    // The length decides which form the plug-in keeps, so the cases below set it to fall on either
    // side of the limit.
    explicit StoringObject(size_t length) : KObject("Stored"), mText(length, 'a') {}

    IObject* IQuery(int interfaceId, int reserved) override
    {
        // The pointer goes through IKStorable so that the caller receives the storing interface's
        // part of the object; other ids are left to the base class.
        return interfaceId == kInterfaceStorable ? static_cast<IKStorable*>(this)
                                                 : KObject::IQuery(interfaceId, reserved);
    }
    // Does nothing because the tests create these objects on the stack.
    void Destroy() override {}

    bool ZelStore(IZelObject* bridge, int kind) override
    {
        KZel& stream = bridge->GetZel();
        mStores.push_back(stream.IsBinary() ? "binary" : "ascii");
        mKinds.push_back(kind);
        // The length is given because the mark begins with a zero byte, where a C string would
        // end. Binary data is therefore two bytes longer than the text: 10 characters give 12
        // bytes.
        const std::string bytes = stream.IsBinary() ? std::string("\0B", 2) + mText : mText;
        return stream.PutBytes(bytes.data(), bytes.size());
    }
    bool ZelRetrieve(IZelObject* bridge, int kind) override
    {
        KZel& stream = bridge->GetZel();
        // The stream says how much is left, so the buffer is sized before reading and the whole
        // content arrives in one call.
        mRetrieved.assign(stream.GetRemaining(), '\0');
        stream.GetBytes(&mRetrieved[0], mRetrieved.size());
        mRetrievedBinary = stream.IsBinary();
        mKinds.push_back(kind);
        return true;
    }

    std::string mText;
    std::vector<std::string> mStores;
    std::vector<int> mKinds;
    // Tells an object that was never asked to retrieve from one that retrieved nothing.
    std::string mRetrieved = "untouched";
    bool mRetrievedBinary = false;
};

// Keeps a file operation open for the whole test, because blind data is written only during one
// and the node needs the plug-in's SDK scene.
class PluginBlindData : public HostTest
{
protected:
    PluginBlindData()
    {
        EXPECT_TRUE(mPlugin.BeginFileOperation(nullptr, "scene.zel"));
        mNode = sdk::KZelNode::Create(mPlugin.GetSdkScene(), "Node");
    }
    ~PluginBlindData() override { mPlugin.EndFileOperation(); }

    ZelAM mPlugin;
    sdk::KZelNode* mNode = nullptr;
};

} // namespace

TEST_F(PluginBlindData, AsciiBelow2048BytesIsTextAnythingElseABlob)
{
    struct Case
    {
        size_t mLength;
        bool mBinary;
        bool mText;
        std::vector<std::string> mStores;
    };
    // At 2047 bytes the ASCII form stays text. At 2048 it has reached the limit, so the object is
    // asked a second time, in binary, and that result becomes the blob. Empty data still counts as
    // text, and a binary request stores once whatever the length.
    const Case cases[] = {
        {2047, false, true, {"ascii"}},
        {2048, false, false, {"ascii", "binary"}},
        {0, false, true, {"ascii"}},
        {10, true, false, {"binary"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.mLength) + (test.mBinary ? " binary" : " ascii"));
        StoringObject host(test.mLength);
        // The cases share one node, so each gets its own property, such as
        // "AnmoObjectBlindData2048a", and cannot find the data of another.
        const std::string name = "AnmoObjectBlindData" + std::to_string(test.mLength) + (test.mBinary ? "b" : "a");
        mPlugin.WriteBlindData(&host, mNode, name.c_str(), test.mBinary, 16);
        EXPECT_EQ(host.mStores, test.mStores);
        // The kind is handed on with every store call, so the 2048 case records 16 twice.
        EXPECT_EQ(host.mKinds, std::vector<int>(test.mStores.size(), 16));

        const sdk::KZelProperty property = mNode->FindProperty(name.c_str());
        ASSERT_TRUE(property.IsValid());
        EXPECT_EQ(property.GetPropertyDataType().GetType(), test.mText ? sdk::eZelTypeString : sdk::eZelTypeBlob);

        // Back through the host object, in the form it was kept.
        StoringObject reader(0);
        // The reader starts with no text of its own, so what it holds afterwards came from the
        // property.
        mPlugin.ReadBlindData(&reader, mNode, name.c_str(), 16);
        EXPECT_EQ(reader.mRetrieved, test.mText ? host.mText : std::string("\0B", 2) + host.mText);
        EXPECT_EQ(reader.mRetrievedBinary, !test.mText);
        // Reading has to close the project it opened on the shared stream.
        EXPECT_FALSE(mPlugin.GetStorable()->GetZel().IsPartialProjectOpen());
    }
}

TEST_F(PluginBlindData, PropertiesOfAnotherTypeOrNameLeaveTheHostObjectUntouched)
{
    sdk::KZelProperty number = sdk::KZelProperty::Create(mNode, sdk::DTInteger, "AnmoAttrBlindData");
    const int value = 7;
    number.Set(&value, sdk::eZelTypeInt);
    StoringObject reader(0);
    // One name has the wrong type, one is absent and one differs only in case. The empty kind list
    // below shows that the object is not called at all.
    for (const char* name : {"AnmoAttrBlindData", "Missing", "anmoattrblinddata"})
        mPlugin.ReadBlindData(&reader, mNode, name, 2);
    EXPECT_EQ(reader.mRetrieved, "untouched");
    EXPECT_TRUE(reader.mKinds.empty());
}

TEST_F(PluginBlindData, NothingIsKeptOutsideAFileOperation)
{
    // A second plug-in without a file operation: the node is valid, yet the host object is not
    // even asked for its data.
    ZelAM idle;
    StoringObject host(10);
    idle.WriteBlindData(&host, mNode, "AnmoRelationBlindData", false, 4);
    EXPECT_TRUE(host.mStores.empty());
    EXPECT_FALSE(mNode->FindProperty("AnmoRelationBlindData").IsValid());
}

TEST_F(PluginBlindData, TheStreamsProjectIsEitherWrittenOrRead)
{
    KZel stream;
    // Without a project the stream accepts no bytes and has nothing to close.
    EXPECT_FALSE(stream.PutBytes("x", 1));
    EXPECT_FALSE(stream.PartialProjectClose(nullptr, nullptr, nullptr));
    stream.PartialProjectCreate(true, true);
    EXPECT_TRUE(stream.GetEmbedMedia());
    EXPECT_TRUE(stream.PutBytes("abc", 3));
    char byte = 0;
    // A project being written cannot be read, even though it already holds three bytes.
    EXPECT_EQ(stream.GetBytes(&byte, 1), 0u);
    const void* data = nullptr;
    size_t size = 0;
    bool binary = false;
    EXPECT_TRUE(stream.PartialProjectClose(&data, &size, &binary));
    EXPECT_EQ(std::string(static_cast<const char*>(data), size), "abc");
    EXPECT_TRUE(binary);

    // Null data is refused whatever size is given, and the refusal leaves the stream ready for the
    // next open.
    EXPECT_FALSE(stream.PartialProjectOpen(nullptr, 3, false));
    ASSERT_TRUE(stream.PartialProjectOpen("xyz", 3, false));
    char bytes[8] = {};
    // Asking for eight bytes yields the three that exist, and the return value reports the real
    // count.
    EXPECT_EQ(stream.GetBytes(bytes, sizeof bytes), 3u);
    EXPECT_EQ(stream.GetRemaining(), 0u);
    EXPECT_FALSE(stream.PutBytes("x", 1));
    EXPECT_TRUE(stream.PartialProjectClose(&data, &size, &binary));
    // The variables still held the results of the written project, so null and 0 show that closing
    // a read project resets them.
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
}
