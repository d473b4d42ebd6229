/*
 * Keeps the contents of combo boxes, list views, spreads, layouts and popups, and offers calls
 * that play the user's part on them. In a spread, SetValue and its kin change a cell silently,
 * while EditValue and its kin need an enabled control and an editable cell and then report the
 * change. Layouts own the views placed in their regions and search nested layouts by name. The
 * popups put a KDialogCall to KDialogScript::Answer and turn its answer into a button press, an
 * item index or a text.
 */
#include "plugin/host/ktcontrols.h"

#include "plugin/host/kdialogscript.h"

#include <algorithm>
#include <cstring>

namespace {

// Cuts the text at each '~' and replaces the list's old items. "a~b" gives "a" and "b", and "a~"
// gives "a" and an empty item, but a null or empty text gives no items at all.
void SplitItems(const char* items, KStringList& into)
{
    into.Clear();
    const char* text = items ? items : "";
    if (!*text)
        return;
    for (const char* start = text;;) {
        const char* tilde = std::strchr(start, '~');
        into.Add(KString(start, tilde ? static_cast<size_t>(tilde - start) : std::strlen(start)));
        if (!tilde)
            return;
        start = tilde + 1;
    }
}

} // namespace

void KtComboBox::SetItems(const char* items)
{
    SplitItems(items, mItems);
    // Items and references run in parallel, so each new item gets a null reference;
    // GetItemReference indexes one by the count of the other.
    mReferences.assign(static_cast<size_t>(mItems.GetCount()), nullptr);
    // The item count may have changed, so the current index is set anew against the new list.
    SetItemIndex(mIndex);
}

int KtComboBox::AddItem(const char* item, void* reference)
{
    // Both lists grow together here, which keeps the reference at the same index as its item. The
    // chosen index is left alone.
    mReferences.push_back(reference);
    return mItems.Add(item);
}

void KtComboBox::ClearItems()
{
    mItems.Clear();
    mReferences.clear();
    mIndex = -1;
}

void* KtComboBox::GetItemReference(int index) const
{
    return index >= 0 && index < GetItemCount() ? mReferences[static_cast<size_t>(index)] : nullptr;
}

int KtComboBox::FindItemReference(const void* reference) const
{
    for (int i = 0; i < GetItemCount(); ++i) {
        // The first match wins. Searching for null finds the first item without a reference, such
        // as any item made by SetItems.
        if (mReferences[static_cast<size_t>(i)] == reference)
            return i;
    }
    return -1;
}

void KtComboBox::Choose(int index)
{
    // Acts as the user's choice, so a disabled box or an index outside the items does nothing.
    // Choosing the current item again still reports a change.
    if (!IsEnabled() || index < 0 || index >= GetItemCount())
        return;
    mIndex = index;
    Changed();
}

void KtListView::SetItem(int index, const char* text)
{
    if (index < 0 || index >= GetItemCount())
        return;
    // The list keeps its order: rebuild it with the one item changed.
    KStringList items;
    // Copying through GetStringAt keeps the item count, so indices into the list still mean the
    // same items.
    for (int i = 0; i < GetItemCount(); ++i)
        items.Add(i == index ? text : mItems.GetStringAt(i));
    mItems = items;
}

// ---------------------------------------------------------------------------------------------
// KtSpread

KtSpread::~KtSpread() = default;

int KtSpread::AddColumn(const char* heading, ECellKind kind, int width)
{
    mColumns.push_back(Column{heading, kind, width, KStringList(), 0.0});
    // Every row must hold one cell per column, because Find checks the column against mColumns and
    // then indexes mCells. With three rows, a new column therefore adds three cells.
    for (Row& row : mRows)
        row.mCells.emplace_back();
    return GetColumnCount() - 1;
}

const char* KtSpread::GetColumnHeading(int column) const
{
    return column >= 0 && column < GetColumnCount() ? mColumns[static_cast<size_t>(column)].mHeading.Buffer()
                                                    : nullptr;
}

KtSpread::ECellKind KtSpread::GetColumnKind(int column) const
{
    // An unknown column also reads as eText, so the result alone does not show that the column
    // exists.
    return column >= 0 && column < GetColumnCount() ? mColumns[static_cast<size_t>(column)].mKind : eText;
}

int KtSpread::GetColumnWidth(int column) const
{
    return column >= 0 && column < GetColumnCount() ? mColumns[static_cast<size_t>(column)].mWidth : 0;
}

void KtSpread::SetColumnItems(int column, const char* items)
{
    if (column >= 0 && column < GetColumnCount())
        SplitItems(items, mColumns[static_cast<size_t>(column)].mItems);
}

int KtSpread::GetColumnItemCount(int column) const
{
    return column >= 0 && column < GetColumnCount() ? mColumns[static_cast<size_t>(column)].mItems.GetCount() : 0;
}

const char* KtSpread::GetColumnItem(int column, int index) const
{
    // Only the column is checked here; GetStringAt checks the item index and gives null outside
    // the list.
    return column >= 0 && column < GetColumnCount() ? mColumns[static_cast<size_t>(column)].mItems.GetStringAt(index)
                                                    : nullptr;
}

