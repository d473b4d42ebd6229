#ifndef ZEL_PLUGIN_HOST_KTCONTROLS_H
#define ZEL_PLUGIN_HOST_KTCONTROLS_H
// Internal: not part of the interface.

#include "plugin/host/kplug.h"
#include "plugin/host/kstring.h"

#include <functional>
#include <memory>
#include <vector>

// The host's form controls as plain data: each control sits in a named region of its form,
// at a place in pixels, with a caption, and may be enabled or not. What a user would do
// (click, choose, type) is a call, which runs the handler the form connected.

class KtControl
{
public:
    KtControl(const char* region, const char* caption, int x, int y, int width, int height)
        : mRegion(region), mCaption(caption), mX(x), mY(y), mWidth(width), mHeight(height)
    {
    }
    virtual ~KtControl() = default;
    KtControl(const KtControl&) = delete;
    KtControl& operator=(const KtControl&) = delete;

    const char* GetRegion() const { return mRegion.Buffer(); }
    const char* GetCaption() const { return mCaption.Buffer(); }
    void SetCaption(const char* caption) { mCaption = caption; }
    bool IsEnabled() const { return mEnabled; }
    void SetEnabled(bool enabled) { mEnabled = enabled; }
    int GetX() const { return mX; }
    int GetY() const { return mY; }
    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    /// The region of the control that holds this one; empty for the form itself.
    const char* GetParentRegion() const { return mParent.Buffer(); }
    void SetParentRegion(const char* region) { mParent = region; }

private:
    KString mRegion;
    KString mCaption;
    KString mParent;
    int mX, mY, mWidth, mHeight;
    bool mEnabled = true;
};

class KtStaticText : public KtControl
{
public:
    using KtControl::KtControl;
};

class KtPanel : public KtControl
{
public:
    using KtControl::KtControl;
};

class KtGroupBox : public KtControl
{
public:
    using KtControl::KtControl;
};

class KtPageControl : public KtControl
{
public:
    using KtControl::KtControl;
};

class KtTabSheet : public KtControl
{
public:
    using KtControl::KtControl;
};

class KtButton : public KtControl
{
public:
    using KtControl::KtControl;
    std::function<void()> OnClick;
    /// The user clicks: nothing when disabled.
    virtual void Click();
};

/// A check box; a click toggles it, then runs the handler.
class KtCheckBox : public KtButton
{
public:
    using KtButton::KtButton;
    bool IsChecked() const { return mChecked; }
    void SetChecked(bool checked) { mChecked = checked; }
    void Click() override;

protected:
    bool mChecked = false;
};

/// A radio button; a click sets it, then runs the handler (which clears the others).
class KtRadioButton : public KtCheckBox
{
public:
    using KtCheckBox::KtCheckBox;
    void Click() override;
};

class KtTextField : public KtControl
{
public:
    using KtControl::KtControl;
    const char* GetText() const { return mText.Buffer(); }
    void SetText(const char* text) { mText = text ? text : ""; }

private:
    KString mText;
};

/// A drop-down list of texts, each with a reference; its caption is what it shows when empty.
class KtList : public KtControl
{
public:
    using KtControl::KtControl;
    int Add(const char* text, void* reference);
    void Clear() { mItems.clear(), mSelected = -1; }
    int GetCount() const { return static_cast<int>(mItems.size()); }
    /// Empty or null outside the list.
    const char* GetText(int index) const;
    void* GetReference(int index) const;
    /// -1 when nothing is selected.
    int GetSelected() const { return mSelected; }
    void SetSelected(int index) { mSelected = index >= 0 && index < GetCount() ? index : -1; }
    /// The first item of that text or reference; -1 when none has it.
    int FindText(const char* text) const;
    int FindReference(const void* reference) const;
    std::function<void()> OnChange;
    /// The user chooses an item: selects it and runs the handler.
    void Choose(int index);

private:
    struct Item
    {
        KString mText;
        void* mReference;
    };
    std::vector<Item> mItems;
    int mSelected = -1;
};

/// A form's controls by region name, owned.
class KtRegions
{
public:
    template <typename T>
    T* Add(const char* parent, const char* region, const char* caption, int x, int y, int width, int height)
    {
        auto control = std::make_unique<T>(region, caption, x, y, width, height);
        control->SetParentRegion(parent);
        T* result = control.get();
        mControls.push_back(std::move(control));
        return result;
    }
    /// Null when no control has the region name.
    KtControl* Find(const char* region) const;
    int GetCount() const { return static_cast<int>(mControls.size()); }
    KtControl* Get(int index) const { return mControls[index].get(); }

private:
    std::vector<std::unique_ptr<KtControl>> mControls;
};

/// The host's tool: a window of the workspace's tool set with its start and minimum sizes.
class KTool : public KPlug
{
public:
    void SetStartSize(int width, int height) { mStartWidth = width, mStartHeight = height; }
    void SetMinSize(int width, int height) { mMinWidth = width, mMinHeight = height; }
    int GetStartWidth() const { return mStartWidth; }
    int GetStartHeight() const { return mStartHeight; }
    int GetMinWidth() const { return mMinWidth; }
    int GetMinHeight() const { return mMinHeight; }

private:
    int mStartWidth = 0;
    int mStartHeight = 0;
    int mMinWidth = 0;
    int mMinHeight = 0;
};

#endif
