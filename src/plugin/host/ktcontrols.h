#ifndef ZEL_PLUGIN_HOST_KTCONTROLS_H
#define ZEL_PLUGIN_HOST_KTCONTROLS_H
// Internal: not part of the interface.

#include "plugin/host/kplug.h"
#include "plugin/host/kstring.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The host's user-interface toolkit, kept as data: views with their names, captions and states,
// layouts of named regions (panels, group boxes, page controls and their tab sheets), spreads of
// cells and list views. Nothing is drawn; the user's
// actions are methods (Click, Choose, Edit...) that change a view and run its handlers, so a
// form can be driven and read without a display.

/// One view of a form.
class KtView
{
public:
    explicit KtView(const char* name = "") : mName(name) {}
    virtual ~KtView() = default;
    KtView(const KtView&) = delete;
    KtView& operator=(const KtView&) = delete;

    const KString& GetName() const { return mName; }
    const KString& GetCaption() const { return mCaption; }
    void SetCaption(const char* caption) { mCaption = caption; }
    bool IsEnabled() const { return mEnabled; }
    void SetEnabled(bool enabled) { mEnabled = enabled; }
    bool IsVisible() const { return mVisible; }
    void SetVisible(bool visible) { mVisible = visible; }

    /// Run when the user changes the view's value (not when the program does).
    std::function<void()> mOnChange;

protected:
    void Changed()
    {
        if (mOnChange)
            mOnChange();
    }

private:
    KString mName;
    KString mCaption;
    bool mEnabled = true;
    bool mVisible = true;
};

class KtStatic : public KtView
{
public:
    using KtView::KtView;
};

class KtButton : public KtView
{
public:
    using KtView::KtView;
    /// The user's click: nothing when disabled.
    void Click()
    {
        if (IsEnabled() && mOnClick)
            mOnClick();
    }
    std::function<void()> mOnClick;
};

class KtCheckBox : public KtView
{
public:
    using KtView::KtView;
    bool GetChecked() const { return mChecked; }
    void SetChecked(bool checked) { mChecked = checked; }
    /// The user's click flips the box; nothing when disabled.
    void Click()
    {
        if (!IsEnabled())
            return;
        mChecked = !mChecked;
        Changed();
    }

private:
    bool mChecked = false;
};

class KtRadioButton : public KtView
{
public:
    using KtView::KtView;
    bool GetChecked() const { return mChecked; }
    void SetChecked(bool checked) { mChecked = checked; }
    /// The user's click turns it on; nothing when disabled.
    void Click()
    {
        if (!IsEnabled())
            return;
        mChecked = true;
        Changed();
    }

private:
    bool mChecked = false;
};

/// A list of texts with one chosen, each text with a reference of the caller's (null unless
/// given). The caption is what the list shows while none is chosen.
class KtComboBox : public KtView
{
public:
    using KtView::KtView;
    /// Items separated by "~".
    void SetItems(const char* items);
    /// The new item's index.
    int AddItem(const char* item, void* reference = nullptr);
    void ClearItems();
    int GetItemCount() const { return mItems.GetCount(); }
    /// Null outside 0 to count - 1.
    const char* GetItem(int index) const { return mItems.GetStringAt(index); }
    /// Null outside 0 to count - 1.
    void* GetItemReference(int index) const;
    int FindItem(const char* item) const { return mItems.Find(item); }
    /// The first item with the reference; -1 when none has it.
    int FindItemReference(const void* reference) const;
    /// -1 for none; an index outside the items chooses none.
    int GetItemIndex() const { return mIndex; }
    void SetItemIndex(int index) { mIndex = index >= 0 && index < GetItemCount() ? index : -1; }
    /// The user's choice; nothing when disabled or outside the items.
    void Choose(int index);
    /// The toolkit's free-text switch; on when made.
    void SetEditable(bool editable) { mEditable = editable; }
    bool IsEditable() const { return mEditable; }

private:
    KStringList mItems;
    std::vector<void*> mReferences;
    int mIndex = -1;
    bool mEditable = true;
};

/// A one-line text field.
class KtTextField : public KtView
{
public:
    using KtView::KtView;
    const KString& GetText() const { return mText; }
    void SetText(const char* text) { mText = text ? text : ""; }

private:
    KString mText;
};

