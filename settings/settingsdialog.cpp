/*
 * Builds the Project Settings dialog and moves values between its controls and the shared
 * ProjectSettings model. The drop-down lists are filled from the same tables the model's positions
 * index, and the spin boxes take the model's ranges, so a control holds only what the model
 * accepts. Every way out first copies the controls into the model. "OK" then runs the save and
 * load hooks and shows the reloaded values. "Cancel", Esc and the close button go through reject
 * instead, and its rejected signal runs the load hook and refreshes the controls.
 */
#include "settings/settingsdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QString latin1(std::string_view text)
{
    // Latin-1 maps each byte to one character, so bytes read from the settings files come back
    // unchanged through toBytes.
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

std::string toBytes(const QString& text)
{
    // QString::toLatin1 turns characters outside Latin-1 into "?", so only Latin-1 text reaches
    // the model and the files.
    return text.toLatin1().toStdString();
}

QSpinBox* spinBox(int minimum, int maximum)
{
    auto* box = new QSpinBox;
    box->setRange(minimum, maximum);
    box->setMinimumWidth(70);
    return box;
}

QLabel* wrappedLabel(const char* text)
{
    auto* label = new QLabel(QString::fromLatin1(text));
    label->setWordWrap(true);
    return label;
}

} // namespace

SettingsDialog::SettingsDialog(ProjectSettings& settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_settings(settings)
{
    setWindowTitle(QStringLiteral("Project Settings"));
    setModal(true);

    m_connections = new QComboBox;
    for (const int entry : ProjectSettings::kConnectionEntries)
        m_connections->addItem(QString::number(entry));
    m_httpVersion = new QComboBox;
    for (const auto entry : kHttpVersionEntries)
        m_httpVersion->addItem(latin1(entry));
    m_preset = new QComboBox;
    for (const auto& preset : kUserAgentPresets)
        m_preset->addItem(latin1(preset.name));
    m_presetText = new QLineEdit;
    m_presetText->setReadOnly(true);
    m_presetText->setEnabled(false);
    m_customOn = new QCheckBox(QStringLiteral("Use custom User Agent string:"));
    m_customText = new QLineEdit;
    // The spin boxes take the model's own limits, so modelFromControls can only store values that
    // clampToRanges would keep.
    m_redirections = spinBox(ProjectSettings::kMinMaxRedirections, ProjectSettings::kMaxMaxRedirections);
    m_timeout = spinBox(ProjectSettings::kMinTimeoutSeconds, ProjectSettings::kMaxTimeoutSeconds);
    m_maxLengthOn = new QCheckBox(QStringLiteral("Don't crawl links longer than:"));
    m_maxLength = spinBox(ProjectSettings::kMinMaxLength, ProjectSettings::kMaxMaxLength);
    m_exclusionsOn
        = new QCheckBox(QStringLiteral("Don't crawl links containing any of these strings (list them line by line):"));
    m_exclusions = new QPlainTextEdit;
    m_exclusions->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_exclusions->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* group = new QGroupBox(QStringLiteral("Settings"));
    auto* grid = new QGridLayout(group);
    int line = 0;
    grid->addWidget(new QLabel(QStringLiteral("Speed (active connections) 1-40")), line, 0);
    grid->addWidget(new QLabel(QStringLiteral("HTTP version:")), line, 1);
    grid->addWidget(new QLabel(QStringLiteral("User Agent:")), line++, 2);
    grid->addWidget(m_connections, line, 0);
    grid->addWidget(m_httpVersion, line, 1);
    grid->addWidget(m_preset, line++, 2);
    grid->addWidget(m_presetText, line++, 0, 1, 3);
    grid->addWidget(m_customOn, line++, 0, 1, 3);
    grid->addWidget(m_customText, line++, 0, 1, 3);

    auto* redirectRow = new QHBoxLayout;
    redirectRow->addWidget(
        wrappedLabel("Max Redirections (to avoid infinite and long loops when two pages redirect to each other):"), 1);
    redirectRow->addWidget(m_redirections);
    grid->addLayout(redirectRow, line++, 0, 1, 3);
    auto* timeoutRow = new QHBoxLayout;
    timeoutRow->addWidget(
        wrappedLabel("Connection TimeOut - abort connection if not connected after this period (in seconds):"), 1);
    timeoutRow->addWidget(m_timeout);
    grid->addLayout(timeoutRow, line++, 0, 1, 3);
    auto* lengthRow = new QHBoxLayout;
    lengthRow->addWidget(m_maxLengthOn);
    lengthRow->addWidget(m_maxLength);
    lengthRow->addStretch(1);
    grid->addLayout(lengthRow, line++, 0, 1, 3);
    grid->addWidget(m_exclusionsOn, line++, 0, 1, 3);
    grid->addWidget(m_exclusions, line++, 0, 1, 3);

    m_serverDate = new QCheckBox(QStringLiteral("Last Modified tag from the server (the reply's Last-Modified date)"));
    m_obeyRobots = new QCheckBox(QStringLiteral("Obey robots.txt: do not request what it disallows"));
    m_skipNoindex = new QCheckBox(QStringLiteral("Leave pages marked noindex out of the sitemap"));
    m_skipNoncanonical
        = new QCheckBox(QStringLiteral("Leave pages whose canonical URL is another page out of the sitemap"));
    auto* rulesGroup = new QGroupBox(QStringLiteral("Sitemap rules"));
    auto* rules = new QVBoxLayout(rulesGroup);
    for (QCheckBox* box : {m_serverDate, m_obeyRobots, m_skipNoindex, m_skipNoncanonical})
        rules->addWidget(box);

    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_ok = new QPushButton(QStringLiteral("OK"));
    // Neither button is auto-default, so Enter does not press whichever of them has the focus.
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_ok);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(group);
    outer->addWidget(rulesGroup);
    outer->addLayout(buttons);
    setMinimumWidth(520);
    outer->setSizeConstraint(QLayout::SetFixedSize); // a fixed dialog border

    // Keeps the read-only preset text in step with the chosen preset while the user moves through
    // the list.
    connect(m_preset, &QComboBox::currentIndexChanged, this, &SettingsDialog::showPresetUserAgent);
    connect(m_ok, &QPushButton::clicked, this, &SettingsDialog::confirmChanges);
    connect(m_cancel, &QPushButton::clicked, this, &SettingsDialog::discardChanges);
    // Every way out but "OK" reads the settings files back.
    connect(this, &QDialog::rejected, this, [this] {
        // The hook is empty until setHooks runs. Until then only the controls are refreshed from
        // the model as it stands.
        if (m_loadSettings)
            m_loadSettings();
        // Refreshing after the reload shows the file values again. The exclusions, the length
        // limit and the sitemap rules keep what reject just copied from the controls.
        controlsFromModel();
    });

    controlsFromModel();
}

