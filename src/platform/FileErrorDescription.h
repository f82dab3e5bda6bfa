#pragma once
// A file-system error as a sentence that names its path, for example
// "Cannot list the folder “/music/private”: Permission denied.", where the library's own text reads
// "filesystem error: cannot list the folder: Permission denied [/music/private]".

#include <QString>

#include <filesystem>

namespace tonwick {

QString fileErrorDescription(const std::filesystem::filesystem_error& failure);

} // namespace tonwick
