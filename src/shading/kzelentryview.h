#ifndef ZEL_SHADING_KZELENTRYVIEW_H
#define ZEL_SHADING_KZELENTRYVIEW_H

#include "core/kstring.h"
#include "shading/kzelbindingtableentry.h"

namespace zelsdk_2012_0 {

/// A lens over one side of one binding-table entry: it knows one kind name, can stamp it on
/// its side, and reads and writes the side's text under a name fit for the kind. It neither
/// owns nor copies the entry, which must outlive it (and which moves when its table grows).
class KZelEntryView
{
public:
    /// "ZelUnknownEntry".
    static const char* sEntryType;

    /// With create, a non-null entry's side becomes of the unknown kind.
    KZelEntryView(KZelBindingTableEntry* entry, bool isSource = true, bool create = false);
    KZelEntryView(const KZelEntryView& other) = default;
    KZelEntryView& operator=(const KZelEntryView& other) = default;
    virtual ~KZelEntryView();

    /// The side is of this view's kind, byte for byte; false without an entry.
    virtual bool IsValid() const;
    /// Stamps this view's kind on the side; false without an entry.
    virtual bool Create();
    virtual const char* EntryType() const;

protected:
    /// Re-stamps a side of another kind when asked to; the text stays. Called by each kind's
    /// constructor, when its own EntryType is in effect.
    void Stamp(bool create);
    /// The side's text, whatever its kind; "" without an entry.
    const char* ReadSide() const;
    /// Writes the side's text, whatever its kind; nothing without an entry.
    void WriteSide(const char* text);
    /// The side's text when the view is valid, else "".
    const char* GetText() const;
    /// Writes the side's text when the view is valid.
    void SetText(const char* text);

    bool mIsSource;
    KZelBindingTableEntry* mEntry;
};

/// "KZelPropertyEntry": the hierarchical name of a property of the bound object.
class KZelPropertyEntryView : public KZelEntryView
{
public:
    static const char* sEntryType;

    KZelPropertyEntryView(KZelBindingTableEntry* entry, bool isSource = true, bool create = false)
        : KZelEntryView(entry, isSource, false)
    {
        Stamp(create);
    }
    ~KZelPropertyEntryView() override;
    const char* EntryType() const override { return sEntryType; }

    const char* GetProperty() const { return GetText(); }
    void SetProperty(const char* name) { SetText(name); }
};

/// "KZelConstantEntry": a constant below the implementation's "Constants".
class KZelConstantEntryView : public KZelEntryView
{
public:
    static const char* sEntryType;

    KZelConstantEntryView(KZelBindingTableEntry* entry, bool isSource = true, bool create = false)
        : KZelEntryView(entry, isSource, false)
    {
        Stamp(create);
    }
    ~KZelConstantEntryView() override;
    const char* EntryType() const override { return sEntryType; }

    const char* GetConstantName() const { return GetText(); }
    void SetConstantName(const char* name) { SetText(name); }
};

/// "KZelOperatorEntry": the "TargetName" of a binding operator of the same implementation.
class KZelOperatorEntryView : public KZelEntryView
{
public:
    static const char* sEntryType;

    KZelOperatorEntryView(KZelBindingTableEntry* entry, bool isSource = true, bool create = false)
        : KZelEntryView(entry, isSource, false)
    {
        Stamp(create);
    }
    ~KZelOperatorEntryView() override;
    const char* EntryType() const override { return sEntryType; }

    const char* GetOperatorName() const { return GetText(); }
    void SetOperatorName(const char* name) { SetText(name); }
};

/// "KZelBindingsEntry": the name of another binding table.
class KZelBindingsEntryView : public KZelEntryView
{
public:
    static const char* sEntryType;

    KZelBindingsEntryView(KZelBindingTableEntry* entry, bool isSource = true, bool create = false)
        : KZelEntryView(entry, isSource, false)
    {
        Stamp(create);
    }
    ~KZelBindingsEntryView() override;
    const char* EntryType() const override { return sEntryType; }

    const char* GetBindingTableName() const { return GetText(); }
    void SetBindingTableName(const char* name) { SetText(name); }
};

/// "KZelMentalShaderParameterEntry": a shader parameter name.
class KZelMentalShaderParameterView : public KZelEntryView
{
public:
    static const char* sEntryType;

    KZelMentalShaderParameterView(KZelBindingTableEntry* entry, bool isSource = true, bool create = false)
        : KZelEntryView(entry, isSource, false)
    {
        Stamp(create);
    }
    ~KZelMentalShaderParameterView() override;
    const char* EntryType() const override { return sEntryType; }

    const char* GetParameter() const { return GetText(); }
    void SetParameter(const char* name) { SetText(name); }
};

/// "ZelSemanticEntry": a semantic name with an optional decimal index (TEXCOORD1). Its
/// accessors work whatever the side's kind is.
class KZelSemanticEntryView : public KZelEntryView
{
public:
    static const char* sEntryType;

    KZelSemanticEntryView(KZelBindingTableEntry* entry, bool isSource = true, bool create = false)
        : KZelEntryView(entry, isSource, false)
    {
        Stamp(create);
    }
    ~KZelSemanticEntryView() override;
    const char* EntryType() const override { return sEntryType; }

    /// The whole text, or without its trailing digits when some other character precedes
    /// them past the first (TEXCOORD12 gives TEXCOORD, A5 and 42 stay whole); "" without an
    /// entry.
    KString GetSemantic(bool withIndex) const;
    /// What follows the semantic as a decimal number; 0 when nothing does.
    int GetIndex() const;
    void SetSemantic(const char* semantic);
};

} // namespace zelsdk_2012_0

#endif