void SettingsDialog::setHooks(std::function<void()> saveSettings, std::function<void()> loadSettings)
{
    m_saveSettings = std::move(saveSettings);
    m_loadSettings = std::move(loadSettings);
}

int SettingsDialog::showModal()
{
    // The model may have changed since the dialog was last shown, so its values are copied in
    // before exec.
    controlsFromModel();
    m_cancel->setFocus();
    return exec();
}

void SettingsDialog::controlsFromModel()
{
    // A clamped copy keeps every combo-box position valid without changing the model itself.
    // Out-of-range values stay in the model until a load brings them into range.
    ProjectSettings s = m_settings;
    s.clampToRanges();
    m_connections->setCurrentIndex(s.connectionsIndex);
    m_httpVersion->setCurrentIndex(s.httpVersionIndex);
    m_preset->setCurrentIndex(s.userAgentPreset);
    // Called directly because setCurrentIndex emits currentIndexChanged only when the position
    // changes. Without this call an unchanged preset would leave the text as it was, or empty
    // after construction.
    showPresetUserAgent(s.userAgentPreset);
    m_customOn->setChecked(s.customUserAgentOn);
    m_customText->setText(latin1(s.customUserAgent));
    m_redirections->setValue(s.maxRedirections);
    m_timeout->setValue(s.timeoutSeconds);
    m_maxLengthOn->setChecked(s.maxLengthOn);
    m_maxLength->setValue(s.maxLength);
    m_exclusionsOn->setChecked(s.exclusionsOn);
    QStringList lines;
    for (const auto& exclusion : s.exclusions)
        lines << latin1(exclusion);
    // The lines are joined without a trailing line break, so modelFromControls reads back the same
    // lines as long as the last one is not empty.
    m_exclusions->setPlainText(lines.join(QLatin1Char('\n')));
    m_serverDate->setChecked(s.sitemapRules.lastModifiedFromServer);
    m_obeyRobots->setChecked(s.sitemapRules.obeyRobots);
    m_skipNoindex->setChecked(s.sitemapRules.skipNoindex);
    m_skipNoncanonical->setChecked(s.sitemapRules.skipNoncanonical);
}

