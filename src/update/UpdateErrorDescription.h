#pragma once
// The text an update alert shows for an error: the fixed text of a self-updater refusal, otherwise the
// error's own description.

#include <QString>

#include <exception>

namespace tonwick {

QString updateErrorDescription(const std::exception_ptr& error);

} // namespace tonwick