double KtSpread::GetColumnCheck(int column) const
{
    return column >= 0 && column < GetColumnCount() ? mColumns[static_cast<size_t>(column)].mCheck : 0.0;
}

void KtSpread::SetColumnCheck(int column, double state)
{
    if (column >= 0 && column < GetColumnCount())
        mColumns[static_cast<size_t>(column)].mCheck = state;
}

int KtSpread::AddRow(const char* heading)
{
    Row row;
    row.mHeading = heading;
    // Gives the row a cell for each column that exists already; AddColumn supplies those for later
    // columns.
    row.mCells.resize(mColumns.size());
    mRows.push_back(std::move(row));
    return GetRowCount() - 1;
}

const char* KtSpread::GetRowHeading(int row) const
{
    return row >= 0 && row < GetRowCount() ? mRows[static_cast<size_t>(row)].mHeading.Buffer() : nullptr;
}

// The one place where cell positions are checked; the cell getters and setters rely on its null
// for a row or column outside the spread. The pointer should be used at once, since adding rows or
// columns can move the cells.
KtSpread::Cell* KtSpread::Find(int row, int column)
{
    if (row < 0 || row >= GetRowCount() || column < 0 || column >= GetColumnCount())
        return nullptr;
    return &mRows[static_cast<size_t>(row)].mCells[static_cast<size_t>(column)];
}

const KtSpread::Cell* KtSpread::Find(int row, int column) const
{
    // Reuses the bounds check above. Dropping const is sound because that overload changes nothing
    // itself, and the result is const again.
    return const_cast<KtSpread*>(this)->Find(row, column);
}

double KtSpread::GetValue(int row, int column) const
{
    const Cell* cell = Find(row, column);
    // A cell holds value, time, text and list side by side, and the accessors do not look at the
    // column's kind. Time written with SetTime is thus not visible through GetValue.
    return cell ? cell->mValue : 0.0;
}

void KtSpread::SetValue(int row, int column, double value)
{
    if (Cell* cell = Find(row, column))
        cell->mValue = value;
}

int64_t KtSpread::GetTime(int row, int column) const
{
    const Cell* cell = Find(row, column);
    return cell ? cell->mTime : 0;
}

void KtSpread::SetTime(int row, int column, int64_t ticks)
{
    if (Cell* cell = Find(row, column))
        cell->mTime = ticks;
}

const char* KtSpread::GetText(int row, int column) const
{
    const Cell* cell = Find(row, column);
    // Gives the empty text, not null, for a missing cell, unlike the heading getters.
    return cell ? cell->mText.Buffer() : "";
}

void KtSpread::SetText(int row, int column, const char* text)
{
    if (Cell* cell = Find(row, column))
        cell->mText = text;
}

// Takes ownership of the list in either case: the cell keeps it and frees the one it had, or it is
// deleted at once when there is no such cell. The caller must not delete it.
void KtSpread::SetListView(int row, int column, KtListView* list)
{
    Cell* cell = Find(row, column);
    if (cell)
        cell->mList.reset(list);
    else
        delete list;
}

KtListView* KtSpread::GetListView(int row, int column) const
{
    const Cell* cell = Find(row, column);
    return cell ? cell->mList.get() : nullptr;
}

bool KtSpread::IsEditable(int row, int column) const
{
    const Cell* cell = Find(row, column);
    return cell && cell->mEditable;
}

void KtSpread::SetEditable(int row, int column, bool editable)
{
    if (Cell* cell = Find(row, column))
        cell->mEditable = editable;
}

void KtSpread::CellChanged(int row, int column)
{
    if (mOnCellChange)
        mOnCellChange(row, column);
}

void KtSpread::EditValue(int row, int column, double value)
{
    // IsEditable is false for a missing cell, so this one test covers the position too.
    if (!IsEnabled() || !IsEditable(row, column))
        return;
    SetValue(row, column, value);
    // Reported after the value is stored, so the callback already reads the new value from the
    // cell.
    CellChanged(row, column);
}

void KtSpread::EditTime(int row, int column, int64_t ticks)
{
    if (!IsEnabled() || !IsEditable(row, column))
        return;
    SetTime(row, column, ticks);
    CellChanged(row, column);
}

void KtSpread::EditText(int row, int column, const char* text)
{
    if (!IsEnabled() || !IsEditable(row, column))
        return;
    SetText(row, column, text);
    CellChanged(row, column);
}

void KtSpread::EditListView(int row, int column, int index)
{
    KtListView* list = GetListView(row, column);
    // Besides the usual edit conditions, the cell needs a list, and the index must name one of
    // that list's items.
    if (!IsEnabled() || !IsEditable(row, column) || !list || index < 0 || index >= list->GetItemCount())
        return;
    list->SetSelected(index);
    CellChanged(row, column);
}

void KtSpread::ClickColumnHeading(int column)
{
    if (IsEnabled() && mOnColumnHeadingClick && column >= 0 && column < GetColumnCount())
        mOnColumnHeadingClick(column);
}

