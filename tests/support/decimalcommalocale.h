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
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zeltest-locales";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        const std::string command = "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() +
                                    "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0 && !std::filesystem::exists(folder / "de_DE.UTF-8"))
            return false;
        setenv("LOCPATH", folder.c_str(), 1);
        return true;
    }

    bool mActive = false;
};

} // namespace zeltest

#endif
