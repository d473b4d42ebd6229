#ifndef ZEL_PLUGIN_KBATCHTOOL_H
#define ZEL_PLUGIN_KBATCHTOOL_H
// Internal: not part of the interface.

#include "plugin/host/kform.h"
#include "plugin/host/kplot.h"
#include "plugin/host/ktcontrols.h"

/// The form of the batch tool: its controls, remembered in "@Application.txt" / "BatchTool",
/// and the plot options the next batch uses.
class BatchLayout : public KtForm
{
public:
    BatchLayout();
    /// Stores the settings and lets go of the character manager.
    ~BatchLayout() override;
    BatchLayout(const BatchLayout&) = delete;
    BatchLayout& operator=(const BatchLayout&) = delete;

    /// Lays the controls out, fills the lists, reads the settings and connects the handlers.
    virtual bool BuildUI();
    /// The host's layout queries; the layout keeps no interface of its own.
    IObject* IQuery(int, int) { return nullptr; }

    void FillCharacterList(bool useCurrent);
    void UpdateControlStates();
    void SelectLoad();
    void SelectSave();
    void SelectConvert();
    void ShowPlotOptions();
    void StartClicked();
    void LoadSettings();
    void SaveSettings();

    /// The control of the region (or of that name) anywhere in the form; null when none.
    KtView* FindControl(const char* region) const { return mLayout.FindView(region); }
    /// The form's regions: a page control holding the one tab sheet, which holds the rest.
    const KtLayout& GetLayout() const { return mLayout; }
    const kPlotOptions& GetPlotOptions() const { return mPlotOptions; }

private:
    static void CharacterRefresh(void* layout, int flags);
    void SelectProcess(int process);
    int SelectedFormat(const char* list) const;
    void BrowseFolder(const char* title, const char* field);
    void BrowseSkeleton();
    KtButton* Button(const char* region) const;
    KtCheckBox* CheckBox(const char* region) const;
    KtRadioButton* Radio(const char* region) const;
    KtComboBox* List(const char* region) const;
    KtTextField* Field(const char* region) const;

    KtLayout mLayout;
    kPlotOptions mPlotOptions;
};

/// The batch tool window the host opens from "UI/Tools" / "Batch".
class ToolBatch : public KTool
{
public:
    ToolBatch();
    ~ToolBatch() override;
    ToolBatch(const ToolBatch&) = delete;
    ToolBatch& operator=(const ToolBatch&) = delete;

    /// 0 and 2 answer the tool, 100000 and 100010 go to the layout, the rest to the host tool.
    IObject* IQuery(int interfaceId, int reserved) override;
    void Destroy() override;
    BatchLayout* GetLayout() { return mLayout; }

private:
    BatchLayout* mLayout;
};

#endif
