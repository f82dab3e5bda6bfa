/*
 * Defines two exception types that callers can tell apart by C++ type and then by case, and that
 * can serve as keys in hashed containers. The constructor derives both texts from the case, and no
 * member changes them afterwards, so comparing or hashing the case alone covers the whole error.
 */
#pragma once
// The self-updater's two kinds of refusal. Each error carries one case of its enumeration, and the case's
// fixed user text is the error's message. Equal cases make equal errors; both hash by their case.

#include <QString>

#include <cstddef>
#include <exception>
#include <functional>
#include <string>

namespace tonwick {

class QorvelManagedInstallError : public std::exception {
public:
    // Together with the using-declaration below, callers can write QorvelManagedInstallError::busy
    // without naming Case.
    enum class Case {
        invalidRelease,
        unsafeArchive,
        appRunning,
        appStore,
        destinationChanged,
        backupExists,
        busy,
        unsupportedSystem,
    };
    using enum Case;

    explicit QorvelManagedInstallError(Case errorCase);

    Case errorCase() const { return case_; }
    const QString& message() const { return message_; }
    // The pointer belongs to this object and is valid only while the error lives; copy the text to
    // keep it longer.
    const char* what() const noexcept override { return utf8_.c_str(); }

    bool operator==(const QorvelManagedInstallError& other) const { return case_ == other.case_; }

private:
    Case case_;
    QString message_;
    // Held as a member because what() must return bytes that outlast the call, which a temporary
    // conversion of message_ would not.
    std::string utf8_;
};

class QorvelSelfUpdaterError : public std::exception {
public:
    enum class Case {
        download,
        checksum,
        unpack,
        notFound,
        badSignature,
        wrongApp,
        readOnlyLocation,
    };
    using enum Case;

    explicit QorvelSelfUpdaterError(Case errorCase);

    Case errorCase() const { return case_; }
    const QString& message() const { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

    bool operator==(const QorvelSelfUpdaterError& other) const { return case_ == other.case_; }

private:
    Case case_;
    QString message_;
    std::string utf8_;
};

} // namespace tonwick

// Uses the same value as operator==, so equal errors land in the same bucket.
template <> struct std::hash<tonwick::QorvelManagedInstallError> {
    std::size_t operator()(const tonwick::QorvelManagedInstallError& error) const noexcept {
        return std::hash<tonwick::QorvelManagedInstallError::Case>{}(error.errorCase());
    }
};

template <> struct std::hash<tonwick::QorvelSelfUpdaterError> {
    std::size_t operator()(const tonwick::QorvelSelfUpdaterError& error) const noexcept {
        return std::hash<tonwick::QorvelSelfUpdaterError::Case>{}(error.errorCase());
    }
};
