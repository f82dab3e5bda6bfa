/*
 * Checks that a failed open is described as one sentence with the quoted path and the system's
 * reason, using the error of a real attempt to open a file in a folder that does not exist.
 */
#include "update/UpdateErrorDescription.h"

#include "platform/files/LocalFile.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"
#include "support/ThrownError.h"

#include <gtest/gtest.h>

namespace tonwick {
namespace {

TEST(UpdateErrorDescription, AFileSystemErrorIsASentenceNamingItsPath) {
    const QByteArray missing = test::temporaryFolder().toUtf8() + "/qorvel-apps-gone/Tonwick.zip";
    const std::exception_ptr error = test::errorThrownBy([&] { openForReading(missing); });
    ASSERT_TRUE(error);
    EXPECT_EQ(updateErrorDescription(error),
              "Cannot open the file “" + QString::fromUtf8(missing) + "”: No such file or directory.");
}

} // namespace
} // namespace tonwick
