#ifndef ZEL_CORE_KZELSTRINGSYMBOL_H
#define ZEL_CORE_KZELSTRINGSYMBOL_H

namespace zelsdk_2012_0 {

class KString;

/// An interned text: symbols made from equal texts share one copy kept in the global
/// string symbol map, so two symbols are equal exactly when they point at the same copy.
/// A symbol is null while the map does not exist, and must not be used after the map is
/// freed.
class KZelStringSymbol
{
public:
    KZelStringSymbol() : mText(nullptr) {}
    /// A null text interns the empty text. Null when the map does not exist or the text
    /// cannot be stored.
    KZelStringSymbol(const char* text);
    KZelStringSymbol(const KZelStringSymbol& other) = default;
    ~KZelStringSymbol() { mText = nullptr; }

    KZelStringSymbol& operator=(const KZelStringSymbol& other) = default;
    /// Unlike the constructor, a null text gives a null symbol.
    KZelStringSymbol& operator=(const char* text);

    /// The interned characters, or null for a null symbol.
    operator const char*() const;
    /// True for a null symbol or the empty text.
    bool IsEmpty() const;

    bool operator==(const KZelStringSymbol& other) const { return mText == other.mText; }
    bool operator!=(const KZelStringSymbol& other) const { return mText != other.mText; }

    /// Creates the empty map unless one exists; false when it cannot be allocated.
    static bool AllocateGlobalStringSymbolMap();
    /// Releases the map with every interned text.
    static void FreeGlobalStringSymbolMap();

private:
    const KString* mText;
};

/// A number for a (text, category) pair: the first symbol for a pair takes the next id of
/// a process-wide counter that starts at 1; later symbols for that pair get the same id.
class KZelSymbol
{
public:
    /// Null texts count as empty. Id 0 when the pair is new and cannot be stored.
    KZelSymbol(const char* text, const char* category);
    KZelSymbol(const KZelSymbol& other) = default;
    KZelSymbol& operator=(const KZelSymbol& other) = default;
    ~KZelSymbol() = default;

    unsigned int GetID() const { return mID; }
    bool operator==(const KZelSymbol& other) const { return mID == other.mID; }
    bool operator!=(const KZelSymbol& other) const { return mID != other.mID; }

private:
    unsigned int mID;
};

} // namespace zelsdk_2012_0

#endif
