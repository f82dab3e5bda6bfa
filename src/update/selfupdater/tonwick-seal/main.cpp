// tonwick-seal: seals a release bundle with the maker's Ed25519 key, checks a sealed bundle, and prints the
// public key that goes into the trusted seal keys.

#include "platform/files/LocalFile.h"
#include "update/selfupdater/BundleSeal.h"
#include "update/selfupdater/Ed25519.h"
#include "update/selfupdater/SealError.h"
#include "update/selfupdater/SealTrust.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace tonwick;
using namespace tonwick::QorvelSelfUpdater;

namespace {

constexpr char usage[] = "usage: tonwick-seal sign --key KEY.pem --team TEAMID BUNDLE\n"
                         "       tonwick-seal verify --trust TEAMID=PUBLICKEYHEX [--trust …] BUNDLE\n"
                         "       tonwick-seal pubkey --key KEY.pem\n";

// Options go into a multimap because verify takes --trust more than once; equal names keep their
// order from the command line.
struct Arguments {
    std::multimap<std::string, std::string> options;
    std::vector<std::string> operands;

    // Gives a value only when the option appears exactly once, so a missing and a repeated --key
    // look the same to the caller and both end in the usage text.
    std::optional<std::string> single(const std::string& name) const {
        if (options.count(name) != 1)
            return std::nullopt;
        return options.find(name)->second;
    }
};

// Options take one value each; anything else is an operand.
std::optional<Arguments> parse(int argc, char** argv, const std::vector<std::string>& known) {
    Arguments arguments;
    // Index 0 is the program and 1 the command, which main looks up itself.
    for (int index = 2; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument.starts_with("--")) {
            const std::string name = argument.substr(2);
            // An option this command does not know, or one with nothing after it, ends the parse;
            // the index check also keeps ++index below within argv.
            if (std::find(known.begin(), known.end(), name) == known.end() || index + 1 >= argc)
                return std::nullopt;
            arguments.options.emplace(name, argv[++index]);
        } else {
            arguments.operands.push_back(argument);
        }
    }
    return arguments;
}

// Exceptions from reading the file or the key pass through to main, which reports them with status
// 1.
Ed25519PrivateKey readKey(const std::string& path) {
    return Ed25519PrivateKey::fromPem(readFile(QByteArray::fromStdString(path)));
}

// Returns -1 for wrong use, which main turns into the usage text and status 2. Exceptions from the
// sealing give status 1 instead.
int sign(const Arguments& arguments) {
    const auto key = arguments.single("key");
    const auto team = arguments.single("team");
    if (!key || !team || arguments.operands.size() != 1)
        return -1;
    const QByteArray bundle = QByteArray::fromStdString(arguments.operands[0]);
    const SealManifest manifest = sealBundle(bundle, readKey(*key), QString::fromStdString(*team));
    std::printf("sealed %s %s for team %s: %zu items\n", manifest.bundleIdentifier.toUtf8().constData(),
                manifest.version.toUtf8().constData(), manifest.teamID.toUtf8().constData(),
                manifest.items.size());
    return 0;
}

int verify(const Arguments& arguments) {
    if (arguments.operands.size() != 1 || arguments.options.count("trust") == 0)
        return -1;
    // SealTrust::parse takes one string, so repeated values are joined with commas: A=01 and B=02
    // become "A=01,B=02". The option list of this command admits only --trust, so the loop meets
    // no other name.
    std::string trusted;
    for (const auto& [name, value] : arguments.options)
        trusted += (trusted.empty() ? "" : ",") + value;
    const SealTrust trust = SealTrust::parse(trusted);
    const QByteArray bundle = QByteArray::fromStdString(arguments.operands[0]);
    // The seal names its team and identifier; the full check then holds the bundle to them.
    const SealManifest sealed = checkBundleSeal(bundle, std::nullopt);
    // The result is not used: a refusal can show only as an exception, so the line below is
    // printed only after both checks have returned.
    checkBundleSeal(bundle, SealRequirement{sealed.teamID, sealed.bundleIdentifier, trust});
    std::printf("valid seal: %s %s, team %s\n", sealed.bundleIdentifier.toUtf8().constData(),
                sealed.version.toUtf8().constData(), sealed.teamID.toUtf8().constData());
    return 0;
}

int printPublicKey(const Arguments& arguments) {
    const auto key = arguments.single("key");
    if (!key || !arguments.operands.empty())
        return -1;
    std::printf("%s\n", readKey(*key).publicKey().toHex().constData());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    // Pairs a command with the options it accepts and its function, so a new command needs just a
    // new row here and its usage line.
    const std::map<std::string, std::pair<std::vector<std::string>, int (*)(const Arguments&)>> commands = {
        {"sign", {{"key", "team"}, sign}},
        {"verify", {{"trust"}, verify}},
        {"pubkey", {{"key"}, printPublicKey}},
    };
    const auto found = commands.find(command);
    const std::optional<Arguments> arguments =
        found == commands.end() ? std::nullopt : parse(argc, argv, found->second.first);
    try {
        // Without arguments, found may be the end iterator, so it is followed only when they
        // exist.
        const int status = arguments ? found->second.second(*arguments) : -1;
        if (status >= 0)
            return status;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tonwick-seal: %s\n", error.what());
        return 1;
    }
    std::fputs(usage, stderr);
    return 2;
}