/// A list of texts with one selected, shown in a spread cell.
class KtListView : public KtView
{
public:
    using KtView::KtView;
    int AddItem(const char* text) { return mItems.Add(text); }
    int GetItemCount() const { return mItems.GetCount(); }
    const char* GetItem(int index) const { return mItems.GetStringAt(index); }
    void SetItem(int index, const char* text);
    int GetSelected() const { return mSelected; }
    void SetSelected(int index) { mSelected = index >= 0 && index < GetItemCount() ? index : -1; }

private:
    KStringList mItems;
    int mSelected = -1;
};

/// A grid of cells under column headings, each row with a heading.
class KtSpread : public KtView
{
public:
    enum ECellKind
    {
        eCheck,    ///< value 0 or 1
        eText,     ///< text
        eTime,     ///< time in ticks
        eInteger,  ///< value
        eReal,     ///< value
        eChoice,   ///< value: index in the column's items
        eListView, ///< a list view of the cell's own
    };

    using KtView::KtView;
    ~KtSpread() override;

    /// The new column's index.
    int AddColumn(const char* heading, ECellKind kind, int width);
    int GetColumnCount() const { return static_cast<int>(mColumns.size()); }
    const char* GetColumnHeading(int column) const;
    ECellKind GetColumnKind(int column) const;
    int GetColumnWidth(int column) const;
    /// The items of a choice column, separated by "~".
    void SetColumnItems(int column, const char* items);
    int GetColumnItemCount(int column) const;
    const char* GetColumnItem(int column, int index) const;
    /// A column heading's check state, 0 to 1.
    double GetColumnCheck(int column) const;
    void SetColumnCheck(int column, double state);

    void SetRowHeadingWidth(int width) { mRowHeadingWidth = width; }
    int GetRowHeadingWidth() const { return mRowHeadingWidth; }
    /// The new row's index.
    int AddRow(const char* heading);
    int GetRowCount() const { return static_cast<int>(mRows.size()); }
    const char* GetRowHeading(int row) const;

    // Cells; a cell outside the grid reads 0, "" or null and takes nothing.
    double GetValue(int row, int column) const;
    void SetValue(int row, int column, double value);
    int64_t GetTime(int row, int column) const;
    void SetTime(int row, int column, int64_t ticks);
    const char* GetText(int row, int column) const;
    void SetText(int row, int column, const char* text);
    /// The spread owns the list view.
    void SetListView(int row, int column, KtListView* list);
    KtListView* GetListView(int row, int column) const;
    bool IsEditable(int row, int column) const;
    void SetEditable(int row, int column, bool editable);

    // The user's actions: an edit of a cell that is not editable changes nothing.
    void EditValue(int row, int column, double value);
    void EditTime(int row, int column, int64_t ticks);
    void EditText(int row, int column, const char* text);
    /// Chooses an item of the cell's list view.
    void EditListView(int row, int column, int index);
    void ClickColumnHeading(int column);
    void RightClickCell(int row, int column);

    std::function<void(int row, int column)> mOnCellChange;
    std::function<void(int column)> mOnColumnHeadingClick;
    std::function<void(int row, int column)> mOnCellMenu;

private:
    struct Cell
    {
        double mValue = 0.0;
        int64_t mTime = 0;
        KString mText;
        std::unique_ptr<KtListView> mList;
        bool mEditable = true;
    };
    struct Column
    {
        KString mHeading;
        ECellKind mKind;
        int mWidth;
        KStringList mItems;
        double mCheck = 0.0;
    };
    struct Row
    {
        KString mHeading;
        std::vector<Cell> mCells;
    };
    Cell* Find(int row, int column);
    const Cell* Find(int row, int column) const;
    void CellChanged(int row, int column);

    std::vector<Column> mColumns;
    std::vector<Row> mRows;
    int mRowHeadingWidth = 0;
};

/// Where one edge of a region sits: a distance from the start (left or top) or from the end
/// (right or bottom) of its layout, or the region's size from its other edge.
struct KtAttach
{
    enum EKind
    {
        eFromStart,
        eFromEnd,
        eSize,
    };
    EKind mKind = eFromStart;
    int mValue = 0;
};

inline KtAttach KtFromStart(int value) { return {KtAttach::eFromStart, value}; }
inline KtAttach KtFromEnd(int value) { return {KtAttach::eFromEnd, value}; }
inline KtAttach KtSize(int value) { return {KtAttach::eSize, value}; }

