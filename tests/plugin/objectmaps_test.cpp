// The frame of a file operation and the tables that pair host and SDK objects in it.

#include "hostfixture.h"

#include "geometry/kzelfiletexture.h"
#include "object/kzeldatatype.h"
#include "plugin/host/kcharacter.h"
#include "plugin/host/kdatatype.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kmergemanager.h"
#include "plugin/host/kproperty.h"
#include "plugin/host/kzelobject.h"
#include "plugin/zelam.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelscene.h"
#include "support/scopedallocationhooks.h"

#include <memory>
#include <string>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

// Checks the tables a ZelAM fills while a file operation is open: nodes, attributes and properties
// of the SDK against host objects and plugs. The fixture opens an operation before each body, so a
// body can make SDK objects in the scene at once, add host objects to the entity, pass both to the
// Register calls and look the pairs up. Some bodies end or clear the operation themselves to see
// what stays behind.
class PluginObjectMaps : public HostTest
{
protected:
    // EXPECT and not ASSERT, because an ASSERT returns from the function and a constructor cannot
    // contain that. A failed begin is reported, but the body still runs.
    PluginObjectMaps() { EXPECT_TRUE(mPlugin.BeginFileOperation(&mEntity, "/scenes/walk.zel")); }
    // Also runs after a body that has called ClearTables, so ending must work when scene and
    // bridge are already gone.
    ~PluginObjectMaps() override { mPlugin.EndFileOperation(); }

    sdk::KZelScene* Scene() { return mPlugin.GetSdkScene(); }
    sdk::KZelNode* Node(const char* name) { return sdk::KZelNode::Create(Scene(), name); }
    // The object goes to mEntity, and no test deletes it.
    KObject* Host(const char* name)
    {
        auto* object = new KObject(name);
        mEntity.ObjectAdd(object);
        return object;
    }

    // Declared before mPlugin so that it is destroyed after it: the plugin holds this entity's
    // address while an operation is open.
    KEntityScene mEntity{"Scene"};
    ZelAM mPlugin;
};

} // namespace

TEST_F(PluginObjectMaps, TheFrameOpensTheSceneBridgeTransactionAndLoadingFlagAndClosesThemAgain)
{
    EXPECT_NE(mPlugin.GetSdkScene(), nullptr);
    ASSERT_NE(mPlugin.GetStorable(), nullptr);
    EXPECT_STREQ(mPlugin.GetStorable()->GetZel().PartialProjectGetFilePath(), "/scenes/walk.zel");
    EXPECT_EQ(mPlugin.GetStorable()->GetEntity(), &mEntity);
    EXPECT_EQ(mPlugin.GetEntity(), &mEntity);
    // The open operation holds one transaction on the entity; the same counter must be back at 0
    // after the end.
    EXPECT_EQ(mEntity.GetTransactionDepth(), 1);
    EXPECT_TRUE(KLib_GetLoadingWithPlugin());
    // Gives the options something to lose. Without this take, the count of 0 after the end would
    // prove nothing.
    mPlugin.GetOptions()->AddTake(KZelOptionsTake{"Take 001", true, "Walk"});

    mPlugin.EndFileOperation();
    EXPECT_EQ(mPlugin.GetSdkScene(), nullptr);
    EXPECT_EQ(mPlugin.GetStorable(), nullptr);
    EXPECT_EQ(mPlugin.GetEntity(), nullptr);
    EXPECT_STREQ(mPlugin.GetFilePath(), "");
    EXPECT_EQ(mEntity.GetTransactionDepth(), 0);
    EXPECT_FALSE(KLib_GetLoadingWithPlugin());
    EXPECT_EQ(mPlugin.GetOptions()->GetTakeCount(), 0);

    // An operation begun again while one is open ends the open one first.
    ASSERT_TRUE(mPlugin.BeginFileOperation(&mEntity, "a.zel"));
    ASSERT_TRUE(mPlugin.BeginFileOperation(&mEntity, "b.zel"));
    // A begin that only nested would leave the depth at 2.
    EXPECT_EQ(mEntity.GetTransactionDepth(), 1);
}

