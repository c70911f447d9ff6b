/*
 * Turns the command line into a StartupArguments. Help and version end the run with their text,
 * parse errors and extra files become usage errors with the help text appended, and a single
 * positional argument becomes the report path. Help is checked before version, so "--help
 * --version" prints only the help.
 */
#include "app/startuparguments.h"

#include "base/version.h"

#include <QCommandLineParser>

#include <filesystem>
#include <system_error>

StartupArguments parseStartupArguments(const QStringList& arguments)
{
    StartupArguments result;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Crawls one web site and writes sitemaps. Opens REPORT, a report file (.sitemap), when given."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version."));
    parser.addOptions({help, version});
    parser.addPositionalArgument(QStringLiteral("REPORT"), QStringLiteral("The report file to open."),
                                 QStringLiteral("[REPORT]"));

    // Captures result by reference and returns a copy of it, so each error path sets the outcome
    // and the message in one statement.
    const auto usageError = [&](const QString& why) {
        result.outcome = StartupArguments::Outcome::UsageError;
        result.message
            = (QStringLiteral("tarnwick: ") + why + QStringLiteral("\n\n") + parser.helpText()).toStdString();
        return result;
    };
    // An unknown option such as "--foo" ends here as a usage error instead of being ignored.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(help)) {
        result.outcome = StartupArguments::Outcome::ExitOk;
        result.message = parser.helpText().toStdString();
        return result;
    }
    if (parser.isSet(version)) {
        result.outcome = StartupArguments::Outcome::ExitOk;
        result.message = "tarnwick " + std::string(kVersion) + "\n";
        return result;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return usageError(QStringLiteral("give at most one report file"));
    if (positional.size() == 1) {
        const QByteArray name = positional.front().toLocal8Bit();
        std::error_code ec;
        // A relative "./a.sitemap" given in /home/x becomes "/home/x/a.sitemap": lexically_normal
        // drops "." and ".." parts without touching the disk. When absolute fails, the name is
        // kept as typed.
        const std::filesystem::path absolute = std::filesystem::absolute(name.toStdString(), ec);
        result.report = ec ? name.toStdString() : absolute.lexically_normal().string();
    }
    return result;
}
