#ifndef ZEL_PLUGIN_KTFORMSTREAMSCENEOPTIONS_H
#define ZEL_PLUGIN_KTFORMSTREAMSCENEOPTIONS_H
// Internal: not part of the interface.

#include "plugin/host/kform.h"
#include "plugin/host/ktcontrols.h"

#include <vector>

class KZelOptions;

/// The scene import or export option form: a take list, the take start/end or the content and
/// file-creation choices, an "Options" group with a list of option regions, and the action and
/// cancel buttons. It answers only whether the user accepted; nothing is read back.
class KtFormStreamSceneOptions : public KtForm
{
public:
    explicit KtFormStreamSceneOptions(const char* title);
    /// Releases the option views from last to first.
    ~KtFormStreamSceneOptions() override;

    /// Keeps the group and places the region list in its region "RegionList".
    void SetGroup(KtGroupBox* group);
    /// The option views a caller places in the region list; the form owns them.
    void AddOptionView(KtView* view);

    /// True (a result of 1) when the action button closed it.
    bool ShowModal() override;

    KtLayout& GetLayout() { return mLayout; }
    KtGroupBox* GetGroup() const { return mGroup; }
    KtRegionList* GetRegionList() const { return mRegionList; }
    int GetOptionViewCount() const { return static_cast<int>(mOptionViews.size()); }
    void GetGeometry(int& x, int& y, int& width, int& height) const { x = 10, y = 100, width = 1030, height = 460; }
    /// Whether the action button carries the options object's handler.
    bool HasOptionsHandler() const { return mOptionsHandler; }

protected:
    /// The action button (region and name) with its caption, and "CancelButton".
    void AddButtons(const char* action, const char* caption);
    void KeepOptions(KZelOptions* options);

    KtLayout mLayout;
    KZelOptions* mOptions = nullptr;

private:
    std::vector<KtView*> mOptionViews;
    KtGroupBox* mGroup = nullptr;
    KtRegionList* mRegionList = nullptr;
    int mResult = 0;
    bool mOptionsHandler = false;
};

class KtFormStreamSceneImportOptions : public KtFormStreamSceneOptions
{
public:
    explicit KtFormStreamSceneImportOptions(KZelOptions* options);
    virtual void SetOptionsObject(KZelOptions* options);
};

class KtFormStreamSceneExportOptions : public KtFormStreamSceneOptions
{
public:
    explicit KtFormStreamSceneExportOptions(KZelOptions* options);
    virtual void SetOptionsObject(KZelOptions* options);
};

#endif
