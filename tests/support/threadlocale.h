#ifndef ZEL_TESTS_SUPPORT_THREADLOCALE_H
#define ZEL_TESTS_SUPPORT_THREADLOCALE_H

// Puts the calling thread (only) in another locale for its lifetime, so that tests can show
// what locale-dependent conversions do without touching the process's locale.

#include <clocale>
#include <locale.h>

namespace zeltest {

class ThreadLocale
{
public:
    /// The named locale; without a name, one whose multibyte encoding is UTF-8. Active() is
    /// false when the system has none of them. With use false it is only made, for LocaleUse.
    explicit ThreadLocale(const char* name = nullptr, bool use = true)
    {
        const char* utf8[] = {"C.UTF-8", "C.utf8", "en_US.UTF-8"};
        if (name)
            mLocale = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
        for (const char* candidate : utf8)
            if (!name && !mLocale)
                mLocale = newlocale(LC_ALL_MASK, candidate, static_cast<locale_t>(0));
        if (mLocale && use)
            mPrevious = uselocale(mLocale);
        mInUse = mLocale && use;
    }
    ~ThreadLocale()
    {
        if (!mLocale)
            return;
        if (mInUse)
            uselocale(mPrevious);
        freelocale(mLocale);
    }
    ThreadLocale(const ThreadLocale&) = delete;
    ThreadLocale& operator=(const ThreadLocale&) = delete;

    bool Active() const { return mLocale != static_cast<locale_t>(0); }
    locale_t Handle() const { return mLocale; }

private:
    locale_t mLocale = static_cast<locale_t>(0);
    locale_t mPrevious = static_cast<locale_t>(0);
    bool mInUse = false;
};

/// Puts the calling thread in a locale made earlier (and kept), for the helper's lifetime.
class LocaleUse
{
public:
    explicit LocaleUse(const ThreadLocale& locale)
        : mPrevious(locale.Active() ? uselocale(locale.Handle()) : static_cast<locale_t>(0))
    {
    }
    ~LocaleUse()
    {
        if (mPrevious)
            uselocale(mPrevious);
    }
    LocaleUse(const LocaleUse&) = delete;
    LocaleUse& operator=(const LocaleUse&) = delete;

private:
    locale_t mPrevious;
};

} // namespace zeltest

#endif
