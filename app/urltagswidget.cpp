/*
 * Builds the "Set URL tags" group and keeps its controls, the TagSettings and the server-date rule
 * in step. syncSettings copies every control into TagSettings and runs before each apply, so the
 * apply callback always sees current values. A user click on a tag box applies that tag at once; a
 * new date, frequency or priority ticks its box when needed, and ticking counts as that click.
 * QCheckBox::clicked fires only for user clicks, so setChecked from code, as in tick and
 * showServerDateChoice, applies nothing by itself.
 */
#include "app/urltagswidget.h"

#include "app/errorhandler.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>

namespace {

// Tag texts cross between QString and std::string as Latin-1, one byte per character, in both
// directions.
QString latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

std::string bytes(const QString& text)
{
    return text.toLatin1().toStdString();
}

} // namespace

UrlTagsWidget::UrlTagsWidget(TagSettings& tags, SitemapRules& rules,
                             std::function<void(std::string_view, const std::string&)> apply, QWidget* parent)
    : QGroupBox(QStringLiteral("Set URL tags"), parent)
    , m_tags(tags)
    , m_rules(rules)
    , m_apply(std::move(apply))
{
    m_lastModifiedOn = new QCheckBox(QStringLiteral("Last Modified:"), this);
    m_date = new QDateEdit(this);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setCalendarPopup(true);
    m_date->setDate(QDate::currentDate());
    m_fromServer = new QCheckBox(QStringLiteral("from server"), this);
    // This box starts from the sitemap rule, not from TagSettings.
    m_fromServer->setChecked(m_rules.lastModifiedFromServer);
    m_frequencyOn = new QCheckBox(QStringLiteral("Change Frequency:"), this);
    m_frequency = new QComboBox(this);
    for (const auto entry : kChangeFrequencies)
        m_frequency->addItem(latin1(entry));
    m_priorityOn = new QCheckBox(QStringLiteral("Priority:"), this);
    m_priority = new QComboBox(this);
    for (const auto entry : kPriorities)
        m_priority->addItem(latin1(entry));
    m_selectedOnly = new QCheckBox(this);
    m_selectedOnlyLabel = new QLabel(QStringLiteral("Check this to apply changes to selected rows only"), this);
    m_selectedOnlyLabel->setCursor(Qt::PointingHandCursor);
    m_selectedOnlyLabel->installEventFilter(this);

    // The panel starts from the tag settings it is given (the defaults of program start).
    m_lastModifiedOn->setChecked(m_tags.lastModifiedOn);
    if (!m_tags.lastModified.empty())
        m_date->setDate(QDate::fromString(latin1(m_tags.lastModified), QStringLiteral("yyyy-MM-dd")));
    m_frequencyOn->setChecked(m_tags.changeFrequencyOn);
    // On these non-editable lists setCurrentText selects only an entry that matches; with no
    // match, the entry already current stays.
    m_frequency->setCurrentText(latin1(m_tags.changeFrequency));
    m_priorityOn->setChecked(m_tags.priorityOn);
    m_priority->setCurrentText(latin1(m_tags.priority));
    m_selectedOnly->setChecked(m_tags.selectedRowsOnly);
    // Runs before any signal is connected, so loading the settings applies nothing. It writes back
    // what the controls actually show, such as the date as yyyy-MM-dd.
    syncSettings();

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_lastModifiedOn, 0, 0);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(m_date);
    dateRow->addWidget(m_fromServer);
    layout->addLayout(dateRow, 0, 1);
    layout->addWidget(m_frequencyOn, 1, 0);
    layout->addWidget(m_frequency, 1, 1);
    layout->addWidget(m_priorityOn, 2, 0);
    layout->addWidget(m_priority, 2, 1);
    auto* selectedRow = new QHBoxLayout;
    selectedRow->addWidget(m_selectedOnly);
    selectedRow->addWidget(m_selectedOnlyLabel, 1);
    // The selected-rows box and its label span all three rows, in a third column.
    layout->addLayout(selectedRow, 0, 2, 3, 1, Qt::AlignVCenter);

    // A user click on a box applies its tag; changes made from code never arrive here.
    connect(m_lastModifiedOn, &QCheckBox::clicked, this, [this] { guarded([this] { applyLastModified(); }); });
    connect(m_frequencyOn, &QCheckBox::clicked, this, [this] { guarded([this] { applyChangeFrequency(); }); });
    connect(m_priorityOn, &QCheckBox::clicked, this, [this] { guarded([this] { applyPriority(); }); });
    connect(m_fromServer, &QCheckBox::clicked, this, [this] { guarded([this] { onFromServerClicked(); }); });
    // These only record the new state; the lists are applied on activated, further down.
    connect(m_selectedOnly, &QCheckBox::toggled, this, [this] { syncSettings(); });
    connect(m_frequency, &QComboBox::currentIndexChanged, this, [this] { syncSettings(); });
    connect(m_priority, &QComboBox::currentIndexChanged, this, [this] { syncSettings(); });
    // While "Last Modified:" is already ticked, a new date is only recorded; it is applied by a
    // calendar click or a click on the box.
    connect(m_date, &QDateEdit::dateChanged, this, [this] { guarded([this] { onDateChanged(); }); });
    // Closing the calendar or a list applies the value shown.
    connect(m_date->calendarWidget(), &QCalendarWidget::clicked, this,
            [this] { guarded([this] { applyLastModified(); }); });
    // activated fires for every user choice, even of the entry already shown, so picking a value
    // always applies it. When the box was unticked, tick ticks it and applies the tag before this.
    connect(m_frequency, &QComboBox::activated, this, [this] {
        guarded([this] {
            onFrequencyChanged();
            applyChangeFrequency();
        });
    });
    connect(m_priority, &QComboBox::activated, this, [this] {
        guarded([this] {
            onPriorityChanged();
            applyPriority();
        });
    });
}

