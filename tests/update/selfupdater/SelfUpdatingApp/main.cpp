// Run from Contents/MacOS of a bundle, schedules the prepared update given on its command line over its own
// bundle, as the application does, and exits at once.

#include "platform/files/LocalPath.h"
#include "update/selfupdater/SelfUpdateSchedule.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    using namespace tonwick;
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s TEAMID=PUBLICKEYHEX UPDATE-FOLDER BUNDLE IDENTIFIER VERSION\n",
                     argv[0]);
        return 2;
    }
    const QorvelPreparedApp update{fileUrlFromPathBytes(argv[2]), fileUrlFromPathBytes(argv[3]),
                                   QString::fromUtf8(argv[4]), QString::fromUtf8(argv[5])};
    try {
        QorvelSelfUpdater::scheduleSelfUpdate(
            update, QorvelSelfUpdater::AfterSwap::relaunch, QorvelSelfUpdater::RelaunchActivation::activate,
            [] { return true; }, QorvelSelfUpdater::SealTrust::parse(argv[1]));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