TEST_F(PluginObjectMaps, AHostObjectRegisteredTwiceWithoutANameKeepsTheLastSdkObjectAndBothPairs)
{
    KObject* host = Host("Hips");
    sdk::KZelNode* first = Node("first");
    sdk::KZelNode* second = Node("second");
    EXPECT_EQ(mPlugin.RegisterObjectPair(first, host, nullptr), 0);
    // The result is the index of the new pair in the list. The list grows with each call, while
    // the host map has one entry for each host object, so the second SDK object replaces the first
    // there.
    EXPECT_EQ(mPlugin.RegisterObjectPair(second, host, nullptr), 1);
    EXPECT_EQ(mPlugin.GetHostToSdkMap().GetCount(), 1);
    EXPECT_EQ(mPlugin.GetHostToSdkMap().Find(host), second);
    EXPECT_EQ(mPlugin.GetPairCount(), 2);
    EXPECT_EQ(mPlugin.GetPairHostObject(0), host);
    EXPECT_EQ(mPlugin.GetPairHostObject(1), host);
    // An index past the end gives null.
    EXPECT_EQ(mPlugin.GetPairHostObject(2), nullptr);
    // Without a name nothing goes to the other map or the bridge.
    EXPECT_EQ(mPlugin.GetSdkToHostMap().GetCount(), 0);
    EXPECT_EQ(mPlugin.GetStorable()->GetRegisteredCount(), 0);
}

TEST_F(PluginObjectMaps, ANamedPairRegistersTheHostObjectAndMapsASharedAttributeForItsFirstNodeOnly)
{
    sdk::KZelNode* firstNode = Node("first");
    sdk::KZelNode* secondNode = Node("second");
    sdk::KZelNull* attribute = sdk::KZelNull::Create(Scene(), "null");
    ASSERT_NE(attribute, nullptr);
    firstNode->SetNodeAttribute(attribute);
    secondNode->SetNodeAttribute(attribute);
    // The rest relies on this: the attribute's node 0 is the one it was set on first.
    ASSERT_EQ(attribute->GetNode(0), firstNode);
    KObject* firstHost = Host("ns:First");
    KObject* secondHost = Host("Second");

    // The second node is registered first on purpose. It shares the attribute but is not its node
    // 0, so the attribute stays unmapped until firstNode is registered.
    mPlugin.RegisterObjectPair(secondNode, secondHost, "Model::Second");
    EXPECT_EQ(mPlugin.GetSdkToHostMap().Find(secondNode), secondHost);
    EXPECT_EQ(mPlugin.GetSdkToHostMap().Find(attribute), nullptr);
    mPlugin.RegisterObjectPair(firstNode, firstHost, "Model::First");
    EXPECT_EQ(mPlugin.GetSdkToHostMap().Find(attribute), firstHost);
    mPlugin.RegisterObjectPair(secondNode, secondHost, "Model::Second");
    EXPECT_EQ(mPlugin.GetSdkToHostMap().Find(attribute), firstHost);
    // Two nodes and one attribute. Registering the second pair again added no entry and did not
    // take the attribute from firstHost.
    EXPECT_EQ(mPlugin.GetSdkToHostMap().GetCount(), 3);
    // The bridge finds an object by the name given at registration, not by the host's own name,
    // which is "ns:First" here.
    EXPECT_EQ(mPlugin.GetStorable()->ObjectFind("Model::First"), firstHost);
    EXPECT_EQ(mPlugin.GetStorable()->ObjectFind("Model::Second"), secondHost);
}