/// A view made of named regions, each holding at most one view, which the layout owns.
class KtLayout : public KtView
{
public:
    using KtView::KtView;

    struct Region
    {
        KString mName;
        KtAttach mLeft, mTop, mRight, mBottom;
        std::unique_ptr<KtView> mView;
    };

    /// A new region; false when the name is taken.
    bool AddRegion(const char* name, KtAttach left, KtAttach top, KtAttach right, KtAttach bottom);
    /// Puts the view in the region, which takes it over; false (the view deleted) when there
    /// is no such region.
    bool AddView(const char* region, KtView* view);
    int GetRegionCount() const { return static_cast<int>(mRegions.size()); }
    /// Null outside 0 to count - 1.
    const Region* GetRegion(int index) const;
    const Region* FindRegion(const char* name) const;
    /// The region of that name here or in a layout below; holder, when given, receives the
    /// layout that holds it. Null when none.
    const Region* FindRegionBelow(const char* name, const KtLayout** holder = nullptr) const;
    /// The view in the named region, or a view of that name anywhere below; null when none.
    KtView* FindView(const char* name) const;
    template <typename T>
    T* Find(const char* name) const
    {
        return dynamic_cast<T*>(FindView(name));
    }

private:
    std::vector<Region> mRegions;
};

/// A framed group of views with a caption.
class KtGroupBox : public KtLayout
{
public:
    using KtLayout::KtLayout;
};

/// A plain area of views, without frame or caption.
class KtPanel : public KtLayout
{
public:
    using KtLayout::KtLayout;
};

/// One page of a page control; its caption is the page's tab.
class KtTabSheet : public KtLayout
{
public:
    using KtLayout::KtLayout;
};

/// A stack of tab sheets, one region each.
class KtPageControl : public KtLayout
{
public:
    using KtLayout::KtLayout;
};

/// A list of views shown one below the other; it does not own them.
class KtRegionList : public KtView
{
public:
    using KtView::KtView;
    void Add(KtView* view) { mViews.push_back(view); }
    int GetCount() const { return static_cast<int>(mViews.size()); }
    KtView* Get(int index) const;
    void Remove(KtView* view);

private:
    std::vector<KtView*> mViews;
};

/// A pop-up menu of texts; the answer comes from the dialog script as a menu's.
class KtMenuPopup
{
public:
    void AddItem(const char* text) { mItems.Add(text); }
    int GetItemCount() const { return mItems.GetCount(); }
    /// The item chosen (from 0); -1 when the menu was closed without a choice.
    int Show(int x, int y);

private:
    KStringList mItems;
};

/// A one-line text field that pops up at a place; the answer comes from the dialog script as
/// a text pop-up's.
class KtTextPopup
{
public:
    void SetSize(int width, int height) { mWidth = width, mHeight = height; }
    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    void SetText(const char* text) { mText = text; }
    const KString& GetText() const { return mText; }
    /// True when the user accepted a text, which GetText then holds.
    bool Show(int x, int y);

private:
    KString mText;
    int mWidth = 0;
    int mHeight = 0;
};

/// A window that shows a layout modally. The user closes it by pressing the accept or the
/// cancel button; the button's handler ends the modal loop with its result. The answer comes
/// from the dialog script as a form's (accepted or not); a window closed without a choice
/// presses the cancel button.
class KtPopupBoard
{
public:
    void SetCaption(const char* caption) { mCaption = caption; }
    const KString& GetCaption() const { return mCaption; }
    void SetGeometry(int x, int y, int width, int height) { mX = x, mY = y, mWidth = width, mHeight = height; }
    void GetGeometry(int& x, int& y, int& width, int& height) const
    {
        x = mX, y = mY, width = mWidth, height = mHeight;
    }
    void SetButtons(KtButton* accept, KtButton* cancel) { mAccept = accept, mCancel = cancel; }
    /// The result a button's handler gave to EndModal; 1 when none did.
    int ShowModal();
    void EndModal(int result) { mResult = result, mEnded = true; }
    bool IsShowing() const { return mShowing; }

private:
    KString mCaption;
    int mX = 0, mY = 0, mWidth = 0, mHeight = 0;
    KtButton* mAccept = nullptr;
    KtButton* mCancel = nullptr;
    int mResult = 1;
    bool mEnded = false;
    bool mShowing = false;
};

/// The host's tool: a window of the workspace's tool set, with its start and minimum sizes.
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
