// pixelmend-cli: the export window's enhancement from a script, without a display.
//
//   pixelmend-cli enhance [options] INPUT... -o OUTDIR      (pixelmend-cli enhance --help)

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "src/program/cli/CliEnhancer.h"
#include "src/program/cli/CliInputs.h"
#include "src/program/cli/CliOptions.h"
#include "src/program/cli/CliReporter.h"

extern char** environ;

int main(int argc, char** argv) {
    std::vector<std::pair<std::string, std::string>> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos)
            environment.emplace_back(text.substr(0, equals), text.substr(equals + 1));
    }
    CliOptions options;
    const std::string catalogueDefault = CliEnhancer::CatalogueDefaultStyle();
    // The run may take the default's light style where the speed table puts it over the budget
    // (SRScalingPipeline::DefaultStyle); the help says so rather than promise the one name.
    if (!catalogueDefault.empty()) options.defaultStyle = catalogueDefault + " (or its light style on slow processors)";
    const CliOptions::Outcome outcome = options.Parse(argc, argv, environment);
    if (!outcome.run) {
        std::fprintf(outcome.exitCode == 0 ? stdout : stderr, "%s\n", outcome.text.c_str());
        return outcome.exitCode;
    }
    // Our output keeps the standard output; everything else that writes there (the inference
    // engines' console lines) goes to standard error, so --json stays one object a line.
    const int outFd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    std::FILE* out = outFd >= 0 ? ::fdopen(outFd, "w") : nullptr;
    if (!out) {
        std::fprintf(stderr, "pixelmend-cli: cannot use the standard output\n");
        return CliOptions::kCannotRun;
    }
    std::fflush(stdout);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);

    int code = 0;
    // What no part expected must still end the run with its reason, never an abort.
    try {
        CliReporter reporter(out, stderr, options.json);
        reporter.SetVerbose(options.verbose);
        // Made before the inputs are collected: a folder is listed for the extensions its decoders open.
        CliEnhancer enhancer(options, reporter);
        const CliInputs::Result collected = CliInputs::Collect(options.inputs, options.recursive,
                                                               options.outDir, enhancer.PictureExtensions());
        if (!collected.problems.empty()) {
            for (const auto& problem : collected.problems)
                std::fprintf(stderr, "pixelmend-cli: %s\n", problem.c_str());
            code = CliOptions::kUsageError;
        } else {
            std::vector<CliInputs::Input> share;
            for (const auto& input : collected.inputs)
                if (CliInputs::ShareOf(input.key, options.shardCount) == options.shardIndex)
                    share.push_back(input);
            code = enhancer.Run(share, collected.inputs.size(), collected.files);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pixelmend-cli: %s\n", error.what());
        code = CliOptions::kCannotRun;
    }
    std::fclose(out);
    return code;
}
