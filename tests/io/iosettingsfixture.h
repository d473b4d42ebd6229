#ifndef ZEL_TESTS_IO_IOSETTINGSFIXTURE_H
#define ZEL_TESTS_IO_IOSETTINGSFIXTURE_H

#include "../support/managerfixture.h"

#include "io/kzeliosettings.h"

#include <string>
#include <vector>

namespace zeltest {

/// A manager whose steps of the common options a test may run one by one.
class StepManager : public KZelSdkManager
{
public:
    static StepManager* Create()
    {
        void* block = ZelSdkMalloc(sizeof(StepManager));
        return block ? new (block) StepManager() : nullptr;
    }
    using KZelSdkManager::Add_Common_Import_IOSettings;
    using KZelSdkManager::Add_Common_RW_Import_IOSettings;
    using KZelSdkManager::Create_Common_Import_IOSettings_Groups;

private:
    StepManager() = default;
};

/// A settings object made empty, for the steps to fill; it may drop a node with its records.
class BareSettings : public KZelObjectClass<BareSettings, KZelIOSettings>
{
public:
    void Remove(const char* path)
    {
        KZelProperty node = GetProperty(path);
        DeleteAllPropInfo(node);
        node.DestroyRecursively();
    }

protected:
    friend class KZelObjectClass<BareSettings, KZelIOSettings>;
    BareSettings(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<BareSettings, KZelIOSettings>(manager, name)
    {
    }
    bool ConstructProperties(bool) override { return false; }
};

/// The option's enumeration items, in order.
inline std::vector<std::string> EnumItems(const KZelProperty& option)
{
    std::vector<std::string> items;
    for (int i = 0; i < option.GetEnumCount(); ++i)
        items.push_back(option.GetEnumValue(i));
    return items;
}

/// A settings object with the common options only, as the manager fills them before the
/// registered formats add theirs.
class CommonSettings : public KZelObjectClass<CommonSettings, KZelIOSettings>
{
protected:
    friend class KZelObjectClass<CommonSettings, KZelIOSettings>;
    CommonSettings(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<CommonSettings, KZelIOSettings>(manager, name)
    {
    }
    bool ConstructProperties(bool) override
    {
        KZelProperty& root = GetRootProperty();
        root.ModifyFlag(ZelPropertyFlags::eZelUIGroup, true);
        root.ModifyFlag(ZelPropertyFlags::eZelUIHidden, true);
        GetZelSdkManager()->FillCommonIOSettings(*this, true);
        GetZelSdkManager()->FillCommonIOSettings(*this, false);
        return false;
    }
};

/// A manager and one filled settings object named "Settings".
class IOSettingsTest : public ManagerTestOf<StepManager>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ManagerTestOf<StepManager>::SetUp());
        mSettings = KZelIOSettings::Create(mManager, "Settings");
        ASSERT_NE(mSettings, nullptr);
    }
    void TearDown() override
    {
        if (mSettings)
            mSettings->Destroy();
        ManagerTestOf<StepManager>::TearDown();
    }

    /// The paths of every node below path, parents first, children in order.
    static std::vector<std::string> PathsBelow(const KZelIOSettings& settings, const char* path)
    {
        std::vector<std::string> paths;
        Collect(settings.GetProperty(path), paths);
        return paths;
    }
    static std::vector<std::string> ChildNames(const KZelIOSettings& settings, const char* path)
    {
        std::vector<std::string> names;
        for (KZelProperty child = settings.GetProperty(path).GetChild(); child.IsValid(); child = child.GetSibling())
            names.push_back(child.GetCStrName());
        return names;
    }

    KZelIOSettings* mSettings = nullptr;

private:
    static void Collect(const KZelProperty& node, std::vector<std::string>& paths)
    {
        for (KZelProperty child = node.GetChild(); child.IsValid(); child = child.GetSibling()) {
            paths.push_back(child.GetHierarchicalName().Buffer());
            Collect(child, paths);
        }
    }
};

} // namespace zeltest

#endif