void KtSpread::RightClickCell(int row, int column)
{
    // Needs an existing cell but not an editable one, so the menu also opens on read-only cells.
    if (IsEnabled() && mOnCellMenu && Find(row, column))
        mOnCellMenu(row, column);
}

// ---------------------------------------------------------------------------------------------
// KtLayout

bool KtLayout::AddRegion(const char* name, KtAttach left, KtAttach top, KtAttach right, KtAttach bottom)
{
    // Names are unique within one layout only; a nested layout may use the same name again.
    if (FindRegion(name))
        return false;
    Region region;
    region.mName = name;
    region.mLeft = left;
    region.mTop = top;
    region.mRight = right;
    region.mBottom = bottom;
    mRegions.push_back(std::move(region));
    return true;
}

// Takes ownership of the view: the named region keeps it in place of its former view, which is
// freed, and without such a region the view is deleted and false returned.
bool KtLayout::AddView(const char* name, KtView* view)
{
    for (Region& region : mRegions) {
        if (region.mName == name) {
            region.mView.reset(view);
            return true;
        }
    }
    delete view;
    return false;
}

const KtLayout::Region* KtLayout::GetRegion(int index) const
{
    return index >= 0 && index < GetRegionCount() ? &mRegions[static_cast<size_t>(index)] : nullptr;
}

const KtLayout::Region* KtLayout::FindRegion(const char* name) const
{
    for (const Region& region : mRegions) {
        if (region.mName == name)
            return &region;
    }
    return nullptr;
}

// Searches this layout first, then the nested layouts depth first in region order. The holder, if
// wanted, receives the layout that directly has the region, and is left untouched when nothing is
// found.
const KtLayout::Region* KtLayout::FindRegionBelow(const char* name, const KtLayout** holder) const
{
    if (const Region* region = FindRegion(name)) {
        if (holder)
            *holder = this;
        return region;
    }
    for (const Region& region : mRegions) {
        // The cast gives null for an empty region or a view that is no layout, and both are passed
        // over.
        if (const auto* inner = dynamic_cast<const KtLayout*>(region.mView.get())) {
            if (const Region* found = inner->FindRegionBelow(name, holder))
                return found;
        }
    }
    return nullptr;
}

KtView* KtLayout::FindView(const char* name) const
{
    for (const Region& region : mRegions) {
        // Matches the region's name or the view's own. An earlier region whose view bears the name
        // wins over a later region so named, and a region without a view is skipped even if its
        // name fits.
        if (region.mView && (region.mName == name || region.mView->GetName() == name))
            return region.mView.get();
    }
    // Nested layouts come second, so a match at this level hides deeper ones.
    for (const Region& region : mRegions) {
        if (const auto* inner = dynamic_cast<const KtLayout*>(region.mView.get())) {
            if (KtView* found = inner->FindView(name))
                return found;
        }
    }
    return nullptr;
}

KtView* KtRegionList::Get(int index) const
{
    return index >= 0 && index < GetCount() ? mViews[static_cast<size_t>(index)] : nullptr;
}

// Drops every entry for the view without deleting it; a view not in the list changes nothing.
void KtRegionList::Remove(KtView* view) { mViews.erase(std::remove(mViews.begin(), mViews.end(), view), mViews.end()); }

// ---------------------------------------------------------------------------------------------
// KtPopupBoard

int KtPopupBoard::ShowModal()
{
    KDialogCall call(KDialogKind::eForm, mCaption);
    const bool answered = KDialogScript::Answer(call);
    // The result and end flag are reset before the click, since a board shown earlier may have
    // left them set and the click is where this showing can end.
    mResult = 1;
    mEnded = false;
    mShowing = true;
    // Only answer 1 presses the accept button; another answer, or none, presses cancel.
    KtButton* pressed = answered && call.mAnswer == 1 ? mAccept : mCancel;
    if (pressed)
        pressed->Click();
    mShowing = false;
    // A result counts only if the board was ended during the click; otherwise, or with no button
    // to press, it is 1.
    return mEnded ? mResult : 1;
}

int KtMenuPopup::Show(int, int)
{
    KDialogCall call(KDialogKind::eMenu, "");
    for (int i = 0; i < GetItemCount(); ++i)
        call.mChoices.emplace_back(mItems.GetStringAt(i));
    // Answers count from 1 and items from 0: with three items, answer 3 gives index 2, while 0, 4
    // or no answer gives -1.
    if (!KDialogScript::Answer(call) || call.mAnswer < 1 || call.mAnswer > GetItemCount())
        return -1;
    return call.mAnswer - 1;
}

bool KtTextPopup::Show(int, int)
{
    // The current text goes along with the call, and the new one comes back in mPath. It is taken
    // over only on answer 1, so otherwise the old text stays.
    KDialogCall call(KDialogKind::eText, "", mText);
    if (!KDialogScript::Answer(call) || call.mAnswer != 1)
        return false;
    mText = call.mPath;
    return true;
}
