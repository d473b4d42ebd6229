/*
 * Gives typed access to the text on one side, source or destination, of a binding-table entry. The
 * side is fixed at construction, and both the kind check and the text access follow it.
 * Kind-specific accessors go through GetText and SetText, which do nothing useful until the side
 * carries the view's kind, so a fresh entry must be stamped first. The semantic view bypasses that
 * check and splits its text into a name and a trailing number.
 */
#include "shading/kzelentryview.h"

#include "object/zeltypes.h"

#include <cstring>

namespace zelsdk_2012_0 {

const char* KZelEntryView::sEntryType = KZelBindingTableEntry::sUnknownEntryType;
const char* KZelPropertyEntryView::sEntryType = "KZelPropertyEntry";
const char* KZelSemanticEntryView::sEntryType = "ZelSemanticEntry";
const char* KZelConstantEntryView::sEntryType = "KZelConstantEntry";
const char* KZelOperatorEntryView::sEntryType = "KZelOperatorEntry";
const char* KZelBindingsEntryView::sEntryType = "KZelBindingsEntry";
const char* KZelMentalShaderParameterView::sEntryType = "KZelMentalShaderParameterEntry";

KZelEntryView::KZelEntryView(KZelBindingTableEntry* entry, bool isSource, bool create)
    : mIsSource(isSource), mEntry(entry)
{
    // A virtual call here would not reach a derived class, so the base stamps its own kind
    // directly. Derived views pass false for create and call Stamp from their own constructors
    // instead.
    if (create && mEntry)
        mEntry->SetEntryType(sEntryType, mIsSource);
}

KZelEntryView::~KZelEntryView() = default;
KZelPropertyEntryView::~KZelPropertyEntryView() = default;
KZelSemanticEntryView::~KZelSemanticEntryView() = default;
KZelConstantEntryView::~KZelConstantEntryView() = default;
KZelOperatorEntryView::~KZelOperatorEntryView() = default;
KZelBindingsEntryView::~KZelBindingsEntryView() = default;
KZelMentalShaderParameterView::~KZelMentalShaderParameterView() = default;

bool KZelEntryView::IsValid() const
{
    return mEntry && std::strcmp(mEntry->GetEntryType(mIsSource), EntryType()) == 0;
}

bool KZelEntryView::Create()
{
    if (!mEntry)
        return false;
    mEntry->SetEntryType(EntryType(), mIsSource);
    return true;
}

const char* KZelEntryView::EntryType() const { return sEntryType; }

void KZelEntryView::Stamp(bool create)
{
    // A side already of this kind is left alone.
    if (create && !IsValid())
        Create();
}

const char* KZelEntryView::ReadSide() const
{
    if (!mEntry)
        return "";
    return mIsSource ? mEntry->GetSource() : mEntry->GetDestination();
}

void KZelEntryView::WriteSide(const char* text)
{
    if (!mEntry)
        return;
    if (mIsSource)
        mEntry->SetSource(text);
    else
        mEntry->SetDestination(text);
}

const char* KZelEntryView::GetText() const { return IsValid() ? ReadSide() : ""; }

void KZelEntryView::SetText(const char* text)
{
    if (IsValid())
        WriteSide(text);
}

KString KZelSemanticEntryView::GetSemantic(bool withIndex) const
{
    const KString text(ReadSide());
    if (withIndex)
        return text;
    // Steps back over the digits: TEXCOORD12 starts at 9 and stops at 7, the D, so Left keeps 8
    // characters. Empty or all-digit text ends at -1 and is returned whole.
    int last = static_cast<int>(text.GetLen()) - 1;
    while (last >= 0 && text[last] >= '0' && text[last] <= '9')
        --last;
    // A text whose only letter is its first keeps its digits: A5 stays whole.
    if (last > 0 && last < static_cast<int>(text.GetLen()))
        return text.Left(static_cast<size_t>(last) + 1);
    return text;
}

int KZelSemanticEntryView::GetIndex() const
{
    KString rest(ReadSide());
    const KString semantic = GetSemantic(false);
    // Removing the name leaves the digits, so TEXCOORD1 gives 1. For A5 the name is the whole
    // text, nothing remains and the index stays 0.
    if (!semantic.IsEmpty())
        rest.FindAndReplace(semantic, "");
    int index = 0;
    zelCopyStr(index, rest);
    return index;
}

void KZelSemanticEntryView::SetSemantic(const char* semantic) { WriteSide(semantic); }

} // namespace zelsdk_2012_0
