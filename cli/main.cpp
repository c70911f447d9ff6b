// tarnwick-crawl: crawls a site (or checks a list of URLs) without a window and writes the
// sitemaps, lists and report the desktop program writes.
#include "cli/crawljob.h"
#include "cli/crawloptions.h"
#include "crawl/curlclient.h"

#include <QCoreApplication>
#include <QDate>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>

namespace {

// One socket pair carries signals into the event loop: the handler writes a byte to end 0, and a
// notifier on end 1 reads it.
int g_signalPipe[2] = {-1, -1};

// Does nothing but write(), so that the handler only makes a system call; job.interrupt() runs
// later, on the event loop, when the notifier fires.
void onSigint(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[0], &byte, 1);
}

// Errors that escape an event handler end the run with their message instead of a crash.
class CrawlApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;
    // Prints the exception's message and reports the event as not handled.
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QCoreApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tarnwick-crawl: %s\n", e.what());
        }
        return false;
    }
};

} // namespace

int main(int argc, char* argv[])
{
    CrawlApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarnwick-crawl"));

    // Today's date is the default last-modified date for the sitemap.
    const ParsedCommandLine parsed = parseCrawlCommandLine(
        QCoreApplication::arguments(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString());
    if (parsed.outcome == ParsedCommandLine::Outcome::ExitOk) {
        std::fputs(parsed.message.c_str(), stdout);
        return CrawlJob::kExitOk;
    }
    if (parsed.outcome == ParsedCommandLine::Outcome::UsageError) {
        std::fputs(parsed.message.c_str(), stderr);
        return CrawlJob::kExitUsage;
    }

    // Fails before the crawl starts, so that a bad output path costs no crawl time.
    if (const auto problem = unwritableOutput(parsed.options)) {
        std::fprintf(stderr, "tarnwick-crawl: %s\n", problem->c_str());
        return CrawlJob::kExitUsage;
    }

    try {
        CurlClientFactory factory;
        // Set on the shared multi handle before the job is built on the factory.
        factory.multi().setConnectionReuse(parsed.options.connectionReuse);
        CrawlJob job(parsed.options, factory, stderr);

        // If the pair cannot be made, no handler is installed and SIGINT and SIGTERM keep their
        // default action.
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) == 0) {
            auto* notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, &app);
            QObject::connect(notifier, &QSocketNotifier::activated, &job, [&job] {
                char byte;
                [[maybe_unused]] const auto got = ::read(g_signalPipe[1], &byte, 1);
                job.interrupt();
            });
            struct sigaction action {};
            action.sa_handler = onSigint;
            sigemptyset(&action.sa_mask);
            // SA_RESTART lets system calls that the signal cut short resume.
            action.sa_flags = SA_RESTART;
            sigaction(SIGINT, &action, nullptr);
            sigaction(SIGTERM, &action, nullptr);
        }

        // Queued, so that a finished signal sent during start(), before exec(), still stops the
        // loop once exec() runs.
        QObject::connect(&job, &CrawlJob::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        if (!job.start())
            return CrawlJob::kExitUsage;
        app.exec();
        // Outputs are written even after an interrupt, and the interrupted exit code then wins
        // over a write failure.
        const bool written = job.writeOutputs();
        if (job.interrupted())
            return CrawlJob::kExitInterrupted;
        return written ? CrawlJob::kExitOk : CrawlJob::kExitOutputFailed;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarnwick-crawl: %s\n", e.what());
        return CrawlJob::kExitOutputFailed;
    }
}
