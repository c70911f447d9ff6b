// The crawl as the user follows it: the four status-bar texts, and in diagnostics mode the
// client-state histogram and the "Active URLs" list. It reads the shared crawl state and writes
// only the screen and the status word.
#pragma once

#include "crawl/crawldata.h"
#include "crawl/crawlscreen.h"
#include "settings/projectsettings.h"

#include <string>

class CrawlStatus {
public:
    CrawlStatus(CrawlData& data, CrawlScreen& screen, const ProjectSettings& settings);

    // Rewrites the four panels (on a screen that shows them); while requests run, the status
    // word becomes "N streams running".
    void refresh();
    // The "Active URLs" list: state and URL of every used slot's client, sorted by state name.
    void listActiveUrls() const;
    // One line per client state with the number of the 200 slots in it.
    void refreshStateHistogram() const;

private:
    struct SummaryInputs {
        int connections = 0;
        int timeoutSeconds = 0;
        std::string httpVersion;
        std::string userAgent;
    };
    const std::string& settingsPanelText();

    CrawlData& m_data;
    CrawlScreen& m_screen;
    const ProjectSettings& m_settings;
    SummaryInputs m_summaryInputs;
    std::string m_summary;   // empty until first made
    std::string m_panelText; // written anew for each panel, its memory kept
};
