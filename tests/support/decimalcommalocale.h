#ifndef ZEL_TESTS_SUPPORT_DECIMALCOMMALOCALE_H
#define ZEL_TESTS_SUPPORT_DECIMALCOMMALOCALE_H

// Switches the process's numeric locale to one whose decimal separator is a comma, so that
// tests can show that number texts do not depend on it. Compiles de_DE when the system has no
// such locale installed: once per test program, into a private folder of the program's own
// (test programs run side by side, and the temporary folder is everyone's).

#include "support/scratchfolder.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <exception>
#include <string>

namespace zeltest {

class DecimalCommaLocale
{
public:
    DecimalCommaLocale()
    {
        mActive = Try();
        if (!mActive && CompiledLocales())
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

    /// Whether de_DE was compiled for this program and the C library told where it is.
    static bool CompiledLocales()
    {
        static const bool compiled = Compile();
        return compiled;
    }

    static bool Compile()
    {
        namespace fs = std::filesystem;
        try {
            // Removed with its contents when the program ends.
            static const ScratchFolder folder;
            const fs::path locale = fs::path(folder.Path()) / "de_DE.UTF-8";
            const std::string command = "localedef -i de_DE -f UTF-8 '" + locale.string() + "' >/dev/null 2>&1";
            std::system(command.c_str()); // answers nonzero for mere warnings: the result is checked below
            if (!fs::exists(locale / "LC_NUMERIC"))
                return false;
            setenv("LOCPATH", folder.Path().c_str(), 1);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    bool mActive = false;
};

} // namespace zeltest

#endif
