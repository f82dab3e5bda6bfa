#pragma once
// Switches the C library to a comma-decimal locale (de_DE.UTF-8) for one scope, compiling it into the test's
// private root with localedef when the system has none, so number reading is tested in such a locale.

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <clocale>
#include <cstdlib>
#include <string>

namespace tonwick::test {

class CommaDecimalLocale {
public:
    CommaDecimalLocale() {
        const char* current = std::setlocale(LC_ALL, nullptr);
        saved_ = current ? current : "C";
        if (std::setlocale(LC_ALL, "de_DE.UTF-8"))
            return;
        const QString folder = testRoot() + "/locales";
        QDir().mkpath(folder);
        QProcess::execute("localedef", {"-i", "de_DE", "-f", "UTF-8", folder + "/de_DE.UTF-8"});
        setenv("LOCPATH", QFile::encodeName(folder).constData(), 1);
        std::setlocale(LC_ALL, "de_DE.UTF-8");
    }
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;
    ~CommaDecimalLocale() { std::setlocale(LC_ALL, saved_.c_str()); }

    bool isActive() const { return *std::localeconv()->decimal_point == ','; }

private:
    std::string saved_;
};

} // namespace tonwick::test