TEST_F(PluginObjectMaps, AttributeAndPropertyPairsAreFoundBothWays)
{
    sdk::KZelNull* attribute = sdk::KZelNull::Create(Scene(), "null");
    KObject* host = Host("ns:Marker");
    // With true as the last argument the host object also goes to the bridge, under its own full
    // name. The result is again the index of the pair, 0 for the first.
    EXPECT_EQ(mPlugin.RegisterAttributePair(attribute, host, true), 0);
    EXPECT_EQ(mPlugin.GetStorable()->ObjectFind("ns:Marker"), host);
    EXPECT_EQ(mPlugin.FindAttributeOfHostObject(host), attribute);
    EXPECT_EQ(mPlugin.FindHostObjectOfAttribute(attribute), host);
    EXPECT_EQ(mPlugin.FindAttributeOfHostObject(Host("other")), nullptr);

    sdk::KZelNode* node = Node("node");
    KProperty* hostProperty = host->PropertyCreate("Weight", KDataTypeNumber::DataType, kPropertyAnimatable);
    const sdk::KZelProperty property = sdk::KZelProperty::Create(node, sdk::DTDouble, "Weight");
    mPlugin.RegisterPropertyPair(property, hostProperty);
    EXPECT_EQ(mPlugin.FindHostPlugOfProperty(property), hostProperty);
    EXPECT_EQ(mPlugin.FindPropertyOfHostPlug(hostProperty), property);
    EXPECT_EQ(mPlugin.FindSdkProperty(node, hostProperty), property);
    KObject* stranger = Host("stranger");
    // Properties are returned by value, so a plug without a partner gives an invalid property
    // instead of a null pointer.
    EXPECT_FALSE(mPlugin.FindPropertyOfHostPlug(stranger).IsValid());
    EXPECT_EQ(mPlugin.FindHostPlugOfProperty(node->FindProperty("Lcl Translation")), nullptr);
    // Case counts when the SDK property is looked for.
    EXPECT_FALSE(mPlugin.FindSdkProperty(node, host->PropertyCreate("weight", KDataTypeNumber::DataType, 0)).IsValid());
}

// Many pairs, on several pages and with ids repeated across them: each property and each host
// plug finds its first pair, also when it was paired again later.
TEST_F(PluginObjectMaps, ManyPropertyPairsEachFindTheirFirstPair)
{
    // 7 nodes with 60 properties each make 420 first pairs.
    constexpr int kNodes = 7;
    constexpr int kPerNode = 60;
    KObject* host = Host("many");
    std::vector<sdk::KZelProperty> properties;
    std::vector<KProperty*> plugs;
    for (int n = 0; n < kNodes; ++n) {
        sdk::KZelNode* node = Node(("node" + std::to_string(n)).c_str());
        for (int i = 0; i < kPerNode; ++i) {
            const std::string name = "p" + std::to_string(i);
            properties.push_back(sdk::KZelProperty::Create(node, sdk::DTDouble, name.c_str()));
            // The property names p0 to p59 repeat on each node, but the plugs all sit on one host
            // object, so the node number keeps them apart: p5 on node 3 pairs with p5_3.
            plugs.push_back(host->PropertyCreate((name + "_" + std::to_string(n)).c_str(), KDataTypeNumber::DataType, 0));
            mPlugin.RegisterPropertyPair(properties.back(), plugs.back());
        }
    }
    // Paired again the other way round: the first pairs stay the ones found.
    for (size_t i = 0; i + 1 < properties.size(); i += 2) {
        // Swaps the partners of two neighbours: property 0 is paired with plug 1 and property 1
        // with plug 0. A lookup that took the latest pair would then give plug 1 for property 0,
        // and the loop below would stop there. As 420 is even, no property is left out.
        mPlugin.RegisterPropertyPair(properties[i], plugs[i + 1]);
        mPlugin.RegisterPropertyPair(properties[i + 1], plugs[i]);
    }
    for (size_t i = 0; i < properties.size(); ++i) {
        ASSERT_EQ(mPlugin.FindHostPlugOfProperty(properties[i]), plugs[i]) << i;
        ASSERT_EQ(mPlugin.FindPropertyOfHostPlug(plugs[i]), properties[i]) << i;
    }
    EXPECT_EQ(mPlugin.FindHostPlugOfProperty(Node("unpaired")->FindProperty("Lcl Translation")), nullptr);
}

