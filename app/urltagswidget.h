// The "Set URL tags" group: the three sitemap tags and whether changes reach only the
// selected lines. It keeps TagSettings up to date and asks for a tag to be applied whenever
// the user settles on a value. Its "from server" box beside the date is the sitemap rule that
// takes the Last Modified tag from each reply's Last-Modified header.
#pragma once

#include "project/sitemaptags.h"
#include "settings/sitemaprules.h"

#include <QGroupBox>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;

class UrlTagsWidget final : public QGroupBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UrlTagsWidget)
public:
    // `apply` runs applyTagToRows with a tag name and its value.
    UrlTagsWidget(TagSettings& tags, SitemapRules& rules,
                  std::function<void(std::string_view, const std::string&)> apply, QWidget* parent);

    QCheckBox* lastModifiedBox() const { return m_lastModifiedOn; }
    QDateEdit* datePicker() const { return m_date; }
    QCheckBox* fromServerBox() const { return m_fromServer; }
    QCheckBox* changeFrequencyBox() const { return m_frequencyOn; }
    QComboBox* frequencyList() const { return m_frequency; }
    QCheckBox* priorityBox() const { return m_priorityOn; }
    QComboBox* priorityList() const { return m_priority; }
    QCheckBox* selectedOnlyBox() const { return m_selectedOnly; }
    QLabel* selectedOnlyLabel() const { return m_selectedOnlyLabel; }

    void applyLastModified();    // applies "lastmod" (ticking or unticking "Last Modified:")
    void applyChangeFrequency(); // applies "changefreq"
    void applyPriority();        // applies "priority"
    void onDateChanged();        // a new date ticks "Last Modified:"
    void onFrequencyChanged();   // another frequency ticks "Change Frequency:"
    void onPriorityChanged();    // another priority ticks "Priority:"
    void toggleSelectedOnly();   // the label toggles the selected-rows-only box
    void onFromServerClicked();  // "from server" changed: the dates are applied again
    void showServerDateChoice(); // the box follows the rule after the settings dialog

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Ticking from code counts as a click only when the state changes.
    void tick(QCheckBox* box, void (UrlTagsWidget::*click)());
    void syncSettings();

    TagSettings& m_tags;
    SitemapRules& m_rules;
    std::function<void(std::string_view, const std::string&)> m_apply;
    QCheckBox* m_lastModifiedOn = nullptr;
    QDateEdit* m_date = nullptr;
    QCheckBox* m_fromServer = nullptr;
    QCheckBox* m_frequencyOn = nullptr;
    QComboBox* m_frequency = nullptr;
    QCheckBox* m_priorityOn = nullptr;
    QComboBox* m_priority = nullptr;
    QCheckBox* m_selectedOnly = nullptr;
    QLabel* m_selectedOnlyLabel = nullptr;
};