void SettingsDialog::modelFromControls()
{
    m_settings.connectionsIndex = m_connections->currentIndex();
    m_settings.httpVersionIndex = m_httpVersion->currentIndex();
    m_settings.userAgentPreset = m_preset->currentIndex();
    m_settings.customUserAgentOn = m_customOn->isChecked();
    m_settings.customUserAgent = toBytes(m_customText->text());
    m_settings.maxRedirections = m_redirections->value();
    m_settings.timeoutSeconds = m_timeout->value();
    m_settings.maxLengthOn = m_maxLengthOn->isChecked();
    m_settings.maxLength = m_maxLength->value();
    m_settings.exclusionsOn = m_exclusionsOn->isChecked();
    m_settings.exclusions.clear();
    // Splitting always yields at least one element. An empty box gives one empty line, and
    // "a\nb\n" gives "a", "b" and an empty last line.
    const QStringList lines = m_exclusions->toPlainText().split(QLatin1Char('\n'));
    for (const QString& line : lines)
        m_settings.exclusions.push_back(toBytes(line));
    // A text box always ends without a line of its own; a lone empty line means no list.
    while (!m_settings.exclusions.empty() && m_settings.exclusions.back().empty())
        m_settings.exclusions.pop_back();
    m_settings.sitemapRules.lastModifiedFromServer = m_serverDate->isChecked();
    m_settings.sitemapRules.obeyRobots = m_obeyRobots->isChecked();
    m_settings.sitemapRules.skipNoindex = m_skipNoindex->isChecked();
    m_settings.sitemapRules.skipNoncanonical = m_skipNoncanonical->isChecked();
}

void SettingsDialog::showPresetUserAgent(int index)
{
    // The guard skips the -1 a combo box reports when it has no current item, which leaves the
    // previous text in place.
    if (index >= 0 && index < int(kUserAgentPresets.size()))
        m_presetText->setText(latin1(kUserAgentPresets[size_t(index)].text));
}

void SettingsDialog::confirmChanges()
{
    // The typed values go into the model first so the save hook writes them. The load hook then
    // reads back what was written, clamped, and controlsFromModel shows that.
    modelFromControls();
    if (m_saveSettings)
        m_saveSettings();
    if (m_loadSettings)
        m_loadSettings();
    controlsFromModel();
    // Uses done(Accepted) rather than reject, so the rejected handler's extra reload does not run
    // after a confirm.
    done(QDialog::Accepted);
}

void SettingsDialog::discardChanges()
{
    reject();
}

void SettingsDialog::reject()
{
    // The controls are the live store: what was typed counts until the files are read back,
    // and the exclusions and length limit, which no file holds, stay as typed.
    modelFromControls();
    // QDialog::reject emits rejected, and the handler set up in the constructor then reloads the
    // files over the values just copied.
    QDialog::reject();
}
