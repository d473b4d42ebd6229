#ifndef ZEL_CORE_KERROR_H
#define ZEL_CORE_KERROR_H

#include "core/kstring.h"

namespace zelsdk_2012_0 {

/// The last error of its owner: a number in the owner's numbering and a text, normally
/// the owner's table entry for that number. The table (static texts) stays the owner's;
/// copies share it.
class KError
{
public:
    /// Number 0, no table.
    KError();
    /// Number -1 (no error).
    KError(const char** table, int count);
    KError(const KError& other) = default;
    KError& operator=(const KError& other) = default;
    ~KError();

    /// No error, then the new table.
    void Reset(const char** table, int count);

    int GetErrorCount() const;
    /// The table's text for a number; "" for a number outside the table or a null entry.
    const char* GetErrorString(int number) const;

    /// The number and its table text ("" when the table has none for it).
    void SetLastErrorID(int number);
    /// The number and the given text (null counts as ""); the table is not read.
    void SetLastError(int number, const char* text);
    /// Only the text; the number stays.
    void SetLastErrorString(const char* text);

    int GetLastErrorID() const;
    /// Valid until the next change of this holder.
    const char* GetLastErrorString() const;
    void ClearLastError();

private:
    int mLastErrorID;
    int mErrorCount;
    KString mLastErrorString;
    const char** mStringArray;
};

} // namespace zelsdk_2012_0

#endif