TEST_F(PluginObjectMaps, PairedHostFlagsAndFolderMergeInformation)
{
    auto* sceneFolder = new KFolder("Folders:Props");
    auto* otherFolder = new KFolder("Folders:System", false);
    mEntity.ObjectAdd(sceneFolder);
    mEntity.ObjectAdd(otherFolder);
    KObject* plain = Host("Plain");
    // The casts give the braced list one element type; a loop over mixed pointer types would not
    // compile.
    for (KObject* host : {static_cast<KObject*>(sceneFolder), static_cast<KObject*>(otherFolder), plain})
        mPlugin.RegisterObjectPair(Node(host->GetObjectName()), host, nullptr);

    mPlugin.SetPairHostFlags(4, true);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mPlugin.GetPairHostObject(i)->GetObjectFlags(), 4u);
    mPlugin.SetPairHostFlags(4, false);
    EXPECT_EQ(plain->GetObjectFlags(), 0u);

    // The second argument, false, leaves the animation out, which comes back below as
    // eAnimationDiscard beside the appended elements.
    mPlugin.GetOptions()->SetSceneOption(sceneFolder, KSceneOption(KSceneOption::eElementAppend, false));
    mPlugin.ApplyFolderMergeInfo();
    KMergeInfo info;
    ASSERT_TRUE(Object_GetMergeManager()->GetMergeInfo(sceneFolder, info));
    EXPECT_EQ(info.ElementJob(), KMergeInfo::eElementAppend);
    EXPECT_EQ(info.AnimationJob(), KMergeInfo::eAnimationDiscard);
    EXPECT_FALSE(Object_GetMergeManager()->GetMergeInfo(otherFolder, info));
    EXPECT_FALSE(Object_GetMergeManager()->GetMergeInfo(plain, info));
}

TEST_F(PluginObjectMaps, TheHostCharacterOfAnSdkCharacterIsFoundByName)
{
    ASSERT_GE(Scene()->CreateCharacter("Hero"), 0);
    ASSERT_GE(Scene()->CreateCharacter("Villain"), 0);
    auto* hostVillain = new KCharacter("Villain");
    mEntity.ObjectAdd(hostVillain);
    mPlugin.RegisterObjectPair(Scene()->GetCharacter(1), hostVillain, "Villain");
    // A character mapped to something that is no character does not count.
    mPlugin.RegisterObjectPair(Scene()->GetCharacter(0), Host("Hero"), "Hero");

    // A null name accepts any character. Hero is the first in the scene, but its partner is a
    // plain KObject, so the search goes on to Villain.
    EXPECT_EQ(mPlugin.FindHostCharacter(nullptr), hostVillain);
    EXPECT_EQ(mPlugin.FindHostCharacter("Villain"), hostVillain);
    EXPECT_EQ(mPlugin.FindHostCharacter("Hero"), nullptr);
    // Names are compared with their case.
    EXPECT_EQ(mPlugin.FindHostCharacter("villain"), nullptr);
}

TEST_F(PluginObjectMaps, TheIndexOfATextureAmongTheObjectsTextures)
{
    sdk::KZelNode* node = Node("node");
    sdk::KZelFileTexture* first = sdk::KZelFileTexture::Create(Scene(), "first");
    sdk::KZelFileTexture* second = sdk::KZelFileTexture::Create(Scene(), "second");
    // A source that is no texture is connected first. The index counts textures only, so the
    // texture after it still gets 0.
    node->ConnectSrcObject(Node("child"));
    node->ConnectSrcObject(first);
    node->ConnectSrcObject(second);
    EXPECT_EQ(mPlugin.GetTextureIndex(node, first), 0);
    EXPECT_EQ(mPlugin.GetTextureIndex(node, second), 1);
    EXPECT_EQ(mPlugin.GetTextureIndex(node, sdk::KZelFileTexture::Create(Scene(), "loose")), -1);
    EXPECT_EQ(mPlugin.GetTextureIndex(nullptr, first), -1);
}

