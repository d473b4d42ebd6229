#ifndef ZEL_TESTS_SUPPORT_PRESETCHECKS_H
#define ZEL_TESTS_SUPPORT_PRESETCHECKS_H

// The promises of reading an IO-settings preset, checked by the preset fuzz target and by the
// io suite's replay of the inputs that once broke one.

#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"

#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace zeltest {

/// The nodes of a settings tree, each with its children in the order GetChild and GetSibling
/// give them, gathered in one pass: walking GetChild and GetSibling searches the ids after
/// each node again, which makes a walk of the whole tree take time in the square of its size.
class PresetTree
{
public:
    explicit PresetTree(const zelsdk_2012_0::KZelProperty& root)
    {
        for (zelsdk_2012_0::KZelProperty node = root.GetFirstDescendent(); node.IsValid();
             node = root.GetNextDescendent(node))
            mChildren[Id(node.GetParent())].push_back(node);
    }
    const std::vector<zelsdk_2012_0::KZelProperty>& Children(const zelsdk_2012_0::KZelProperty& node) const
    {
        static const std::vector<zelsdk_2012_0::KZelProperty> none;
        const auto found = mChildren.find(Id(node));
        return found == mChildren.end() ? none : found->second;
    }

private:
    static int Id(const zelsdk_2012_0::KZelProperty& node) { return node.GetPropertyHandle().GetId(); }
    std::unordered_map<int, std::vector<zelsdk_2012_0::KZelProperty>> mChildren;
};

/// The hierarchical names of the nodes below node, depth first.
inline std::vector<std::string> PresetTreeShape(const PresetTree& tree, const zelsdk_2012_0::KZelProperty& node)
{
    std::vector<std::string> shape;
    for (const zelsdk_2012_0::KZelProperty& child : tree.Children(node)) {
        shape.push_back(std::string(child.GetHierarchicalName().Buffer()));
        const std::vector<std::string> below = PresetTreeShape(tree, child);
        shape.insert(shape.end(), below.begin(), below.end());
    }
    return shape;
}
inline std::vector<std::string> PresetTreeShape(const zelsdk_2012_0::KZelProperty& root)
{
    return PresetTreeShape(PresetTree(root), root);
}

/// Everything a preset can change, node by node: flags, labels, value, limits and items.
inline std::string PresetTreeState(const zelsdk_2012_0::KZelIOSettings& settings, const PresetTree& tree,
                                   const zelsdk_2012_0::KZelProperty& node)
{
    using namespace zelsdk_2012_0;
    std::string state;
    for (const KZelProperty& child : tree.Children(node)) {
        state += child.GetHierarchicalName().Buffer();
        for (int bit = 1; bit <= ZelPropertyFlags::eZelUIHidden; bit <<= 1)
            state += child.GetFlag(static_cast<ZelPropertyFlags::eZelPropertyFlags>(bit)) ? '1' : '0';
        state += "|" + std::string(child.GetLabel(false).Buffer());
        if (const PropInfo* info = settings.GetPropInfo(child))
            state += "|" + std::string(info->mLabels.GetStringAt(eLanguageENU));
        KString value;
        int index = 0;
        if (child.Get(&value, eZelTypeString))
            state += "|v=" + std::string(value.Buffer());
        if (child.Get(&index, eZelTypeEnum))
            state += "|i=" + std::to_string(index);
        if (child.HasMinLimit())
            state += "|min=" + std::to_string(child.GetMinLimit());
        if (child.HasMaxLimit())
            state += "|max=" + std::to_string(child.GetMaxLimit());
        for (int i = 0; i < child.GetEnumCount(); ++i)
            state += "|" + std::string(child.GetEnumValue(i));
        state += "\n" + PresetTreeState(settings, tree, child);
    }
    return state;
}
inline std::string PresetTreeState(const zelsdk_2012_0::KZelIOSettings& settings,
                                   const zelsdk_2012_0::KZelProperty& root)
{
    return PresetTreeState(settings, PresetTree(root), root);
}

/// Reads the bytes as a preset into a fresh settings tree, twice. Answers "" when the
/// promises hold, else the broken one: reading creates no node, a document reads alike
/// twice, and reading it again changes nothing more.
inline std::string BrokenPresetPromise(zelsdk_2012_0::KZelSdkManager& manager, const std::string& folder,
                                       const std::string& bytes)
{
    using namespace zelsdk_2012_0;
    const std::string input = folder + "/input.xml";
    std::ofstream(input, std::ios::binary) << bytes;
    KZelIOSettings* settings = KZelIOSettings::Create(&manager, "IOSRoot");
    if (!settings)
        return "a settings tree can be made";
    const KZelProperty root = settings->GetRootProperty();
    const std::vector<std::string> shape = PresetTreeShape(root);
    const bool first = settings->ReadXMLFile(input.c_str());
    const std::string once = PresetTreeState(*settings, root);
    const bool second = settings->ReadXMLFile(input.c_str());
    std::string broken;
    if (PresetTreeShape(root) != shape)
        broken = "reading a preset creates no node";
    else if (first != second)
        broken = "a document reads alike twice";
    else if (PresetTreeState(*settings, root) != once)
        broken = "reading a document twice gives the tree of reading it once";
    settings->Destroy();
    return broken;
}

} // namespace zeltest

#endif