// The date is written as yyyy-MM-dd whatever the widget displays, and each list's current text is
// written as Latin-1 bytes.
void UrlTagsWidget::syncSettings()
{
    m_tags.lastModifiedOn = m_lastModifiedOn->isChecked();
    m_tags.lastModified = bytes(m_date->date().toString(QStringLiteral("yyyy-MM-dd")));
    m_tags.changeFrequencyOn = m_frequencyOn->isChecked();
    m_tags.changeFrequency = bytes(m_frequency->currentText());
    m_tags.priorityOn = m_priorityOn->isChecked();
    m_tags.priority = bytes(m_priority->currentText());
    m_tags.selectedRowsOnly = m_selectedOnly->isChecked();
}

void UrlTagsWidget::applyLastModified()
{
    // Syncing first makes the value and the on/off states in TagSettings match the controls when
    // the callback runs.
    syncSettings();
    m_apply(kTagLastMod, m_tags.lastModified);
}

void UrlTagsWidget::applyChangeFrequency()
{
    syncSettings();
    m_apply(kTagChangeFreq, m_tags.changeFrequency);
}

void UrlTagsWidget::applyPriority()
{
    syncSettings();
    m_apply(kTagPriority, m_tags.priority);
}

// syncSettings runs even when the box is already ticked, so a new value is recorded without being
// applied. Otherwise the box is ticked from code, which emits no clicked, and the click handler is
// called here instead, so the tag is applied once.
void UrlTagsWidget::tick(QCheckBox* box, void (UrlTagsWidget::*click)())
{
    syncSettings();
    if (box->isChecked())
        return;
    box->setChecked(true);
    (this->*click)();
}

void UrlTagsWidget::onDateChanged()
{
    tick(m_lastModifiedOn, &UrlTagsWidget::applyLastModified);
}

void UrlTagsWidget::onFrequencyChanged()
{
    tick(m_frequencyOn, &UrlTagsWidget::applyChangeFrequency);
}

void UrlTagsWidget::onPriorityChanged()
{
    tick(m_priorityOn, &UrlTagsWidget::applyPriority);
}

// toggle emits toggled, which syncs selectedRowsOnly; no tag is applied.
void UrlTagsWidget::toggleSelectedOnly()
{
    m_selectedOnly->toggle();
}

void UrlTagsWidget::onFromServerClicked()
{
    // The rule is written before any apply below, so the dates written again follow the new
    // choice.
    m_rules.lastModifiedFromServer = m_fromServer->isChecked();
    // Like another date: the tag is ticked if needed and the dates are written again.
    if (m_lastModifiedOn->isChecked())
        applyLastModified();
    else
        tick(m_lastModifiedOn, &UrlTagsWidget::applyLastModified);
}

void UrlTagsWidget::showServerDateChoice()
{
    // setChecked emits no clicked, so showing the rule applies nothing.
    m_fromServer->setChecked(m_rules.lastModifiedFromServer);
}

bool UrlTagsWidget::eventFilter(QObject* watched, QEvent* event)
{
    // A release on the label toggles the box, as a click on a checkbox's own text would; returning
    // true stops the label from handling the release further.
    if (watched == m_selectedOnlyLabel && event->type() == QEvent::MouseButtonRelease) {
        guarded([this] { toggleSelectedOnly(); });
        return true;
    }
    return QGroupBox::eventFilter(watched, event);
}
