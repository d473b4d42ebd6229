#ifndef ZEL_TESTS_SUPPORT_UIFAKES_H
#define ZEL_TESTS_SUPPORT_UIFAKES_H

// A host toolkit for the UI tests: nodes and views that record what the SDK asks of them.

#include "assets/kzeluinode.h"

#include <string>
#include <vector>

namespace zeltest {

using namespace zelsdk_2012_0;

/// What a tree of fake nodes was told, in order: "build NAME", "destroy NAME",
/// "visible NAME 0|1", "enabled NAME 0|1", "update NAME", "view NAME".
struct UIRecord
{
    std::vector<std::string> mLog;
    /// Nodes made by CreateChildNode get a view.
    bool mViews = true;
    /// CreateChildNode answers null for a node that would be below this depth (0: no limit).
    int mMaxDepth = 0;

    void Note(const std::string& what, const KZelUINode& node, const char* value = nullptr)
    {
        std::string line = what + " " + node.GetName().Buffer();
        if (value)
            line += std::string(" ") + value;
        mLog.push_back(line);
    }
    /// The lines that begin with prefix, in order.
    std::vector<std::string> Lines(const std::string& prefix) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : mLog)
            if (line.compare(0, prefix.size(), prefix) == 0)
                lines.push_back(line);
        return lines;
    }
};

class FakeView : public KZelUIView
{
public:
    FakeView(KZelUINode* parent, UIRecord& record) : KZelUIView(parent), mRecord(&record) {}

    void Destroy() override
    {
        if (HasParentUINode())
            mRecord->Note("view", GetParentUINode());
        delete this;
    }
    bool IsVisible() const override { return mVisible; }
    bool IsEnabled() const override { return mEnabled; }
    void SetVisible(bool visible) override
    {
        mVisible = visible;
        mRecord->Note("visible", GetParentUINode(), visible ? "1" : "0");
    }
    void SetEnabled(bool enabled) override
    {
        mEnabled = enabled;
        mRecord->Note("enabled", GetParentUINode(), enabled ? "1" : "0");
    }
    void UpdateProperty() override { mRecord->Note("update", GetParentUINode()); }

private:
    UIRecord* mRecord;
    bool mVisible = true;
    bool mEnabled = true;
};

class FakeNode : public KZelUINode
{
public:
    explicit FakeNode(UIRecord& record, KZelUINode* parent = nullptr, const char* name = "")
        : KZelUINode(parent), mRecord(&record), mDepth(parent ? static_cast<FakeNode*>(parent)->mDepth + 1 : 0)
    {
        SetName(name);
    }

    KZelUINode* CreateChildNode(KZelUINode* parent) override
    {
        if (mRecord->mMaxDepth > 0 && mDepth + 1 > mRecord->mMaxDepth)
            return nullptr;
        FakeNode* node = new FakeNode(*mRecord, parent);
        if (mRecord->mViews)
            node->AdoptView(new FakeView(node, *mRecord));
        return node;
    }
    void DestroyNode() override
    {
        mRecord->Note("destroy", *this);
        delete this;
    }
    void OnBuild(const KZelUINode&) override { mRecord->Note("build", *this); }

    /// A child made and adopted by hand, with a view when the record asks for views.
    FakeNode* AddChild(const char* name)
    {
        FakeNode* child = static_cast<FakeNode*>(CreateChildNode(this));
        child->SetName(name);
        AdoptChildNode(child);
        return child;
    }
    FakeView* View() { return static_cast<FakeView*>(GetView()); }

private:
    UIRecord* mRecord;
    int mDepth;
};

} // namespace zeltest

#endif