TEST_F(PluginObjectMaps, ClearingTheTablesEmptiesEveryListAndMapAndDestroysTheSceneAndBridge)
{
    KObject* host = Host("Host");
    sdk::KZelNode* node = Node("node");
    sdk::KZelNull* attribute = sdk::KZelNull::Create(Scene(), "null");
    KProperty* hostProperty = host->PropertyCreate("Weight", KDataTypeNumber::DataType, 0);
    mPlugin.RegisterObjectPair(node, host, "Host");
    mPlugin.RegisterObjectPair(node, host, nullptr);
    mPlugin.RegisterAttributePair(attribute, host, false);
    mPlugin.RegisterPropertyPair(sdk::KZelProperty::Create(node, sdk::DTDouble, "Weight"), hostProperty);
    ASSERT_TRUE(mPlugin.GetNameToHostMap().Insert(KString("Host"), host));
    // A key already present is refused, and Insert says so with false.
    EXPECT_FALSE(mPlugin.GetNameToHostMap().Insert(KString("Host"), nullptr));
    mPlugin.GetMatchedObjects().Add(host);

    mPlugin.ClearTables();
    EXPECT_EQ(mPlugin.GetPairCount(), 0);
    EXPECT_EQ(mPlugin.GetSdkToHostMap().GetCount(), 0);
    EXPECT_EQ(mPlugin.GetHostToSdkMap().GetCount(), 0);
    EXPECT_EQ(mPlugin.GetNameToHostMap().GetCount(), 0);
    EXPECT_EQ(mPlugin.FindAttributeOfHostObject(host), nullptr);
    EXPECT_EQ(mPlugin.FindHostObjectOfAttribute(attribute), nullptr);
    EXPECT_FALSE(mPlugin.FindPropertyOfHostPlug(hostProperty).IsValid());
    EXPECT_EQ(mPlugin.GetSdkScene(), nullptr);
    EXPECT_EQ(mPlugin.GetStorable(), nullptr);
    // The matched objects are not part of the tables.
    EXPECT_EQ(mPlugin.GetMatchedObjects().GetCount(), 1);
}

TEST_F(PluginObjectMaps, AnOperationThatGetsNoSceneLeavesNothingOpen)
{
    // The fixture's operation has to end before the manager is released. With the manager gone,
    // the next begin must make a new one, which is the step meant to fail.
    mPlugin.EndFileOperation();
    ZelAM_ReleaseSdkManager();
    // Starts as true so that only the call itself can make the check below pass.
    bool begun = true;
    {
        // No manager can be made without memory.
        zeltest::ScopedAllocationHooks failing(0);
        // Only this call runs while allocation fails. The checks come after the block, since the
        // test framework may need memory too.
        begun = mPlugin.BeginFileOperation(&mEntity, "a.zel");
    }
    EXPECT_FALSE(begun);
    EXPECT_EQ(mPlugin.GetSdkScene(), nullptr);
    EXPECT_EQ(mPlugin.GetStorable(), nullptr);
    EXPECT_EQ(mPlugin.GetEntity(), nullptr);
    EXPECT_EQ(mEntity.GetTransactionDepth(), 0);
    EXPECT_FALSE(KLib_GetLoadingWithPlugin());
    // The failure must not stick: the same plugin can open an operation once memory is there
    // again.
    EXPECT_TRUE(mPlugin.BeginFileOperation(&mEntity, "b.zel"));
}
