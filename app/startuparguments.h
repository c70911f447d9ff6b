// The desktop program's command line: `tarnwick [REPORT]` opens that report file at start-up;
// --help and --version answer and end the program.
#pragma once

#include <QStringList>

#include <optional>
#include <string>

struct StartupArguments {
    enum class Outcome {
        Run,        // start the window
        ExitOk,     // print the message to stdout and end with 0
        UsageError, // print the message to stderr and end with kUsageExitCode
    };
    static constexpr int kUsageExitCode = 2;

    Outcome outcome = Outcome::Run;
    std::string message;
    std::optional<std::string> report; // absolute path, in the file system's 8-bit encoding
};

// `arguments` as QCoreApplication::arguments() gives them: the program name first, the
// toolkit's own options already taken out.
StartupArguments parseStartupArguments(const QStringList& arguments);
