#ifndef ZEL_TESTS_SUPPORT_DECIMALCOMMALOCALE_H
#define ZEL_TESTS_SUPPORT_DECIMALCOMMALOCALE_H

// Switches the process's numeric locale to one whose decimal separator is a comma, so that
// tests can show that number texts do not depend on it. Compiles de_DE into a private folder
// when the system has no such locale installed.

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace zeltest {

class DecimalCommaLocale
{
public:
    DecimalCommaLocale()
    {
        mActive = Try();
        if (!mActive && Compile())
            mActive = Try();
    }
    ~DecimalCommaLocale() { std::setlocale(LC_NUMERIC, "C"); }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    bool Active() const { return mActive; }

private:
    static bool Try()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
            if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point[0] == ',')
                return true;
        std::setlocale(LC_NUMERIC, "C");
        return false;
    }

    static bool Compile()
    {
        namespace fs = std::filesystem;
        const fs::path shared = fs::temp_directory_path() / "zeltest-locales";
        const fs::path done = shared / "de_DE.UTF-8" / "LC_NUMERIC";
        if (!fs::exists(done)) {
            // Test programs run side by side: each compiles into a folder of its own, and the
            // first to finish publishes it whole with one rename, so none reads a half-made one.
            std::string own = (fs::temp_directory_path() / "zeltest-locales.XXXXXX").string();
            if (!mkdtemp(own.data()))
                return false;
            const std::string command =
                "localedef -i de_DE -f UTF-8 '" + (fs::path(own) / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
            std::system(command.c_str()); // answers nonzero for mere warnings: the result is checked below
            std::error_code error;
            if (fs::exists(fs::path(own) / "de_DE.UTF-8" / "LC_NUMERIC"))
                fs::rename(own, shared, error);
            fs::remove_all(own, error);
        }
        if (!fs::exists(done))
            return false;
        setenv("LOCPATH", shared.c_str(), 1);
        return true;
    }

    bool mActive = false;
};

} // namespace zeltest

#endif
