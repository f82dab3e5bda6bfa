#pragma once
// A file-system error as a sentence that names its path, for example
// "Cannot list the folder “/music/private”: Permission denied.", where the library's own text reads
// "filesystem error: cannot list the folder: Permission denied [/music/private]"; and the text of any other
// error that no layer above gives a text of its own.

#include <QString>

#include <exception>
#include <filesystem>

namespace tonwick {

QString fileErrorDescription(const std::filesystem::filesystem_error& failure);

// A file-system error as above, any other standard exception by its own description, anything else as "The
// operation couldn’t be completed.".
QString errorDescription(const std::exception_ptr& error);

} // namespace tonwick
