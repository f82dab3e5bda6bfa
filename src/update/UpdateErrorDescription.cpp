#include "update/UpdateErrorDescription.h"

#include "platform/files/FileErrorDescription.h"
#include "update/selfupdater/SelfUpdaterErrors.h"

#include <nlohmann/json.hpp>

namespace tonwick {

QString updateErrorDescription(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const QorvelManagedInstallError& refusal) {
        return refusal.message();
    } catch (const QorvelSelfUpdaterError& refusal) {
        return refusal.message();
    } catch (const nlohmann::json::exception&) {
        // The decoder's own text names offsets and library internals, which mean nothing to the user.
        return QStringLiteral("The data couldn’t be read because it isn’t in the correct format.");
    } catch (...) {
        return errorDescription(error);
    }
}

} // namespace tonwick
