// A main window in a private program folder, with scripted answers for every prompt and a
// recorded process end, plus helpers to wait on the event loop.
#pragma once

#include "app/errorhandler.h"
#include "app/mainwindow.h"
#include "app/userprompts.h"
#include "crawl/curlclient.h"
#include "project/reportfile.h"
#include "view/resultgridwidget.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class ScriptedPrompts final : public UserPrompts {
public:
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::deque<bool> answers; // next Yes/No answers; No when none is left
    std::vector<FileDialogRequest> saveDialogs;
    std::vector<FileDialogRequest> openDialogs;
    std::deque<std::optional<std::string>> fileNames;               // next file dialog results; cancel when none
    std::vector<std::pair<std::string, std::string>> textQuestions; // question, initial text
    std::deque<std::optional<std::string>> texts;                   // next text answers; cancel when none

    void message(const std::string& text) override { messages.push_back(text); }
    bool askYesNo(const std::string& text) override
    {
        questions.push_back(text);
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::optional<std::string> saveFileName(const FileDialogRequest& request) override
    {
        saveDialogs.push_back(request);
        return nextName();
    }
    std::optional<std::string> openFileName(const FileDialogRequest& request) override
    {
        openDialogs.push_back(request);
        return nextName();
    }
    std::optional<std::string> askText(const std::string& question, const std::string& initial) override
    {
        textQuestions.emplace_back(question, initial);
        if (texts.empty())
            return std::nullopt;
        auto text = texts.front();
        texts.pop_front();
        return text;
    }

private:
    std::optional<std::string> nextName()
    {
        if (fileNames.empty())
            return std::nullopt;
        auto name = fileNames.front();
        fileNames.pop_front();
        return name;
    }
};

// Pumps the event loop until the condition holds or the time runs out.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A menu entry's text as the menu shows it: without the mnemonic's marker.
inline std::string shownText(const QAction* action)
{
    QString text = action->text();
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text.toStdString();
}

// The entry of a menu that shows this text; fails the test when there is none.
inline QAction* menuEntry(const QMenu* menu, const std::string& text)
{
    for (QAction* action : menu->actions())
        if (shownText(action) == text)
            return action;
    ADD_FAILURE() << "no menu entry \"" << text << "\"";
    return nullptr;
}

// Waits until the view shows every line the grid model holds (lines arrive in batches).
inline bool waitForLines(MainWindow& w)
{
    return waitUntil([&w] { return w.gridWidget()->model()->rowCount() == w.grid().lineCount(); });
}

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ErrorHandler::setSink([this](const std::string& text) { errors.push_back(text); });
    }
    void TearDown() override
    {
        window.reset();
        ErrorHandler::setSink({});
    }

    std::filesystem::path folder() const { return std::filesystem::path(m_dir.path().toStdString()) / ""; }

    // A report of `count` rows, all sitemap pages, with the tags "2020-01-01", "monthly", "0.3".
    std::string writeReport(int count, const std::string& fileName = "rows.sitemap")
    {
        RowTable rows;
        std::vector<int32_t> lines;
        for (int i = 0; i < count; ++i) {
            ResultRow& row = rows.beginAppend();
            row.url = "http://127.0.0.1/page" + std::to_string(i);
            row.contentType = "text/html";
            row.status = 200;
            row.reason = "OK";
            row.lastModified = "2020-01-01";
            row.changeFrequency = "monthly";
            row.priority = "0.3";
            lines.push_back(rows.commitAppend());
        }
        const std::string name = (folder() / fileName).string();
        writeReportFile(name, rows, lines, ReportValues{"http://127.0.0.1/", count}, ProjectSettings{});
        return name;
    }

    // A shown window with a report of `count` rows opened through "Open Report".
    MainWindow& windowWithReport(int count)
    {
        MainWindow& w = makeWindow();
        w.show();
        prompts.fileNames = {writeReport(count)};
        w.reportMenu()->actions()[0]->trigger();
        EXPECT_TRUE(waitForLines(w));
        return w;
    }

    // `adjust` changes the options before the window is made (a start-up report, addresses).
    MainWindow& makeWindow(const std::function<void(MainWindow::Options&)>& adjust = {})
    {
        MainWindow::Options options;
        options.programFolder = folder();
        options.clientFactory = &clients;
        options.prompts = &prompts;
        options.terminate = [this](int code) { exitCodes.push_back(code); };
        options.openUrl = [this](const QUrl& url) { openedUrls.push_back(url); };
        // Whatever addresses the build was configured with, a test chooses its own.
        options.productPageUrl.clear();
        options.supportUrl.clear();
        if (adjust)
            adjust(options);
        window = std::make_unique<MainWindow>(std::move(options));
        return *window;
    }

    QTemporaryDir m_dir;
    CurlClientFactory clients;
    ScriptedPrompts prompts;
    std::vector<std::string> errors;
    std::vector<int> exitCodes;
    std::vector<QUrl> openedUrls;
    std::unique_ptr<MainWindow> window;
};
