/*
 * Gives the file-format writers what they share: error texts, the choice of the node to export, a
 * check of node names and the calls to plug-ins around a write. FindRootNode and
 * NeedsRootSelection both rest on LookAtSelection, one walk of the node tree, so they agree on
 * what counts as selected. PluginsWrite makes one record per plug-in and leaves the contents of
 * its block to PluginWriteParameters, which a format overrides.
 */
#include "io/kzelwriter.h"

#include "fileio/kzel.h"
#include "io/kzelpluginhooks.h"
#include "manager/kzelplugin.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzelobject.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <cstring>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// The texts stand in the order of EError, so a new code needs its text at the same index:
// eFileNotCreated is 2, and entry 2 is "File not created".
const char* kWriterErrors[KZelWriter::eErrorCount] = {
    "File is corrupted",
    "File not opened",
    "File not created",
    "Out of disk space",
    "Out of memory resources for embedding textures",
    "Invalid Document Handle",
    "Unsupported Document Type",
    "Unidentified error",
};

} // namespace

KZelWriter::KZelWriter(KZelSdkManager& manager, int id)
    : mManager(&manager), mResamplingRate(0.0), mRenamingMode(KZelSceneRenamer::eRenamingMode0),
      mError(kWriterErrors, eErrorCount), mInternalID(id), mIOSettings(nullptr)
{
}

KZelWriter::~KZelWriter() = default;

KZelWriter& KZelWriter::operator=(const KZelWriter&) { return *this; }

void KZelWriter::PluginWriteParameters(KZelObject&) {}

namespace {

/// Whether any node below the scene's root is selected, and the skeleton roots found on the
/// way, at most two (one more says "several").
struct SceneSelection
{
    bool mSelected = false;
    std::vector<KZelNode*> mSkeletonRoots;
};

// Walks the tree with a stack instead of recursion and stops at the first selected node. The
// skeleton roots may then be incomplete, so callers read them only when nothing is selected.
SceneSelection LookAtSelection(KZelScene& scene)
{
    SceneSelection found;
    std::vector<KZelNode*> pending;
    if (KZelNode* root = scene.GetRootNode())
        pending.push_back(root);
    while (!pending.empty() && !found.mSelected) {
        KZelNode* node = pending.back();
        pending.pop_back();
        // The scene's root itself never counts as selected.
        found.mSelected = node != scene.GetRootNode() && node->GetSelected();
        KZelNode* parent = node->GetParent();
        // In a chain hip, knee, ankle only the hip counts, as the parents of the others are
        // skeletons too. Two roots are enough to tell one from several.
        if (node->GetSkeleton() && !(parent && parent->GetSkeleton()) && found.mSkeletonRoots.size() < 2)
            found.mSkeletonRoots.push_back(node);
        // Pushed last to first, so that the first child is popped first.
        for (int i = node->GetChildCount() - 1; i >= 0; --i) {
            if (KZelNode* child = node->GetChild(i))
                pending.push_back(child);
        }
    }
    return found;
}

} // namespace

KZelNode* KZelWriter::FindRootNode(KZelScene& scene)
{
    const SceneSelection selection = LookAtSelection(scene);
    if (!selection.mSelected)
        return selection.mSkeletonRoots.size() == 1 ? selection.mSkeletonRoots.front() : nullptr;
    KZelNode* root = scene.GetRootNode();
    if (!root || root->GetChildCount() != 1)
        return nullptr;
    // With root > A > B and B selected, the answer is B. If A had two children and were not
    // selected itself, the walk would end after A with null, even though a node further down is
    // selected.
    for (KZelNode* node = root->GetChild(0); node; node = node->GetChildCount() == 1 ? node->GetChild(0) : nullptr) {
        if (node->GetSelected())
            return node;
    }
    return nullptr;
}

bool KZelWriter::NeedsRootSelection(KZelScene& scene)
{
    const SceneSelection selection = LookAtSelection(scene);
    return !selection.mSelected && selection.mSkeletonRoots.size() > 1;
}

bool KZelWriter::CheckSpaceInNodeNameRecursive(KZelNode* node, KString& nodeNameList)
{
    // A missing node has no bad name, so it counts as passed.
    if (!node)
        return true;
    const char* name = node->GetName();
    bool result = true;
    if (std::strpbrk(name, " \t\n")) {
        nodeNameList += "\n    ";
        nodeNameList += name;
        result = false;
    }
    for (int i = 0; i < node->GetChildCount(); ++i) {
        // The walk goes on after a hit, so that the list names every offending node and not just
        // the first. The list is added to, never emptied here.
        if (!CheckSpaceInNodeNameRecursive(node->GetChild(i), nodeNameList))
            result = false;
    }
    return result;
}

KZelIOSettings* KZelWriter::GetIOSettings() { return mIOSettings; }

void KZelWriter::SetIOSettings(KZelIOSettings* settings) { mIOSettings = settings; }

void KZelWriter::SetProgressHandler(KZelProgress*) {}

bool KZelWriter::SetFileExportVersion(KString version)
{
    mFileVersion = version;
    return true;
}

bool KZelWriter::IsGenuine()
{
    const KZelIOPluginRegistry* registry = mManager->GetIOPluginRegistry();
    // Without a registry the answer is false.
    return registry && registry->WriterIsGenuine(mInternalID);
}

void KZelWriter::PluginsWriteBegin(KZelScene& scene)
{
    ForEachPlugin(*mManager, [&](KZelPlugin& plugin) { plugin.WriteBegin(scene); });
}

void KZelWriter::PluginsWriteEnd(KZelScene& scene)
{
    ForEachPlugin(*mManager, [&](KZelPlugin& plugin) { plugin.WriteEnd(scene); });
}

int64_t KZelWriter::GetWriteObjectId(const KZelObject& object) { return static_cast<int64_t>(object.GetUniqueID()); }

void KZelWriter::PluginsWrite(KZel& zel, bool writeObjectId)
{
    const KArrayTemplate<const KZelPlugin*> plugins = mManager->GetPlugins();
    for (int i = 0; i < plugins.GetCount(); ++i) {
        KZelPlugin* plugin = const_cast<KZelPlugin*>(plugins[i]);
        const KZelPluginDefinition& definition = plugin->GetDefinition();
        KString parametersName(definition.mName);
        parametersName += " Parameters";
        // A temporary object carries the settings from the plug-in to the record and is destroyed
        // at the end of the round. When it cannot be made, this plug-in gets no record and the
        // next one goes on.
        KZelObject* parameters = KZelObject::Create(mManager, parametersName.Buffer());
        if (!parameters)
            continue;
        CallPluginHook([&] { plugin->WriteParameters(*parameters); });
        zel.FieldWriteBegin("PluginParameters");
        // The id comes before the name and version, so a reader has to know which of the two forms
        // it is reading.
        if (writeObjectId)
            zel.FieldWriteLL(GetWriteObjectId(*parameters));
        zel.FieldWriteC(definition.mName.Buffer());
        zel.FieldWriteC(definition.mVersion.Buffer());
        zel.FieldWriteBlockBegin();
        PluginWriteParameters(*parameters);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
        parameters->Destroy();
    }
}

} // namespace zelsdk_2012_0
