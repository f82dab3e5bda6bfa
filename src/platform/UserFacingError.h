#pragma once
// An error that carries one finished sentence for the user; its description is exactly that sentence.

#include <QString>

#include <exception>
#include <string>

namespace tonwick {

class UserFacingError : public std::exception {
public:
    explicit UserFacingError(QString message)
        : message_(std::move(message))
        , utf8_(message_.toStdString()) {}

    const QString& message() const { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

} // namespace tonwick
