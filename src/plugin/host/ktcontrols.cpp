#include "plugin/host/ktcontrols.h"

#include <cstring>

void KtButton::Click()
{
    if (IsEnabled() && OnClick)
        OnClick();
}

void KtCheckBox::Click()
{
    if (!IsEnabled())
        return;
    mChecked = !mChecked;
    if (OnClick)
        OnClick();
}

void KtRadioButton::Click()
{
    if (!IsEnabled())
        return;
    mChecked = true;
    if (OnClick)
        OnClick();
}

int KtList::Add(const char* text, void* reference)
{
    mItems.push_back({KString(text ? text : ""), reference});
    return GetCount() - 1;
}

const char* KtList::GetText(int index) const
{
    return index >= 0 && index < GetCount() ? mItems[index].mText.Buffer() : "";
}

void* KtList::GetReference(int index) const
{
    return index >= 0 && index < GetCount() ? mItems[index].mReference : nullptr;
}

int KtList::FindText(const char* text) const
{
    for (int i = 0; text && i < GetCount(); ++i) {
        if (mItems[i].mText == text)
            return i;
    }
    return -1;
}

int KtList::FindReference(const void* reference) const
{
    for (int i = 0; i < GetCount(); ++i) {
        if (mItems[i].mReference == reference)
            return i;
    }
    return -1;
}

void KtList::Choose(int index)
{
    if (!IsEnabled() || index < 0 || index >= GetCount())
        return;
    mSelected = index;
    if (OnChange)
        OnChange();
}

KtControl* KtRegions::Find(const char* region) const
{
    for (const auto& control : mControls) {
        if (region && std::strcmp(control->GetRegion(), region) == 0)
            return control.get();
    }
    return nullptr;
}
